// Fuzz target: damaged "KeyConfig.ini", "config.dat" and "save.dat" files. Whatever the
// bytes, reading must not crash, every binding must stay usable as an index, and a fully
// read settings record holds finite volumes and a positive window scale.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "services/key_bindings.h"
#include "services/saved_files.h"
#include "state/saved_records.h"
#include "state/shared_state.h"

namespace {
std::string folderRoot;
void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(folderRoot, ec);
}
void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One fixed folder, reused by every run (libFuzzer may end without running exit handlers).
  folderRoot = "/tmp/fuzz_saved_files_data";
  setenv("XDG_DATA_HOME", folderRoot.c_str(), 1);
  std::filesystem::create_directories(folderRoot);
  CreateUserDataFolder();
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(bindings, 0, sizeof(bindings));
  const std::string keyPath = SavedFilePath("KeyConfig.ini");
  WriteFile(keyPath, data, size);
  ReadKeyConfigFile(keyPath);
  for (const Binding& b : bindings) {
    if (!IsBindingUsable(b)) std::abort();
  }
  PollActionInput();

  std::memset(&config, 0, sizeof(config));
  WriteFile(SavedFilePath("config.dat"), data, size);
  ReadConfigFile();
  if (size >= sizeof(ConfigRecord)) {
    if (!std::isfinite(config.bgmVolume) || config.bgmVolume < 0 || config.bgmVolume > 1) std::abort();
    if (!std::isfinite(config.seVolume) || config.seVolume < 0 || config.seVolume > 1) std::abort();
    if (!std::isfinite(config.windowScale) || config.windowScale <= 0) std::abort();
  }

  WriteFile(SavedFilePath("save.dat"), data, size);
  ReadSaveFile();
  for (int32_t rank : saveData.stageRank) {
    if (rank < RANK_S || rank > RANK_NONE) std::abort();
  }
  return 0;
}
