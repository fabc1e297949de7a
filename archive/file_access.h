// The file access layer: one replaceable table of file operations (VfsTable) through which
// every asset file the kit's loaders read is opened, its two default sets (plain files, and
// archive-aware files that look inside the archives first), the six-operation read interface
// (StreamReadOps) over open files and over memory blocks, and the path helpers.
// Paths are UTF-16 with '/' (or '\') separators; the file-system root stands where a drive
// would. A failed open gives handle 0; other failures -1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/slot_table.h"

constexpr size_t VFS_PATH_MAX = 1536;       // code units of a full path, terminator included
constexpr size_t VFS_COMPONENT_MAX = 1535;  // code units of one path component
constexpr uint32_t PLAIN_HANDLE_TAG = 0xE0000000u;
constexpr uint32_t MEMORY_HANDLE_TAG = 0xD0000000u;

struct FindInfo {
  char16_t name[260] = {};
  int32_t isDirectory = 0;
  int64_t size = 0;
  int32_t creationTime[6] = {};   // year, month, day, hour, minute, second
  int32_t lastWriteTime[6] = {};
};

struct VfsTable {
  VfsHandle (*Open)(const char16_t* path, int useReadCache, int reserved, int asyncRead);
  int (*Close)(VfsHandle handle);
  int64_t (*Tell)(VfsHandle handle);
  int (*Seek)(VfsHandle handle, int64_t offset, int origin);
  int64_t (*Read)(void* buffer, size_t elementSize, size_t count, VfsHandle handle);
  int (*Eof)(VfsHandle handle);
  int (*IdleCheck)(VfsHandle handle);
  int (*IsArchive)(VfsHandle handle);
  int (*ChangeDirectory)(const char16_t* path);
  // Slot 9 writes at most VFS_PATH_MAX code units, terminator included.
  int (*GetDirectory)(char16_t* buffer);
  int (*GetDirectorySized)(char16_t* buffer, size_t byteSize);
  int64_t (*FindFirst)(const char16_t* pattern, FindInfo* out);
  int (*FindNext)(int64_t search, FindInfo* out);
  int (*FindClose)(int64_t search);
};

struct StreamReadOps {
  int64_t (*Tell)(VfsHandle handle);
  int (*Seek)(VfsHandle handle, int64_t offset, int origin);
  int64_t (*Read)(void* buffer, size_t elementSize, size_t count, VfsHandle handle);
  int (*Eof)(VfsHandle handle);
  int (*IdleCheck)(VfsHandle handle);
  int (*Close)(VfsHandle handle);
};

// --- Table management -------------------------------------------------------------------
// Copies a caller's 14 operations, or with null installs the default set of the mode.
void SetVfsTable(const VfsTable* table);
// 1 when the table holds the default set of the current mode (slots 6 and 7 not compared).
int IsDefaultVfsTable();
const VfsTable& GetVfsTable();
const VfsTable& GetPlainVfsTable();
const VfsTable& GetArchiveVfsTable();
// Archives on (1) or off (0). A change while the default set is installed installs the new
// mode's default set. Also routes the kit's asset reads (Kit::ReadAssetFile) through this
// layer. Called before the kit starts.
void EnableArchives(int flag);
// Extension of the archive files ("dat" for this game); 1 to 63 code units, otherwise the
// default "ARC" applies.
void SetArchiveFileExtension(const char* extension);
void SetArchiveFileExtensionWide(const char16_t* extension);
// Logs the start-up of the layer; -1 on a second call.
int InitializeFileAccess();
void ShutdownFileAccess();

// Calls through the current table.
VfsHandle VfsOpen(const char16_t* path, int useReadCache = 0, int reserved = 1, int asyncRead = 0);
int VfsClose(VfsHandle handle);
int64_t VfsTell(VfsHandle handle);
int VfsSeek(VfsHandle handle, int64_t offset, int origin);
int64_t VfsRead(void* buffer, size_t elementSize, size_t count, VfsHandle handle);
int VfsEof(VfsHandle handle);
int VfsIsArchive(VfsHandle handle);
int VfsChangeDirectory(const char16_t* path);
int VfsGetDirectorySized(char16_t* buffer, size_t byteSize);
int64_t VfsFindFirst(const char16_t* pattern, FindInfo* out);
int VfsFindNext(int64_t search, FindInfo* out);
int VfsFindClose(int64_t search);

// Reads a whole file through the table (Seek to the end, Tell, Seek to 0, one Read, Close),
// as the model and texture loaders do. The path is UTF-8. False when it cannot be opened or
// read in full. This is the reader installed into Kit::ReadAssetFile.
bool ReadWholeFileThroughVfs(const char* path, std::vector<uint8_t>& out);

// --- Read interfaces -----------------------------------------------------------------------
const StreamReadOps& GetFileReadOps();
const StreamReadOps& GetMemoryReadOps();
// A memory stream over the caller's bytes (not owned); 0 when no slot is free.
VfsHandle OpenMemoryStream(const void* data, int64_t size);

// --- The plain set -----------------------------------------------------------------------
VfsHandle PlainFileOpen(const char16_t* path, int useReadCache, int reserved, int asyncRead);
int PlainFileClose(VfsHandle handle);
int64_t PlainFileTell(VfsHandle handle);
int PlainFileSeek(VfsHandle handle, int64_t offset, int origin);
int64_t PlainFileRead(void* buffer, size_t elementSize, size_t count, VfsHandle handle);
int PlainFileEof(VfsHandle handle);
int PlainFileIdleCheck(VfsHandle handle);
int PlainChangeDirectory(const char16_t* path);
int PlainGetDirectory(char16_t* buffer);
int PlainGetDirectorySized(char16_t* buffer, size_t byteSize);
int64_t PlainFindFirst(const char16_t* pattern, FindInfo* out);
int PlainFindNext(int64_t search, FindInfo* out);
int PlainFindClose(int64_t search);
// Opens an operating-system file for reading. Where the exact name is missing, names are
// matched ignoring case (the data is made on Windows). Directories are refused. Returns the
// descriptor or -1; realPath (optional) receives the name that opened.
int OpenOsFileIgnoringCase(const std::string& path, std::string* realPath = nullptr);

// --- Paths ---------------------------------------------------------------------------------
// Absolute path against base (or the current directory): separators '/' or '\' in, '/' out,
// empty components and "." dropped, ".." removes the last component but never climbs above
// the root, no trailing separator. False when a component or the result is too long.
bool MakeFullPath(const std::u16string& path, std::u16string& out, const std::u16string* base = nullptr);
// Buffer form: out holds outBytes bytes; 0, or -1 when it does not fit.
int MakeFullPath(const char16_t* path, char16_t* out, size_t outBytes, const char16_t* base);
// Path relative to base: shared leading directories dropped, "../" for each remaining base
// component, then the rest; the bare name for a file in base itself.
std::u16string MakeRelativePath(const std::u16string& path, const std::u16string& base);
// Splits at the last '/', '\' or ':'.
void SplitDirAndFileName(const std::u16string& path, std::u16string* name, std::u16string* directory);
// Splits the file-name part (up to 255 units) at its last '.'.
void SplitFileNameAndExtension(const std::u16string& path, std::u16string* name, std::u16string* extension);
size_t WideStringLength(const char16_t* text);
