/*
 * Decodes the archive's Huffman streams. ReadHuffmanHeader pulls the sizes and weights with the
 * MSB-first HeaderBits reader, and BuildHuffmanTree turns the weights into a 511-node tree.
 * DecodeHuffmanStream then derives the short codes from that tree, fills a 512-entry lookup table,
 * and decodes the code bits least significant bit first. The header has to be read before the tree
 * can be built, since the weights fix every code.
 */
#include "archive/huffman_decoder.h"

namespace {

// Most-significant-bit-first reader over the header, bounded by the stream length.
struct HeaderBits {
  const uint8_t* data;
  size_t length;
  size_t bit = 0;
  bool ok = true;

  // On overrun it clears ok and returns 0 without advancing bit, so later smaller reads may still
  // succeed, but the header stays reported bad.
  uint64_t Take(int count) {
    uint64_t value = 0;
    if (bit + size_t(count) > length * 8) {
      ok = false;
      return 0;
    }
    for (int i = 0; i < count; ++i, ++bit) {
      value = value << 1 | ((data[bit >> 3] >> (7 - (bit & 7))) & 1u);
    }
    return value;
  }
};

constexpr uint64_t MAX_DECODED = uint64_t(1) << 62;

}  // namespace

void BuildHuffmanTree(const uint16_t weights[256], HuffmanNode nodes[HUFFMAN_NODE_COUNT]) {
  for (int i = 0; i < HUFFMAN_NODE_COUNT; ++i) nodes[i] = HuffmanNode{};
  for (int i = 0; i < 256; ++i) nodes[i].weight = weights[i];
  // Each pass joins two nodes, so 255 passes fill indices 256 to 510, and the last one is the
  // root. Strict comparisons keep the earlier node on equal weights, so a tie goes to the lower
  // index.
  for (int made = 256; made < HUFFMAN_NODE_COUNT; ++made) {
    int min1 = -1, min2 = -1;
    for (int i = 0; i < made; ++i) {
      if (nodes[i].parent >= 0) continue;
      if (min1 < 0 || nodes[i].weight < nodes[min1].weight) {
        min2 = min1;
        min1 = i;
      } else if (min2 < 0 || nodes[i].weight < nodes[min2].weight) {
        min2 = i;
      }
    }
    HuffmanNode& node = nodes[made];
    node.weight = nodes[min1].weight + nodes[min2].weight;
    node.child[0] = int16_t(min1);
    node.child[1] = int16_t(min2);
    nodes[min1].parent = nodes[min2].parent = int16_t(made);
    nodes[min1].bit = 0;
    nodes[min2].bit = 1;
  }
  // Children have lower indices than their parents: walk down from the root.
  nodes[HUFFMAN_NODE_COUNT - 1].codeLength = 0;
  for (int i = HUFFMAN_NODE_COUNT - 1; i >= 256; --i) {
    for (int b = 0; b < 2; ++b) nodes[nodes[i].child[b]].codeLength = uint8_t(nodes[i].codeLength + 1);
  }
}

bool ReadHuffmanHeader(const uint8_t* stream, size_t streamLength, HuffmanHeader& header) {
  if (stream == nullptr) return false;
  HeaderBits bits{stream, streamLength};
  // A 6-bit count n gives a size field of n+1 bits, so widths run from 1 to 64; bits 000011
  // followed by 1010 give a decodedSize of 10.
  header.decodedSize = bits.Take(int(bits.Take(6)) + 1);
  header.secondSize = bits.Take(int(bits.Take(6)) + 1);
  uint16_t previous = 0;
  for (int i = 0; i < 256; ++i) {
    int c = int(bits.Take(3));
    bool negative = i > 0 && bits.Take(1) != 0;
    // A 3-bit class c, then a sign bit for every weight but the first, then a magnitude of 2(c+1)
    // bits, added to or taken from the previous weight with 16-bit wraparound; c = 1 reads 4 bits.
    uint16_t m = uint16_t(bits.Take((c + 1) * 2));
    uint16_t w = i == 0 ? m : negative ? uint16_t(previous - m) : uint16_t(previous + m);
    header.weights[i] = previous = w;
  }
  // ok guarantees that rounding up to a whole byte stays within streamLength.
  header.codeOffset = (bits.bit + 7) / 8;
  return bits.ok;
}

int64_t DecodeHuffmanStream(const uint8_t* stream, size_t streamLength, uint8_t* destination,
                            size_t destinationCapacity) {
  HuffmanHeader header;
  if (!ReadHuffmanHeader(stream, streamLength, header)) return -1;
  if (header.decodedSize > MAX_DECODED) return -1;
  if (destination == nullptr || header.decodedSize == 0) return int64_t(header.decodedSize);
  if (destinationCapacity < header.decodedSize) return -1;

  HuffmanNode nodes[HUFFMAN_NODE_COUNT];
  BuildHuffmanTree(header.weights, nodes);

  // Codes of the nodes within 9 bits of the root, first bit in bit 0.
  uint16_t code[HUFFMAN_NODE_COUNT];
  code[HUFFMAN_NODE_COUNT - 1] = 0;
  for (int i = HUFFMAN_NODE_COUNT - 1; i >= 256; --i) {
    if (nodes[i].codeLength >= 9) continue;
    for (int b = 0; b < 2; ++b) code[nodes[i].child[b]] = uint16_t(code[i] | (b << nodes[i].codeLength));
  }
  // Entry x: the lowest-index node of depth 1..9 whose code is the low bits of x. Filled from
  // the highest index down so the lowest wins.
  int16_t table[512];
  for (int i = HUFFMAN_NODE_COUNT - 2; i >= 0; --i) {
    int length = nodes[i].codeLength;
    if (length == 0 || length > 9) continue;
    // Fills every 2^length entries: a depth-3 node with code 5 fills 5, 13, 21 and so on up to
    // 509, 64 entries in all. Parents outrank their descendants, so the winner is the deepest node
    // on x's path: a leaf, or a depth-9 inner node.
    for (int x = code[i]; x < 512; x += 1 << length) table[x] = int16_t(i);
  }

  const uint8_t* bits = stream + header.codeOffset;
  const size_t byteCount = streamLength - header.codeOffset;
  const uint64_t bitCount = uint64_t(byteCount) * 8;
  uint64_t at = 0;
  uint8_t* out = destination;
  uint8_t* const outEnd = destination + header.decodedSize;
  const int root = HUFFMAN_NODE_COUNT - 1;

  // Table path while three whole bytes can be read at the current byte.
  while (out < outEnd && (at >> 3) + 2 < byteCount) {
    const uint8_t* p = bits + (at >> 3);
    // At least 17 valid bits remain after the shift, covering the 9 the table uses, and the loop
    // condition keeps p[2] inside the code bytes.
    uint32_t window = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) >> (at & 7);
    int node = table[window & 511];
    at += nodes[node].codeLength;
    // Codes longer than 9 bits continue from the depth-9 node bit by bit, and each of these bits
    // is checked against bitCount.
    while (node >= 256) {
      if (at >= bitCount) return -1;
      node = nodes[node].child[(bits[at >> 3] >> (at & 7)) & 1];
      ++at;
    }
    *out++ = uint8_t(node);
  }
  // The tail, bit by bit from the root.
  while (out < outEnd) {
    int node = root;
    while (node >= 256) {
      if (at >= bitCount) return -1;
      node = nodes[node].child[(bits[at >> 3] >> (at & 7)) & 1];
      ++at;
    }
    *out++ = uint8_t(node);
  }
  return int64_t(header.decodedSize);
}
