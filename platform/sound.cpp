// The kit's sound calls on OpenAL Soft.
//
// A sound is its decoded samples (or, for long Ogg music, the file bytes decoded as they
// play) plus a few play buffers ("voices"). Each playing voice owns an OpenAL source fed
// through a short queue of buffers that the output side keeps filled; loops are made while
// filling (play to the end, go on from the loop start), so a loop start may change at any
// time and the play position is always known in the sound's own sample frames.
#include "platform/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle_table.h"
#include "platform/services.h"
#include "platform/sound_decode.h"
#include "platform/sound_internal.h"
#include "platform/system.h"

namespace Kit {

namespace {

using SoundDecode::LoopTags;
using SoundDecode::PcmData;
using SoundDecode::SampleReader;

constexpr int CHUNK_FRAMES = 4096;
// Six buffers queue about half a second at 44.1 kHz: enough for the refilling thread to
// be held up on a busy machine without the output running dry.
constexpr int QUEUE_BUFFERS = 6;
constexpr int MAX_PLAY_BUFFERS = 32;
// Ogg files longer than this stream from the decoder instead of being decoded at load.
// Decoded, 44.1 kHz stereo music costs 10.6 MB a minute; streamed, a track keeps only its
// file (about 0.9 MB a minute at 120 kbit/s) plus, while it plays, a decoder of about
// 180 KB and a 96 KB play queue. Positional sounds are always decoded (they are short
// effects, made mono at load).
constexpr int STREAM_AFTER_SECONDS = 10;
constexpr float DEFAULT_RANGE_3D = 25600.0f;

// What a loaded sound plays; shared by its voices and never changed after loading.
struct SoundData {
  int channels = 0;
  int sampleRate = 0;
  int64_t frames = 0;
  std::shared_ptr<const PcmData> pcm;                 // decoded samples, or
  std::shared_ptr<const std::vector<uint8_t>> ogg;  // the Ogg file, decoded while playing
  LoopTags tags;
};

// A stretch of the sound's timeline inside one queued buffer.
struct Segment {
  int64_t start;
  int64_t frames;
};

struct Chunk {
  ALuint buffer = 0;
  int64_t frames = 0;
  std::vector<Segment> segments;
};

struct Voice {
  bool active = false;
  bool looping = false;
  bool readerDone = false;
  ALuint source = 0;
  std::vector<ALuint> freeBuffers;
  std::deque<Chunk> queued;
  std::unique_ptr<SampleReader> reader;
  int64_t readPos = 0;    // timeline frame of the next frame to queue
  int64_t resumePos = 0;  // where a stopped play goes on with StartSound(..., 0)
};

struct Sound {
  bool ready = false;
  std::shared_ptr<const SoundData> data;
  std::vector<Voice> voices;
  int nextVoice = 0;
  int lastVoice = -1;
  int volume = 255;
  int loopStartMs = -1;  // -1: the file's loop comment, else the start
  bool positional = false;
  Vector3 position{0.0f, 0.0f, 0.0f};
  float range = DEFAULT_RANGE_3D;
};

struct PcmBuffer {
  bool ready = false;
  std::shared_ptr<const PcmData> data;
  LoopTags tags;
};

HandleTable<Sound>& Sounds() {
  static HandleTable<Sound> table(HANDLE_KIND_SOUND);
  return table;
}

HandleTable<PcmBuffer>& PcmBuffers() {
  static HandleTable<PcmBuffer> table(HANDLE_KIND_PCM_BUFFER);
  return table;
}

bool load3DSounds = false;

// The listener as OpenAL takes it, kept so that a new output gets it again.
float listenerPosition[3] = {0.0f, 0.0f, 0.0f};
float listenerOrientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};

using Lock = std::lock_guard<std::recursive_mutex>;

// ---- loading -------------------------------------------------------------------------

std::shared_ptr<const PcmData> DownmixToMono(std::shared_ptr<const PcmData> pcm) {
  if (!pcm || pcm->channels != 2) return pcm;
  auto mono = std::make_shared<PcmData>();
  mono->channels = 1;
  mono->sampleRate = pcm->sampleRate;
  mono->frames = pcm->frames;
  mono->samples.resize(static_cast<size_t>(pcm->frames));
  for (int64_t i = 0; i < pcm->frames; ++i) {
    int sum = pcm->samples[static_cast<size_t>(2 * i)] + pcm->samples[static_cast<size_t>(2 * i + 1)];
    mono->samples[static_cast<size_t>(i)] = static_cast<int16_t>(sum / 2);
  }
  return mono;
}

std::shared_ptr<SoundData> DataFromPcm(std::shared_ptr<const PcmData> pcm, const LoopTags& tags, bool positional) {
  if (positional) pcm = DownmixToMono(std::move(pcm));
  auto data = std::make_shared<SoundData>();
  data->channels = pcm->channels;
  data->sampleRate = pcm->sampleRate;
  data->frames = pcm->frames;
  data->pcm = std::move(pcm);
  data->tags = tags;
  return data;
}

// Turns a sound file's bytes into what a sound plays. Runs on loader threads.
std::shared_ptr<SoundData> PrepareSound(std::vector<uint8_t>&& bytes, bool positional, std::string& error) {
  using namespace SoundDecode;
  FileKind kind = DetectKind(bytes.data(), bytes.size());
  if (kind == FileKind::Ogg && !positional) {
    OggInfo info;
    if (!ProbeOgg(bytes.data(), bytes.size(), info, error)) return nullptr;
    if (info.frames > static_cast<int64_t>(info.sampleRate) * STREAM_AFTER_SECONDS) {
      auto data = std::make_shared<SoundData>();
      data->channels = info.channels;
      data->sampleRate = info.sampleRate;
      data->frames = info.frames;
      data->tags = info.tags;
      data->ogg = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
      return data;
    }
  }
  auto pcm = std::make_shared<PcmData>();
  LoopTags tags;
  if (!DecodeSoundFile(bytes.data(), bytes.size(), *pcm, tags, error)) return nullptr;
  return DataFromPcm(std::move(pcm), tags, positional);
}

bool ReadSoundBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  if (!ReadAssetFile(path.c_str(), bytes)) {
    error = "cannot read the file";
    return false;
  }
  return true;
}

