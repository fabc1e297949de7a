// Fixtures of the shell tests: a temporary per-user data folder (XDG_DATA_HOME), the test
// driver, the recording kit fake and fresh shared records.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/test_driver.h"
#include "services/saved_files.h"
#include "state/asset_tables.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/fake_shell_kit.h"

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Sets the per-frame script of the test driver with a guard: a screen that runs far longer
// than any test expects (say, a stand-in replaced by a real screen that waits for input)
// fails the test and is ended by closing the window, instead of running forever.
inline void SetFrameScript(std::function<void(int64_t)> script, int64_t maxPresents = 20000) {
  const int64_t start = Kit::TestDriver::PresentCount();
  Kit::TestDriver::SetFrameCallback([script = std::move(script), start, maxPresents](int64_t pump) {
    if (Kit::TestDriver::PresentCount() - start > maxPresents) {
      static bool reported = false;
      if (!reported) ADD_FAILURE() << "the screen ran past " << maxPresents << " frames; window closed";
      reported = true;
      Kit::TestDriver::RequestWindowClose();
      return;
    }
    if (script) script(pump);
  });
}

// The shell's shared records back at their program-start values.
inline void ResetSharedRecords() {
  std::memset(&config, 0, sizeof(config));
  std::memset(&saveData, 0, sizeof(saveData));
  std::memset(bindings, 0, sizeof(bindings));
  std::memset(keyState, 0, sizeof(keyState));
  frameCounter = 0;
  stageIndex = 0;
  heldActionBits = 0;
  actionBits = 0;
  playerState = 0;
  score = 0;
  soundRequest = 0;
  musicSlot = 0;
  fadeLevel = 100;
  fadeActive = 0;
  stageCleared = 0;
  talkActive = 0;
  for (auto& b : bossRecords) b = BossRecord{};
}

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/shell_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    ResetSharedRecords();
    FakeShellKit::Install();
  }
  void TearDown() override {
    FakeShellKit::Uninstall();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    unsetenv("XDG_DATA_HOME");
  }
  std::string Folder() const { return root_ + "/KvoHX/Tembrovale_trial"; }
  std::string PathOf(const char* name) const { return Folder() + "/" + name; }
  void MakeFolder() { std::filesystem::create_directories(Folder()); }

  std::string root_;
};

// The same with the kit open on the offscreen driver, for code that runs frames.
class ShellKitTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kit::TestDriver::Enable();
    SetFrameScript(nullptr);
    Kit::SetScreenMode(1280, 720, 32, 60);
    ASSERT_EQ(Kit::InitializeKit(), 0);
  }
  void TearDown() override {
    Kit::ShutdownKit();
    Kit::TestDriver::Disable();
    DataFolderTest::TearDown();
  }
};

// Runs the whole program through its entry with the test driver (the entry opens the kit).
class ProgramTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kit::TestDriver::Enable();
    SetFrameScript(nullptr);
  }
  void TearDown() override {
    if (Kit::IsKitInitialized()) Kit::ShutdownKit();
    Kit::TestDriver::Disable();
    DataFolderTest::TearDown();
  }
};
