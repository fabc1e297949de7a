// Opening and reading a small file: a 100-byte entry of an archive through the archive-aware
// file set, against the same 100 bytes as a plain file through the plain set. The game opens
// hundreds of small entries (scripts, tables, sounds) while a stage loads, so an entry should
// cost no more than about twice a plain file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_manager.h"
#include "archive/file_access.h"
#include "platform/services.h"
#include "tools/lib/archive_writer.h"

namespace {

constexpr size_t ENTRY_SIZE = 100;

std::vector<uint8_t> EntryBytes() {
  std::vector<uint8_t> bytes(ENTRY_SIZE);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t('a' + i % 26);
  return bytes;
}

// A scratch folder holding Pack.dat (with data/small.bin and a few neighbours, as a real
// archive has) and the plain file Plain/data/small.bin; it becomes the working directory.
std::filesystem::path MakeScratch() {
  char pattern[] = "/tmp/bench_archive_open_XXXXXX";
  if (!mkdtemp(pattern)) return {};
  std::filesystem::path dir = pattern;
  ArchiveWriter writer;
  writer.AddFile("data/small.bin", EntryBytes());
  for (int i = 0; i < 40; ++i) writer.AddFile("data/other" + std::to_string(i) + ".bin", EntryBytes());
  writer.AddFile("img/system/logo.png", std::vector<uint8_t>(4000, 7), EntryCoding::HuffmanLz);
  writer.WriteTo((dir / "Pack.dat").string());
  std::filesystem::create_directories(dir / "Plain/data");
  std::vector<uint8_t> bytes = EntryBytes();
  if (FILE* f = std::fopen((dir / "Plain/data/small.bin").c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::filesystem::current_path(dir);
  Kit::SetLogPath((dir / "Log.txt").string());
  EnableArchives(1);
  SetVfsTable(nullptr);
  SetArchiveFileExtension("dat");
  return dir;
}

// Open, read all 100 bytes, close: what a loader does with a small file.
void OpenReadClose(benchmark::State& state, const VfsTable& table, const char16_t* path) {
  uint8_t buffer[ENTRY_SIZE * 2];
  for (auto _ : state) {
    VfsHandle h = table.Open(path, 0, 1, 0);
    if (h == 0) {
      state.SkipWithError("open failed");
      break;
    }
    int64_t got = table.Read(buffer, 1, sizeof buffer, h);
    table.Close(h);
    if (got != int64_t(ENTRY_SIZE)) {
      state.SkipWithError("short read");
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_PlainFileOpenRead(benchmark::State& state) {
  OpenReadClose(state, GetPlainVfsTable(), u"Plain/data/small.bin");
}
BENCHMARK(BM_PlainFileOpenRead);

void BM_ArchiveEntryOpenRead(benchmark::State& state) {
  OpenReadClose(state, GetArchiveVfsTable(), u"Pack/data/small.bin");
}
BENCHMARK(BM_ArchiveEntryOpenRead);

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::path dir = MakeScratch();
  if (dir.empty()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutdownArchiveManager();
  std::filesystem::current_path(old);
  Kit::SetLogPath("");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
