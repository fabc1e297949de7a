// Fixture of the tests that run the whole game from its entry on the placeholder data set:
// the offscreen video driver, the null sound output, the test driver playing the input, a
// work folder of the test's own for the saved files and the log. Also the measures those
// tests take of the running game: heap in use, live kit objects, saved files.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace GameRun {

// Bytes the program's heap holds at the moment (the sanitizer's count under ASan).
size_t HeapInUse();
// Resident set size in bytes.
size_t ResidentBytes();
bool UnderAddressSanitizer();

// The kit objects alive at the moment, by kind.
struct LiveObjects {
  int images = 0;
  int sounds = 0;
  int pcmBuffers = 0;
  int lights = 0;
  int models = 0;
  int modelBases = 0;
  bool operator==(const LiveObjects&) const = default;
};
LiveObjects CountLiveObjects();
std::string Describe(const LiveObjects& objects);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// Little-endian fields of a saved file's bytes.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset);

}  // namespace GameRun

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A file the game keeps in its per-user folder.
  std::filesystem::path SavedFile(const char* name) const;
  std::filesystem::path LogFile() const { return work_ / "Log.txt"; }
  // The log's lines that name an asset path the kit's loaders could not load (they name
  // the path of every file they refuse).
  std::string FailedAssetLines() const;

  std::string data_;
  std::filesystem::path oldDir_;
  std::filesystem::path work_;
};
