/*
 * Computes CRC-32 over inputs of any size and derives the 7-byte scrambling key from a string. The
 * CRC of the string's even-index bytes gives key bytes 0 to 3, and the CRC of its odd-index bytes
 * gives bytes 4 to 6, both low byte first. XorWithKey applies the key starting at a given stream
 * position.
 */
#include "archive/archive_keys.h"

#include <zlib.h>

#include <cstring>
#include <vector>

uint32_t ComputeCrc32(const uint8_t* bytes, size_t count) {
  // zlib's table is built at compile time, so loader threads may start here together.
  uLong crc = crc32(0L, Z_NULL, 0);
  while (count > 0) {
    // zlib takes a uInt length, so large inputs go in as chunks of at most 1 GiB.
    uInt chunk = count > 0x40000000u ? 0x40000000u : uInt(count);
    crc = crc32(crc, bytes, chunk);
    bytes += chunk;
    count -= chunk;
  }
  return uint32_t(crc);
}

ArchiveKey MakeKeyFromString(const uint8_t* text, size_t n) {
  if (n == 0 && text != nullptr) n = std::strlen(reinterpret_cast<const char*>(text));
  std::vector<uint8_t> source(text, text + n);
  // A 2-byte string, for example, gets the default key string appended before it is split.
  if (n < 4) {
    const char* extra = ARCHIVE_DEFAULT_KEY_STRING;
    source.insert(source.end(), extra, extra + std::strlen(extra));
    n = source.size();
  }
  std::vector<uint8_t> half;
  half.reserve((n + 1) / 2);
  for (size_t i = 0; i < n; i += 2) half.push_back(source[i]);
  uint32_t a = ComputeCrc32(half.data(), half.size());
  half.clear();
  for (size_t i = 1; i < n; i += 2) half.push_back(source[i]);
  uint32_t b = ComputeCrc32(half.data(), half.size());
  ArchiveKey key;
  for (int i = 0; i < 4; ++i) key.bytes[i] = uint8_t(a >> (8 * i));
  for (int i = 0; i < 3; ++i) key.bytes[4 + i] = uint8_t(b >> (8 * i));
  return key;
}

void XorWithKey(uint8_t* buffer, size_t count, uint64_t position, const ArchiveKey& key) {
  size_t k = size_t(position % ARCHIVE_KEY_SIZE);
  size_t i = 0;
  // Byte by byte up to key index 0, then whole keys, then the rest.
  for (; i < count && k != 0; ++i) {
    buffer[i] ^= key.bytes[k];
    k = k + 1 == ARCHIVE_KEY_SIZE ? 0 : k + 1;
  }
  // After the head loop k is 0, and each block holds eight whole keys, so k is still 0 when the
  // tail loop starts. For position 10 and count 100 this gives 4 head bytes, one 56-byte block and
  // 40 tail bytes.
  uint8_t repeated[ARCHIVE_KEY_SIZE * 8];
  for (size_t j = 0; j < sizeof repeated; ++j) repeated[j] = key.bytes[j % ARCHIVE_KEY_SIZE];
  // 56 bytes (eight whole keys) per step.
  for (; i + sizeof repeated <= count; i += sizeof repeated) {
    for (size_t j = 0; j < sizeof repeated; j += 8) {
      uint64_t word, mask;
      std::memcpy(&word, buffer + i + j, 8);
      std::memcpy(&mask, repeated + j, 8);
      word ^= mask;
      std::memcpy(buffer + i + j, &word, 8);
    }
  }
  for (; i < count; ++i) {
    buffer[i] ^= key.bytes[k];
    k = k + 1 == ARCHIVE_KEY_SIZE ? 0 : k + 1;
  }
}
