// Archives held in memory: the kit's own resource packages use them; the game's assets are
// read from archive files.
#include <set>

#include "archive/archive_stream.h"
#include "archive/file_access.h"
#include "platform/services.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Walks the directory record at recordOffset and, recursively, each subdirectory entry, XOR-ing
// every non-empty file's stored bytes in the image with that file's own key. visited holds the
// records already seen, so a directory chain that loops back is walked once and the recursion
// ends.
void UnscrambleBelow(Archive& archive, uint64_t recordOffset, std::set<uint64_t>& visited) {
  ArchiveDirectoryRecord dir;
  if (!visited.insert(recordOffset).second || !ReadArchiveDirectoryRecord(archive, recordOffset, dir)) return;
  uint8_t* image = archive.Image();
  const uint64_t count = dir.entryCount & 0xFFFFFFFFu;
  for (uint64_t i = 0; i < count; ++i) {
    ArchiveFileEntry entry;
    // An entry lying outside the directory block ends this directory's walk; the entries before it
    // stay unscrambled.
    if (!ReadArchiveFileEntry(archive, dir.firstEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE, entry)) return;
    if (entry.IsDirectory()) {
      // For a directory entry, dataOffset is taken as its record's offset in the directory table.
      UnscrambleBelow(archive, entry.dataOffset, visited);
      continue;
    }
    if (entry.size == 0) continue;
    uint64_t start = archive.header.dataOffset + entry.dataOffset;
    uint64_t run = ArchiveStoredRunLength(entry, archive.header.huffmanKiB);
    // Skips a file whose stored run would overflow or reach past the image; start <
    // entry.dataOffset catches the addition wrapping round.
    if (start < entry.dataOffset || start > archive.fileSize || run > archive.fileSize - start) continue;
    std::string keyString;
    if (!BuildFileKeyString(archive, dir, entry, keyString)) continue;
    // The key position starts at the file's size, so for a 10-byte file the first stored byte is
    // XOR-ed with key byte 10 mod 7 = 3.
    XorWithKey(image + start, size_t(run), entry.size, MakeKeyFromString(keyString));
  }
}

}  // namespace

// Does nothing for a file-backed archive or an unscrambled one; directoryRecord 0 unscrambles the
// whole tree from the root.
void UnscrambleArchiveImage(Archive& archive, uint64_t directoryRecord) {
  if (!archive.inMemory || archive.noScramble || archive.Image() == nullptr) return;
  std::set<uint64_t> visited;
  UnscrambleBelow(archive, directoryRecord, visited);
}

// The work is done on a local Archive that is moved into archive only on success, so a failure
// leaves the caller's Archive untouched. It also returns -1 when archive already holds a file or
// image.
int OpenArchiveInMemory(Archive& archive, void* image, size_t imageSize, int copy, int keepEncoded,
                        const char* keyString, const std::u16string* path) {
  if (archive.file != 0 || archive.inMemory || image == nullptr) return -1;
  const uint8_t* bytes = static_cast<const uint8_t*>(image);
  if (imageSize < ARCHIVE_HEADER_SIZE || U16(bytes) != ARCHIVE_MAGIC || U16(bytes + 2) != ARCHIVE_VERSION) return -1;
  Archive opened;
  try {
    if (copy) {
      opened.ownedImage.assign(bytes, bytes + imageSize);
    } else {
      opened.callerImage = static_cast<uint8_t*>(image);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  opened.inMemory = true;
  opened.fileSize = imageSize;
  if (path) opened.path = *path;
  // The key string is cut to 63 bytes before the key is made.
  std::string keyText = keyString ? keyString : ARCHIVE_DEFAULT_KEY_STRING;
  if (keyText.size() > 63) keyText.resize(63);
  opened.keyString = keyText;
  opened.key = MakeKeyFromString(keyText);
  opened.header = ParseArchiveHeader(bytes);
  opened.codePage = ARCHIVE_DEFAULT_CODE_PAGE;
  opened.noScramble = (opened.header.flags & ARCHIVE_FLAG_NO_SCRAMBLE) != 0;
  const ArchiveHeader& h = opened.header;
  if (h.directoryOffset < ARCHIVE_HEADER_SIZE || h.directoryOffset > imageSize || h.dataOffset > imageSize) return -1;
  uint64_t storedLength = imageSize - h.directoryOffset;
  if ((h.flags & ARCHIVE_FLAG_DIRECTORY_RAW) && h.directorySize > storedLength) return -1;
  std::vector<uint8_t> stored(bytes + h.directoryOffset, bytes + imageSize);
  if (!DecodeDirectoryBlock(opened, stored)) {
    Kit::LogLine("archive image: its directory block is damaged");
    return -1;
  }
  // A private copy is never kept encoded.
  opened.keptEncoded = keepEncoded && !copy && !opened.noScramble;
  if (!opened.noScramble && !opened.keptEncoded) {
    UnscrambleArchiveImage(opened, 0);
    opened.unscrambledInPlace = true;
  }
  archive = std::move(opened);
  return 0;
}

int LoadWholeArchiveFile(Archive& archive, const std::u16string& path, const char* keyString, int noWait) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFileThroughVfs(Kit::Utf16ToUtf8(path).c_str(), bytes) || bytes.empty()) return -1;
  Archive opened;
  // copy is 1 because bytes is freed on return, and the image must outlive this call.
  if (OpenArchiveInMemory(opened, bytes.data(), bytes.size(), 1, 0, keyString, &path) != 0) return -1;
  archive = std::move(opened);
  (void)noWait;  // the file is read at once, so there is nothing to wait for
  return 0;
}

// Always 1, because the whole file is read before LoadWholeArchiveFile returns.
int CheckWholeArchiveLoaded(Archive&) { return 1; }

const uint8_t* WaitArchiveImage(Archive& archive) { return archive.inMemory ? archive.Image() : nullptr; }

int LocateFileInArchiveImage(const Archive& archive, const std::u16string& path, uint64_t& position, uint64_t& size) {
  ArchiveFileEntry entry;
  if (!FindArchiveFileEntry(archive, Utf16ToArchiveCodePage(path, archive.codePage), entry)) return -1;
  // position is absolute in the image: the data area's offset plus the entry's offset within it.
  position = archive.header.dataOffset + entry.dataOffset;
  size = entry.size;
  return 0;
}
