/*
 * Encodes a byte buffer as a Huffman stream. Weights come from the caller or from byte counts. A
 * header, packed most significant bit first, holds the decoded size, a second size and 256
 * delta-coded weights. Each input byte's code then follows, packed least significant bit first
 * from the next whole byte. HuffmanCodesFor builds the tree from the same weights the header
 * stores, so a decoder that reads the weights can rebuild identical codes.
 */
#include "tools/lib/huffman_encoder.h"

#include <algorithm>

namespace {

// Appends bits most significant first into out; used starting at 8 makes the first bit open a new
// byte, and the unused low bits of the last byte stay zero.
struct BitWriterMsb {
  std::vector<uint8_t>& out;
  int used = 8;
  void Put(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1) out.back() |= uint8_t(0x80 >> used);
      ++used;
    }
  }
};

// Count of significant bits: 0 for 0, 5 for 20, 9 for 300.
int BitsFor(uint64_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Smallest c (0..7) whose (c + 1) * 2 bits hold v.
int WidthCode(uint32_t v) { return std::max(0, (BitsFor(v) + 1) / 2 - 1); }

}  // namespace

void HuffmanWeightsFor(const uint8_t* data, size_t size, uint16_t weights[256]) {
  uint64_t counts[256] = {};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  uint64_t top = *std::max_element(counts, counts + 256);
  for (int i = 0; i < 256; ++i) {
    if (counts[i] == 0) {
      weights[i] = 0;
    } else if (top <= 65535) {
      weights[i] = uint16_t(counts[i]);
    } else {
      // Scales so the largest count becomes 65535; with top 100000, a count of 10 gives 6 and a
      // count of 1 gives 0, raised to 1 so a byte that occurs never gets weight 0.
      weights[i] = uint16_t(std::max<uint64_t>(1, counts[i] * 65535 / top));
    }
  }
}

std::vector<std::vector<uint8_t>> HuffmanCodesFor(const uint16_t weights[256]) {
  // Each new node joins the two parentless nodes that come first by (weight, index).
  std::vector<uint64_t> weight(weights, weights + 256);
  // 256 leaves plus 255 joins; zero-weight leaves are joined too, so every byte value gets a code,
  // including bytes absent from the data.
  weight.resize(511, 0);
  std::vector<int> parent(511, -1), bitOf(511, 0);
  auto before = [&](int a, int b) { return weight[size_t(a)] < weight[size_t(b)] || (weight[size_t(a)] == weight[size_t(b)] && a < b); };
  for (int made = 256; made < 511; ++made) {
    int first = -1, second = -1;
    // Scanning finds the two lowest parentless nodes, ties broken toward the lower index; the
    // first gets bit 0 and the second bit 1.
    for (int i = made - 1; i >= 0; --i) {
      if (parent[size_t(i)] >= 0) continue;
      if (first < 0 || before(i, first)) {
        second = first;
        first = i;
      } else if (second < 0 || before(i, second)) {
        second = i;
      }
    }
    weight[size_t(made)] = weight[size_t(first)] + weight[size_t(second)];
    parent[size_t(first)] = parent[size_t(second)] = made;
    bitOf[size_t(first)] = 0;
    bitOf[size_t(second)] = 1;
  }
  std::vector<std::vector<uint8_t>> codes(256);
  for (int leaf = 0; leaf < 256; ++leaf) {
    // Walking from leaf to root collects bits in reverse, so the reverse puts the root's bit in
    // element 0.
    for (int n = leaf; parent[n] >= 0; n = parent[n]) codes[leaf].push_back(uint8_t(bitOf[n]));
    std::reverse(codes[leaf].begin(), codes[leaf].end());
  }
  return codes;
}

std::vector<uint8_t> EncodeHuffmanStream(const uint8_t* data, size_t size, const HuffmanEncodeOptions& options) {
  uint16_t weights[256];
  if (options.weights) {
    std::copy(options.weights, options.weights + 256, weights);
  } else {
    HuffmanWeightsFor(data, size, weights);
  }
  std::vector<uint8_t> out;
  BitWriterMsb header{out};
  // The width is at least 1, so size 0 still writes one bit; the 6-bit field holds width minus
  // one, e.g. size 300 gives width 9, writes 8 in 6 bits, then 300 in 9 bits.
  int n1 = std::max(1, BitsFor(size));
  header.Put(uint64_t(n1 - 1), 6);
  header.Put(size, n1);
  int n2 = std::max(1, BitsFor(options.secondSize));
  header.Put(uint64_t(n2 - 1), 6);
  header.Put(options.secondSize, n2);
  for (int i = 0; i < 256; ++i) {
    if (i == 0) {
      int c = WidthCode(weights[0]);
      header.Put(uint64_t(c), 3);
      header.Put(weights[0], (c + 1) * 2);
      continue;
    }
    // The difference wraps modulo 65536, so 10 followed by 7 gives 65533, read as negative with
    // magnitude 3; WidthCode(3) is 0, so sign and value take 1 + 2 bits after the 3-bit code.
    uint16_t delta = uint16_t(weights[i] - weights[i - 1]);
    bool negative = delta > 32768;
    uint32_t m = negative ? 65536u - delta : delta;
    int c = WidthCode(m);
    header.Put(uint64_t(c), 3);
    header.Put(negative ? 1 : 0, 1);
    header.Put(m, (c + 1) * 2);
  }
  // Code bits, least significant bit first, from the next whole byte.
  std::vector<std::vector<uint8_t>> codes = HuffmanCodesFor(weights);
  // Resetting to 8 makes code bits start in a fresh byte after the header's partial byte.
  int used = 8;
  for (size_t i = 0; i < size; ++i) {
    for (uint8_t bit : codes[data[i]]) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      if (bit) out.back() |= uint8_t(1u << used);
      ++used;
    }
  }
  return out;
}