// ---- voices ----------------------------------------------------------------------------

void LoopRange(const Sound& s, int64_t& start, int64_t& end) {
  const SoundData& d = *s.data;
  end = d.frames;
  if (d.tags.start >= 0 && d.tags.length > 0 && d.tags.start < d.frames)
    end = std::min(d.frames, d.tags.start + d.tags.length);
  if (s.loopStartMs >= 0)
    start = static_cast<int64_t>(s.loopStartMs) * d.sampleRate / 1000;
  else
    start = d.tags.start >= 0 ? d.tags.start : 0;
  if (start >= end) start = 0;
}

float GainOf(int volume) {
  float db = SoundVolumeToDecibels(volume);
  return db <= -10000.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

void ApplySourceSettings(const Sound& s, const Voice& v) {
  ALuint src = v.source;
  alSourcef(src, AL_GAIN, GainOf(s.volume));
  alSourcei(src, AL_LOOPING, AL_FALSE);
  if (s.positional) {
    alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
    // The game's world is left-handed (Z forward); OpenAL's is right-handed.
    alSource3f(src, AL_POSITION, s.position.x, s.position.y, -s.position.z);
    alSourcei(src, AL_DISTANCE_MODEL, AL_LINEAR_DISTANCE_CLAMPED);
    alSourcef(src, AL_REFERENCE_DISTANCE, 0.0f);
    alSourcef(src, AL_MAX_DISTANCE, s.range);
    alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
  } else {
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
    alSourcei(src, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
}

void ReleaseVoice(Voice& v, int64_t resumePos) {
  if (v.source) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
    v.source = 0;
  }
  for (Chunk& c : v.queued) v.freeBuffers.push_back(c.buffer);
  v.queued.clear();
  if (!v.freeBuffers.empty()) alDeleteBuffers(static_cast<ALsizei>(v.freeBuffers.size()), v.freeBuffers.data());
  v.freeBuffers.clear();
  v.reader.reset();
  v.active = false;
  v.readerDone = false;
  v.resumePos = resumePos;
}

// Fills one buffer's worth from the voice's reader, wrapping at the loop end.
// Returns false when there was nothing left to play.
bool FillChunk(const Sound& s, Voice& v, Chunk& c) {
  const SoundData& d = *s.data;
  static thread_local std::vector<int16_t> samples;
  samples.resize(static_cast<size_t>(CHUNK_FRAMES * 2));
  int64_t loopStart = 0, loopEnd = d.frames;
  if (v.looping) LoopRange(s, loopStart, loopEnd);
  c.segments.clear();
  c.frames = 0;
  int emptyPasses = 0;
  while (c.frames < CHUNK_FRAMES) {
    int64_t limit = v.looping ? loopEnd : d.frames;
    if (v.readPos >= limit) {
      // A loop that yields nothing twice in a row has nothing to play.
      if (!v.looping || ++emptyPasses > 2) break;
      if (!v.reader->Seek(loopStart)) break;
      v.readPos = loopStart;
      continue;
    }
    int64_t want = std::min<int64_t>(CHUNK_FRAMES - c.frames, limit - v.readPos);
    int64_t got = v.reader->Read(samples.data() + c.frames * d.channels, want);
    if (got <= 0) {
      // The data ends before its stated length: treat this as the end.
      v.readPos = limit;
      continue;
    }
    emptyPasses = 0;
    if (!c.segments.empty() && c.segments.back().start + c.segments.back().frames == v.readPos)
      c.segments.back().frames += got;
    else
      c.segments.push_back(Segment{v.readPos, got});
    v.readPos += got;
    c.frames += got;
  }
  if (c.frames == 0) return false;
  int channels = d.channels;
  if (channels == 1 && !s.positional) {
    // A plain mono sound plays at full level on both sides, not panned to the centre
    // (which would lower it by 3 dB against stereo sounds).
    for (int64_t i = c.frames - 1; i >= 0; --i) samples[2 * i] = samples[2 * i + 1] = samples[i];
    channels = 2;
  }
  alBufferData(c.buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
               static_cast<ALsizei>(c.frames * channels * 2), d.sampleRate);
  return true;
}

void Refill(const Sound& s, Voice& v) {
  while (!v.freeBuffers.empty() && !v.readerDone) {
    Chunk c;
    c.buffer = v.freeBuffers.back();
    if (!FillChunk(s, v, c)) {
      v.readerDone = true;
      break;
    }
    v.freeBuffers.pop_back();
    alSourceQueueBuffers(v.source, 1, &c.buffer);
    v.queued.push_back(std::move(c));
  }
}

// Playing, or stopped (a source that never started counts as stopped, so that nothing
// waits on it).
ALint SourceState(const Voice& v) {
  ALint state = AL_STOPPED;
  if (v.source) alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  return state == AL_INITIAL ? AL_STOPPED : state;
}

bool VoicePlaying(const Voice& v) {
  if (!v.active) return false;
  // A source that ran dry while data remains is only waiting for its queue.
  return !(v.readerDone && SourceState(v) == AL_STOPPED);
}

// The voice's position in sample frames of the sound.
int64_t VoicePosition(const Voice& v) {
  if (!v.active) return v.resumePos;
  ALint offset = 0;
  alGetSourcei(v.source, AL_SAMPLE_OFFSET, &offset);
  int64_t left = offset;
  for (const Chunk& c : v.queued) {
    if (left < c.frames) {
      for (const Segment& seg : c.segments) {
        if (left < seg.frames) return seg.start + left;
        left -= seg.frames;
      }
    }
    left -= c.frames;
  }
  return v.readPos;
}

void UnqueueFront(Voice& v, size_t count) {
  while (count-- > 0 && !v.queued.empty()) {
    ALuint buffer = v.queued.front().buffer;
    alSourceUnqueueBuffers(v.source, 1, &buffer);
    v.freeBuffers.push_back(buffer);
    v.queued.pop_front();
  }
}

void ServiceVoice(const Sound& s, Voice& v) {
  if (!v.active) return;
  ALint state = SourceState(v);
  ALint processed = 0;
  alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
  UnqueueFront(v, static_cast<size_t>(std::max(processed, 0)));
  size_t pending = v.queued.size();
  Refill(s, v);
  if (state != AL_STOPPED) {
    // It may have run dry while this pass refilled it: what it had has played by now, what
    // was just queued has not (a buffer lasts far longer than a pass).
    if (SourceState(v) != AL_STOPPED) return;
    UnqueueFront(v, pending);
  }
  if (v.queued.empty()) {
    if (v.readerDone) ReleaseVoice(v, 0);  // played to its end
    return;
  }
  alSourcePlay(v.source);  // ran dry before the queue was refilled
}

bool StartVoice(Sound& s, Voice& v, int64_t from, bool looping) {
  ReleaseVoice(v, 0);
  const SoundData& d = *s.data;
  v.reader = d.pcm ? SoundDecode::MakePcmReader(d.pcm) : SoundDecode::MakeOggReader(d.ogg);
  if (!v.reader) {
    LogLine("StartSound: the sound's data cannot be read");
    return false;
  }
  if (from < 0 || from >= d.frames || !v.reader->Seek(from)) {
    from = 0;
    v.reader->Seek(0);
  }
  alGetError();
  alGenSources(1, &v.source);
  if (alGetError() != AL_NO_ERROR) {
    v.source = 0;
    LogLine("StartSound: no OpenAL source free");
    ReleaseVoice(v, 0);
    return false;
  }
  v.freeBuffers.resize(QUEUE_BUFFERS);
  alGenBuffers(QUEUE_BUFFERS, v.freeBuffers.data());
  if (alGetError() != AL_NO_ERROR) {
    v.freeBuffers.clear();
    LogLine("StartSound: no OpenAL buffers");
    ReleaseVoice(v, 0);
    return false;
  }
  ApplySourceSettings(s, v);
  v.active = true;
  v.looping = looping;
  v.readerDone = false;
  v.readPos = from;
  Refill(s, v);
  if (v.queued.empty()) {
    ReleaseVoice(v, 0);
    return true;  // nothing to play: it has ended at once
  }
  alSourcePlay(v.source);
  return true;
}

void StopAllVoices(Sound& s) {
  for (Voice& v : s.voices) {
    if (v.active) ReleaseVoice(v, VoicePlaying(v) ? VoicePosition(v) : 0);
  }
}

Sound* ReadySound(ObjectHandle handle) {
  Sound* s = Sounds().Get(handle);
  return s && s->ready ? s : nullptr;
}

ObjectHandle AddSound(std::unique_ptr<Sound> sound, int bufferCount, bool positional) {
  sound->voices.resize(static_cast<size_t>(std::clamp(bufferCount, 1, MAX_PLAY_BUFFERS)));
  sound->positional = positional;
  return Sounds().Add(std::move(sound));
}

const std::array<float, 256>& DecibelTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    t[0] = -10000.0f;
    // Loudness follows the square of the volume: 40 dB per decade of volume.
    for (int v = 1; v < 256; ++v) t[v] = static_cast<float>(40.0 * std::log10(v / 255.0));
    return t;
  }();
  return table;
}

}  // namespace

