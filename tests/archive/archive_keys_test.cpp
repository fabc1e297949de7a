/*
 * Checks the archive key helpers against independent references: zlib's crc32 for ComputeCrc32, a
 * key built from the CRCs of the even- and odd-indexed characters for MakeKeyFromString, and a
 * byte-by-byte XOR with key byte (position + i) % 7 for XorWithKey. Crc and KeyFromHalves build
 * the expected keys from halves written out by hand in the case table, so the table and these
 * helpers must agree.
 */
#include "archive/archive_keys.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "tools/lib/archive_writer.h"

namespace {

uint32_t Crc(const std::string& s) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// Key bytes 0–3 are the even half's CRC, least significant byte first; bytes 4–6 are the low three
// bytes of the odd half's CRC, whose top byte is dropped.
ArchiveKey KeyFromHalves(const std::string& even, const std::string& odd) {
  uint32_t a = Crc(even), b = Crc(odd);
  ArchiveKey k;
  for (int i = 0; i < 4; ++i) k.bytes[i] = uint8_t(a >> (8 * i));
  for (int i = 0; i < 3; ++i) k.bytes[4 + i] = uint8_t(b >> (8 * i));
  return k;
}

TEST(ArchiveKeys, CrcIsTheIeeeCheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(ComputeCrc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(ComputeCrc32(nullptr, 0), 0u);
}

TEST(ArchiveKeys, KeyStringsAreSplitIntoEvenAndOddHalves) {
  struct Case {
    std::string text;
    std::string even, odd;
  };
  // Strings shorter than four characters are seen to be extended with the first row's text, for
  // example "abc" becomes 11 bytes whose even indices give "acQZNP" and odd ones "bKWTL".
  const Case cases[] = {
      {"KQWZTNLP", "KWTL", "QZNP"},
      {"abcd", "ac", "bd"},                   // length 4: used as it is
      {"abc", "acQZNP", "bKWTL"},             // length 3: "abcKQWZTNLP", 11 bytes
      {"x", "xQZNP", "KWTL"},                 // one byte: 9 bytes, halves of 5 and 4
      {"IMGLOGO.PNG", "IGOOPG", "MLG.N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ArchiveKey expected = KeyFromHalves(c.even, c.odd);
    ArchiveKey key = MakeKeyFromString(c.text);
    // Only the seven key bytes are compared; anything else in ArchiveKey is not checked.
    EXPECT_EQ(std::vector<uint8_t>(key.bytes, key.bytes + 7), std::vector<uint8_t>(expected.bytes, expected.bytes + 7));
    // Length 0 means the NUL-terminated length.
    ArchiveKey byNul = MakeKeyFromString(reinterpret_cast<const uint8_t*>(c.text.c_str()), 0);
    EXPECT_EQ(std::vector<uint8_t>(byNul.bytes, byNul.bytes + 7), std::vector<uint8_t>(key.bytes, key.bytes + 7));
    // The writer's own derivation agrees.
    EXPECT_EQ(WriterMakeKey(c.text), std::vector<uint8_t>(key.bytes, key.bytes + 7));
  }
}

TEST(ArchiveKeys, XorFollowsTheByteRuleAtEveryAlignment) {
  ArchiveKey key = MakeKeyFromString("KQWZTNLP");
  // Counts straddle 56, a multiple of the 7-byte key, and positions start mid-key: 13 % 7 = 6 and
  // 70001 % 7 = 1.
  for (size_t count : {0u, 1u, 6u, 7u, 55u, 56u, 57u, 200u}) {
    for (uint64_t position : {0ull, 1ull, 6ull, 13ull, 70001ull}) {
      std::vector<uint8_t> data(count);
      for (size_t i = 0; i < count; ++i) data[i] = uint8_t(i * 31 + 7);
      std::vector<uint8_t> expected = data;
      for (size_t i = 0; i < count; ++i) expected[i] ^= key.bytes[(position + i) % 7];
      std::vector<uint8_t> scrambled = data;
      XorWithKey(scrambled.data(), count, position, key);
      EXPECT_EQ(scrambled, expected) << count << " at " << position;
      // XOR is its own inverse, so a second pass with the same position must give back the input.
      XorWithKey(scrambled.data(), count, position, key);
      EXPECT_EQ(scrambled, data);
    }
  }
  // Position 13 starts with key byte 6, then key byte 0.
  uint8_t two[2] = {0, 0};
  XorWithKey(two, 2, 13, key);
  EXPECT_EQ(two[0], key.bytes[6]);
  EXPECT_EQ(two[1], key.bytes[0]);
}

// Four threads hash the same 100000-byte text at the same time, and every result must equal zlib's
// value computed beforehand on one thread.
TEST(ArchiveKeys, CrcFromSeveralThreadsAtOnceAgrees) {
  const std::string text(100000, 'q');
  uint32_t expected = Crc(text);
  std::vector<uint32_t> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      results[size_t(t)] = ComputeCrc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    });
  }
  for (auto& th : threads) th.join();
  for (uint32_t r : results) EXPECT_EQ(r, expected);
}

}  // namespace
