/*
 * Routes file opens, reads and searches either into archives or to the plain file layer, and keeps
 * a fixed-size, reference-counted cache of open archives. A path is resolved by trying each
 * leading directory as an archive file carrying the archive extension. The last successful prefix
 * is remembered, so later paths under it skip the probing. Each in-archive file or search handle
 * holds one reference on its cache entry, which is dropped when the handle closes. Cached archives
 * with no references stay open until CloseUnusedArchives, shutdown or a full cache closes them.
 */
#include "archive/archive_manager.h"

#include <array>
#include <memory>
#include <mutex>

#include "platform/services.h"

namespace {

// refCount counts the open handles and searches using the archive; path is the upper-case cache
// key, so lookups ignore ASCII case.
struct ArchiveCacheEntry {
  int32_t refCount = 0;
  Archive archive;
  std::u16string path;  // upper-cased candidate it was opened as
};

// inArchive selects stream or plainFile; archiveIndex is the cache slot whose reference this
// handle holds.
struct OpenFileSlot {
  int32_t inArchive = 0;
  VfsHandle plainFile = 0;
  int32_t archiveIndex = -1;
  ArchiveStream stream;
};

struct ArchiveFindRecord {
  int32_t inArchive = 0;
  int32_t archiveIndex = -1;
  std::unique_ptr<ArchiveSearch> archiveSearch;
  int64_t plainSearch = -1;
};

constexpr uint32_t ARCHIVE_FIND_TAG = 0xB0000000u;

struct ArchiveManager {
  Kit::KitLock lock;
  bool initialised = false;
  std::array<std::unique_ptr<ArchiveCacheEntry>, ARCHIVE_CACHE_SIZE> cache;
  int archiveCount = 0;
  SlotTable<OpenFileSlot> slots{ARCHIVE_HANDLE_TAG};
  int openCount = 0;
  SlotTable<ArchiveFindRecord> searches{ARCHIVE_FIND_TAG};
  std::u16string extension;  // empty: the default "ARC"
  // The last resolve: the candidate, its prefix length (code units) and cache index.
  std::u16string lastArchivePath;
  std::u16string lastArchiveOsPath;
  // A lastPrefixLength of 0 turns the fast path of ResolveArchivePath off.
  size_t lastPrefixLength = 0;
  int lastArchiveIndex = -1;
  // While this is on, probes records each candidate path for which an archive file open is
  // attempted.
  bool probeLogging = false;
  std::vector<std::u16string> probes;
};

// Built on first use; C++ makes that safe when loader threads arrive together.
ArchiveManager& Manager() {
  static ArchiveManager manager;
  return manager;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Only lowers the count, never below 0; an archive at 0 stays cached and open until
// CloseUnusedLocked runs.
void DropReference(ArchiveManager& m, int index) {
  if (index < 0 || index >= ARCHIVE_CACHE_SIZE || !m.cache[size_t(index)]) return;
  int32_t& ref = m.cache[size_t(index)]->refCount;
  if (ref > 0) --ref;
}

// The caller holds m.lock. Closes and frees every cached archive that no handle or search
// references.
void CloseUnusedLocked(ArchiveManager& m) {
  for (auto& entry : m.cache) {
    if (entry && entry->refCount <= 0) {
      ReleaseArchive(entry->archive);
      entry.reset();
      --m.archiveCount;
    }
  }
}

void EnsureInitialised(ArchiveManager& m) {
  if (m.initialised) return;
  // The first call after start-up or shutdown closes unreferenced archives.
  CloseUnusedLocked(m);
  m.initialised = true;
}

}  // namespace

// The directory functions go straight to the plain file layer; the rest choose archive or plain
// per handle.
const VfsTable& GetArchiveVfsTable() {
  static const VfsTable table = {
      ArchiveModeOpen,      ArchiveModeClose,      ArchiveModeTell, ArchiveModeSeek, ArchiveModeRead,
      ArchiveModeEof,       ArchiveModeIdleCheck,  ArchiveModeIsArchive,
      PlainChangeDirectory, PlainGetDirectory,     PlainGetDirectorySized,
      ArchiveModeFindFirst, ArchiveModeFindNext,   ArchiveModeFindClose,
  };
  return table;
}

void SetArchiveFileExtension(const char* extension) {
  std::u16string wide = extension ? Kit::Utf8ToUtf16(extension) : std::u16string();
  SetArchiveFileExtensionWide(wide.c_str());
}

void SetArchiveFileExtensionWide(const char16_t* extension) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  size_t n = WideStringLength(extension);
  // Lengths outside 1 to 63 code units fall back to the default extension.
  m.extension = n >= 1 && n <= 63 ? std::u16string(extension, n) : std::u16string();
  // Candidates built with the old extension no longer apply.
  m.lastPrefixLength = 0;
}