// ---- module side -----------------------------------------------------------------------

namespace SoundInternal {

std::recursive_mutex& Mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

void ServiceVoices() {
  Lock lock(Mutex());
  Sounds().ForEach([](ObjectHandle, Sound& s) {
    if (!s.ready) return;
    for (Voice& v : s.voices) ServiceVoice(s, v);
  });
}

void StopEveryVoice() {
  Lock lock(Mutex());
  Sounds().ForEach([](ObjectHandle, Sound& s) {
    for (Voice& v : s.voices) ReleaseVoice(v, 0);
  });
}

void ApplyListener() {
  Lock lock(Mutex());
  alListenerfv(AL_POSITION, listenerPosition);
  alListenerfv(AL_ORIENTATION, listenerOrientation);
}

void ReleaseEverything() {
  Lock lock(Mutex());
  Sounds().ForEach([](ObjectHandle, Sound& s) {
    for (Voice& v : s.voices) ReleaseVoice(v, 0);
  });
  Sounds().ReleaseAll();
  PcmBuffers().ReleaseAll();
  load3DSounds = false;
  listenerPosition[0] = listenerPosition[1] = listenerPosition[2] = 0.0f;
  const float facing[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
  std::copy(facing, facing + 6, listenerOrientation);
}

}  // namespace SoundInternal

// ---- the kit's calls -------------------------------------------------------------------

ObjectHandle LoadSoundFile(const char* path, int bufferCount, int reuseHandle) {
  if (!path) return -1;
  if (reuseHandle != -1) {
    LogLine("LoadSoundFile: %s: only new handles are made", path);
    return -1;
  }
  if (!SoundInternal::OutputOpen()) {
    LogLine("LoadSoundFile: %s: sound is not running", path);
    return -1;
  }
  std::string file(path);
  bool positional = load3DSounds;
  if (IsBackgroundLoading()) {
    ObjectHandle handle;
    {
      Lock lock(SoundInternal::Mutex());
      handle = AddSound(std::make_unique<Sound>(), bufferCount, positional);
    }
    if (handle == -1) return -1;
    auto result = std::make_shared<std::shared_ptr<SoundData>>();
    auto error = std::make_shared<std::string>();
    SubmitLoadJob(
        [file, positional, result, error] {
          std::vector<uint8_t> bytes;
          if (ReadSoundBytes(file, bytes, *error)) *result = PrepareSound(std::move(bytes), positional, *error);
        },
        [file, handle, result, error] {
          Lock lock(SoundInternal::Mutex());
          Sound* s = Sounds().Get(handle);
          if (!s) return;  // released while it loaded
          if (!*result) {
            LogLine("LoadSoundFile: %s: %s", file.c_str(), error->c_str());
            Sounds().Release(handle);
            return;
          }
          s->data = *result;
          s->ready = true;
        });
    return handle;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  std::shared_ptr<SoundData> data;
  if (ReadSoundBytes(file, bytes, error)) data = PrepareSound(std::move(bytes), positional, error);
  if (!data) {
    LogLine("LoadSoundFile: %s: %s", path, error.c_str());
    return -1;
  }
  auto sound = std::make_unique<Sound>();
  sound->data = std::move(data);
  sound->ready = true;
  Lock lock(SoundInternal::Mutex());
  return AddSound(std::move(sound), bufferCount, positional);
}

int SetLoad3DSounds(int enabled) {
  load3DSounds = enabled != 0;
  return 0;
}

int StartSound(ObjectHandle handle, int playMode, int fromStart) {
  if (playMode != SOUND_PLAY_WAIT && playMode != SOUND_PLAY_BACKGROUND && playMode != SOUND_PLAY_LOOP) return -1;
  if (!SoundInternal::OutputOpen()) return -1;
  int voiceIndex;
  {
    Lock lock(SoundInternal::Mutex());
    Sound* s = ReadySound(handle);
    if (!s) return -1;
    int64_t from = 0;
    if (fromStart == 0 && s->lastVoice >= 0) {
      voiceIndex = s->lastVoice;
      Voice& last = s->voices[static_cast<size_t>(voiceIndex)];
      if (VoicePlaying(last)) return 0;
      from = last.resumePos;
    } else {
      voiceIndex = s->nextVoice;
      s->nextVoice = (s->nextVoice + 1) % static_cast<int>(s->voices.size());
    }
    Voice& v = s->voices[static_cast<size_t>(voiceIndex)];
    if (!StartVoice(*s, v, from, playMode == SOUND_PLAY_LOOP)) return -1;
    s->lastVoice = voiceIndex;
  }
  if (playMode != SOUND_PLAY_WAIT) return 0;
  // Play to the end before returning.
  for (;;) {
    {
      Lock lock(SoundInternal::Mutex());
      Sound* s = ReadySound(handle);
      if (!s) break;
      Voice& v = s->voices[static_cast<size_t>(voiceIndex)];
      if (!VoicePlaying(v)) break;
    }
    SoundInternal::LetTimePass();
  }
  return 0;
}

int StopSound(ObjectHandle handle) {
  Lock lock(SoundInternal::Mutex());
  Sound* s = ReadySound(handle);
  if (!s) return -1;
  StopAllVoices(*s);
  return 0;
}

int IsSoundPlaying(ObjectHandle handle) {
  Lock lock(SoundInternal::Mutex());
  Sound* s = Sounds().Get(handle);
  if (!s) return -1;
  if (!s->ready) return 0;
  for (const Voice& v : s->voices)
    if (VoicePlaying(v)) return 1;
  return 0;
}

float SoundVolumeToDecibels(int volume) { return DecibelTable()[static_cast<size_t>(std::clamp(volume, 0, 255))]; }

int SetSoundVolume(int volume, ObjectHandle handle) {
  Lock lock(SoundInternal::Mutex());
  Sound* s = Sounds().Get(handle);
  if (!s) return -1;
  s->volume = std::clamp(volume, 0, 255);
  float gain = GainOf(s->volume);
  for (const Voice& v : s->voices)
    if (v.active) alSourcef(v.source, AL_GAIN, gain);
  return 0;
}

int SetSoundLoopStart(int loopStartMs, ObjectHandle handle) {
  Lock lock(SoundInternal::Mutex());
  Sound* s = Sounds().Get(handle);
  if (!s) return -1;
  // Playing loops pick the new start up at their next wrap.
  s->loopStartMs = std::max(loopStartMs, 0);
  return 0;
}

int SetSoundPosition3D(const Vector3& position, ObjectHandle handle) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return -1;
  Lock lock(SoundInternal::Mutex());
  Sound* s = Sounds().Get(handle);
  if (!s || !s->positional) return -1;
  s->position = position;
  for (const Voice& v : s->voices)
    if (v.active) alSource3f(v.source, AL_POSITION, position.x, position.y, -position.z);
  return 0;
}

int SetSoundRange3D(float range, ObjectHandle handle) {
  if (!(range > 0.0f) || !std::isfinite(range)) return -1;
  Lock lock(SoundInternal::Mutex());
  Sound* s = Sounds().Get(handle);
  if (!s || !s->positional) return -1;
  s->range = range;
  for (const Voice& v : s->voices)
    if (v.active) alSourcef(v.source, AL_MAX_DISTANCE, range);
  return 0;
}

int SetListenerPose(const Vector3& position, const Vector3& frontTarget) {
  const float values[] = {position.x, position.y, position.z, frontTarget.x, frontTarget.y, frontTarget.z};
  for (float f : values)
    if (!std::isfinite(f)) return -1;
  if (!SoundInternal::OutputOpen()) return -1;
  float ax = frontTarget.x - position.x, ay = frontTarget.y - position.y, az = frontTarget.z - position.z;
  float length = std::sqrt(ax * ax + ay * ay + az * az);
  Lock lock(SoundInternal::Mutex());
  listenerPosition[0] = position.x;
  listenerPosition[1] = position.y;
  listenerPosition[2] = -position.z;
  if (length > 1e-6f) {
    // Straight up or down leaves +Y useless as the up direction; take the world's forward.
    bool vertical = std::fabs(ax) + std::fabs(az) <= 1e-6f * length;
    const float orientation[6] = {ax, ay, -az, 0.0f, vertical ? 0.0f : 1.0f, vertical ? -1.0f : 0.0f};
    std::copy(orientation, orientation + 6, listenerOrientation);
  }
  SoundInternal::ApplyListener();
  return 0;
}

int ReleaseSound(ObjectHandle handle) {
  Lock lock(SoundInternal::Mutex());
  Sound* s = Sounds().Get(handle);
  if (!s) return -1;
  for (Voice& v : s->voices) ReleaseVoice(v, 0);
  Sounds().Release(handle);
  return 0;
}

int ReleaseAllSounds() {
  Lock lock(SoundInternal::Mutex());
  Sounds().ForEach([](ObjectHandle, Sound& s) {
    for (Voice& v : s.voices) ReleaseVoice(v, 0);
  });
  Sounds().ReleaseAll();
  return 0;
}

ObjectHandle LoadPcmBuffer(const char* path) {
  if (!path) return -1;
  std::string file(path);
  auto decode = [](const std::string& f, PcmBuffer& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadSoundBytes(f, bytes, error)) return false;
    auto pcm = std::make_shared<PcmData>();
    if (!SoundDecode::DecodeSoundFile(bytes.data(), bytes.size(), *pcm, out.tags, error)) return false;
    out.data = std::move(pcm);
    return true;
  };
  if (IsBackgroundLoading()) {
    ObjectHandle handle;
    {
      Lock lock(SoundInternal::Mutex());
      handle = PcmBuffers().Add(std::make_unique<PcmBuffer>());
    }
    if (handle == -1) return -1;
    auto result = std::make_shared<PcmBuffer>();
    auto error = std::make_shared<std::string>();
    auto ok = std::make_shared<bool>(false);
    SubmitLoadJob([file, result, error, ok, decode] { *ok = decode(file, *result, *error); },
                  [file, handle, result, error, ok] {
                    Lock lock(SoundInternal::Mutex());
                    PcmBuffer* p = PcmBuffers().Get(handle);
                    if (!p) return;
                    if (!*ok) {
                      LogLine("LoadPcmBuffer: %s: %s", file.c_str(), error->c_str());
                      PcmBuffers().Release(handle);
                      return;
                    }
                    p->data = std::move(result->data);
                    p->tags = result->tags;
                    p->ready = true;
                  });
    return handle;
  }
  auto buffer = std::make_unique<PcmBuffer>();
  std::string error;
  if (!decode(file, *buffer, error)) {
    LogLine("LoadPcmBuffer: %s: %s", path, error.c_str());
    return -1;
  }
  buffer->ready = true;
  Lock lock(SoundInternal::Mutex());
  return PcmBuffers().Add(std::move(buffer));
}

