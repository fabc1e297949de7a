// The archive-aware file set: a path such as "Vyk/img/system/logo.png" is made absolute and
// upper-cased, and an archive file named after each directory level ("<level>.dat") is tried
// from the shallowest level down; the first that opens as an archive is used, and when it
// lacks the entry the plain file is opened instead. Opened archives stay in a reference-
// counted cache; open files live in a table of slots. One manager holds it all under a lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_stream.h"
#include "archive/file_access.h"

constexpr int ARCHIVE_CACHE_SIZE = 4096;
constexpr int OPEN_FILE_LIMIT = 0x8000;
constexpr uint32_t ARCHIVE_HANDLE_TAG = 0xF0000000u;

// The operation set (VfsTable slots 0 to 13).
VfsHandle ArchiveModeOpen(const char16_t* path, int useReadCache, int reserved, int asyncRead);
int ArchiveModeClose(VfsHandle handle);
int64_t ArchiveModeTell(VfsHandle handle);
int ArchiveModeSeek(VfsHandle handle, int64_t offset, int origin);
int64_t ArchiveModeRead(void* buffer, size_t elementSize, size_t count, VfsHandle handle);
int ArchiveModeEof(VfsHandle handle);
int ArchiveModeIdleCheck(VfsHandle handle);
int ArchiveModeIsArchive(VfsHandle handle);
int64_t ArchiveModeFindFirst(const char16_t* pattern, FindInfo* out);
int ArchiveModeFindNext(int64_t search, FindInfo* out);
int ArchiveModeFindClose(int64_t search);

// Finds the archive for a path: its cache index (one reference taken) and the path inside it
// in the archive's code page. 0, or -1 when no archive level names the path.
int ResolveArchivePath(const char16_t* path, int& archiveIndex, std::string& innerPath);
// Index of the cached archive opened from this candidate (the upper-cased name compared; the
// file opened under osPath), one reference added; -1 when it does not open as an archive.
int OpenCachedArchive(const std::u16string& path, const std::u16string& osPath, int hint);
// Releases every cached archive without users.
void CloseUnusedArchives();
void InitializeArchiveManager();
// Closes the unused archives and forgets the last resolve.
void ShutdownArchiveManager();

// For tests and diagnostics.
struct ArchiveManagerCounts {
  int archiveCount = 0;
  int openCount = 0;
};
ArchiveManagerCounts GetArchiveManagerCounts();
// The reference count of the cached archive of this candidate (upper-cased full name), or -1.
int GetCachedArchiveRefCount(const std::u16string& candidate);
// Candidate archive files whose opening was really tried since the last call (recorded only
// while logging is on).
void SetArchiveProbeLogging(bool on);
std::vector<std::u16string> TakeArchiveProbes();