void InitializeArchiveManager() {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  EnsureInitialised(m);
}

void ShutdownArchiveManager() {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  CloseUnusedLocked(m);
  m.lastPrefixLength = 0;
  m.lastArchiveIndex = -1;
  m.lastArchivePath.clear();
  m.initialised = false;
}

void CloseUnusedArchives() {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  CloseUnusedLocked(m);
}

int OpenCachedArchive(const std::u16string& path, const std::u16string& osPath, int hint) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  // A hint that still names the same path skips the search.
  if (hint >= 0 && hint < ARCHIVE_CACHE_SIZE && m.cache[size_t(hint)] && m.cache[size_t(hint)]->path == path) {
    ++m.cache[size_t(hint)]->refCount;
    return hint;
  }
  int freeSlot = -1;
  for (int i = 0; i < ARCHIVE_CACHE_SIZE; ++i) {
    auto& entry = m.cache[size_t(i)];
    if (!entry) {
      if (freeSlot < 0) freeSlot = i;
      continue;
    }
    if (entry->path == path) {
      ++entry->refCount;
      return i;
    }
  }
  // When every slot is taken, unreferenced archives are closed to make room; if all of them are
  // still referenced, the open fails.
  if (m.archiveCount >= ARCHIVE_CACHE_SIZE) {
    CloseUnusedLocked(m);
    if (m.archiveCount >= ARCHIVE_CACHE_SIZE) return -1;
    freeSlot = -1;
  }
  if (freeSlot < 0) {
    for (int i = 0; i < ARCHIVE_CACHE_SIZE && freeSlot < 0; ++i) {
      if (!m.cache[size_t(i)]) freeSlot = i;
    }
  }
  if (m.probeLogging) m.probes.push_back(path);
  auto entry = std::make_unique<ArchiveCacheEntry>();
  // A failed open stores nothing in the cache, so the same candidate is tried again on a later
  // call.
  if (OpenArchiveFile(entry->archive, osPath) != 0) return -1;
  entry->refCount = 1;
  entry->path = path;
  m.cache[size_t(freeSlot)] = std::move(entry);
  ++m.archiveCount;
  return freeSlot;
}