ObjectHandle CreateSoundFromPcm(ObjectHandle pcm, int bufferCount) {
  Lock lock(SoundInternal::Mutex());
  PcmBuffer* p = PcmBuffers().Get(pcm);
  if (!p || !p->ready || !SoundInternal::OutputOpen()) return -1;
  auto sound = std::make_unique<Sound>();
  sound->data = DataFromPcm(p->data, p->tags, load3DSounds);
  sound->ready = true;
  return AddSound(std::move(sound), bufferCount, load3DSounds);
}

int ReleasePcmBuffer(ObjectHandle pcm) {
  Lock lock(SoundInternal::Mutex());
  return PcmBuffers().Release(pcm) ? 0 : -1;
}

int GetSoundPlayPosition(ObjectHandle handle) {
  Lock lock(SoundInternal::Mutex());
  Sound* s = Sounds().Get(handle);
  if (!s) return -1;
  if (!s->ready || s->lastVoice < 0) return 0;
  const Voice& v = s->voices[static_cast<size_t>(s->lastVoice)];
  if (v.active && !VoicePlaying(v)) return 0;  // has just played to its end
  return static_cast<int>(std::min<int64_t>(VoicePosition(v), INT32_MAX));
}

// AnalyseSpectrum lives with the FFT code (sound_spectrum.cpp); it reads PCM buffers here.
namespace SoundInternal {
std::shared_ptr<const PcmData> PcmBufferData(ObjectHandle pcm) {
  Lock lock(Mutex());
  PcmBuffer* p = PcmBuffers().Get(pcm);
  return p && p->ready ? p->data : nullptr;
}
int LiveSoundCount() { return Sounds().Count(); }
int LivePcmBufferCount() { return PcmBuffers().Count(); }
}  // namespace SoundInternal

}  // namespace Kit
