/*
 * Produces LZ streams: a 9-byte header (decoded size, total stream size, escape byte) followed by
 * items. A literal is copied, with the escape byte doubled; a match is the escape byte, a code
 * byte, an optional length byte and 0 to 3 distance bytes. EncodeLzStream picks matches greedily
 * from hash chains over 4-byte prefixes, scoring each candidate by bytes saved. AppendLzMatch and
 * MakeLzStream let callers hand-build streams in the same form.
 */
#include "tools/lib/lz_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
  out[at + 2] = uint8_t(v >> 16);
  out[at + 3] = uint8_t(v >> 24);
}

// Stores distance minus one in as few bytes as hold it: distance 256 needs 1 byte, 257 needs 2.
size_t DistanceBytes(size_t distance) {
  size_t v = distance - 1;
  return v < 0x100 ? 1 : v < 0x10000 ? 2 : 3;
}

// Code byte value d for a match; 255 cannot be sent (the code byte skips the escape value).
unsigned MatchCode(size_t length, size_t distance, bool repeat, bool* lengthByte) {
  // Code byte layout: the low 5 bits of length minus 4 go in bits 3 to 7, bit 2 says a length byte
  // follows, and bits 0 to 1 hold distance bytes minus one, or 3 for the repeat form; length 40 at
  // distance 300 gives 32 | 4 | 1 = 37.
  size_t lengthCode = length - 4;
  *lengthByte = lengthCode >= 32;
  unsigned form = repeat ? 3u : unsigned(DistanceBytes(distance) - 1);
  return unsigned(lengthCode & 31) << 3 | (*lengthByte ? 4u : 0u) | form;
}

size_t MatchCost(size_t length, size_t distance, bool repeat) {
  bool lengthByte;
  unsigned d = MatchCode(length, distance, repeat, &lengthByte);
  if (d == 255) return SIZE_MAX;
  // Cost in stream bytes: escape and code byte, an optional length byte, and the distance bytes,
  // which the repeat form omits.
  return 2 + (lengthByte ? 1 : 0) + (repeat ? 0 : DistanceBytes(distance));
}

inline uint32_t Hash4(const uint8_t* p, int bits) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> (32 - bits);
}

}  // namespace

