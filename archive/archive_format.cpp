/*
 * Opens a game data archive and answers lookups in its directory. OpenArchiveFile finds the OS
 * file with its name's case ignored, checks the magic and version and parses the fixed header. It
 * then reads the stored directory block, unscrambles it with a key made from the key string, and
 * decodes it (raw, or Huffman then LZ) into archive.directoryBlock. Later lookups never touch the
 * file: they read directory records, file entries and names out of that block, each read
 * bounds-checked by BlockHas. Paths become one name key per component, and directories are entered
 * one at a time from the current directory or the root (record offset 0). It also builds per-file
 * key strings from a file's name chain and converts text between code pages with iconv.
 */
#include "archive/archive_format.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "archive/archive_stream.h"
#include "archive/file_access.h"
#include "archive/huffman_decoder.h"
#include "archive/lz_decoder.h"
#include "platform/services.h"
#include "platform/text_convert.h"

namespace {

// Little-endian reads built from 16-bit halves: bytes 01 02 03 04 give 0x04030201.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(U16(p)) | uint32_t(U16(p + 2)) << 16; }
uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

// The two UTF-16 code pages, little-endian (1200) and big-endian (1201), as IconvName maps them.
bool IsWideCodePage(int codePage) { return codePage == 1200 || codePage == 1201; }

// Whether the block holds `length` bytes at `offset` + `base` (no wrap-around).
bool BlockHas(const Archive& archive, uint64_t base, uint64_t offset, uint64_t length) {
  // Subtracting in steps avoids overflow: with size 100, base 40 and offset 50, a length of 10
  // fits and 11 does not.
  uint64_t size = archive.directoryBlock.size();
  if (base > size || offset > size - base) return false;
  return length <= size - base - offset;
}

// The cheap unit count and byte sum are compared before the bytes. The key's bytes past its length
// are zero, as MakeArchiveNameKey starts from an empty key, so the stored padding must be zero
// too.
bool KeyMatches(const ArchiveNameView& name, const ArchiveNameKey& key) {
  return name.unitCount == key.unitCount && name.byteSum == key.byteSum &&
         std::memcmp(name.upperName, key.name, size_t(key.unitCount) * 4) == 0;
}

// Scans a directory's entries for the first one of the wanted kind whose name matches.
bool ScanDirectory(const Archive& archive, const ArchiveDirectoryRecord& dir, const ArchiveNameKey& key,
                   bool wantDirectory, ArchiveFileEntry& found) {
  // Only the low 32 bits of the entry count are used.
  uint64_t count = dir.entryCount & 0xFFFFFFFFu;
  for (uint64_t i = 0; i < count; ++i) {
    ArchiveFileEntry entry;
    uint64_t at = dir.firstEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE;
    // An offset that wrapped, or an entry outside the file table, ends the scan as not found. An
    // unreadable name only skips its entry.
    if (at < dir.firstEntryOffset || !ReadArchiveFileEntry(archive, at, entry)) return false;
    if (entry.IsDirectory() != wantDirectory) continue;
    ArchiveNameView name;
    if (!ReadArchiveName(archive, entry.nameOffset, name)) continue;
    if (KeyMatches(name, key)) {
      found = entry;
      return true;
    }
  }
  return false;
}

// Code pages without a name of their own, including 32764, 32766 and 32767, are converted as
// CP1252.
const char* IconvName(int codePage) {
  switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 65001: return "UTF-8";
    default: return "CP1252";
  }
}

