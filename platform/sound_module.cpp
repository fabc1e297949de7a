// The sound output: an OpenAL Soft device and context, and the thread that keeps the play
// queues filled. When no device opens (a machine without a sound card), a loopback device
// is rendered in real time by a timer thread and its output discarded, so sounds keep their
// timing and play positions advance exactly as with a sound card.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kit_modules.h"
#include "platform/services.h"
#include "platform/sound_internal.h"
#include "platform/sound_test_hooks.h"

namespace Kit {

namespace {

using SoundTestHooks::Output;

constexpr int LOOPBACK_RATE = 44100;
constexpr int SERVICE_PERIOD_MS = 5;

struct OutputState {
  Output requested = Output::Device;
  std::atomic<Output> current{Output::Device};
  std::atomic<bool> open{false};
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int sampleRate = 0;
  std::thread worker;
  std::atomic<bool> stopping{false};
  std::atomic<bool> simulatedLoss{false};
  std::atomic<int64_t> renderedFrames{0};
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

OutputState& State() {
  static OutputState state;
  return state;
}

ALCdevice* OpenLoopback(OutputState& s) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    LogLine("InitSoundModule: OpenAL has no loopback devices");
    return nullptr;
  }
  auto openLoopback =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  s.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !s.renderSamples) return nullptr;
  return openLoopback(nullptr);
}

// Sources enough for every effect's play buffers at once.
void ContextAttributes(std::vector<ALCint>& attrs, bool loopback) {
  if (loopback) {
    attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, LOOPBACK_RATE, ALC_HRTF_SOFT, ALC_FALSE});
  }
  attrs.insert(attrs.end(), {ALC_MONO_SOURCES, 512, ALC_STEREO_SOURCES, 256, 0});
}

// Opens the wanted output (the device falls back to the timed silent output) with its
// context current. False, logged, when nothing opens.
bool OpenOutput(OutputState& s, Output wanted) {
  bool loopback = wanted != Output::Device;
  if (!loopback) {
    s.device = alcOpenDevice(nullptr);
    if (!s.device) {
      LogLine("InitSoundModule: no audio device; sound plays on a silent timed output");
      wanted = Output::TimedLoopback;
      loopback = true;
    }
  }
  if (loopback) {
    s.device = OpenLoopback(s);
    if (!s.device) {
      LogLine("InitSoundModule: no silent output either; running without sound");
      return false;
    }
  }
  std::vector<ALCint> attrs;
  ContextAttributes(attrs, loopback);
  s.context = alcCreateContext(s.device, attrs.data());
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    LogLine("InitSoundModule: cannot create the OpenAL context");
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    return false;
  }
  ALCint rate = 0;
  alcGetIntegerv(s.device, ALC_FREQUENCY, 1, &rate);
  s.sampleRate = rate > 0 ? rate : LOOPBACK_RATE;
  // Each sound picks its own distance model: positional sounds fade linearly to their range,
  // the others are not attenuated.
  alEnable(AL_SOURCE_DISTANCE_MODEL);
  SoundInternal::ApplyListener();
  s.current = wanted;
  s.renderedFrames = 0;
  s.open = true;
  LogLine("InitSoundModule: output \"%s\" at %d Hz",
          wanted == Output::Device ? alcGetString(s.device, ALC_DEVICE_SPECIFIER)
                                   : (wanted == Output::TimedLoopback ? "timed silent" : "hand-rendered"),
          s.sampleRate);
  return true;
}

void CloseOutput(OutputState& s) {
  s.open = false;
  alcMakeContextCurrent(nullptr);
  if (s.context) alcDestroyContext(s.context);
  if (s.device) alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
  s.sampleRate = 0;
}

void RenderStep(OutputState& s, int frames, std::vector<float>& scratch) {
  SoundInternal::ServiceVoices();
  scratch.resize(static_cast<size_t>(frames) * 2);
  s.renderSamples(s.device, scratch.data(), frames);
  s.renderedFrames += frames;
}

