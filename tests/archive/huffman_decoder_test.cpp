#include "archive/huffman_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "tools/lib/huffman_encoder.h"

namespace {

int64_t Decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
  int64_t size = DecodeHuffmanStream(stream.data(), stream.size(), nullptr, 0);
  if (size < 0) return size;
  out.assign(size_t(size), 0xCD);
  return DecodeHuffmanStream(stream.data(), stream.size(), out.data(), out.size());
}

// Plain rule: the bit-by-bit walk from the root over the encoder's codes, as a reference.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  // Skewed: low values far more frequent, so code lengths vary from 1 to well past 9 bits.
  for (auto& b : out) b = uint8_t(std::min<int>(alphabet - 1, int(std::exponential_distribution<>(0.15)(rng))));
  return out;
}

TEST(HuffmanTree, EqualWeightsPairNeighboursAndGiveEightBitCodes) {
  uint16_t weights[256];
  std::fill(weights, weights + 256, 7);
  HuffmanNode nodes[HUFFMAN_NODE_COUNT];
  BuildHuffmanTree(weights, nodes);
  EXPECT_EQ(nodes[256].child[0], 0);
  EXPECT_EQ(nodes[256].child[1], 1);
  EXPECT_EQ(nodes[257].child[0], 2);
  EXPECT_EQ(nodes[257].child[1], 3);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(nodes[i].codeLength, 8) << i;
  // The encoder's independently built tree agrees.
  for (const auto& code : HuffmanCodesFor(weights)) EXPECT_EQ(code.size(), 8u);
}

TEST(HuffmanTree, TiesGoToTheLowerIndexAndTheLighterTakesBitZero) {
  uint16_t weights[256] = {};
  weights[0] = 5;
  weights[1] = 3;
  weights[2] = 3;
  HuffmanNode nodes[HUFFMAN_NODE_COUNT];
  BuildHuffmanTree(weights, nodes);
  // The 253 zero-weight leaves 3..255 pair up first, lowest indices first.
  EXPECT_EQ(nodes[256].child[0], 3);
  EXPECT_EQ(nodes[256].child[1], 4);
  // Compare every code length with the encoder's tree for a lopsided set.
  for (int i = 0; i < 256; ++i) weights[i] = uint16_t((i * 37) % 11);
  BuildHuffmanTree(weights, nodes);
  auto codes = HuffmanCodesFor(weights);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(nodes[i].codeLength, codes[size_t(i)].size()) << i;
}

TEST(HuffmanDecoder, RoundTripsAcrossSizesAndAlphabets) {
  for (size_t size : {size_t(1), size_t(5), size_t(16), size_t(17), size_t(18), size_t(100), size_t(8195),
                      size_t(70000)}) {
    for (int alphabet : {1, 2, 40, 256}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " alphabet " << alphabet);
      std::vector<uint8_t> data = RandomBytes(size, uint32_t(size * 7 + alphabet), alphabet);
      std::vector<uint8_t> stream = EncodeHuffmanStream(data);
      std::vector<uint8_t> out;
      ASSERT_EQ(Decode(stream, out), int64_t(size));
      EXPECT_EQ(out, data);
    }
  }
}

TEST(HuffmanDecoder, HeaderEdgeCases) {
  // A run of 65 with a dominant weight costs about a bit per byte.
  std::vector<uint8_t> run(8000, 65);
  std::vector<uint8_t> stream = EncodeHuffmanStream(run);
  std::vector<uint8_t> out;
  ASSERT_EQ(Decode(stream, out), 8000);
  EXPECT_EQ(out, run);
  EXPECT_LT(stream.size(), 8000u / 8 + 400);

  // Weights that wrap: w1 = w0 - m with m > w0 is taken modulo 65536.
  uint16_t weights[256] = {};
  weights[0] = 10;
  weights[1] = uint16_t(10 - 300);  // 65246
  weights[2] = 1;
  std::vector<uint8_t> data = {0, 1, 1, 2, 1, 0, 1};
  HuffmanEncodeOptions options;
  options.weights = weights;
  options.secondSize = 123456789;  // skipped by the decoder
  stream = EncodeHuffmanStream(data, options);
  HuffmanHeader header;
  ASSERT_TRUE(ReadHuffmanHeader(stream.data(), stream.size(), header));
  EXPECT_EQ(header.weights[1], 65246);
  EXPECT_EQ(header.secondSize, 123456789u);
  ASSERT_EQ(Decode(stream, out), int64_t(data.size()));
  EXPECT_EQ(out, data);

  // Null destination returns the size for any stream, and size 0 reads no code bits.
  EXPECT_EQ(DecodeHuffmanStream(stream.data(), stream.size(), nullptr, 0), int64_t(data.size()));
  std::vector<uint8_t> empty = EncodeHuffmanStream(std::vector<uint8_t>{});
  uint8_t never[1];
  EXPECT_EQ(DecodeHuffmanStream(empty.data(), empty.size(), never, 0), 0);
}

TEST(HuffmanDecoder, CodeBitsStartAtTheByteAfterTheHeader) {
  // All weights 1 and three output bytes: 6+2 size bits, 6+N2 second-size bits, 5 bits for w0
  // and 255 * 6 bits of zero deltas = 1549 + N2 bits. N2 = 3 ends the header on a byte boundary
  // (1552 bits = 194 bytes); N2 = 1 ends it 6 bits into byte 193.
  uint16_t weights[256];
  std::fill(weights, weights + 256, 1);
  const std::vector<uint8_t> data = {200, 3, 200};
  for (uint64_t secondSize : {uint64_t(4), uint64_t(0)}) {
    SCOPED_TRACE(secondSize);
    HuffmanEncodeOptions options;
    options.weights = weights;
    options.secondSize = secondSize;
    std::vector<uint8_t> stream = EncodeHuffmanStream(data, options);
    HuffmanHeader header;
    ASSERT_TRUE(ReadHuffmanHeader(stream.data(), stream.size(), header));
    EXPECT_EQ(header.codeOffset, 194u);
    EXPECT_EQ(stream.size(), 194u + 3u);  // three 8-bit codes
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(stream, out), 3);
    EXPECT_EQ(out, data);
  }
}

TEST(HuffmanDecoder, DamagedStreamsStayInBounds) {
  std::vector<uint8_t> data = RandomBytes(500, 3, 256);
  std::vector<uint8_t> stream = EncodeHuffmanStream(data);
  HuffmanHeader header;
  ASSERT_TRUE(ReadHuffmanHeader(stream.data(), stream.size(), header));
  // Cut inside the header, right after it, and one byte short of the end.
  for (size_t cut : {size_t(0), size_t(3), header.codeOffset - 1, header.codeOffset, stream.size() - 1}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> shortStream(stream.begin(), stream.begin() + long(cut));
    std::vector<uint8_t> out(500);
    EXPECT_EQ(DecodeHuffmanStream(shortStream.data(), shortStream.size(), out.data(), out.size()), -1);
  }
  // A destination smaller than the stated size is refused before anything is written.
  std::vector<uint8_t> small(499);
  EXPECT_EQ(DecodeHuffmanStream(stream.data(), stream.size(), small.data(), small.size()), -1);
}

}  // namespace