std::string Iconv(const char* to, const char* from, const char* data, size_t length, size_t unit) {
  // The converter comes from Kit::ThreadTextConverter, one per thread; an invalid descriptor gives
  // an empty string.
  iconv_t cd = Kit::ThreadTextConverter(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  // Four output bytes per input byte plus slack, so a full buffer (E2BIG) is not expected; if it
  // happens, the loop stops with what was converted.
  std::string out(length * 4 + 8, '\0');
  char* src = const_cast<char*>(data);
  size_t srcLeft = length;
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
    // Only invalid or incomplete sequences are skipped one unit at a time; any other error keeps
    // the output so far.
    if (errno != EILSEQ && errno != EINVAL) break;
    // Skip a character unit that does not convert.
    size_t skip = unit < srcLeft ? unit : srcLeft;
    src += skip;
    srcLeft -= skip;
  }
  // dstLeft is the unused tail, so the result holds just the converted bytes.
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace

// Fixed little-endian offsets, e.g. directorySize at bytes 4 to 7; huffmanKiB is the single byte
// at 48.
ArchiveHeader ParseArchiveHeader(const uint8_t b[ARCHIVE_HEADER_SIZE]) {
  ArchiveHeader h;
  h.magic = U16(b);
  h.version = U16(b + 2);
  h.directorySize = U32(b + 4);
  h.dataOffset = U64(b + 8);
  h.directoryOffset = U64(b + 16);
  h.fileTableOffset = U64(b + 24);
  h.directoryTableOffset = U64(b + 32);
  h.codePage = U32(b + 40);
  h.flags = U32(b + 44);
  h.huffmanKiB = b[48];
  return h;
}

// An unknown code page falls back to ARCHIVE_DEFAULT_CODE_PAGE instead of refusing the archive.
int AcceptedCodePage(uint32_t codePage) {
  switch (codePage) {
    case 932: case 936: case 949: case 950: case 1200: case 1201: case 1252:
    case 32764: case 32766: case 32767: case 65001:
      return int(codePage);
    default:
      return ARCHIVE_DEFAULT_CODE_PAGE;
  }
}

bool DecodeDirectoryBlock(Archive& archive, std::vector<uint8_t>& stored) {
  const ArchiveHeader& h = archive.header;
  // Unscrambling is done in place on the stored bytes, from position 0, before either decoding
  // path.
  if (!archive.noScramble) XorWithKey(stored.data(), stored.size(), 0, archive.key);
  try {
    if (h.flags & ARCHIVE_FLAG_DIRECTORY_RAW) {
      // A raw block must hold at least directorySize bytes and is trimmed to exactly that.
      if (stored.size() < h.directorySize) return false;
      stored.resize(h.directorySize);
      archive.directoryBlock = std::move(stored);
    } else {
      // Huffman whole, then LZ. The Huffman output is at most 8 bytes per stored byte, and
      // the LZ output at most what that many bytes can decode to: a claimed size beyond it
      // is damage, refused before the block is allocated.
      if (h.directorySize > MostLzDecodedSize(uint64_t(stored.size()) * 8)) return false;
      // The first pass, with no output buffer, only measures the Huffman output so the LZ buffer
      // can be sized. The second pass must give the same size.
      int64_t huffmanSize = DecodeHuffmanStream(stored.data(), stored.size(), nullptr, 0);
      if (huffmanSize < int64_t(LZ_HEADER_SIZE) || uint64_t(huffmanSize) > uint64_t(stored.size()) * 8) return false;
      std::vector<uint8_t> lz(static_cast<size_t>(huffmanSize));
      if (DecodeHuffmanStream(stored.data(), stored.size(), lz.data(), lz.size()) != huffmanSize) return false;
      LzHeader lzHeader;
      // The LZ header's decoded size must equal the archive header's directorySize.
      if (!ReadLzHeader(lz.data(), lz.size(), lzHeader) || lzHeader.decodedSize != h.directorySize ||
          h.directorySize > MostLzDecodedSize(lzHeader.storedSize)) {
        return false;
      }
      archive.directoryBlock.assign(h.directorySize, 0);
      if (DecodeLzStream(lz.data(), lz.size(), archive.directoryBlock.data(), archive.directoryBlock.size()) !=
          int64_t(h.directorySize)) {
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    // A failed allocation is treated like a damaged block.
    return false;
  }
  // The root's record must be there.
  return BlockHas(archive, h.directoryTableOffset, 0, ARCHIVE_DIRECTORY_RECORD_SIZE) &&
         BlockHas(archive, h.fileTableOffset, 0, 0);
}

// Each path is reported at most once per run. The mutex guards the static set when several threads
// open archives.
void ReportArchiveFault(const std::string& osPath, const std::string& why) {
  static std::mutex lock;
  static std::set<std::string> reported;
  if (osPath.empty()) return;  // an image in memory: its owner handles its faults
  std::lock_guard<std::mutex> guard(lock);
  if (!reported.insert(osPath).second) return;
  std::fprintf(stderr, "Game data archive %s cannot be read: %s. The game goes on without it.\n", osPath.c_str(),
               why.c_str());
}

int OpenArchiveFile(Archive& archive, const std::u16string& path, const char* keyString) {
  // An archive that still holds a file or a block is refused, so it must be released first.
  if (archive.file != 0 || !archive.directoryBlock.empty()) return -1;
  archive.header = ArchiveHeader{};
  std::string osPath = Kit::Utf16ToUtf8(path);
  std::string realPath;
  // The probe only resolves the real, case-matching path; it is closed and the file is reopened
  // through PlainFileOpen.
  int probe = OpenOsFileIgnoringCase(osPath, &realPath);
  if (probe < 0) {
    // Most levels of a path have no archive: only a file that is there and will not open
    // (no permission to read it, say) is worth a word.
    const int error = errno;
    struct stat st {};
    if (error != ENOENT && error != ENOTDIR && error != EISDIR && stat(osPath.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      Kit::LogLine("archive %s cannot be opened: %s", osPath.c_str(), std::strerror(error));
      ReportArchiveFault(osPath, std::string("it cannot be opened (") + std::strerror(error) + ")");
    }
    return -1;
  }
  close(probe);
  VfsHandle file = PlainFileOpen(Kit::Utf8ToUtf16(realPath).c_str(), 0, 1, 0);
  if (file == 0) return -1;
  const char* reason = "its header is not an archive header";
  // `reason` is updated before each stage, so a failure reports the stage reached. fail also
  // resets the archive to empty.
  auto fail = [&]() {
    Kit::LogLine("archive %s skipped: %s", realPath.c_str(), reason);
    ReportArchiveFault(realPath, reason);
    PlainFileClose(file);
    archive = Archive{};
    return -1;
  };
  // The path is kept to at most 1023 units, the OS path in full.
  archive.path = path.size() < 1024 ? path : path.substr(0, 1023);
  archive.osPath = realPath;
  std::string keyText = keyString ? keyString : ARCHIVE_DEFAULT_KEY_STRING;
  // The key string is cut to 63 bytes before the key is made from it.
  if (keyText.size() > 63) keyText.resize(63);
  archive.keyString = keyText;
  archive.key = MakeKeyFromString(keyText);

  uint8_t raw[ARCHIVE_HEADER_SIZE] = {};
  // The first four bytes are checked alone, so a file that is not an archive gets the header
  // reason rather than "too short".
  if (PlainFileRead(raw, 4, 1, file) != 1 || U16(raw) != ARCHIVE_MAGIC || U16(raw + 2) != ARCHIVE_VERSION) {
    return fail();
  }
  reason = "it is too short to hold an archive header (cut short?)";
  if (PlainFileRead(raw + 4, ARCHIVE_HEADER_SIZE - 4, 1, file) != 1) return fail();
  archive.header = ParseArchiveHeader(raw);
  const ArchiveHeader& h = archive.header;
  // Seeking to the end (whence 2) measures the file size.
  PlainFileSeek(file, 0, 2);
  archive.fileSize = uint64_t(PlainFileTell(file));
  archive.noScramble = (h.flags & ARCHIVE_FLAG_NO_SCRAMBLE) != 0;
  archive.codePage = AcceptedCodePage(h.codePage);
  reason = "its header points past the end of the file (cut short?)";
  if (h.directoryOffset < ARCHIVE_HEADER_SIZE || h.directoryOffset > archive.fileSize ||
      h.dataOffset > archive.fileSize) {
    return fail();
  }
  // A compressed directory is taken to run to the end of the file; a raw one is exactly
  // directorySize bytes.
  uint64_t storedLength = archive.fileSize - h.directoryOffset;
  if (h.flags & ARCHIVE_FLAG_DIRECTORY_RAW) {
    if (h.directorySize > storedLength) return fail();
    storedLength = h.directorySize;
  }
  // Stored directories over 2 GiB (1 << 31) are refused before allocating.
  if (storedLength > (uint64_t(1) << 31)) return fail();
  reason = "its directory block is damaged";
  std::vector<uint8_t> stored;
  try {
    stored.resize(size_t(storedLength));
  } catch (const std::bad_alloc&) {
    return fail();
  }
  if (PlainFileSeek(file, int64_t(h.directoryOffset), 0) != 0 ||
      (storedLength > 0 && PlainFileRead(stored.data(), size_t(storedLength), 1, file) != 1)) {
    return fail();
  }
  if (!DecodeDirectoryBlock(archive, stored)) return fail();
  // The file is stored only on success, so a failed open leaves the archive empty and reusable.
  archive.file = file;
  archive.currentDirectory = 0;
  return 0;
}

int ReleaseArchive(Archive& archive) {
  // The caller's own image goes back to its scrambled bytes.
  if (archive.inMemory && archive.unscrambledInPlace && archive.ownedImage.empty()) {
    UnscrambleArchiveImage(archive, 0);
  }
  // Always returns 0; the archive is reset to empty so it can be opened again.
  if (archive.file != 0) PlainFileClose(archive.file);
  archive = Archive{};
  return 0;
}

// An entry is nine 64-bit fields at `offset` within the file table. nameOffset and dataOffset are
// read as they are stored.
bool ReadArchiveFileEntry(const Archive& archive, uint64_t offset, ArchiveFileEntry& e) {
  if (!BlockHas(archive, archive.header.fileTableOffset, offset, ARCHIVE_FILE_ENTRY_SIZE)) return false;
  const uint8_t* p = archive.directoryBlock.data() + archive.header.fileTableOffset + offset;
  e.nameOffset = U64(p);
  e.attributes = U64(p + 8);
  e.creationTime = U64(p + 16);
  e.lastAccessTime = U64(p + 24);
  e.lastWriteTime = U64(p + 32);
  e.dataOffset = U64(p + 40);
  e.size = U64(p + 48);
  e.lzSize = U64(p + 56);
  e.huffmanSize = U64(p + 64);
  return true;
}

// The offset is relative to the directory table and is kept in r.offset.
bool ReadArchiveDirectoryRecord(const Archive& archive, uint64_t offset, ArchiveDirectoryRecord& r) {
  if (!BlockHas(archive, archive.header.directoryTableOffset, offset, ARCHIVE_DIRECTORY_RECORD_SIZE)) return false;
  const uint8_t* p = archive.directoryBlock.data() + archive.header.directoryTableOffset + offset;
  r.offset = offset;
  r.entryOffset = U64(p);
  r.parentOffset = U64(p + 8);
  r.entryCount = U64(p + 16);
  r.firstEntryOffset = U64(p + 24);
  return true;
}

// A name is a 16-bit unit count and a 16-bit byte sum, then unitCount×4 bytes of upper-case name
// and as many of the stored name. The check covers both, hence ×8. nameOffset counts from the
// start of the block.
bool ReadArchiveName(const Archive& archive, uint64_t nameOffset, ArchiveNameView& name) {
  if (!BlockHas(archive, 0, nameOffset, 4)) return false;
  const uint8_t* p = archive.directoryBlock.data() + nameOffset;
  name.unitCount = U16(p);
  name.byteSum = U16(p + 2);
  if (!BlockHas(archive, 0, nameOffset + 4, uint64_t(name.unitCount) * 8)) return false;
  name.upperName = p + 4;
  name.storedName = p + 4 + size_t(name.unitCount) * 4;
  return true;
}

// Length of one character from its lead byte, clamped to n. In CP932 lead 0x82 gives 2; in UTF-8
// 0xE3 gives 3; a stray continuation byte counts as 1.
size_t CodePageCharLength(int codePage, const uint8_t* text, size_t n) {
  if (n == 0) return 0;
  size_t length = 1;
  uint8_t b = text[0];
  switch (codePage) {
    case 932:
      length = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
      break;
    case 936: case 949: case 950:
      length = b >= 0x81 && b <= 0xFE ? 2 : 1;
      break;
    case 1200: case 1201:
      length = 2;
      break;
    case 65001:
      length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      break;
    default:
      break;
  }
  return length < n ? length : n;
}

// Builds the key of one path component. It stops at a NUL or at a '\\' or '/' whose length goes to
// separatorLength, and *stop is where it stopped. ASCII a–z are upper-cased, and every byte counts
// in byteSum modulo 65536.
bool MakeArchiveNameKey(int codePage, const uint8_t* text, size_t n, ArchiveNameKey& key, size_t* stop,
                        size_t* separatorLength) {
  key = ArchiveNameKey{};
  const bool wide = IsWideCodePage(codePage);
  const bool bigEndian = codePage == 1201;
  size_t at = 0, out = 0;
  bool fits = true;
  size_t sepLength = 0;
  while (at < n) {
    size_t length = CodePageCharLength(codePage, text + at, n - at);
    uint8_t c0 = text[at];
    uint8_t c1 = length > 1 ? text[at + 1] : 0;
    // The character's value when it is a single ASCII unit, else 0.
    unsigned ascii = 0;
    if (!wide && length == 1) ascii = c0;
    if (wide && length == 2) ascii = bigEndian ? (c0 == 0 ? c1 : 0) : (c1 == 0 ? c0 : 0);
    if (wide && length == 2 && c0 == 0 && c1 == 0) break;
    if (!wide && c0 == 0) break;
    if (ascii == '\\' || ascii == '/') {
      sepLength = length;
      break;
    }
    for (size_t i = 0; i < length; ++i) {
      uint8_t b = text[at + i];
      // The b == ascii test leaves the zero byte of a wide ASCII unit alone.
      if (ascii >= 'a' && ascii <= 'z' && b == ascii) b = uint8_t(b - 0x20);
      // The last four key bytes stay zero. Bytes beyond are still counted in length and byteSum,
      // so a too-long name returns false rather than matching a cut name.
      if (out + 4 >= ARCHIVE_NAME_KEY_BYTES) {
        fits = false;
      } else {
        key.name[out] = b;
      }
      ++out;
      key.byteSum = uint16_t(key.byteSum + b);
    }
    at += length;
  }
  if (stop) *stop = at;
  if (separatorLength) *separatorLength = sepLength;
  key.length = out;
  // Rounded up with room for a terminator: 3 bytes give 1 unit, and 4 or 5 give 2. "ab" gives
  // bytes 'A','B', byteSum 131 and 1 unit.
  key.unitCount = uint16_t((out + 4) / 4);
  return fits;
}

// A directory entry's dataOffset is its directory record. The cursor moves only if that record can
// be read, and is left unchanged on -1.
int EnterArchiveSubdirectory(const Archive& archive, uint64_t& cursor, const ArchiveNameKey& key) {
  ArchiveDirectoryRecord dir, next;
  ArchiveFileEntry entry;
  if (!ReadArchiveDirectoryRecord(archive, cursor, dir)) return -1;
  if (!ScanDirectory(archive, dir, key, true, entry)) return -1;
  if (!ReadArchiveDirectoryRecord(archive, entry.dataOffset, next)) return -1;
  cursor = entry.dataOffset;
  return 0;
}

// Besides the whole-path forms, walks component by component, entering directories. lastKey gets
// the last key tried, even a failing one. On failure the cursor is rolled back only with
// restoreOnFailure, otherwise it stays in the last directory entered.
int WalkArchivePath(const Archive& archive, uint64_t& cursor, const std::string& path, bool restoreOnFailure,
                    ArchiveNameKey* lastKey) {
  const uint64_t start = cursor;
  const int cp = archive.codePage;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(path.data());
  // Whole-path forms (narrow code pages; wide paths are handled component-wise).
  if (path == ".") return 0;
  if (path == "\\" || path == "/") {
    cursor = 0;
    return 0;
  }
  if (path == "..") {
    ArchiveDirectoryRecord dir, parent;
    // The root has no parent (ARCHIVE_NONE), so ".." there fails.
    if (!ReadArchiveDirectoryRecord(archive, cursor, dir) || dir.parentOffset == ARCHIVE_NONE ||
        !ReadArchiveDirectoryRecord(archive, dir.parentOffset, parent)) {
      return -1;
    }
    cursor = dir.parentOffset;
    return 0;
  }
  size_t at = 0;
  ArchiveNameKey key;
  while (true) {
    size_t stop = 0, sep = 0;
    bool fits = MakeArchiveNameKey(cp, text + at, path.size() - at, key, &stop, &sep);
    if (lastKey) *lastKey = key;
    if (stop == 0 && sep > 0) {
      cursor = 0;  // a leading separator, or two in a row: back to the root
    } else if (!fits || EnterArchiveSubdirectory(archive, cursor, key) != 0) {
      if (restoreOnFailure) cursor = start;
      return -1;
    }
    at += stop + sep;
    // The walk ends after a component without a separator or when the path is used up, so "a/b/"
    // enters a and b and returns 0.
    if (sep == 0 || at >= path.size()) return 0;
  }
}

// Starts at currentDirectory. Every component before the last must be a directory, and the last is
// matched only among non-directory entries. The directory holding the file can be returned for
// BuildFileKeyString.
bool FindArchiveFileEntry(const Archive& archive, const std::string& path, ArchiveFileEntry& entry,
                          ArchiveDirectoryRecord* directory) {
  uint64_t cursor = archive.currentDirectory;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(path.data());
  size_t at = 0;
  ArchiveNameKey key;
  while (true) {
    size_t stop = 0, sep = 0;
    bool fits = MakeArchiveNameKey(archive.codePage, text + at, path.size() - at, key, &stop, &sep);
    if (!fits) return false;
    if (sep == 0) break;  // the last component: the file's name
    if (stop == 0) {
      cursor = 0;
    } else if (EnterArchiveSubdirectory(archive, cursor, key) != 0) {
      // A component that is no directory ends the lookup: the path names nothing.
      return false;
    }
    at += stop + sep;
  }
  // "data/" ends with an empty last key, so it names a directory, not a file.
  if (key.length == 0) return false;  // ends in a separator: a directory
  ArchiveDirectoryRecord dir;
  if (!ReadArchiveDirectoryRecord(archive, cursor, dir)) return false;
  if (!ScanDirectory(archive, dir, key, false, entry)) return false;
  if (directory) *directory = dir;
  return true;
}

// The key string is the archive's key string, then the file's upper-case name, then each
// ancestor's name up to, but not including, the root. Key "K" and file "A.TXT" in "DATA" under the
// root give "KA.TXTDATA".
bool BuildFileKeyString(const Archive& archive, const ArchiveDirectoryRecord& directory, const ArchiveFileEntry& entry,
                        std::string& out) {
  out = archive.keyString;
  const size_t unit = IsWideCodePage(archive.codePage) ? 2 : 1;
  auto append = [&](uint64_t nameOffset) {
    ArchiveNameView name;
    if (!ReadArchiveName(archive, nameOffset, name)) return false;
    size_t bytes = size_t(name.unitCount) * 4;
    for (size_t i = 0; i + unit <= bytes; i += unit) {
      // Names are appended one code unit at a time, up to the first zero unit and within
      // ARCHIVE_FILE_KEY_STRING_LIMIT.
      bool nul = name.upperName[i] == 0 && (unit == 1 || name.upperName[i + 1] == 0);
      if (nul) break;
      if (out.size() + unit > ARCHIVE_FILE_KEY_STRING_LIMIT) break;
      out.append(reinterpret_cast<const char*>(name.upperName + i), unit);
    }
    return true;
  };
  if (!append(entry.nameOffset)) return false;
  // The chain up to the root; a chain longer than the table has records is a cycle.
  uint64_t limit = archive.directoryBlock.size() / ARCHIVE_DIRECTORY_RECORD_SIZE + 1;
  ArchiveDirectoryRecord dir = directory;
  while (dir.parentOffset != ARCHIVE_NONE) {
    if (limit-- == 0) return false;
    ArchiveFileEntry own;
    // A directory's own name comes from its entry, found through the record's entryOffset.
    if (!ReadArchiveFileEntry(archive, dir.entryOffset, own) || !append(own.nameOffset)) return false;
    if (!ReadArchiveDirectoryRecord(archive, dir.parentOffset, dir)) return false;
  }
  return true;
}

std::string Utf16ToArchiveCodePage(const std::u16string& text, int codePage) {
  // Each UTF-16 unit that does not convert is skipped, two bytes at a time.
  return Iconv(IconvName(codePage), "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2, 2);
}

std::u16string ArchiveCodePageToUtf16(const std::string& text, int codePage) {
  std::string bytes = Iconv("UTF-16LE", IconvName(codePage), text.data(), text.size(), IsWideCodePage(codePage) ? 2 : 1);
  // The UTF-16LE bytes are copied into 16-bit units; an odd trailing byte is dropped.
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}
