/*
 * Builds test sounds in memory and saves them. Generate fills an interleaved float Signal from a
 * per-sample function, and Sine is built on it. MakeWav turns a Signal into RIFF/WAVE bytes
 * through the little-endian Put helpers, and MakeOgg encodes one with libvorbis, appending each
 * Ogg page to a byte vector. FixOggChecksums rewrites the page checksums after bytes have been
 * altered, and WriteFile stores any result.
 */
#include "tools/lib/sound_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace TestSound {

namespace {

// Low byte first; only the low 16 bits of v are kept.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Little-endian, so 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Keeps every sample in -1..1 so the integer scalings below stay inside their types' ranges.
double Clamp1(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

Signal Generate(int channels, int sampleRate, int64_t frames, const std::function<float(int64_t, int)>& fn) {
  Signal s;
  s.channels = channels;
  s.sampleRate = sampleRate;
  // Frame-major layout: frame i, channel c sits at i*channels+c, so stereo frame 2, channel 1 is
  // index 5.
  s.samples.resize(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) s.samples[static_cast<size_t>(i * channels + c)] = fn(i, c);
  return s;
}

Signal Sine(int channels, int sampleRate, int64_t frames, double hz, double amplitude) {
  return Generate(channels, sampleRate, frames, [&](int64_t i, int) {
    // The channel argument is ignored, so every channel gets the same value. The lambda captures
    // by reference, which holds only because Generate calls it before Sine returns.
    return static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / sampleRate));
  });
}

std::vector<uint8_t> MakeWav(const Signal& signal, WavFormat format) {
  const int bytesPerSample = format.bits / 8;
  // Counts every channel's samples: 100 stereo frames at 16 bits give 200*2 = 400 bytes.
  const uint32_t dataBytes = static_cast<uint32_t>(signal.samples.size()) * bytesPerSample;
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, 0);  // patched below
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  // The extensible fmt body is 16 bytes plus the 2-byte extension size plus 22 extension bytes, 40
  // in all.
  Put32(out, format.extensible ? 40 : 16);
  Put16(out, format.extensible ? 0xFFFE : format.formatCode);
  Put16(out, signal.channels);
  Put32(out, signal.sampleRate);
  // Byte rate, then block align: 44100 Hz stereo 16-bit gives 176400 and 4.
  Put32(out, signal.sampleRate * signal.channels * bytesPerSample);
  Put16(out, signal.channels * bytesPerSample);
  Put16(out, format.bits);
  if (format.extensible) {
    Put16(out, 22);
    Put16(out, format.bits);
    // Channel mask: front centre for mono, front left and right for anything else.
    Put32(out, signal.channels == 1 ? 0x4 : 0x3);
    // Sub-format GUID: the format code followed by the fixed tail.
    static const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Put16(out, format.formatCode);
    out.insert(out.end(), tail, tail + 14);
  }
  // A chunk the reader must skip.
  PutTag(out, "LIST");
  Put32(out, 5);
  out.insert(out.end(), {'I', 'N', 'F', 'O', 'x', 0});  // odd length plus its pad byte
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (float f : signal.samples) {
    double v = Clamp1(f);
    // Float formats store the raw bit pattern; any size other than 32 bits is written as a 64-bit
    // double, low word first.
    if (format.formatCode == 3) {
      if (format.bits == 32) {
        float x = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &x, 4);
        Put32(out, u);
      } else {
        double x = v;
        uint64_t u;
        std::memcpy(&u, &x, 8);
        Put32(out, static_cast<uint32_t>(u));
        Put32(out, static_cast<uint32_t>(u >> 32));
      }
      continue;
    }
    switch (format.bits) {
      case 8:
        // Unsigned with a 128 offset; min caps v = 1.0 (128) at 127, so full scale is 255 and -1.0
        // is 0.
        out.push_back(static_cast<uint8_t>(std::min(127L, std::lround(v * 128.0)) + 128));
        break;
      case 16:
        // Scaled by 32767, so -1.0 gives -32767; the casts keep the two's-complement bits.
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
        break;
      case 24: {
        // The three low bytes of the 32-bit value; the third shift carries the sign bits.
        int32_t x = static_cast<int32_t>(std::lround(v * 8388607.0));
        out.push_back(static_cast<uint8_t>(x));
        out.push_back(static_cast<uint8_t>(x >> 8));
        out.push_back(static_cast<uint8_t>(x >> 16));
        break;
      }
      default:
        // Any bit count other than 8, 16 or 24 is written as a 32-bit integer.
        Put32(out, static_cast<uint32_t>(static_cast<int32_t>(std::llround(v * 2147483647.0))));
        break;
    }
  }
  // The RIFF size counts everything after its own tag and size field.
  uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
  std::memcpy(out.data() + 4, &riffSize, 4);
  return out;
}

std::vector<uint8_t> MakeOgg(const Signal& signal, const std::vector<std::string>& comments, float quality) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // An encoder setup failure yields an empty result.
  if (vorbis_encode_init_vbr(&vi, signal.channels, signal.sampleRate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const std::string& c : comments) vorbis_comment_add(&vc, c.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 12345);  // fixed serial: the same signal gives the same bytes

  auto appendPage = [&out](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };

  ogg_packet header, headerComment, headerCode;
  // Flushing ends the header pages here, so the first audio packet starts on a fresh page.
  vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComment);
  ogg_stream_packetin(&os, &headerCode);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) appendPage(og);

  const int64_t frames = signal.frames();
  const int64_t block = 1024;
  int64_t pos = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 1024 frames per pass into the encoder's per-channel buffers. Once pos reaches
    // frames, n is 0 and the zero-length write marks the end of input.
    int64_t n = std::min(block, frames - pos);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < signal.channels; ++c)
          buffer[c][i] = signal.samples[static_cast<size_t>((pos + i) * signal.channels + c)];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      pos += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    // Each finished block becomes packets; pageout returns only full pages, and none are taken
    // after an end-of-stream page.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos) {
          if (ogg_stream_pageout(&os, &og) == 0) break;
          appendPage(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // After the end of input, leftover partial pages are flushed. eos is then forced so the loop
    // ends even without an end-of-stream page.
    if (n <= 0 && !eos) {
      // Everything has been handed over; flush what remains.
      while (ogg_stream_flush(&os, &og) != 0) {
        appendPage(og);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

void FixOggChecksums(std::vector<uint8_t>& bytes) {
  size_t pos = 0;
  // 27 bytes is the fixed page header; the scan steps one byte at a time until it finds "OggS".
  while (pos + 27 <= bytes.size()) {
    if (std::memcmp(bytes.data() + pos, "OggS", 4) != 0) {
      ++pos;
      continue;
    }
    // Byte 26 holds the segment count, and the lacing bytes sum to the body length. A truncated
    // page ends the scan.
    size_t segments = bytes[pos + 26];
    size_t headerLen = 27 + segments;
    if (pos + headerLen > bytes.size()) break;
    size_t bodyLen = 0;
    for (size_t i = 0; i < segments; ++i) bodyLen += bytes[pos + 27 + i];
    if (pos + headerLen + bodyLen > bytes.size()) break;
    ogg_page page;
    page.header = bytes.data() + pos;
    page.header_len = static_cast<long>(headerLen);
    page.body = bytes.data() + pos + headerLen;
    page.body_len = static_cast<long>(bodyLen);
    ogg_page_checksum_set(&page);
    pos += headerLen + bodyLen;
  }
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The fclose result counts too, since buffered data may fail to reach the file only at close.
  return std::fclose(f) == 0 && ok;
}

}  // namespace TestSound
