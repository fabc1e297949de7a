// The archive file: a 64-byte header, a directory block (name table, 72-byte file entries,
// 32-byte directory records) stored scrambled and Huffman- then LZ-coded (or raw), and the
// entries' stored data. An open Archive keeps its decoded directory block; every offset read
// from it is checked against the block, so a damaged archive is refused, never overrun.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_keys.h"
#include "archive/slot_table.h"

constexpr uint16_t ARCHIVE_MAGIC = 0x5844;  // "DX"
constexpr uint16_t ARCHIVE_VERSION = 8;
constexpr size_t ARCHIVE_HEADER_SIZE = 64;
constexpr uint64_t ARCHIVE_NONE = ~uint64_t(0);
constexpr uint32_t ARCHIVE_FLAG_NO_SCRAMBLE = 1;
constexpr uint32_t ARCHIVE_FLAG_DIRECTORY_RAW = 2;
constexpr uint64_t ARCHIVE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr size_t ARCHIVE_FILE_ENTRY_SIZE = 72;
constexpr size_t ARCHIVE_DIRECTORY_RECORD_SIZE = 32;
constexpr size_t ARCHIVE_NAME_KEY_BYTES = 1024;
constexpr int ARCHIVE_DEFAULT_CODE_PAGE = 932;

struct ArchiveHeader {
  uint16_t magic = 0;
  uint16_t version = 0;
  uint32_t directorySize = 0;
  uint64_t dataOffset = 0;
  uint64_t directoryOffset = 0;
  uint64_t fileTableOffset = 0;
  uint64_t directoryTableOffset = 0;
  uint32_t codePage = 0;
  uint32_t flags = 0;
  uint8_t huffmanKiB = 0;
};
// Reads the 64 header bytes.
ArchiveHeader ParseArchiveHeader(const uint8_t bytes[ARCHIVE_HEADER_SIZE]);
// The code page names are compared in: the header's when accepted, else 932.
int AcceptedCodePage(uint32_t codePage);

struct ArchiveFileEntry {
  uint64_t nameOffset = 0;
  uint64_t attributes = 0;
  uint64_t creationTime = 0;
  uint64_t lastAccessTime = 0;
  uint64_t lastWriteTime = 0;
  uint64_t dataOffset = 0;
  uint64_t size = 0;
  uint64_t lzSize = ARCHIVE_NONE;
  uint64_t huffmanSize = ARCHIVE_NONE;
  bool IsDirectory() const { return (attributes & ARCHIVE_ATTRIBUTE_DIRECTORY) != 0; }
};

struct ArchiveDirectoryRecord {
  uint64_t offset = 0;  // this record's own offset in the directory table
  uint64_t entryOffset = 0;
  uint64_t parentOffset = ARCHIVE_NONE;
  uint64_t entryCount = 0;
  uint64_t firstEntryOffset = 0;
};

// One name of the name table, as views into the directory block.
struct ArchiveNameView {
  uint16_t unitCount = 0;
  uint16_t byteSum = 0;
  const uint8_t* upperName = nullptr;   // unitCount * 4 bytes
  const uint8_t* storedName = nullptr;  // unitCount * 4 bytes
};

// Search key of one path component, built like a name entry's upper-case name.
struct ArchiveNameKey {
  uint8_t name[ARCHIVE_NAME_KEY_BYTES] = {};
  uint16_t byteSum = 0;
  uint16_t unitCount = 0;
  size_t length = 0;  // bytes of the component
};

struct Archive {
  ArchiveHeader header;
  int32_t codePage = ARCHIVE_DEFAULT_CODE_PAGE;
  VfsHandle file = 0;               // the archive file's handle of the plain file layer
  std::string osPath;               // the name it opened under, for streams to open it again
  std::u16string path;
  uint64_t fileSize = 0;
  std::vector<uint8_t> directoryBlock;
  uint64_t currentDirectory = 0;    // offset of a record in the directory table; 0 the root
  bool noScramble = false;
  ArchiveKey key;
  std::string keyString;
  // Memory-image mode: the whole archive is held in memory and fileSize is the image's size.
  bool inMemory = false;
  uint8_t* callerImage = nullptr;      // the caller's image when no copy was made
  std::vector<uint8_t> ownedImage;     // a private copy, or a whole file that was read in
  bool keptEncoded = false;            // the entries are still scrambled in the image
  bool unscrambledInPlace = false;     // the image was unscrambled in place (undone on release)
  uint8_t* Image() { return ownedImage.empty() ? callerImage : ownedImage.data(); }
  const uint8_t* Image() const { return ownedImage.empty() ? callerImage : ownedImage.data(); }
};

// Tells the player, once per archive file for the whole run, that the file is damaged or
// cannot be read and why: one line on standard error. The log keeps its own line for
// every failed open or entry.
void ReportArchiveFault(const std::string& osPath, const std::string& why);

// Opens an archive file: checks the header, reads and decodes the directory block and
// checks that its tables lie inside it. A null key string takes the default. 0, or -1 with
// nothing kept (the file closed).
int OpenArchiveFile(Archive& archive, const std::u16string& path, const char* keyString = nullptr);
// Decodes a stored directory block (after the header's checks) into archive.directoryBlock.
bool DecodeDirectoryBlock(Archive& archive, std::vector<uint8_t>& stored);
int ReleaseArchive(Archive& archive);

// Checked views into the directory block; false when the record lies outside it.
bool ReadArchiveFileEntry(const Archive& archive, uint64_t offsetInFileTable, ArchiveFileEntry& entry);
bool ReadArchiveDirectoryRecord(const Archive& archive, uint64_t offsetInDirectoryTable, ArchiveDirectoryRecord& record);
bool ReadArchiveName(const Archive& archive, uint64_t nameOffset, ArchiveNameView& name);

// Byte length of the character starting at text[0] in the code page (1 to 4), never past n.
size_t CodePageCharLength(int codePage, const uint8_t* text, size_t n);
// Key of the component at the start of text (length n bytes, code page's characters), up to
// the first '\', '/' or the end. stop receives the byte index where it stopped, separatorLength
// the separator's size (0 at the end). False when the component does not fit a key.
bool MakeArchiveNameKey(int codePage, const uint8_t* text, size_t n, ArchiveNameKey& key, size_t* stop = nullptr,
                        size_t* separatorLength = nullptr);

// Directory walking from a cursor (a record offset in the directory table). Lookups work on
// the caller's cursor, so an open archive is never changed by them.
int EnterArchiveSubdirectory(const Archive& archive, uint64_t& cursor, const ArchiveNameKey& key);
int WalkArchivePath(const Archive& archive, uint64_t& cursor, const std::string& path, bool restoreOnFailure,
                    ArchiveNameKey* lastKey = nullptr);
// The file entry a path (in the archive's code page) names, starting at the archive's current
// directory; false for a missing path or a directory. directory receives the record holding it.
bool FindArchiveFileEntry(const Archive& archive, const std::string& path, ArchiveFileEntry& entry,
                          ArchiveDirectoryRecord* directory = nullptr);

// The per-file key string: the key string, the file's upper-case name, then the upper-case
// names of its enclosing directories innermost first (the root's never), at most 2040 bytes.
// False for a damaged parent chain.
bool BuildFileKeyString(const Archive& archive, const ArchiveDirectoryRecord& directory, const ArchiveFileEntry& entry,
                        std::string& out);

// Text conversion between UTF-16 and an archive code page.
std::string Utf16ToArchiveCodePage(const std::u16string& text, int codePage);
std::u16string ArchiveCodePageToUtf16(const std::string& text, int codePage);
