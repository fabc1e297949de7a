/*
 * Implements the plain-file layer on POSIX descriptors, and the dispatch point for the Vfs*
 * functions. Plain files, memory streams and directory searches each live in their own SlotTable,
 * and callers hold only the handles those tables return. One process-wide VfsTable copy, starting
 * as the archive table, is replaced by EnableArchives and SetVfsTable. The Vfs* wrappers and the
 * file StreamReadOps read that copy on every call, so a swap also redirects calls on handles
 * opened before it. Path helpers turn paths into absolute '/'-separated form against the VFS
 * current directory and split off names and extensions.
 */
#include "archive/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/services.h"

namespace {

// Each handle keeps its own position and reads with pread, so handles never disturb each other
// through a shared descriptor offset; size is fixed by fstat at open.
struct PlainFile {
  int32_t atEnd = 0;
  int64_t position = 0;
  int64_t size = 0;
  int32_t asyncRead = 0;
  int fd = -1;
};

// The stream keeps the caller's pointer and copies nothing, so the bytes must outlive the handle
// until MemoryStreamClose.
struct MemoryStream {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t position = 0;
  int32_t atEnd = 0;
};

struct PlainSearch {
  DIR* dir = nullptr;
  std::string directory;
  std::string pattern;
  // Removing a search from its table destroys it here, which closes the directory stream.
  ~PlainSearch() {
    if (dir) closedir(dir);
  }
};

constexpr uint32_t PLAIN_SEARCH_TAG = 0xC0000000u;

SlotTable<PlainFile>& PlainFiles() {
  static SlotTable<PlainFile> table(PLAIN_HANDLE_TAG);
  return table;
}
SlotTable<MemoryStream>& MemoryStreams() {
  static SlotTable<MemoryStream> table(MEMORY_HANDLE_TAG);
  return table;
}
SlotTable<PlainSearch>& PlainSearches() {
  static SlotTable<PlainSearch> table(PLAIN_SEARCH_TAG);
  return table;
}

std::atomic<int> archivesOff{0};
std::atomic<bool> fileAccessInitialised{false};

// A copy, not a reference, so SetVfsTable can overwrite its slots; the archive table is taken on
// first use.
VfsTable& CurrentTable() {
  static VfsTable table = GetArchiveVfsTable();
  return table;
}

const VfsTable& DefaultTableOfMode(int off) { return off ? GetPlainVfsTable() : GetArchiveVfsTable(); }

// IdleCheck and IsArchive are not among the compared slots.
bool SameTable(const VfsTable& a, const VfsTable& b) {
  return a.Open == b.Open && a.Close == b.Close && a.Tell == b.Tell && a.Seek == b.Seek && a.Read == b.Read &&
         a.Eof == b.Eof && a.ChangeDirectory == b.ChangeDirectory && a.GetDirectory == b.GetDirectory &&
         a.GetDirectorySized == b.GetDirectorySized && a.FindFirst == b.FindFirst && a.FindNext == b.FindNext &&
         a.FindClose == b.FindClose;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Reads up to count bytes at offset, retrying short reads; the number read.
size_t ReadAt(int fd, uint8_t* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t r = pread(fd, buffer + done, count - done, off_t(offset + int64_t(done)));
    // A read interrupted by a signal is retried; end of file or any other error ends the loop with
    // what was read so far.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  return done;
}

// Uses local time, while archive entries are converted in UTC.
void FillTimes(int32_t out[6], time_t t) {
  struct tm parts;
  if (localtime_r(&t, &parts) == nullptr) return;
  out[0] = parts.tm_year + 1900;
  out[1] = parts.tm_mon + 1;
  out[2] = parts.tm_mday;
  out[3] = parts.tm_hour;
  out[4] = parts.tm_min;
  out[5] = parts.tm_sec;
}

void CopyName(char16_t dst[260], const std::u16string& name) {
  size_t n = std::min<size_t>(name.size(), 259);
  std::copy(name.begin(), name.begin() + n, dst);
  dst[n] = 0;
}

// Next directory entry of a plain search that matches its pattern.
bool NextPlainMatch(PlainSearch& search, FindInfo* out) {
  while (dirent* e = readdir(search.dir)) {
    // FNM_CASEFOLD makes the pattern case-blind; '.' and '..' are returned like any other entry
    // when they match.
    if (fnmatch(search.pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    if (out) {
      *out = FindInfo{};
      CopyName(out->name, Kit::Utf8ToUtf16(e->d_name));
      struct stat st;
      std::string full = search.directory + "/" + e->d_name;
      // When stat fails, the name is still reported, with isDirectory, size and times left at
      // zero.
      if (stat(full.c_str(), &st) == 0) {
        out->isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
        out->size = out->isDirectory ? 0 : int64_t(st.st_size);
        FillTimes(out->creationTime, st.st_ctime);
        FillTimes(out->lastWriteTime, st.st_mtime);
      }
    }
    return true;
  }
  return false;
}

}  // namespace

// --- Table management -----------------------------------------------------------------------

const VfsTable& GetPlainVfsTable() {
  static const VfsTable table = {
      PlainFileOpen,        PlainFileClose,        PlainFileTell,  PlainFileSeek,     PlainFileRead,
      PlainFileEof,         PlainFileIdleCheck,    [](VfsHandle) { return 0; },
      PlainChangeDirectory, PlainGetDirectory,     PlainGetDirectorySized,
      PlainFindFirst,       PlainFindNext,         PlainFindClose,
  };
  return table;
}

void SetVfsTable(const VfsTable* table) {
  // A null table restores the default of the current mode: the plain table when archives are off,
  // else the archive table.
  CurrentTable() = table ? *table : DefaultTableOfMode(archivesOff.load());
}

int IsDefaultVfsTable() { return SameTable(CurrentTable(), DefaultTableOfMode(archivesOff.load())) ? 1 : 0; }

const VfsTable& GetVfsTable() { return CurrentTable(); }

void EnableArchives(int flag) {
  int off = flag ? 0 : 1;
  int old = archivesOff.exchange(off);
  // The table is replaced only if it was still the old mode's default, so a custom table installed
  // through SetVfsTable survives the switch.
  if (old != off && SameTable(CurrentTable(), DefaultTableOfMode(old))) CurrentTable() = DefaultTableOfMode(off);
  Kit::SetAssetFileReader(ReadWholeFileThroughVfs);
}

int InitializeFileAccess() {
  // A second call returns -1 until ShutdownFileAccess clears the flag; the two getters build their
  // static op tables here.
  if (fileAccessInitialised.exchange(true)) return -1;
  Kit::LogLine("%s", Kit::Utf8ToCp932("ファイルアクセス処理の初期化...").c_str());
  GetFileReadOps();
  GetMemoryReadOps();
  Kit::LogLine("%s", Kit::Utf8ToCp932("成功").c_str());
  return 0;
}

void ShutdownFileAccess() { fileAccessInitialised.store(false); }

VfsHandle VfsOpen(const char16_t* path, int useReadCache, int reserved, int asyncRead) {
  return CurrentTable().Open(path, useReadCache, reserved, asyncRead);
}
int VfsClose(VfsHandle handle) { return CurrentTable().Close(handle); }
int64_t VfsTell(VfsHandle handle) { return CurrentTable().Tell(handle); }
int VfsSeek(VfsHandle handle, int64_t offset, int origin) { return CurrentTable().Seek(handle, offset, origin); }
int64_t VfsRead(void* buffer, size_t elementSize, size_t count, VfsHandle handle) {
  return CurrentTable().Read(buffer, elementSize, count, handle);
}
int VfsEof(VfsHandle handle) { return CurrentTable().Eof(handle); }
// Tables without an IsArchive slot report 0 for every handle.
int VfsIsArchive(VfsHandle handle) { return CurrentTable().IsArchive ? CurrentTable().IsArchive(handle) : 0; }
int VfsChangeDirectory(const char16_t* path) { return CurrentTable().ChangeDirectory(path); }
int VfsGetDirectorySized(char16_t* buffer, size_t byteSize) {
  const VfsTable& t = CurrentTable();
  if (t.GetDirectorySized) return t.GetDirectorySized(buffer, byteSize);
  // The fallback writes through GetDirectory, which has no size, so it needs room for VFS_PATH_MAX
  // units.
  if (byteSize < VFS_PATH_MAX * sizeof(char16_t)) return -1;
  return t.GetDirectory(buffer);
}
int64_t VfsFindFirst(const char16_t* pattern, FindInfo* out) { return CurrentTable().FindFirst(pattern, out); }
int VfsFindNext(int64_t search, FindInfo* out) { return CurrentTable().FindNext(search, out); }
int VfsFindClose(int64_t search) { return CurrentTable().FindClose(search); }

bool ReadWholeFileThroughVfs(const char* path, std::vector<uint8_t>& out) {
  out.clear();
  if (path == nullptr) return false;
  std::u16string wide = Kit::Utf8ToUtf16(path);
  VfsHandle h = VfsOpen(wide.c_str(), 0, 1, 0);
  if (h == 0) return false;
  bool ok = false;
  // The size comes from seeking to the end and telling. Files over 2^31 bytes are refused, and out
  // is cleared on any failure.
  if (VfsSeek(h, 0, 2) == 0) {
    int64_t size = VfsTell(h);
    if (size >= 0 && size <= (int64_t(1) << 31) && VfsSeek(h, 0, 0) == 0) {
      try {
        out.resize(size_t(size));
        ok = size == 0 || VfsRead(out.data(), 1, size_t(size), h) == size;
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
  }
  VfsClose(h);
  if (!ok) out.clear();
  return ok;
}

// --- Memory streams ---------------------------------------------------------------------------

VfsHandle OpenMemoryStream(const void* data, int64_t size) {
  // A zero-size stream may have a null pointer; a negative size or null data with bytes gives 0,
  // the failure handle.
  if (size < 0 || (data == nullptr && size != 0)) return 0;
  auto stream = std::make_unique<MemoryStream>();
  stream->data = static_cast<const uint8_t*>(data);
  stream->size = size;
  return MemoryStreams().Add(std::move(stream));
}

namespace {

int64_t MemoryStreamTell(VfsHandle h) {
  MemoryStream* s = MemoryStreams().Get(h);
  return s ? s->position : -1;
}

int MemoryStreamSeek(VfsHandle h, int64_t offset, int origin) {
  MemoryStream* s = MemoryStreams().Get(h);
  if (!s) return -1;
  int64_t base = origin == 1 ? s->position : origin == 2 ? s->size : 0;
  int64_t target = offset > 0 && base > INT64_MAX - offset ? s->size : base + offset;
  s->position = std::clamp<int64_t>(target, 0, s->size);
  s->atEnd = 0;
  return 0;
}

int64_t MemoryStreamRead(void* buffer, size_t e, size_t c, VfsHandle h) {
  MemoryStream* s = MemoryStreams().Get(h);
  if (!s) return -1;
  if (s->position >= s->size) {
    s->atEnd = 1;
    return 0;
  }
  if (e == 0 || c == 0) return 0;
  uint64_t remaining = uint64_t(s->size - s->position);
  // Counts are in whole elements. Example: size 10, position 8, e = 4, c = 3: remaining / e is 0,
  // so the two remaining bytes are copied and 1 is returned.
  if (c > remaining / e) c = size_t(remaining / e);
  uint8_t* dst = static_cast<uint8_t*>(buffer);
  if (c > 0) {
    std::memcpy(dst, s->data + s->position, e * c);
    s->position += int64_t(e * c);
  } else {
    // Less than one element left: the rest is copied and counted as one.
    std::memcpy(dst, s->data + s->position, size_t(remaining));
    s->position = s->size;
    c = 1;
  }
  s->atEnd = 0;
  return int64_t(c);
}

int MemoryStreamEof(VfsHandle h) {
  MemoryStream* s = MemoryStreams().Get(h);
  if (!s) return -1;
  return s->atEnd ? -1 : 0;
}

int MemoryStreamIdleCheck(VfsHandle h) { return MemoryStreams().Get(h) ? 1 : -1; }

int MemoryStreamClose(VfsHandle h) { return MemoryStreams().Remove(h) ? 0 : -1; }

// These adaptors let stream readers use VFS handles; each call goes through whatever table is
// current at that moment.
int FileHandleClose(VfsHandle h) { return VfsClose(h); }
int64_t FileHandleTell(VfsHandle h) { return VfsTell(h); }
int FileHandleSeek(VfsHandle h, int64_t offset, int origin) { return VfsSeek(h, offset, origin); }
int64_t FileHandleRead(void* buffer, size_t e, size_t c, VfsHandle h) { return VfsRead(buffer, e, c, h); }
int FileHandleEof(VfsHandle h) { return VfsEof(h); }
int FileHandleIdleCheck(VfsHandle h) {
  const VfsTable& t = CurrentTable();
  // A table without IdleCheck reports every handle as ready (1).
  return t.IdleCheck ? t.IdleCheck(h) : 1;
}

}  // namespace

const StreamReadOps& GetFileReadOps() {
  static const StreamReadOps ops = {FileHandleTell, FileHandleSeek, FileHandleRead,
                                    FileHandleEof,  FileHandleIdleCheck, FileHandleClose};
  return ops;
}

const StreamReadOps& GetMemoryReadOps() {
  static const StreamReadOps ops = {MemoryStreamTell, MemoryStreamSeek, MemoryStreamRead,
                                    MemoryStreamEof,  MemoryStreamIdleCheck, MemoryStreamClose};
  return ops;
}

// --- Plain files --------------------------------------------------------------------------------

int OpenOsFileIgnoringCase(const std::string& path, std::string* realPath) {
  auto openFile = [&](const std::string& p) -> int {
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      errno = EISDIR;
      return -1;
    }
    if (realPath) *realPath = p;
    return fd;
  };
  if (path.empty()) return -1;
  int fd = openFile(path);
  // The case-blind walk runs only when the exact path is missing; other errors, and directories
  // (EISDIR), are returned as they are.
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;

  // Walk the components, taking a case-blind match where the exact name is missing.
  std::string current = path[0] == '/' ? "/" : ".";
  size_t at = 0;
  while (at < path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(at, end - at);
    at = end + 1;
    if (component.empty()) continue;
    std::string joined = current == "/" ? "/" + component : current + "/" + component;
    struct stat st;
    // Components that exist exactly, and '.' and '..', are taken as written; lstat means a
    // symbolic link is accepted by name without following it.
    if (component == "." || component == ".." || lstat(joined.c_str(), &st) == 0) {
      current = joined;
      continue;
    }
    DIR* dir = opendir(current.c_str());
    if (!dir) return -1;
    std::string found;
    while (dirent* e = readdir(dir)) {
      // The first case-blind match in readdir order is taken, so with names differing only in
      // case, which one opens depends on directory order.
      if (strcasecmp(e->d_name, component.c_str()) == 0) {
        found = e->d_name;
        break;
      }
    }
    closedir(dir);
    if (found.empty()) {
      errno = ENOENT;
      return -1;
    }
    current = current == "/" ? "/" + found : current + "/" + found;
  }
  return openFile(current);
}

// Backslashes become '/' before the lookup; useReadCache and reserved are not used. 0 means
// failure.
VfsHandle PlainFileOpen(const char16_t* path, int useReadCache, int reserved, int asyncRead) {
  if (path == nullptr || path[0] == 0) return 0;
  std::string osPath = Kit::Utf16ToUtf8(std::u16string(path));
  for (char& ch : osPath) {
    if (ch == '\\') ch = '/';
  }
  int fd = OpenOsFileIgnoringCase(osPath);
  if (fd < 0) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return 0;
  }
  auto file = std::make_unique<PlainFile>();
  file->fd = fd;
  file->size = int64_t(st.st_size);
  file->asyncRead = asyncRead;
  VfsHandle h = PlainFiles().Add(std::move(file));
  // If the slot table gives no handle, the descriptor is closed here so it is not leaked.
  if (h == 0) close(fd);
  return h;
}

int PlainFileClose(VfsHandle h) {
  std::unique_ptr<PlainFile> file = PlainFiles().Remove(h);
  if (!file) return -1;
  return close(file->fd) == 0 ? 0 : -1;
}

int64_t PlainFileTell(VfsHandle h) {
  PlainFile* f = PlainFiles().Get(h);
  return f ? f->position : -1;
}

int PlainFileSeek(VfsHandle h, int64_t offset, int origin) {
  PlainFile* f = PlainFiles().Get(h);
  // Origins other than 0, 1 or 2 are refused here, unlike the memory and archive streams, which
  // treat them as 0.
  if (!f || origin < 0 || origin > 2) return -1;
  int64_t base = origin == 0 ? 0 : origin == 1 ? f->position : f->size;
  int64_t target = offset > 0 && base > INT64_MAX - offset ? f->size : base + offset;
  f->position = std::clamp<int64_t>(target, 0, f->size);
  f->atEnd = 0;
  return 0;
}

int64_t PlainFileRead(void* buffer, size_t e, size_t c, VfsHandle h) {
  PlainFile* f = PlainFiles().Get(h);
  if (!f) return -1;
  if (e == 0) return 0;
  if (f->position < f->size) {
    uint64_t remaining = uint64_t(f->size - f->position);
    // Only whole elements are read. Example: size 10, position 8, e = 4: c becomes 0, so atEnd is
    // set and 0 returned, while a memory stream would hand out the two bytes.
    if (c > remaining / e) c = size_t(remaining / e);
    if (c > 0) {
      size_t got = ReadAt(f->fd, static_cast<uint8_t*>(buffer), e * c, f->position);
      f->position += int64_t(got);
      // Position advances by the bytes actually read, so after a short pread a partial element is
      // consumed but not counted.
      return int64_t(got / e);
    }
  }
  f->atEnd = 1;
  return 0;
}

int PlainFileEof(VfsHandle h) {
  PlainFile* f = PlainFiles().Get(h);
  if (!f) return -1;
  return f->atEnd ? -1 : 0;
}

int PlainFileIdleCheck(VfsHandle h) { return PlainFiles().Get(h) ? 1 : -1; }

int PlainChangeDirectory(const char16_t* path) {
  if (path == nullptr) return -1;
  return chdir(Kit::Utf16ToUtf8(std::u16string(path)).c_str()) == 0 ? 0 : -1;
}

int PlainGetDirectory(char16_t* buffer) { return PlainGetDirectorySized(buffer, VFS_PATH_MAX * sizeof(char16_t)); }

int PlainGetDirectorySized(char16_t* buffer, size_t byteSize) {
  if (buffer == nullptr) return -1;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return -1;
  std::u16string wide = Kit::Utf8ToUtf16(cwd);
  // byteSize counts the terminator; a directory that does not fit gives -1 and leaves buffer
  // unchanged.
  if ((wide.size() + 1) * sizeof(char16_t) > byteSize) return -1;
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = 0;
  return 0;
}

int64_t PlainFindFirst(const char16_t* pattern, FindInfo* out) {
  if (pattern == nullptr) return -1;
  std::u16string name, directory;
  SplitDirAndFileName(pattern, &name, &directory);
  auto search = std::make_unique<PlainSearch>();
  search->directory = directory.empty() ? "." : Kit::Utf16ToUtf8(directory);
  search->pattern = Kit::Utf16ToUtf8(name);
  search->dir = opendir(search->directory.c_str());
  // The search gets a handle only after its first match, so an empty result is -1 with nothing to
  // close.
  if (!search->dir || !NextPlainMatch(*search, out)) return -1;
  VfsHandle h = PlainSearches().Add(std::move(search));
  return h == 0 ? -1 : int64_t(h);
}

int PlainFindNext(int64_t h, FindInfo* out) {
  PlainSearch* search = PlainSearches().Get(VfsHandle(h));
  if (!search) return -1;
  return NextPlainMatch(*search, out) ? 0 : -1;
}

int PlainFindClose(int64_t h) { return PlainSearches().Remove(VfsHandle(h)) ? 0 : -1; }

// --- Paths --------------------------------------------------------------------------------------

bool MakeFullPath(const std::u16string& path, std::u16string& out, const std::u16string* base) {
  std::u16string baseText;
  if (base) {
    baseText = *base;
  } else {
    char16_t cwd[VFS_PATH_MAX];
    if (VfsGetDirectorySized(cwd, sizeof cwd) != 0) return false;
    baseText = cwd;
  }
  std::vector<std::u16string> parts;
  auto split = [&](const std::u16string& text) {
    size_t at = 0;
    // Running to at == size also handles a trailing separator; '..' at the root is dropped, so the
    // result never climbs above '/'.
    while (at <= text.size()) {
      size_t end = at;
      while (end < text.size() && !IsSeparator(text[end])) ++end;
      std::u16string component = text.substr(at, end - at);
      at = end + 1;
      if (component.empty() || component == u".") continue;
      if (component == u"..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      if (component.size() > VFS_COMPONENT_MAX) return false;
      parts.push_back(std::move(component));
    }
    return true;
  };
  if (path.empty() || !IsSeparator(path[0])) {
    if (!split(baseText)) return false;
  }
  if (!split(path)) return false;
  out.clear();
  for (const std::u16string& p : parts) {
    out += u'/';
    out += p;
  }
  if (out.empty()) out.assign(1, u'/');
  // The result always starts with '/' and must be shorter than VFS_PATH_MAX units; a longer one
  // returns false, with out already filled.
  return out.size() < VFS_PATH_MAX;
}

int MakeFullPath(const char16_t* path, char16_t* out, size_t outBytes, const char16_t* base) {
  std::u16string full, baseText;
  if (base) baseText = base;
  if (!MakeFullPath(path ? std::u16string(path) : std::u16string(), full, base ? &baseText : nullptr)) return -1;
  // outBytes must hold the terminator too; a null path is treated as empty and yields the base
  // itself.
  if (out == nullptr || (full.size() + 1) * sizeof(char16_t) > outBytes) return -1;
  std::copy(full.begin(), full.end(), out);
  out[full.size()] = 0;
  return 0;
}

// Both sides are made absolute first, and components are compared case-sensitively. Example: path
// "/a/b/c.txt", base "/a/d" gives "../b/c.txt". If either side cannot be made absolute, path is
// returned unchanged.
std::u16string MakeRelativePath(const std::u16string& path, const std::u16string& base) {
  std::u16string fullPath, fullBase;
  if (!MakeFullPath(path, fullPath) || !MakeFullPath(base, fullBase)) return path;
  std::u16string name, directory;
  SplitDirAndFileName(fullPath, &name, &directory);
  auto components = [](const std::u16string& text) {
    std::vector<std::u16string> parts;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find(u'/', at);
      if (end == std::u16string::npos) end = text.size();
      if (end > at) parts.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return parts;
  };
  std::vector<std::u16string> dirParts = components(directory), baseParts = components(fullBase);
  size_t shared = 0;
  while (shared < dirParts.size() && shared < baseParts.size() && dirParts[shared] == baseParts[shared]) ++shared;
  std::u16string result;
  for (size_t i = shared; i < baseParts.size(); ++i) result += u"../";
  for (size_t i = shared; i < dirParts.size(); ++i) result += dirParts[i] + u"/";
  return result + name;
}

void SplitDirAndFileName(const std::u16string& path, std::u16string* name, std::u16string* directory) {
  size_t cut = std::u16string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    char16_t c = path[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size()) {
      ++i;  // a surrogate pair is one character
      continue;
    }
    // The cut is the last '/', '\\' or ':'. Example: "C:dir\\x.png" gives name "x.png" and
    // directory "C:dir".
    if (c == u'/' || c == u'\\' || c == u':') cut = i;
  }
  if (name) *name = cut == std::u16string::npos ? path : path.substr(cut + 1);
  if (directory) *directory = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

void SplitFileNameAndExtension(const std::u16string& path, std::u16string* name, std::u16string* extension) {
  std::u16string file;
  SplitDirAndFileName(path, &file, nullptr);
  // The name is cut to 255 units before the last dot is searched. Example: "archive.tar.gz" gives
  // name "archive.tar" and extension "gz"; ".cfg" gives an empty name.
  if (file.size() > 255) file.resize(255);
  size_t dot = file.rfind(u'.');
  if (name) *name = dot == std::u16string::npos ? file : file.substr(0, dot);
  if (extension) *extension = dot == std::u16string::npos ? std::u16string() : file.substr(dot + 1);
}

size_t WideStringLength(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}
