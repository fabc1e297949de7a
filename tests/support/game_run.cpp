/*
 * Measures the running game for the whole-game tests and gives each test an environment of its
 * own. HeapInUse takes the sanitizer's count under ASan and otherwise glibc's mallinfo2 totals,
 * and ResidentBytes reads /proc/self/statm. GameRunTest::SetUp makes a work folder named by
 * process and test, points XDG_DATA_HOME and the kit's log into it, moves into the data set's
 * folder and turns on the test driver with one neutral pad. TearDown undoes these steps and
 * removes the folder only when the test passed.
 */
#include "tests/support/game_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/sanitizer_build.h"

#if defined(KIT_ADDRESS_SANITIZER)
#define GAME_RUN_UNDER_ASAN 1
// The sanitizer runtime's count of bytes in live allocations.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "model/model.h"
#include "platform/kit_types.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "tests/support/placeholder_fixture.h"

namespace fs = std::filesystem;

namespace GameRun {

size_t HeapInUse() {
#ifdef GAME_RUN_UNDER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // uordblks counts bytes in use in the arenas, and hblkhd counts bytes in blocks mapped on their
  // own, which uordblks leaves out, so the sum covers both kinds of allocation.
  return info.uordblks + info.hblkhd;
#endif
}

size_t ResidentBytes() {
  std::ifstream in("/proc/self/statm");
  size_t pages = 0, resident = 0;
  in >> pages >> resident;
  // The second field of statm is the resident page count, which is turned into bytes here; if the
  // file cannot be read, both counts stay 0 and the result is 0.
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

bool UnderAddressSanitizer() {
#ifdef GAME_RUN_UNDER_ASAN
  return true;
#else
  return false;
#endif
}

LiveObjects CountLiveObjects() {
  LiveObjects o;
  o.images = Kit::CountLiveObjects(Kit::HANDLE_KIND_IMAGE);
  o.sounds = Kit::CountLiveObjects(Kit::HANDLE_KIND_SOUND);
  o.pcmBuffers = Kit::CountLiveObjects(Kit::HANDLE_KIND_PCM_BUFFER);
  o.lights = Kit::CountLiveObjects(Kit::HANDLE_KIND_LIGHT);
  o.models = Kit::CountModelHandles();
  o.modelBases = Kit::CountModelBaseHandles();
  return o;
}

std::string Describe(const LiveObjects& o) {
  std::ostringstream s;
  s << o.images << " images, " << o.sounds << " sounds, " << o.pcmBuffers << " PCM buffers, " << o.lights
    << " lights, " << o.models << " models, " << o.modelBases << " model bases";
  return s.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset) {
  // With fewer than four bytes left it returns INT32_MIN rather than reading past the end.
  if (offset + 4 > bytes.size()) return INT32_MIN;
  // The byte at the offset is the lowest: bytes 01 00 00 00 give 1, and FF FF FF FF give -1 after
  // the cast.
  const uint32_t v = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                     static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
  return static_cast<int32_t>(v);
}

}  // namespace GameRun

void GameRunTest::SetUp() {
  data_ = PlaceholderFixture::DataSetFolder();
  ASSERT_FALSE(data_.empty()) << "the placeholder data set could not be made";
  oldDir_ = fs::current_path();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test->name();
  // Parameterised test names hold '/', which would otherwise make a nested folder.
  for (char& c : name) c = c == '/' ? '_' : c;
  // The pid keeps test programs that run at once from sharing a folder; oldDir_ is absolute, so
  // LogFile stays valid after the move into the data set.
  work_ = oldDir_ / ("game_run_" + std::to_string(::getpid()) + "_" + name);
  // Clears what an earlier failed run with the same pid and name left behind.
  fs::remove_all(work_);
  fs::create_directories(work_ / "user");
  setenv("XDG_DATA_HOME", (work_ / "user").c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Overwrite flag 0 keeps a sound driver the caller already chose.
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::SetLogPath(LogFile().string());
  fs::current_path(data_);
  Kit::TestDriver::Enable();
  Kit::TestDriver::SetPadCount(1);
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
}

void GameRunTest::TearDown() {
  Kit::TestDriver::SetFrameCallback(nullptr);
  Kit::TestDriver::SetDrawingSuppressed(false);
  Kit::TestDriver::Disable();
  fs::current_path(oldDir_);
  Kit::SetLogPath("");
  // A failed test keeps its folder so its log and saved files can be read.
  if (!HasFailure()) fs::remove_all(work_);
}

fs::path GameRunTest::SavedFile(const char* name) const {
  return work_ / "user" / "KvoHX" / "Tembrovale_trial" / name;
}

std::string GameRunTest::FailedAssetLines() const {
  std::istringstream log(PlaceholderFixture::ReadText(LogFile().string()));
  std::string failed;
  for (std::string line; std::getline(log, line);) {
    if (line.find("Vyk/") != std::string::npos) failed += line + "\n";
  }
  return failed;
}
