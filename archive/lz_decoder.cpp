/*
 * Decodes the archive's LZ streams. A header holds the output size, the stored size (header
 * included) and an escape byte; literal bytes follow, broken by escape-led match codes that copy
 * earlier output. DecodeLzStreamToVector bounds the declared size before it allocates.
 */
#include "archive/lz_decoder.h"

#include <cstring>

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ReadLzHeader(const uint8_t* stream, size_t streamLength, LzHeader& header) {
  if (stream == nullptr || streamLength < LZ_HEADER_SIZE) return false;
  header.decodedSize = ReadU32(stream);
  header.storedSize = ReadU32(stream + 4);
  header.escape = stream[8];
  // storedSize marks the end of the code bytes, so it cannot lie beyond the bytes supplied.
  return header.storedSize >= LZ_HEADER_SIZE && header.storedSize <= streamLength;
}

int64_t DecodeLzStream(const uint8_t* stream, size_t streamLength, uint8_t* destination,
                       size_t destinationCapacity) {
  LzHeader header;
  if (!ReadLzHeader(stream, streamLength, header)) return -1;
  if (destination == nullptr) return header.decodedSize;
  if (destinationCapacity < header.decodedSize) return -1;

  const uint8_t escape = header.escape;
  const uint8_t* in = stream + LZ_HEADER_SIZE;
  const uint8_t* const inEnd = stream + header.storedSize;
  uint8_t* out = destination;
  uint8_t* const outEnd = destination + header.decodedSize;
  // Distance form 3 repeats the previous match's distance; before any match it is 1.
  size_t lastDistance = 1;

  while (in < inEnd) {
    // Run of plain literals up to the next escape byte.
    const uint8_t* next = static_cast<const uint8_t*>(std::memchr(in, escape, size_t(inEnd - in)));
    const uint8_t* runEnd = next != nullptr ? next : inEnd;
    size_t run = size_t(runEnd - in);
    if (run > 0) {
      if (run > size_t(outEnd - out)) return -1;
      std::memcpy(out, in, run);
      out += run;
      in = runEnd;
      if (in == inEnd) break;
    }
    // in points at an escape byte.
    if (inEnd - in < 2) return -1;
    uint8_t c = in[1];
    in += 2;
    if (c == escape) {
      if (out == outEnd) return -1;
      *out++ = escape;
      continue;
    }
    // Codes above the escape shift down by one. d holds 5 length bits, an extra-byte flag and a
    // 2-bit distance form. With escape 0x10, c = 0x25 gives d = 36: length code 4 plus an extra
    // byte 1 shifted left by 5, so the length is 40.
    unsigned d = c > escape ? c - 1u : c;
    size_t lengthCode = d >> 3;
    if (d & 4u) {
      if (in == inEnd) return -1;
      lengthCode |= size_t(*in++) << 5;
    }
    size_t length = lengthCode + 4;
    size_t distance;
    unsigned form = d & 3u;
    if (form == 3) {
      distance = lastDistance;
    } else {
      size_t bytes = form + 1;
      if (size_t(inEnd - in) < bytes) return -1;
      size_t value = in[0];
      if (bytes > 1) value |= size_t(in[1]) << 8;
      if (bytes > 2) value |= size_t(in[2]) << 16;
      in += bytes;
      // Forms 0 to 2 read 1 to 3 little-endian bytes; the +1 makes a distance of 0 impossible.
      distance = value + 1;
    }
    lastDistance = distance;
    if (distance > size_t(out - destination)) return -1;
    if (length > size_t(outEnd - out)) return -1;

    const uint8_t* src = out - distance;
    if (distance >= length) {
      std::memcpy(out, src, length);
      out += length;
    } else if (distance == 1) {
      std::memset(out, *src, length);
      out += length;
    } else {
      // Doubling blocks: after each copy the repeated pattern is twice as long.
      size_t remaining = length;
      size_t span = distance;
      // Distance 3 with length 10 copies 3, then 6, then 1 bytes. n never exceeds span, so the
      // memcpy ranges never overlap.
      while (remaining > 0) {
        size_t n = remaining < span ? remaining : span;
        std::memcpy(out, out - span, n);
        out += n;
        remaining -= n;
        span += n;
      }
    }
  }
  if (out != outEnd) return -1;
  return header.decodedSize;
}

uint64_t MostLzDecodedSize(uint64_t storedSize) {
  uint64_t codeBytes = storedSize > LZ_HEADER_SIZE ? storedSize - LZ_HEADER_SIZE : 0;
  // An 8195-byte match needs at least 3 code bytes (escape, code, extra length byte). For example,
  // 30 code bytes allow 11 * 8195 = 90145.
  return (codeBytes / 3 + 1) * 8195;
}

bool DecodeLzStreamToVector(const uint8_t* stream, size_t streamLength, std::vector<uint8_t>& out) {
  out.clear();
  LzHeader header;
  if (!ReadLzHeader(stream, streamLength, header)) return false;
  if (header.decodedSize > MostLzDecodedSize(header.storedSize)) return false;
  int64_t size = header.decodedSize;
  out.resize(size_t(size));
  if (DecodeLzStream(stream, streamLength, out.data(), out.size()) != size) {
    out.clear();
    return false;
  }
  return true;
}
