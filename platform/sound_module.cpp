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
  Output current = Output::Device;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int sampleRate = 0;
  std::thread worker;
  std::atomic<bool> stopping{false};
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

void RenderStep(OutputState& s, int frames, std::vector<float>& scratch) {
  SoundInternal::ServiceVoices();
  scratch.resize(static_cast<size_t>(frames) * 2);
  s.renderSamples(s.device, scratch.data(), frames);
  s.renderedFrames += frames;
}

void TimedLoopbackThread() {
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

void ServiceThread() {
  OutputState& s = State();
  while (!s.stopping) {
    SoundInternal::ServiceVoices();
    std::this_thread::sleep_for(std::chrono::milliseconds(SERVICE_PERIOD_MS));
  }
}

}  // namespace

bool InitSoundModule() {
  OutputState& s = State();
  if (s.context) return true;
  s.current = s.requested;
  s.renderedFrames = 0;
  bool loopback = s.current != Output::Device;
  if (!loopback) {
    s.device = alcOpenDevice(nullptr);
    if (!s.device) {
      LogLine("InitSoundModule: no audio device; sound plays on a silent timed output");
      s.current = Output::TimedLoopback;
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
  alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  s.stopping = false;
  switch (s.current) {
    case Output::Device:
      s.worker = std::thread(ServiceThread);
      break;
    case Output::TimedLoopback:
      s.worker = std::thread(TimedLoopbackThread);
      break;
    case Output::ManualLoopback:
      break;
  }
  LogLine("InitSoundModule: %s output at %d Hz",
          s.current == Output::Device ? alcGetString(s.device, ALC_DEVICE_SPECIFIER)
                                      : (s.current == Output::TimedLoopback ? "timed silent" : "hand-rendered"),
          s.sampleRate);
  return true;
}

void ShutdownSoundModule() {
  OutputState& s = State();
  if (!s.context) return;
  s.stopping = true;
  if (s.worker.joinable()) s.worker.join();
  SoundInternal::ReleaseEverything();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
  s.sampleRate = 0;
}

namespace SoundInternal {

bool OutputOpen() { return State().context != nullptr; }

int OutputSampleRate() { return State().sampleRate; }

void LetTimePass() {
  OutputState& s = State();
  if (s.context && s.current == Output::ManualLoopback) {
    std::vector<float> scratch;
    RenderStep(s, 256, scratch);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace SoundInternal

namespace SoundTestHooks {

void SetOutput(Output output) { State().requested = output; }

Output CurrentOutput() { return State().current; }

void Render(int frames, std::vector<float>* captured) {
  OutputState& s = State();
  if (!s.context || s.current != Output::ManualLoopback) return;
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
