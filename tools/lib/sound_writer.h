// Sounds made by the data tools and the tests: WAV files in any of the sample formats the
// reader takes, and Ogg Vorbis files encoded with libvorbisenc, with optional comments.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TestSound {

// Interleaved float samples in -1..1.
struct Signal {
  int channels = 1;
  int sampleRate = 44100;
  std::vector<float> samples;
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// A signal whose sample (frame, channel) is fn(frame, channel).
Signal Generate(int channels, int sampleRate, int64_t frames, const std::function<float(int64_t, int)>& fn);
// A sine of `hz` at `amplitude` on every channel.
Signal Sine(int channels, int sampleRate, int64_t frames, double hz, double amplitude);

// WAV sample formats: format code 1 (integer PCM) with 8, 16, 24 or 32 bits, or 3 (float)
// with 32 or 64 bits; `extensible` writes the WAVE_FORMAT_EXTENSIBLE header instead.
struct WavFormat {
  int formatCode = 1;
  int bits = 16;
  bool extensible = false;
};
std::vector<uint8_t> MakeWav(const Signal& signal, WavFormat format = {});

// Ogg Vorbis at the given quality (-0.1..1), with "NAME=value" comments.
std::vector<uint8_t> MakeOgg(const Signal& signal, const std::vector<std::string>& comments = {},
                             float quality = 0.4f);

// Recomputes the checksum of every whole Ogg page in place, so that damage made to page
// contents reaches the Vorbis decoder instead of being dropped by the page check.
void FixOggChecksums(std::vector<uint8_t>& bytes);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace TestSound