bool AppendLzMatch(std::vector<uint8_t>& out, uint8_t escape, size_t length, size_t distance, bool repeat) {
  // 8195 is 4 plus the largest 13-bit length code (5 bits in the code byte, 8 in the length byte);
  // 16777216 is the largest distance whose distance minus one fits in 3 bytes.
  if (length < 4 || length > 8195 || distance < 1 || distance > 16777216) return false;
  bool lengthByte;
  unsigned d = MatchCode(length, distance, repeat, &lengthByte);
  if (d == 255) return false;
  // Codes at or above the escape value shift up by one, so the code byte never equals the escape,
  // which is how a doubled escape stays a literal; with escape 0x10, code 0x10 is sent as 0x11,
  // and 255 would need 256.
  unsigned c = d >= escape ? d + 1 : d;
  out.push_back(escape);
  out.push_back(uint8_t(c));
  if (lengthByte) out.push_back(uint8_t((length - 4) >> 5));
  if (!repeat) {
    size_t v = distance - 1;
    size_t n = DistanceBytes(distance);
    for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  return true;
}

std::vector<uint8_t> MakeLzStream(uint32_t decodedSize, uint8_t escape, const std::vector<uint8_t>& codeBytes) {
  std::vector<uint8_t> out(9 + codeBytes.size());
  PutU32(out, 0, decodedSize);
  PutU32(out, 4, uint32_t(codeBytes.size() + 9));
  out[8] = escape;
  std::copy(codeBytes.begin(), codeBytes.end(), out.begin() + 9);
  return out;
}

std::vector<uint8_t> EncodeLzStream(const uint8_t* data, size_t size, const LzEncodeOptions& options) {
  uint8_t escape;
  if (options.escape >= 0) {
    escape = uint8_t(options.escape);
  } else {
    std::array<size_t, 256> counts{};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    // The least frequent byte keeps doubled literals rare; ties go to the lowest byte value.
    escape = uint8_t(std::min_element(counts.begin(), counts.end()) - counts.begin());
  }
  const size_t maxDistance = std::clamp<size_t>(options.maxDistance, 1, 16777216);
  const size_t maxLength = std::clamp<size_t>(options.maxLength, 4, 8195);

  std::vector<uint8_t> out(9);
  out.reserve(size / 2 + 64);
  // Hash table sized to the input: small inputs stay cheap.
  int hashBits = 10;
  while (hashBits < 17 && (size_t(1) << hashBits) < size) ++hashBits;
  // head holds the newest position for each hash and prev links each position to the previous one
  // with the same hash; -1 ends a chain.
  std::vector<int64_t> head(size_t(1) << hashBits, -1);
  std::vector<int64_t> prev(size, -1);
  size_t lastDistance = 1;

  auto insert = [&](size_t pos) {
    // Only positions with four bytes left can be hashed.
    if (pos + 4 > size) return;
    uint32_t h = Hash4(data + pos, hashBits);
    prev[pos] = head[h];
    head[h] = int64_t(pos);
  };
  auto matchLength = [&](size_t pos, size_t from) {
    // The comparison may run past pos into the bytes being matched; it stops at maxLength or the
    // end of the input.
    size_t limit = std::min(maxLength, size - pos);
    size_t n = 0;
    while (n < limit && data[from + n] == data[pos + n]) ++n;
    return n;
  };

  size_t pos = 0;
  while (pos < size) {
    size_t bestLength = 0, bestDistance = 0;
    bool bestRepeat = false;
    long bestGain = 0;
    if (pos + 4 <= size) {
      auto consider = [&](size_t distance, bool repeat) {
        size_t length = matchLength(pos, pos - distance);
        if (length < 4) return;
        size_t cost = MatchCost(length, distance, repeat);
        if (cost == SIZE_MAX) {
          // The one uncodable code value: send one byte less.
          --length;
          cost = MatchCost(length, distance, repeat);
          if (length < 4 || cost == SIZE_MAX) return;
        }
        // Only a strictly positive saving is kept: length 4 at a 1-byte distance costs 3 and saves
        // 1.
        long gain = long(length) - long(cost);
        if (gain > bestGain) {
          bestGain = gain;
          bestLength = length;
          bestDistance = distance;
          bestRepeat = repeat;
        }
      };
      // The repeat candidate is tried first, so a chain match with equal gain does not replace it.
      if (options.repeatDistance && lastDistance <= pos && lastDistance <= maxDistance) consider(lastDistance, true);
      int chain = options.maxChain;
      for (int64_t cand = head[Hash4(data + pos, hashBits)]; cand >= 0 && chain-- > 0; cand = prev[size_t(cand)]) {
        size_t distance = pos - size_t(cand);
        // Chains run newest first, so distances only grow and the first one out of range ends the
        // search.
        if (distance > maxDistance) break;
        consider(distance, false);
        if (bestLength == maxLength) break;
      }
    }
    if (bestLength >= 4) {
      AppendLzMatch(out, escape, bestLength, bestDistance, bestRepeat);
      lastDistance = bestDistance;
      // Every position a match covers is hashed so later searches can reach back into it.
      for (size_t i = 0; i < bestLength; ++i) insert(pos + i);
      pos += bestLength;
    } else {
      out.push_back(data[pos]);
      if (data[pos] == escape) out.push_back(escape);
      insert(pos);
      ++pos;
    }
  }
  // The header is filled last, over the 9 zero bytes reserved at the start, once the total size is
  // known.
  PutU32(out, 0, uint32_t(size));
  PutU32(out, 4, uint32_t(out.size()));
  out[8] = escape;
  return out;
}
