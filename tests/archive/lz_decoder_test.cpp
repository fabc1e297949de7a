#include "archive/lz_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tools/lib/lz_encoder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

int64_t Decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
  int64_t size = DecodeLzStream(stream.data(), stream.size(), nullptr, 0);
  if (size < 0) return size;
  out.assign(size_t(size), 0xCD);
  return DecodeLzStream(stream.data(), stream.size(), out.data(), out.size());
}

// Mixed data: text-like runs, repeats at near and far distances, noise and long runs.
std::vector<uint8_t> MixedData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> data;
  data.reserve(size);
  const std::string words[] = {"stage ", "boss ", "enemy ", "\x41\x41", "Vyk/img/", "\x10\x11\x0f"};
  while (data.size() < size) {
    switch (rng() % 5) {
      case 0: {
        const std::string& w = words[rng() % 6];
        data.insert(data.end(), w.begin(), w.end());
        break;
      }
      case 1:
        for (int i = 0, n = int(rng() % 40); i < n; ++i) data.push_back(uint8_t(rng()));
        break;
      case 2:
        data.insert(data.end(), rng() % 300, uint8_t(rng()));
        break;
      default:
        if (data.size() > 8) {
          size_t dist = 1 + rng() % std::min<size_t>(data.size(), rng() % 2 ? 64 : 200000);
          size_t len = 4 + rng() % 100;
          for (size_t i = 0; i < len; ++i) data.push_back(data[data.size() - dist]);
        }
        break;
    }
  }
  data.resize(size);
  return data;
}

struct EdgeCase {
  const char* name;
  uint32_t decodedSize;
  uint8_t escape;
  std::vector<uint8_t> code;
  std::vector<uint8_t> expected;
};

TEST(LzDecoder, HandCodedItems) {
  std::vector<uint8_t> tenMoreA(11, 'a');
  std::vector<uint8_t> longRun(1 + 8195, 'z');
  std::vector<EdgeCase> cases = {
      {"empty stream", 0, 0x41, {}, {}},
      {"escaped escape", 1, 0x41, {0x41, 0x41}, {0x41}},
      // Code 0x11 above escape 0x10 is d=0x10: length code 2, one distance byte.
      {"code above escape is lowered", 8, 0x10, {'a', 'b', 0x10, 0x11, 0x01}, Bytes("abababab")},
      // Code 0x0F below escape is d=0x0F as is: length code 1 | x<<5, repeated distance (1 at first).
      {"code below escape kept, length byte, first repeat is 1", 1 + 5 + 32, 0x10, {'q', 0x10, 0x0F, 0x01},
       std::vector<uint8_t>(38, 'q')},
      {"distance 1 length 10", 11, 0x00, {'a', 0x00, (6 << 3) + 1, 0x00 /*dist 1*/}, tenMoreA},
      {"largest length", 1 + 8195, 0x00, {'z', 0x00, 0xFC + 1, 0xFF, 0x00}, longRun},
      {"two-byte distance", 4 + 2 + 4, 0x00, {'w', 'x', 'y', 'z', 'k', 'k', 0x00, 0x01 + 1, 0x05, 0x00},
       Bytes("wxyzkkwxyz")},
      {"three-byte distance", 4 + 4, 0xFF, {'a', 'b', 'c', 'd', 0xFF, 0x02, 0x03, 0x00, 0x00}, Bytes("abcdabcd")},
      // Repeated distance reuses the previous match's distance (2 here), not that plus one.
      {"repeat reuses last distance", 2 + 4 + 1 + 4, 0x00,
       {'x', 'y', 0x00, 0x01, 0x01, '!', 0x00, 0x03 + 1}, Bytes("xyxyxy!y!y!")},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream = MakeLzStream(c.decodedSize, c.escape, c.code);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(stream, out), int64_t(c.decodedSize));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(LzDecoder, NullDestinationReadsOnlyTheHeader) {
  // The code bytes are not looked at; a header cut short is refused.
  std::vector<uint8_t> stream = MakeLzStream(123456, 7, {1, 2, 3});
  EXPECT_EQ(DecodeLzStream(stream.data(), stream.size(), nullptr, 0), 123456);
  EXPECT_EQ(DecodeLzStream(stream.data(), 8, nullptr, 0), -1);
  // A stream with no code bytes states its size, but writing nothing for a size above 0 is
  // reported as damage rather than leaving the caller's buffer unwritten.
  std::vector<uint8_t> empty = MakeLzStream(7, 0x00, {});
  EXPECT_EQ(DecodeLzStream(empty.data(), empty.size(), nullptr, 0), 7);
  std::vector<uint8_t> out(7);
  EXPECT_EQ(DecodeLzStream(empty.data(), empty.size(), out.data(), out.size()), -1);
}

TEST(LzDecoder, DamagedStreamsAreRefusedWithinBounds) {
  struct Damage {
    const char* name;
    uint32_t decodedSize;
    std::vector<uint8_t> code;
  };
  const uint8_t E = 0x00;
  std::vector<Damage> cases = {
      {"match before output start", 8, {'a', E, 0x01 /*len 4, one byte*/, 0x01 /*dist 2*/}},
      {"repeat distance before start", 5, {E, 0x03 + 1}},
      {"literals past decoded size", 2, {'a', 'b', 'c'}},
      {"escaped literal past decoded size", 1, {'a', E, E}},
      {"match past decoded size", 4, {'a', E, 0x01, 0x00}},
      {"escape cut short", 1, {'a', E}},
      {"length byte cut short", 40, {'a', E, 0x04 + 1}},
      {"distance byte cut short", 5, {'a', E, 0x02 + 1, 0x00}},
      {"output falls short", 5, {'a', 'b'}},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream = MakeLzStream(c.decodedSize, E, c.code);
    // Exact-size heap buffer so AddressSanitizer sees any overrun.
    std::vector<uint8_t> out(c.decodedSize);
    EXPECT_EQ(DecodeLzStream(stream.data(), stream.size(), out.data(), out.size()), -1);
  }
  // Stored size beyond the bytes present, below the header, and a destination too small.
  std::vector<uint8_t> stream = MakeLzStream(3, 0x00, Bytes("abc"));
  std::vector<uint8_t> out(3);
  EXPECT_EQ(DecodeLzStream(stream.data(), stream.size() - 1, out.data(), 3), -1);
  EXPECT_EQ(DecodeLzStream(stream.data(), stream.size(), out.data(), 2), -1);
  stream[4] = 8;
  EXPECT_EQ(DecodeLzStream(stream.data(), stream.size(), out.data(), 3), -1);
}

TEST(LzDecoder, StoredSizeLimitsTheCodeBytes) {
  // Bytes after the stored size are not code: a stream inside a larger buffer.
  std::vector<uint8_t> stream = MakeLzStream(3, 0x00, Bytes("abc"));
  stream.insert(stream.end(), {'d', 'e', 'f'});
  std::vector<uint8_t> out;
  ASSERT_EQ(Decode(stream, out), 3);
  EXPECT_EQ(out, Bytes("abc"));
}

TEST(LzDecoder, VectorHelperRefusesImpossibleSizes) {
  std::vector<uint8_t> stream = MakeLzStream(0xFFFFFFF0u, 0x00, {'a', 0x00, 0xFC + 1, 0xFF});
  std::vector<uint8_t> out{1};
  EXPECT_FALSE(DecodeLzStreamToVector(stream.data(), stream.size(), out));
  EXPECT_TRUE(out.empty());
}

TEST(LzRoundTrip, EncoderOutputDecodesToTheInput) {
  const size_t sizes[] = {0, 1, 17, 8195, 8196, 70000, 300000};
  for (size_t size : sizes) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "size " << size << " seed " << seed);
      std::vector<uint8_t> data = MixedData(size, seed);
      std::vector<uint8_t> stream = EncodeLzStream(data);
      std::vector<uint8_t> out;
      ASSERT_TRUE(DecodeLzStreamToVector(stream.data(), stream.size(), out));
      EXPECT_EQ(out, data);
      if (size >= 8195) { EXPECT_LT(stream.size(), data.size()); }
    }
  }
}