void TimedLoopbackLoop() {
  OutputState& s = State();
  std::vector<float> scratch;
  auto start = std::chrono::steady_clock::now();
  int64_t rendered = 0;
  while (!s.stopping) {
    auto elapsed = std::chrono::steady_clock::now() - start;
    int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * s.sampleRate / 1000000;
    // After a stall (a suspended process) catch up at most one second.
    if (due - rendered > s.sampleRate) rendered = due - s.sampleRate;
    while (rendered < due && !s.stopping) {
      int n = static_cast<int>(std::min<int64_t>(due - rendered, 512));
      RenderStep(s, n, scratch);
      rendered += n;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(SERVICE_PERIOD_MS));
  }
}

bool DeviceLost(OutputState& s, bool askDevice) {
  if (s.simulatedLoss.exchange(false)) return true;
  if (!askDevice || !alcIsExtensionPresent(s.device, "ALC_EXT_disconnect")) return false;
  ALCint connected = ALC_TRUE;
  alcGetIntegerv(s.device, ALC_CONNECTED, 1, &connected);
  return connected == ALC_FALSE;
}

// An unplugged device stops every source at once; without a new output the queues would
// be emptied as fast as they can be filled. The plays that were going on end (music starts
// again from the game's next music update), and sound goes on with its timing on the
// timed silent output.
bool SwitchToTimedOutput(OutputState& s) {
  LogLine("Sound: the audio device is gone; switching to a silent timed output");
  std::lock_guard<std::recursive_mutex> lock(SoundInternal::Mutex());
  SoundInternal::StopEveryVoice();
  CloseOutput(s);
  return OpenOutput(s, Output::TimedLoopback);
}

void ServiceThread() {
  OutputState& s = State();
  int passes = 0;
  while (!s.stopping) {
    SoundInternal::ServiceVoices();
    if (DeviceLost(s, ++passes % 20 == 0)) {
      if (SwitchToTimedOutput(s)) TimedLoopbackLoop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(SERVICE_PERIOD_MS));
  }
}

}  // namespace

bool InitSoundModule() {
  OutputState& s = State();
  if (s.open) return true;
  if (!OpenOutput(s, s.requested)) return false;
  s.stopping = false;
  s.simulatedLoss = false;
  switch (s.current.load()) {
    case Output::Device:
      s.worker = std::thread(ServiceThread);
      break;
    case Output::TimedLoopback:
      s.worker = std::thread(TimedLoopbackLoop);
      break;
    case Output::ManualLoopback:
      break;
  }
  return true;
}

void ShutdownSoundModule() {
  OutputState& s = State();
  s.stopping = true;
  if (s.worker.joinable()) s.worker.join();
  SoundInternal::ReleaseEverything();
  if (s.open) CloseOutput(s);
}

namespace SoundInternal {

bool OutputOpen() { return State().open; }

int OutputSampleRate() { return State().sampleRate; }

void LetTimePass() {
  OutputState& s = State();
  if (s.open && s.current == Output::ManualLoopback) {
    std::vector<float> scratch;
    RenderStep(s, 256, scratch);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace SoundInternal

namespace SoundTestHooks {

void SetOutput(Output output) { State().requested = output; }

void SimulateDeviceLoss() { State().simulatedLoss = true; }

Output CurrentOutput() { return State().current; }

void Render(int frames, std::vector<float>* captured) {
  OutputState& s = State();
  if (!s.open || s.current != Output::ManualLoopback) return;
  std::vector<float> scratch;
  while (frames > 0) {
    int n = frames < 256 ? frames : 256;
    RenderStep(s, n, scratch);
    if (captured) captured->insert(captured->end(), scratch.begin(), scratch.begin() + n * 2);
    frames -= n;
  }
}

int64_t RenderedFrames() { return State().renderedFrames; }

}  // namespace SoundTestHooks

}  // namespace Kit
