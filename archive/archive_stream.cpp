/*
 * Opens, reads and seeks single entries of an already loaded Archive, and lists the archive's
 * directories. OpenArchiveStream finds the entry, checks its stored run against the archive file
 * size and derives the per-file key from the directory chain. For coded entries it then runs
 * DecodeArchiveEntry once, through a StoredRunReader that reads either the in-memory image or a
 * separate handle of the archive file. Raw entries are instead read on demand by
 * ReadArchiveStream. Both paths XOR stored bytes with the key at position entry size plus offset.
 * Searches step through a directory record entry by entry, matching upper-cased names against the
 * pattern and adding '.' and '..' after the real entries.
 */
#include "archive/archive_stream.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <climits>

#include "archive/file_access.h"
#include "archive/huffman_decoder.h"
#include "archive/lz_decoder.h"
#include "platform/services.h"

namespace {

// Context for ReadStoredFromFile: reads go through the stream's own plain handle of the archive
// file, offsets being relative to dataStart.
struct StreamContext {
  VfsHandle file;
  uint64_t dataStart;
  uint64_t keyBase;  // the entry's size: stored byte j takes key position size + j
  const ArchiveKey* key;
};

// Context for ReadStoredFromImage: reads copy from the archive's whole-file image in memory
// instead of touching the disk.
struct ImageContext {
  const Archive* archive;
  uint64_t dataStart;
  uint64_t keyBase;
  const ArchiveKey* key;  // set while the image is still scrambled
};

bool ReadStoredFromImage(void* context, uint64_t offset, uint64_t length, uint8_t* out) {
  auto* c = static_cast<ImageContext*>(context);
  const uint64_t size = c->archive->fileSize;
  uint64_t at = c->dataStart + offset;
  // The first test catches wrap-around of dataStart + offset; the other two keep the copy inside
  // fileSize without computing at + length, which could itself overflow.
  if (at < offset || at > size || length > size - at) return false;
  if (length == 0) return true;
  std::memcpy(out, c->archive->Image() + at, size_t(length));
  if (c->key) XorWithKey(out, size_t(length), c->keyBase + offset, *c->key);
  return true;
}

bool ReadStoredFromFile(void* context, uint64_t offset, uint64_t length, uint8_t* out) {
  auto* c = static_cast<StreamContext*>(context);
  if (length == 0) return true;
  // PlainFileSeek clamps to the file size and still returns 0, so the Tell check afterwards is
  // what detects an offset past the end of the archive file.
  if (PlainFileSeek(c->file, int64_t(c->dataStart + offset), 0) != 0) return false;
  if (PlainFileTell(c->file) != int64_t(c->dataStart + offset)) return false;
  return ReadAndUnscramble(out, size_t(length), c->file, c->key, int64_t(c->keyBase + offset)) == length;
}

// Converts a FILETIME to year, month, day, hour, minute and second in UTC; when gmtime_r fails,
// out is left as it was (zeros for a freshly cleared FindInfo).
void FileTimeToParts(uint64_t fileTime, int32_t out[6]) {
  // FILETIME counts 100 ns steps from 1601-01-01.
  int64_t seconds = int64_t(fileTime / 10000000u) - 11644473600LL;
  time_t t = time_t(seconds);
  struct tm parts;
  if (gmtime_r(&t, &parts) == nullptr) return;
  out[0] = parts.tm_year + 1900;
  out[1] = parts.tm_mon + 1;
  out[2] = parts.tm_mday;
  out[3] = parts.tm_hour;
  out[4] = parts.tm_min;
  out[5] = parts.tm_sec;
}

// Splits text into its characters in the code page.
std::vector<std::string> Characters(const std::string& text, int codePage) {
  std::vector<std::string> out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  while (at < text.size()) {
    size_t n = CodePageCharLength(codePage, p + at, text.size() - at);
    out.push_back(text.substr(at, n));
    at += n;
  }
  return out;
}

// Only one-byte characters a to z are shifted, so trail bytes of double-byte characters that
// happen to fall in that range stay untouched.
std::string UpperAscii(const std::string& text, int codePage) {
  std::string out;
  for (const std::string& c : Characters(text, codePage)) {
    if (c.size() == 1 && c[0] >= 'a' && c[0] <= 'z') {
      out += char(c[0] - 0x20);
    } else {
      out += c;
    }
  }
  return out;
}

// Names are stored in fixed-size fields padded with NUL; the text stops at the first NUL or after
// count bytes.
std::string NameText(const uint8_t* bytes, size_t count) {
  size_t n = 0;
  while (n < count && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

}  // namespace

size_t ReadAndUnscramble(void* destination, size_t count, VfsHandle file, const ArchiveKey* key, int64_t keyPosition) {
  // A key position of -1 means the current file position, taken before the read moves it, so the
  // XOR lines up with the bytes actually read.
  if (key && keyPosition < 0) keyPosition = PlainFileTell(file);
  int64_t got = PlainFileRead(destination, 1, count, file);
  // A read error (-1) and an empty read both come back as 0, and nothing is unscrambled.
  if (got <= 0) return 0;
  if (key) XorWithKey(static_cast<uint8_t*>(destination), size_t(got), uint64_t(keyPosition), *key);
  return size_t(got);
}

uint64_t ArchiveStoredRunLength(const ArchiveFileEntry& e, uint8_t huffmanKiB) {
  const bool hasLz = e.lzSize != ARCHIVE_NONE, hasHuffman = e.huffmanSize != ARCHIVE_NONE;
  if (!hasHuffman) return hasLz ? e.lzSize : e.size;
  uint64_t L = hasLz ? e.lzSize : e.size;
  uint64_t k = uint64_t(huffmanKiB) * 1024;
  // With K in KiB and k = K*1024, only entries longer than 2k carry a raw middle; K = 255 means
  // the whole input is Huffman coded. Example: K = 4, L = 10000 gives middle 10000 - 8192 = 1808,
  // so the run is huffmanSize + 1808.
  uint64_t middle = huffmanKiB != 255 && L > 2 * k ? L - 2 * k : 0;
  // Saturates to ARCHIVE_NONE instead of wrapping, which makes the bounds check in
  // OpenArchiveStream reject the entry.
  return e.huffmanSize > ARCHIVE_NONE - middle ? ARCHIVE_NONE : e.huffmanSize + middle;
}

// Huffman first produces either the whole LZ input or the data itself; LZ then expands it to
// e.size. Every size is checked against the header before any buffer is sized from it, and a
// bad_alloc becomes a plain false.
bool DecodeArchiveEntry(const ArchiveFileEntry& e, uint8_t huffmanKiB, StoredRunReader readStored, void* context,
                        std::vector<uint8_t>& out) {
  const bool hasLz = e.lzSize != ARCHIVE_NONE, hasHuffman = e.huffmanSize != ARCHIVE_NONE;
  const uint64_t L = hasLz ? e.lzSize : e.size;
  // Refuse sizes the stored bytes cannot produce before allocating anything.
  if (hasLz && (e.lzSize < LZ_HEADER_SIZE || e.size > MostLzDecodedSize(e.lzSize))) return false;
  if (L > (uint64_t(1) << 31) || e.size > (uint64_t(1) << 31)) return false;
  try {
    std::vector<uint8_t> assembled;  // the input of the LZ step, or the data itself
    if (hasHuffman) {
      const uint64_t k = uint64_t(huffmanKiB) * 1024;
      const bool headTail = huffmanKiB != 255 && L > 2 * k;
      const uint64_t huffmanOut = headTail ? 2 * k : L;
      // More than eight decoded bytes per coded byte is refused before the output buffer is
      // allocated.
      if (huffmanOut > e.huffmanSize * 8) return false;
      std::vector<uint8_t> coded(size_t(e.huffmanSize));
      if (!readStored(context, 0, e.huffmanSize, coded.data())) return false;
      assembled.resize(size_t(L));
      // A first pass with no output buffer must report exactly huffmanOut bytes before the real
      // decode writes into assembled.
      if (DecodeHuffmanStream(coded.data(), coded.size(), nullptr, 0) != int64_t(huffmanOut)) return false;
      if (huffmanOut > 0 &&
          DecodeHuffmanStream(coded.data(), coded.size(), assembled.data(), size_t(huffmanOut)) != int64_t(huffmanOut)) {
        return false;
      }
      if (headTail) {
        // Head, middle, tail: the tail moves to the end (the two may overlap), the raw
        // middle follows the Huffman bytes in the stored run.
        std::memmove(assembled.data() + (L - k), assembled.data() + k, size_t(k));
        if (!readStored(context, e.huffmanSize, L - 2 * k, assembled.data() + k)) return false;
      }
    } else if (hasLz) {
      // LZ only: the stored run is the LZ stream itself, with no Huffman stage.
      assembled.resize(size_t(L));
      if (!readStored(context, 0, L, assembled.data())) return false;
    }
    if (hasLz) {
      LzHeader header;
      // The LZ header must announce exactly the entry's size, so a damaged header cannot make the
      // decoder write more than out holds.
      if (!ReadLzHeader(assembled.data(), assembled.size(), header) || header.decodedSize != e.size) return false;
      out.assign(size_t(e.size), 0);
      return DecodeLzStream(assembled.data(), assembled.size(), out.data(), out.size()) == int64_t(e.size);
    }
    // Without LZ the Huffman output is the data; with neither coding assembled stays empty, so
    // this returns true only for a size-zero entry.
    out = std::move(assembled);
    return out.size() == e.size;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// On success the stream owns a plain handle of the archive file, unless the archive is held in
// memory; CloseArchiveStream releases it. Each failure path leaves stream reset to its defaults.
int OpenArchiveStream(ArchiveStream& stream, const Archive& archive, const std::string& innerPath, int asyncRead) {
  stream = ArchiveStream{};
  ArchiveFileEntry entry;
  ArchiveDirectoryRecord directory;
  if (!FindArchiveFileEntry(archive, innerPath, entry, &directory)) return -1;
  // The stored run must lie inside the archive file.
  uint64_t start = archive.header.dataOffset + entry.dataOffset;
  uint64_t runLength = ArchiveStoredRunLength(entry, archive.header.huffmanKiB);
  // start < entry.dataOffset catches wrap-around of the addition; the length is compared against
  // the space left after start, so no sum can overflow.
  if (start < entry.dataOffset || start > archive.fileSize || runLength > archive.fileSize - start) {
    Kit::LogLine("archive %s: entry %s lies outside the file", archive.osPath.c_str(), innerPath.c_str());
    ReportArchiveFault(archive.osPath, "its entries reach past the end of the file (cut short?)");
    return -1;
  }
  stream.noScramble = archive.noScramble;
  if (!stream.noScramble) {
    std::string keyString;
    if (!BuildFileKeyString(archive, directory, entry, keyString)) {
      Kit::LogLine("archive %s: damaged directory chain for %s", archive.osPath.c_str(), innerPath.c_str());
      ReportArchiveFault(archive.osPath, "its directory is damaged");
      return -1;
    }
    // The key comes from a string built along the entry's directory chain, so equal data in
    // different files is scrambled differently.
    stream.fileKey = MakeKeyFromString(keyString);
  }
  // In an image that was unscrambled at open the stored bytes are already plain.
  stream.storedScrambled = !stream.noScramble && (!archive.inMemory || archive.keptEncoded);
  VfsHandle file = 0;
  if (!archive.inMemory) {
    // The archive file is opened again per stream, so decoding or reading here never moves another
    // stream's file position.
    file = PlainFileOpen(Kit::Utf8ToUtf16(archive.osPath).c_str(), 0, 1, 0);
    if (file == 0) return -1;
  }
  stream.archive = &archive;
  stream.entry = entry;
  stream.directory = directory;
  stream.file = file;
  stream.dataStart = start;
  stream.raw = entry.lzSize == ARCHIVE_NONE && entry.huffmanSize == ARCHIVE_NONE;
  (void)asyncRead;
  // Coded entries are decoded completely here; raw entries keep only dataStart and are read later
  // by ReadArchiveStream.
  if (!stream.raw) {
    const ArchiveKey* key = stream.storedScrambled ? &stream.fileKey : nullptr;
    StreamContext fileContext{file, start, entry.size, key};
    ImageContext imageContext{&archive, start, entry.size, key};
    bool decoded = archive.inMemory
                       ? DecodeArchiveEntry(entry, archive.header.huffmanKiB, ReadStoredFromImage, &imageContext,
                                            stream.decoded)
                       : DecodeArchiveEntry(entry, archive.header.huffmanKiB, ReadStoredFromFile, &fileContext,
                                            stream.decoded);
    if (!decoded) {
      Kit::LogLine("archive %s: entry %s does not decode", archive.osPath.c_str(), innerPath.c_str());
      ReportArchiveFault(archive.osPath, "its entries do not decode (the file is damaged)");
      if (file != 0) PlainFileClose(file);
      // The stream is reset after closing its file, so a failed open leaves no handle or partial
      // buffer behind.
      stream = ArchiveStream{};
      return -1;
    }
  }
  return 0;
}

// Once atEnd is set, reads return 0 until a seek clears it; a read that reaches exactly the size
// does not set it, only the next read does.
size_t ReadArchiveStream(ArchiveStream& s, void* buffer, size_t count) {
  if (s.archive == nullptr || s.atEnd) return 0;
  const int64_t size = int64_t(s.entry.size);
  if (s.position >= size) {
    s.atEnd = 1;
    return 0;
  }
  size_t m = size_t(std::min<uint64_t>(count, uint64_t(size - s.position)));
  size_t got = m;
  if (!s.raw) {
    std::memcpy(buffer, s.decoded.data() + s.position, m);
  } else if (s.archive->inMemory) {
    ImageContext context{s.archive, s.dataStart, s.entry.size, s.storedScrambled ? &s.fileKey : nullptr};
    if (!ReadStoredFromImage(&context, uint64_t(s.position), m, static_cast<uint8_t*>(buffer))) got = 0;
  } else {
    int64_t offset = int64_t(s.dataStart) + s.position;
    // The seek is skipped when the handle already sits at the wanted offset, which is the case for
    // back-to-back sequential reads.
    if (PlainFileTell(s.file) != offset) PlainFileSeek(s.file, offset, 0);
    got = ReadAndUnscramble(buffer, m, s.file, s.storedScrambled ? &s.fileKey : nullptr,
                            int64_t(s.entry.size) + s.position);
  }
  s.position += int64_t(got);
  s.atEnd = 0;
  return got;
}

int SeekArchiveStream(ArchiveStream& s, int64_t offset, int origin) {
  const int64_t size = int64_t(s.entry.size);
  int64_t base = origin == 1 ? s.position : origin == 2 ? size : 0;
  // A positive offset that would overflow lands on the end instead. Example: size 100, origin 2,
  // offset -30 gives position 70; origin 0, offset 500 is clamped to 100.
  int64_t target = offset > 0 && base > INT64_MAX - offset ? size : base + offset;
  s.position = std::clamp<int64_t>(target, 0, size);
  s.atEnd = 0;
  return 0;
}

int64_t TellArchiveStream(const ArchiveStream& s) { return s.position; }
// Returns -1 at the end, the same convention PlainFileEof uses.
int IsArchiveStreamAtEnd(const ArchiveStream& s) { return s.atEnd ? -1 : 0; }
int PollArchiveStream(ArchiveStream&) { return 1; }

int CloseArchiveStream(ArchiveStream& s) {
  if (s.file != 0) PlainFileClose(s.file);
  s = ArchiveStream{};
  return 0;
}

// --- Searching --------------------------------------------------------------------------------

void SplitArchivePath(const std::string& path, int codePage, std::string* name, std::string* directory) {
  size_t at = 0, cut = std::string::npos;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(path.data());
  while (at < path.size()) {
    size_t n = CodePageCharLength(codePage, p + at, path.size() - at);
    // Only one-byte characters count as separators, so a double-byte character whose trail byte
    // equals '\\' does not split the path.
    if (n == 1 && (p[at] == '\\' || p[at] == '/' || p[at] == ':')) cut = at;
    at += n;
  }
  if (name) *name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (directory) *directory = cut == std::string::npos ? std::string() : path.substr(0, cut);
}

int MatchArchiveWildcard(const std::string& name, const std::string& pattern, int codePage) {
  std::vector<std::string> n = Characters(name, codePage), p = Characters(pattern, codePage);
  size_t i = 0, j = 0;
  while (true) {
    if (j == p.size()) return i == n.size() ? 0 : -1;
    if (p[j] == "*") {
      while (j < p.size() && p[j] == "*") ++j;
      if (j == p.size()) return 0;
      // After '*' the name is skipped up to the first copy of the next pattern character and never
      // retried. Example: "*.PNG" against "A.B.PNG" stops at the first '.', then 'P' fails against
      // 'B', so -1.
      if (p[j] != "?") {
        while (i < n.size() && n[i] != p[j]) ++i;
      }
      if (i == n.size()) return -1;
      continue;
    }
    if (i == n.size()) return -1;
    if (p[j] != "?" && p[j] != n[i]) return -1;
    ++i;
    ++j;
  }
}

int FindNextInArchive(ArchiveSearch& search, FindInfo* out) {
  const Archive& archive = *search.archive;
  // Only the low 32 bits of entryCount are used as the number of entries.
  const uint64_t count = search.directory.entryCount & 0xFFFFFFFFu;
  const bool isRoot = search.directory.parentOffset == ARCHIVE_NONE;
  // Indices past the real entries give '.' and, outside the root, '..', each reported only when it
  // matches the pattern.
  while (search.index < count + (isRoot ? 1 : 2)) {
    uint64_t i = search.index++;
    if (i >= count) {
      std::string dots = i == count ? "." : "..";
      if (MatchArchiveWildcard(dots, search.pattern, archive.codePage) != 0) continue;
      if (out) {
        *out = FindInfo{};
        out->name[0] = u'.';
        if (i > count) out->name[1] = u'.';
        out->isDirectory = 1;
      }
      return 0;
    }
    ArchiveFileEntry entry;
    ArchiveNameView name;
    if (!ReadArchiveFileEntry(archive, search.directory.firstEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE, entry) ||
        !ReadArchiveName(archive, entry.nameOffset, name)) {
      return -1;
    }
    // The pattern is matched against the upper-case copy of the name, while the stored spelling is
    // what goes into out.
    std::string upper = NameText(name.upperName, size_t(name.unitCount) * 4);
    if (MatchArchiveWildcard(upper, search.pattern, archive.codePage) != 0) continue;
    if (out) {
      *out = FindInfo{};
      std::u16string wide =
          ArchiveCodePageToUtf16(NameText(name.storedName, size_t(name.unitCount) * 4), archive.codePage);
      // At most 259 code units are copied; the FindInfo was just cleared, so the name stays
      // NUL-terminated.
      size_t units = std::min<size_t>(wide.size(), 259);
      std::copy(wide.begin(), wide.begin() + units, out->name);
      out->isDirectory = entry.IsDirectory() ? 1 : 0;
      out->size = entry.IsDirectory() ? 0 : int64_t(std::min<uint64_t>(entry.size, INT64_MAX));
      FileTimeToParts(entry.creationTime, out->creationTime);
      FileTimeToParts(entry.lastWriteTime, out->lastWriteTime);
    }
    return 0;
  }
  return -1;
}

// The directory part of the pattern is walked from the archive's current directory. nullptr is
// returned when the walk fails or nothing matches, so a search that exists always has at least one
// result.
std::unique_ptr<ArchiveSearch> FindFirstInArchive(const Archive& archive, const std::string& pattern, FindInfo* out) {
  std::string name, directory;
  SplitArchivePath(pattern, archive.codePage, &name, &directory);
  auto search = std::make_unique<ArchiveSearch>();
  search->archive = &archive;
  search->pattern = UpperAscii(name, archive.codePage);
  uint64_t cursor = archive.currentDirectory;
  if (!directory.empty() && WalkArchivePath(archive, cursor, UpperAscii(directory, archive.codePage), false) != 0) {
    return nullptr;
  }
  if (!ReadArchiveDirectoryRecord(archive, cursor, search->directory)) return nullptr;
  if (FindNextInArchive(*search, out) != 0) return nullptr;
  return search;
}
