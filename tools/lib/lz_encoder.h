// Data tool: an LZ stream encoder (hash-chain matcher) producing streams the game's
// decoder reads: literals, escaped literals, matches with every distance width, the long
// length byte, and the repeated-distance form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct LzEncodeOptions {
  int escape = -1;               // escape byte; -1 picks the least frequent byte of the input
  int maxChain = 48;             // hash-chain positions tried per match search
  bool repeatDistance = true;    // use the no-distance-byte form when a match repeats the last distance
  size_t maxDistance = 16777216; // farthest back a match may reach (1..16777216)
  size_t maxLength = 8195;       // longest match (4..8195)
};

std::vector<uint8_t> EncodeLzStream(const uint8_t* data, size_t size, const LzEncodeOptions& options = {});
inline std::vector<uint8_t> EncodeLzStream(const std::vector<uint8_t>& data, const LzEncodeOptions& options = {}) {
  return EncodeLzStream(data.data(), data.size(), options);
}

// Appends one match item (escape, code byte, length byte, distance bytes) for a match of the
// given length and distance; repeat selects the no-distance-byte form. Returns false when
// the combination cannot be coded (length outside 4..8195, distance outside 1..16777216, or
// the one code byte value that would collide with the escape range).
bool AppendLzMatch(std::vector<uint8_t>& out, uint8_t escape, size_t length, size_t distance, bool repeat);

// Builds a stream from already coded items: header with the given decoded size and escape.
std::vector<uint8_t> MakeLzStream(uint32_t decodedSize, uint8_t escape, const std::vector<uint8_t>& codeBytes);