TEST(LzRoundTrip, EncoderOptionsCoverEveryItemForm) {
  // A run longer than the longest match, far repeats needing three distance bytes, and
  // a fixed escape that occurs often in the data.
  std::vector<uint8_t> data = MixedData(100000, 9);
  data.insert(data.end(), 20000, 0x00);
  std::vector<uint8_t> far(data.begin(), data.begin() + 5000);
  data.insert(data.end(), far.begin(), far.end());
  struct Variant {
    const char* name;
    LzEncodeOptions options;
  };
  LzEncodeOptions frequentEscape;
  frequentEscape.escape = 0x00;
  LzEncodeOptions noRepeat;
  noRepeat.repeatDistance = false;
  LzEncodeOptions shortMatches;
  shortMatches.maxLength = 20;
  shortMatches.maxDistance = 300;
  for (const Variant& v : {Variant{"default", {}}, Variant{"frequent escape", frequentEscape},
                           Variant{"no repeat form", noRepeat}, Variant{"short matches", shortMatches}}) {
    SCOPED_TRACE(v.name);
    std::vector<uint8_t> stream = EncodeLzStream(data, v.options);
    std::vector<uint8_t> out;
    ASSERT_TRUE(DecodeLzStreamToVector(stream.data(), stream.size(), out));
    EXPECT_EQ(out, data);
  }
}

TEST(LzRoundTrip, EveryEscapeValueAndEveryCodeByte) {
  // Matches of every length and distance width under escapes at both ends and in the middle.
  for (int escape : {0x00, 0x10, 0x7F, 0xFE, 0xFF}) {
    SCOPED_TRACE(escape);
    std::vector<uint8_t> code, expected;
    for (int i = 0; i < 300; ++i) {
      code.push_back(uint8_t(i % 251 == escape ? 1 : i % 251));
      expected.push_back(code.back());
    }
    size_t last = 1;
    for (size_t length : {4u, 5u, 35u, 36u, 300u, 8195u}) {
      for (size_t distance : {1u, 2u, 256u, 257u}) {
        for (bool repeat : {false, true}) {
          if (!AppendLzMatch(code, uint8_t(escape), length, distance, repeat)) continue;
          size_t used = repeat ? last : distance;
          last = used;
          for (size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - used]);
        }
      }
    }
    std::vector<uint8_t> stream = MakeLzStream(uint32_t(expected.size()), uint8_t(escape), code);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decode(stream, out), int64_t(expected.size()));
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