// Splits path into an archive's cache index and the path inside that archive, in the archive's
// code page, and takes one reference on the archive. Returns -1 when no leading directory of the
// full path opens as an archive. Upper-casing covers only ASCII letters.
int ResolveArchivePath(const char16_t* path, int& archiveIndex, std::string& innerPath) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  archiveIndex = -1;
  innerPath.clear();
  if (path == nullptr) return -1;
  std::u16string full;
  if (!MakeFullPath(std::u16string(path), full)) return -1;
  std::u16string upper = full;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = char16_t(c - 0x20);
  }

  int index = -1;
  size_t innerStart = 0;
  const size_t L = m.lastPrefixLength;
  // Fast path: the path begins with the last archive's prefix followed by a separator. With prefix
  // C:\GAME\DATA (12 units) and path C:\GAME\DATA\IMG\A.PNG, the inner path is IMG\A.PNG.
  if (L != 0 && upper.size() > L && upper.compare(0, L, m.lastArchivePath, 0, L) == 0 && IsSeparator(upper[L])) {
    index = OpenCachedArchive(m.lastArchivePath, m.lastArchiveOsPath, m.lastArchiveIndex);
    if (index < 0) return -1;
    innerStart = L + 1;
  } else {
    const std::u16string extension = m.extension.empty() ? std::u16string(u"ARC") : m.extension;
    size_t at = 0;
    while (true) {
      // The first character always belongs to the first component, even a separator.
      size_t end = at == 0 ? 1 : at;
      while (end < upper.size() && !IsSeparator(upper[end])) ++end;
      if (end >= upper.size()) return -1;  // the file name itself is never an archive
      if (end == at) return -1;            // an empty component
      // Each component end yields a candidate: for /DATA/IMG/A.PNG, /DATA.ARC is tried, then
      // /DATA/IMG.ARC, stopping before the file name. The upper-case candidate keys the cache, and
      // the original-case one is what gets opened.
      std::u16string candidate = upper.substr(0, end) + u"." + extension;
      std::u16string osCandidate = full.substr(0, end) + u"." + extension;
      index = OpenCachedArchive(candidate, osCandidate, -1);
      if (index >= 0) {
        m.lastArchivePath = candidate;
        m.lastArchiveOsPath = osCandidate;
        m.lastPrefixLength = end;
        m.lastArchiveIndex = index;
        innerStart = end + 1;
        break;
      }
      at = end + 1;
    }
  }
  archiveIndex = index;
  // The inner path is cut from the upper-cased path.
  innerPath = Utf16ToArchiveCodePage(upper.substr(innerStart), m.cache[size_t(index)]->archive.codePage);
  return 0;
}

// Tries the archive first. When the path resolves to an archive but no stream can be opened in it,
// the reference is dropped and the plain file layer is tried, as it is for a path under no
// archive.
VfsHandle ArchiveModeOpen(const char16_t* path, int useReadCache, int reserved, int asyncRead) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  EnsureInitialised(m);
  // OPEN_FILE_LIMIT caps archive and plain handles together.
  if (m.openCount >= OPEN_FILE_LIMIT) {
    Kit::LogLine("%s", Kit::Utf8ToCp932("同時に開けるファイルの数が限界を超えました").c_str());
    return 0;
  }
  if (path == nullptr) return 0;
  auto slot = std::make_unique<OpenFileSlot>();
  int index = -1;
  std::string inner;
  if (ResolveArchivePath(path, index, inner) == 0) {
    if (OpenArchiveStream(slot->stream, m.cache[size_t(index)]->archive, inner, asyncRead) == 0) {
      slot->inArchive = 1;
      slot->archiveIndex = index;
      VfsHandle h = m.slots.Add(std::move(slot));
      if (h != 0) {
        ++m.openCount;
        return h;
      }
      return 0;
    }
    DropReference(m, index);
  }
  VfsHandle plain = PlainFileOpen(path, useReadCache, reserved, asyncRead);
  if (plain == 0) return 0;
  slot->inArchive = 0;
  slot->plainFile = plain;
  VfsHandle h = m.slots.Add(std::move(slot));
  if (h == 0) {
    PlainFileClose(plain);
    return 0;
  }
  ++m.openCount;
  return h;
}

int ArchiveModeClose(VfsHandle handle) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  std::unique_ptr<OpenFileSlot> slot = m.slots.Remove(handle);
  if (!slot) return -1;
  if (slot->inArchive) {
    DropReference(m, slot->archiveIndex);
    CloseArchiveStream(slot->stream);
  } else {
    PlainFileClose(slot->plainFile);
  }
  --m.openCount;
  return 0;
}

int64_t ArchiveModeTell(VfsHandle handle) {
  OpenFileSlot* s = Manager().slots.Get(handle);
  if (!s) return -1;
  return s->inArchive ? TellArchiveStream(s->stream) : PlainFileTell(s->plainFile);
}

int ArchiveModeSeek(VfsHandle handle, int64_t offset, int origin) {
  OpenFileSlot* s = Manager().slots.Get(handle);
  if (!s) return -1;
  return s->inArchive ? SeekArchiveStream(s->stream, offset, origin) : PlainFileSeek(s->plainFile, offset, origin);
}

