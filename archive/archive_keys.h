// Keys of the archive scrambling: a 7-byte key made by CRC-32 from a key string (the archive
// key from the key string alone, each file's key from the key string, its name and the names
// of the directories holding it), and the XOR that scrambles and unscrambles with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* ARCHIVE_DEFAULT_KEY_STRING = "KQWZTNLP";
constexpr size_t ARCHIVE_KEY_SIZE = 7;
constexpr size_t ARCHIVE_FILE_KEY_STRING_LIMIT = 2040;

struct ArchiveKey {
  uint8_t bytes[ARCHIVE_KEY_SIZE] = {};
};

// CRC-32 of IEEE 802.3 (zlib's and PNG's).
uint32_t ComputeCrc32(const uint8_t* bytes, size_t count);

// Key from a string of n bytes (n 0: the NUL-terminated length). Strings shorter than 4
// bytes are extended by the default key string first.
ArchiveKey MakeKeyFromString(const uint8_t* text, size_t n);
inline ArchiveKey MakeKeyFromString(const std::string& text) {
  return MakeKeyFromString(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// buffer[i] ^= key[(position + i) mod 7]. Its own inverse.
void XorWithKey(uint8_t* buffer, size_t count, uint64_t position, const ArchiveKey& key);
