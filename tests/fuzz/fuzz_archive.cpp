// Fuzz target: whole archive files. The input is written as an archive file, opened, and
// every entry reachable from the root is looked up, opened and read in full.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_stream.h"
#include "platform/services.h"

namespace {

// Builds the scratch path once per process, since the static is set on first use. It makes a fresh
// temporary folder, sends the log there and names one file inside it, which every input then
// overwrites. If the folder cannot be made, the run aborts.
const std::string& ScratchFile() {
  static const std::string path = [] {
    char dir[] = "/tmp/fuzz_archive_XXXXXX";
    if (!mkdtemp(dir)) abort();
    Kit::SetLogPath(std::string(dir) + "/Log.txt");
    return std::string(dir) + "/fuzz.dat";
  }();
  return path;
}

void ReadAll(const Archive& archive, const std::string& path) {
  ArchiveStream stream;
  // A nonzero result means the path could not be opened, so there is nothing to read.
  if (OpenArchiveStream(stream, archive, path) != 0) return;
  uint8_t buffer[4096];
  int guard = 0;
  // Reads until a read returns zero or less. The guard stops after 100000 reads, so a stream that
  // never ends cannot hang the target.
  while (ReadArchiveStream(stream, buffer, sizeof buffer) > 0 && ++guard < 100000) {
  }
  // A backwards seek with origin 2, then one more 7-byte read, exercise seeking and reading on a
  // stream already drained.
  SeekArchiveStream(stream, -3, 2);
  ReadArchiveStream(stream, buffer, 7);
  CloseArchiveStream(stream);
}

// Visits a folder's entries depth first, with bounds on depth and count.
void Visit(const Archive& archive, uint64_t recordOffset, const std::string& prefix, int depth, int& budget) {
  ArchiveDirectoryRecord dir;
  if (depth > 8 || !ReadArchiveDirectoryRecord(archive, recordOffset, dir)) return;
  // Only the low 32 bits of the count are used. The budget is shared by reference across the whole
  // tree, so at most 256 entries are visited in total.
  uint64_t count = dir.entryCount & 0xFFFFFFFFu;
  for (uint64_t i = 0; i < count && budget > 0; ++i, --budget) {
    ArchiveFileEntry entry;
    ArchiveNameView name;
    // A failed entry read ends this folder, while a bad name only skips that entry.
    if (!ReadArchiveFileEntry(archive, dir.firstEntryOffset + i * ARCHIVE_FILE_ENTRY_SIZE, entry)) return;
    if (!ReadArchiveName(archive, entry.nameOffset, name)) continue;
    // The name spans unitCount * 4 bytes and is cut at its first zero byte.
    std::string text(reinterpret_cast<const char*>(name.upperName), size_t(name.unitCount) * 4);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    std::string path = prefix.empty() ? text : prefix + "\\" + text;
    if (entry.IsDirectory()) {
      Visit(archive, entry.dataOffset, path, depth + 1, budget);
    } else {
      ReadAll(archive, path);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = ScratchFile();
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Archive archive;
  if (OpenArchiveFile(archive, Kit::Utf8ToUtf16(file)) != 0) return 0;
  int budget = 256;
  // The root folder record is read at offset 0.
  Visit(archive, 0, "", 0, budget);
  // A fixed nested path drives lookup through folder names whatever the tree holds.
  ReadAll(archive, "A\\B\\C");
  ReleaseArchive(archive);
  return 0;
}
