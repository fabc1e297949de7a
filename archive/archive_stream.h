// One open file inside an archive. Coded entries (LZ, Huffman, or both) are decoded whole at
// open into one buffer; raw entries are read from the archive file on demand and unscrambled
// as they come. Each stream opens the archive file again, so streams of one archive never
// share a file position and may be read on different threads at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"

struct FindInfo;

struct ArchiveStream {
  const Archive* archive = nullptr;
  ArchiveFileEntry entry;
  ArchiveDirectoryRecord directory;
  std::vector<uint8_t> decoded;  // whole entry for coded entries
  bool raw = true;
  VfsHandle file = 0;            // the stream's own handle of the archive file
  bool noScramble = false;
  ArchiveKey fileKey;
  int32_t atEnd = 0;
  int64_t position = 0;
  uint64_t dataStart = 0;        // file offset of the entry's stored run
};

// Opens the entry named by innerPath (in the archive's code page). asyncRead is accepted and
// read synchronously. 0, or -1 with nothing kept: missing entry, a directory, stored data
// outside the file, a stream that does not decode to the entry's size.
int OpenArchiveStream(ArchiveStream& stream, const Archive& archive, const std::string& innerPath, int asyncRead = 0);
// Reads up to count bytes; the number read (0 at the end, setting atEnd).
size_t ReadArchiveStream(ArchiveStream& stream, void* buffer, size_t count);
// Origin 1 from the position, 2 from the end, anything else from the start; clamped. 0.
int SeekArchiveStream(ArchiveStream& stream, int64_t offset, int origin);
int64_t TellArchiveStream(const ArchiveStream& stream);
int IsArchiveStreamAtEnd(const ArchiveStream& stream);
int PollArchiveStream(ArchiveStream& stream);
int CloseArchiveStream(ArchiveStream& stream);

// Reads count bytes at the file's position through the plain file layer and XORs them with
// the key (when given) from keyPosition (-1: the file position before the read). Returns the
// bytes read; only those are unscrambled.
size_t ReadAndUnscramble(void* destination, size_t count, VfsHandle file, const ArchiveKey* key, int64_t keyPosition);

// Decodes an entry's stored run (already unscrambled) into its data, following the entry's
// sizes and the archive's Huffman head-and-tail size K. readStored(offset, length, out) reads
// and unscrambles `length` bytes at `offset` within the stored run. False when damaged.
using StoredRunReader = bool (*)(void* context, uint64_t offset, uint64_t length, uint8_t* out);
bool DecodeArchiveEntry(const ArchiveFileEntry& entry, uint8_t huffmanKiB, StoredRunReader readStored, void* context,
                        std::vector<uint8_t>& out);
// Bytes of the entry's stored run.
uint64_t ArchiveStoredRunLength(const ArchiveFileEntry& entry, uint8_t huffmanKiB);

// --- Searching inside an archive ------------------------------------------------------------
struct ArchiveSearch {
  const Archive* archive = nullptr;
  std::string pattern;  // upper case
  ArchiveDirectoryRecord directory;
  uint64_t index = 0;
};
std::unique_ptr<ArchiveSearch> FindFirstInArchive(const Archive& archive, const std::string& pattern, FindInfo* out);
int FindNextInArchive(ArchiveSearch& search, FindInfo* out);
// 0 when name matches pattern ('?' one character, '*' the shortest stretch up to the next
// pattern character, without backtracking), else -1.
int MatchArchiveWildcard(const std::string& name, const std::string& pattern, int codePage);
void SplitArchivePath(const std::string& path, int codePage, std::string* name, std::string* directory);
