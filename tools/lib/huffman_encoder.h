// Data tool: a Huffman stream encoder matching the game's decoder (bit-packed header of
// sizes and delta-coded weights, code tree with fixed tie-breaks, code bits LSB first).
// The tree is built here on its own, not with the decoder's builder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct HuffmanEncodeOptions {
  const uint16_t* weights = nullptr;  // 256 weights to use instead of the data's byte counts
  uint64_t secondSize = 0;            // the header's second size (the decoder skips it)
};

std::vector<uint8_t> EncodeHuffmanStream(const uint8_t* data, size_t size, const HuffmanEncodeOptions& options = {});
inline std::vector<uint8_t> EncodeHuffmanStream(const std::vector<uint8_t>& data, const HuffmanEncodeOptions& options = {}) {
  return EncodeHuffmanStream(data.data(), data.size(), options);
}

// The weights the encoder derives from data: byte counts scaled into 1..65535 for bytes
// that occur, 0 for bytes that do not.
void HuffmanWeightsFor(const uint8_t* data, size_t size, uint16_t weights[256]);

// The code of each byte value for the given weights, first bit in element 0.
std::vector<std::vector<uint8_t>> HuffmanCodesFor(const uint16_t weights[256]);
