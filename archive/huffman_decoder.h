// Byte-wise Huffman stream of archive entries and the archive directory block. A bit-packed
// header (output size, a skipped second size, 256 delta-coded symbol weights) is followed,
// from the next whole byte, by the code bits read least significant bit first. The code tree
// is rebuilt from the weights with fixed tie-breaks, so the weights alone fix every code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int HUFFMAN_NODE_COUNT = 511;  // 256 leaves, 255 inner nodes, node 510 the root

struct HuffmanNode {
  uint64_t weight = 0;
  int16_t parent = -1;
  int16_t child[2] = {-1, -1};
  uint8_t bit = 0;          // the bit that leads here from the parent
  uint8_t codeLength = 0;   // bits from the root
};

// Builds the 511-node tree from 256 weights: each new inner node joins the two lightest
// parentless nodes (ties to the lower index), the lighter on bit 0. Code lengths filled in.
void BuildHuffmanTree(const uint16_t weights[256], HuffmanNode nodes[HUFFMAN_NODE_COUNT]);

// The parsed header. codeOffset is the byte where the code bits start.
struct HuffmanHeader {
  uint64_t decodedSize = 0;
  uint64_t secondSize = 0;
  uint16_t weights[256] = {};
  size_t codeOffset = 0;
};
// False when the header runs past streamLength.
bool ReadHuffmanHeader(const uint8_t* stream, size_t streamLength, HuffmanHeader& header);

// Decodes one stream of streamLength available bytes. With a null destination only the
// header is read and the decoded size returned. Otherwise the destination must hold
// destinationCapacity >= decoded size bytes. Returns the decoded size, or -1 for a damaged
// stream (header cut short, code bits running out, destination too small, a size beyond
// 2^62). Never reads past streamLength nor writes past the decoded size.
int64_t DecodeHuffmanStream(const uint8_t* stream, size_t streamLength, uint8_t* destination,
                            size_t destinationCapacity);
