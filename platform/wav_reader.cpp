// RIFF WAVE reader: PCM 8/16/24/32-bit and IEEE float 32/64-bit, plain or in the
// extensible format, mono or stereo, converted to 16-bit samples.
#include <cmath>
#include <cstring>

#include "platform/sound_decode.h"

namespace Kit::SoundDecode {

namespace {

// Assembles the value from bytes in little-endian order whatever the host's byte order, e.g.
// {0x34, 0x12} gives 0x1234; p must have two readable bytes.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to uint32_t before its shift, so the top byte's shift by 24 is done in
// unsigned arithmetic rather than in int.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
// Marks the extensible layout, whose real format code is read from the sub-format field further
// into the chunk.
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

int16_t ClampToInt16(double v) {
  double s = std::nearbyint(v * 32767.0);
  if (!(s >= -32768.0)) return -32768;  // also NaN
  if (s > 32767.0) return 32767;
  return static_cast<int16_t>(s);
}

// Integer samples keep their 16 most significant bits by reading the top two bytes of the
// little-endian value: bytes 1-2 for 24-bit and 2-3 for 32-bit. Any bit depth other than 8, 16 or
// 24 takes the 32-bit branch, so bits must already be validated.
int16_t ConvertSample(const uint8_t* p, uint16_t format, int bits) {
  if (format == FORMAT_FLOAT) {
    if (bits == 32) {
      float f;
      uint32_t u = Le32(p);
      // memcpy reinterprets the assembled bit pattern as a float without breaking aliasing rules.
      std::memcpy(&f, &u, 4);
      return ClampToInt16(f);
    }
    // The only other float width admitted is 64, built from two little-endian halves with the low
    // word first.
    uint64_t u = static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return ClampToInt16(d);
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned around 128: 0x80 gives 0, 0xFF gives 127 << 8 = 32512, 0x00
      // gives -32768.
      return static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);
    case 16:
      return static_cast<int16_t>(Le16(p));
    case 24:
      return static_cast<int16_t>(Le16(p + 1));
    default:  // 32
      return static_cast<int16_t>(Le16(p + 2));
  }
}

}  // namespace

// The four bytes between the two WAV tags hold the RIFF size and are not checked.
FileKind DetectKind(const uint8_t* data, size_t size) {
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
    return FileKind::Wav;
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return FileKind::Ogg;
  return FileKind::Unknown;
}

// Walks the chunks from offset 12, takes the format fields from each "fmt " chunk and stops at the
// first "data" chunk, then validates and converts the interleaved samples. On any failure error is
// set and out stays empty.
bool DecodeWav(const uint8_t* data, size_t size, PcmData& out, std::string& error) {
  // Cleared first so a failed decode never leaves data from an earlier call in out.
  out = PcmData{};
  if (DetectKind(data, size) != FileKind::Wav) {
    error = "not a RIFF WAVE file";
    return false;
  }
  // The RIFF size may be wrong in files from careless writers; the chunks are walked up
  // to the real end of the file.
  size_t pos = 12;
  bool haveFormat = false;
  uint16_t format = 0;
  int channels = 0, bits = 0, blockAlign = 0;
  uint32_t sampleRate = 0;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    uint32_t chunkSize = Le32(chunk + 4);
    size_t available = size - pos - 8;
    // The body is cut to the bytes actually present, so a truncated data chunk still decodes what
    // it holds: size 100, pos 36, chunkSize 1000 gives available 56 and body 56.
    size_t body = chunkSize <= available ? chunkSize : available;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The 16 bytes cover every field read below, the last being the 2-byte bit depth at offset
      // 14.
      if (body < 16) {
        error = "format chunk too short";
        return false;
      }
      const uint8_t* f = chunk + 8;
      format = Le16(f);
      channels = Le16(f + 2);
      sampleRate = Le32(f + 4);
      blockAlign = Le16(f + 12);
      bits = Le16(f + 14);
      if (format == FORMAT_EXTENSIBLE) {
        // 40 bytes reach the end of the 16-byte sub-format field at offset 24, read just below.
        if (body < 40) {
          error = "extensible format chunk too short";
          return false;
        }
        // The sub-format GUID begins with the plain format code.
        format = Le16(f + 24);
      }
      // A later "fmt " chunk before the data chunk overwrites these fields.
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "data chunk before the format chunk";
        return false;
      }
      samples = chunk + 8;
      sampleBytes = body;
      // Chunks after the first data chunk are never read.
      break;
    }
    // Chunks are padded to an even length.
    size_t next = pos + 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1u);
    // next <= pos catches a size_t wrap-around; next > size ends the walk when the declared chunk
    // runs past the file.
    if (next <= pos || next > size) break;
    pos = next;
  }
  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (!samples) {
    error = "no data chunk";
    return false;
  }
  bool intOk = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool floatOk = format == FORMAT_FLOAT && (bits == 32 || bits == 64);
  if (!intOk && !floatOk) {
    error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) +
            " bits";
    return false;
  }
  if (channels != 1 && channels != 2) {
    error = "unsupported channel count " + std::to_string(channels);
    return false;
  }
  if (sampleRate < static_cast<uint32_t>(MIN_SAMPLE_RATE) || sampleRate > static_cast<uint32_t>(MAX_SAMPLE_RATE)) {
    error = "unsupported sample rate " + std::to_string(sampleRate);
    return false;
  }
  // bits is 8, 16, 24, 32 or 64 here, so frameBytes is never zero.
  int bytesPerSample = bits / 8;
  int frameBytes = bytesPerSample * channels;
  // The block alignment is often written wrong; the sample layout decides.
  (void)blockAlign;
  // A trailing partial frame is dropped: 16-bit stereo has frameBytes 4, so sampleBytes 10 gives 2
  // frames.
  size_t frames = sampleBytes / static_cast<size_t>(frameBytes);
  if (frames == 0) {
    error = "no samples";
    return false;
  }
  // The product is taken in int64_t so it cannot overflow before the comparison.
  if (static_cast<int64_t>(frames) * channels > MAX_DECODED_SAMPLES) {
    error = "too long";
    return false;
  }
  out.channels = channels;
  out.sampleRate = static_cast<int>(sampleRate);
  out.frames = static_cast<int64_t>(frames);
  out.samples.resize(frames * static_cast<size_t>(channels));
  const uint8_t* p = samples;
  // Samples are copied in file order, so stereo stays interleaved left, right.
  for (size_t i = 0; i < out.samples.size(); ++i, p += bytesPerSample) {
    out.samples[i] = ConvertSample(p, format, bits);
  }
  return true;
}

// tags is reset before dispatch, so the WAV path returns with empty loop tags.
bool DecodeSoundFile(const uint8_t* data, size_t size, PcmData& out, LoopTags& tags, std::string& error) {
  tags = LoopTags{};
  switch (DetectKind(data, size)) {
    case FileKind::Wav:
      return DecodeWav(data, size, out, error);
    case FileKind::Ogg:
      return DecodeOgg(data, size, out, tags, error);
    default:
      error = "neither a WAV nor an Ogg file";
      return false;
  }
}

}  // namespace Kit::SoundDecode