int64_t ArchiveModeRead(void* buffer, size_t elementSize, size_t count, VfsHandle handle) {
  OpenFileSlot* s = Manager().slots.Get(handle);
  if (!s) return -1;
  if (!s->inArchive) return PlainFileRead(buffer, elementSize, count, s->plainFile);
  if (elementSize == 0) return 0;
  // Clamps count so that elementSize * count fits in size_t. With elementSize 4, count 3 and 10
  // bytes available, the call returns 2.
  if (count > SIZE_MAX / elementSize) count = SIZE_MAX / elementSize;
  // A partial element at the end is read into the buffer but not counted.
  return int64_t(ReadArchiveStream(s->stream, buffer, elementSize * count) / elementSize);
}

int ArchiveModeEof(VfsHandle handle) {
  OpenFileSlot* s = Manager().slots.Get(handle);
  if (!s) return -1;
  return s->inArchive ? IsArchiveStreamAtEnd(s->stream) : PlainFileEof(s->plainFile);
}

int ArchiveModeIdleCheck(VfsHandle handle) {
  OpenFileSlot* s = Manager().slots.Get(handle);
  if (!s) return -1;
  return s->inArchive ? PollArchiveStream(s->stream) : PlainFileIdleCheck(s->plainFile);
}

int ArchiveModeIsArchive(VfsHandle handle) {
  OpenFileSlot* s = Manager().slots.Get(handle);
  if (!s) return -1;
  // Returns 1 for a handle inside an archive, 0 for a plain file and -1 for an unknown handle.
  return s->inArchive;
}

// The pattern goes through the same archive resolution as an open. An archive that resolves but
// fails its search returns -1 instead of falling back to plain files.
int64_t ArchiveModeFindFirst(const char16_t* pattern, FindInfo* out) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  EnsureInitialised(m);
  auto record = std::make_unique<ArchiveFindRecord>();
  int index = -1;
  std::string inner;
  if (ResolveArchivePath(pattern, index, inner) == 0) {
    record->inArchive = 1;
    record->archiveIndex = index;
    record->archiveSearch = FindFirstInArchive(m.cache[size_t(index)]->archive, inner, out);
    if (!record->archiveSearch) {
      DropReference(m, index);
      return -1;
    }
  } else {
    record->plainSearch = PlainFindFirst(pattern, out);
    if (record->plainSearch < 0) return -1;
  }
  bool inArchive = record->inArchive != 0;
  int64_t plainSearch = record->plainSearch;
  VfsHandle h = m.searches.Add(std::move(record));
  // When no handle is free, the reference or plain search taken above is given back.
  if (h == 0) {
    if (inArchive) DropReference(m, index);
    if (!inArchive) PlainFindClose(plainSearch);
    return -1;
  }
  return int64_t(h);
}

int ArchiveModeFindNext(int64_t search, FindInfo* out) {
  ArchiveFindRecord* r = Manager().searches.Get(VfsHandle(search));
  if (!r) return -1;
  return r->inArchive ? FindNextInArchive(*r->archiveSearch, out) : PlainFindNext(r->plainSearch, out);
}

int ArchiveModeFindClose(int64_t search) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  std::unique_ptr<ArchiveFindRecord> r = m.searches.Remove(VfsHandle(search));
  if (!r) return -1;
  if (r->inArchive) {
    DropReference(m, r->archiveIndex);
  } else {
    PlainFindClose(r->plainSearch);
  }
  return 0;
}

ArchiveManagerCounts GetArchiveManagerCounts() {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  return ArchiveManagerCounts{m.archiveCount, m.openCount};
}

// Returns -1 when no cached archive has that upper-case candidate path.
int GetCachedArchiveRefCount(const std::u16string& candidate) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  for (auto& entry : m.cache) {
    if (entry && entry->path == candidate) return entry->refCount;
  }
  return -1;
}

void SetArchiveProbeLogging(bool on) {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  m.probeLogging = on;
  m.probes.clear();
}

// Returns the recorded probes and empties the list; logging stays on or off as it was.
std::vector<std::u16string> TakeArchiveProbes() {
  ArchiveManager& m = Manager();
  std::lock_guard<Kit::KitLock> guard(m.lock);
  std::vector<std::u16string> out;
  out.swap(m.probes);
  return out;
}
