// Sound file decoding: the WAV reader and the Ogg Vorbis decoder (whole files, or a
// streaming reader over the file bytes for long music). No OpenAL here: the decoders run on
// loader threads and in the fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kit::SoundDecode {

// Limits on what a sound file may describe; anything outside is refused as corrupt.
constexpr int MIN_SAMPLE_RATE = 1000;
constexpr int MAX_SAMPLE_RATE = 384000;
// Decoded samples kept in memory are capped at 256 MiB (about 25 minutes of 44.1 kHz
// stereo); a longer file is refused rather than exhausting memory.
constexpr int64_t MAX_DECODED_SAMPLES = int64_t{128} * 1024 * 1024;

// Decoded 16-bit samples, channels interleaved (1 mono or 2 stereo).
struct PcmData {
  int channels = 0;
  int sampleRate = 0;
  int64_t frames = 0;
  std::vector<int16_t> samples;
};

// The loop comments that Ogg music may carry, in sample frames (-1 when absent).
struct LoopTags {
  int64_t start = -1;
  int64_t length = -1;
};

enum class FileKind { Unknown, Wav, Ogg };
FileKind DetectKind(const uint8_t* data, size_t size);

// Each returns false and a short reason for a file it cannot use.
bool DecodeWav(const uint8_t* data, size_t size, PcmData& out, std::string& error);
bool DecodeOgg(const uint8_t* data, size_t size, PcmData& out, LoopTags& tags, std::string& error);
// Either format, by its leading bytes.
bool DecodeSoundFile(const uint8_t* data, size_t size, PcmData& out, LoopTags& tags, std::string& error);

// Loop tags from Vorbis comments such as "LOOPSTART=1234" (names case-insensitive).
LoopTags ParseLoopComments(const std::vector<std::string>& comments);

// What an Ogg file holds, from its headers alone.
struct OggInfo {
  int channels = 0;
  int sampleRate = 0;
  int64_t frames = 0;
  LoopTags tags;
};
bool ProbeOgg(const uint8_t* data, size_t size, OggInfo& info, std::string& error);

// Sequential reader of sample frames, with seeking (one per playing voice).
class SampleReader {
 public:
  virtual ~SampleReader() = default;
  virtual int channels() const = 0;
  // Reads up to `frames` frames at the current position; 0 at the end of the data.
  virtual int64_t Read(int16_t* out, int64_t frames) = 0;
  virtual bool Seek(int64_t frame) = 0;
};

// Reads decoded samples held in memory.
std::unique_ptr<SampleReader> MakePcmReader(std::shared_ptr<const PcmData> pcm);
// Decodes an Ogg file held in memory as it is read. nullptr when the stream cannot be opened.
std::unique_ptr<SampleReader> MakeOggReader(std::shared_ptr<const std::vector<uint8_t>> bytes);

}  // namespace Kit::SoundDecode
