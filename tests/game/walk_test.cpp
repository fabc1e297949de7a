// The whole game from its entry, on the placeholder data set, with the offscreen video
// driver, the null sound output and the test driver playing the keys: boot, splash, title,
// the title menu's items and back, the story left through the pause menu twice, then quit.
// Checks the saved files, the log and the memory after each round trip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define WALK_UNDER_ASAN 1
// The sanitizer runtime's count of bytes in live allocations.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "shell/program_entry.h"
#include "shell/screens.h"
#include "shell/stand_ins.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/shared_types.h"
#include "tests/support/placeholder_fixture.h"

namespace fs = std::filesystem;

namespace {

// Bytes the program's heap holds at the moment.
size_t HeapInUse() {
#ifdef WALK_UNDER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Resident set size in bytes.
size_t ResidentBytes() {
  std::ifstream in("/proc/self/statm");
  size_t pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& s : list) {
    if (s == item) return true;
  }
  return false;
}

// Plays the walk. It learns where the game is from the title starts (each title start
// runs the title scene set-up) and from the frame counter of the splash.
class Walker {
 public:
  static constexpr int64_t kMaxPumps = 60000;  // a stuck walk closes the window
  static constexpr int kTitleFramesBeforeConfirm = 30;

  struct Sample {
    size_t heap = 0;
    size_t resident = 0;
  };

  void OnTitleStart() {
    titleStarts += 1;
    titleStartPump = Kit::TestDriver::PumpCount();
    samples.push_back({HeapInUse(), ResidentBytes()});
  }

  void OnPump(int64_t pump) {
    using Kit::TestDriver::SetKey;
    if (pump > kMaxPumps) {
      timedOut = true;
      Kit::TestDriver::RequestWindowClose();
      return;
    }
    Kit::TestDriver::ReleaseAllKeys();
    if (titleStarts == 0) {
      // Boot: the loading screens leave the frame counter at 0; in the splash it counts.
      // Holding confirm past its 31st frame and letting go skips the rest of the splash.
      if (frameCounter >= 35 && frameCounter < 45) SetKey(KEY_Z, true);
      return;
    }
    // On the title: confirm once, after a short look at the title.
    if (pump - titleStartPump == kTitleFramesBeforeConfirm) SetKey(KEY_Z, true);
  }

  int titleStarts = 0;
  int64_t titleStartPump = 0;
  bool timedOut = false;
  std::vector<Sample> samples;  // at every title start
};

class GameWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = PlaceholderFixture::DataSetFolder();
    ASSERT_FALSE(data_.empty()) << "the placeholder data set could not be made";
    oldDir_ = fs::current_path();
    work_ = oldDir_ / ("walk_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "user");
    setenv("XDG_DATA_HOME", (work_ / "user").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kit::SetLogPath((work_ / "Log.txt").string());
    fs::current_path(data_);
    StandIn::Reset();
    Kit::TestDriver::Enable();
    Kit::TestDriver::SetPadCount(1);
    Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  }
  void TearDown() override {
    Kit::TestDriver::SetFrameCallback(nullptr);
    Kit::TestDriver::Disable();
    StandIn::Reset();
    fs::current_path(oldDir_);
    Kit::SetLogPath("");
    if (!HasFailure()) fs::remove_all(work_);
  }
  fs::path SavedFile(const char* name) const { return work_ / "user" / "KvoHX" / "Tembrovale_trial" / name; }

  std::string data_;
  fs::path oldDir_;
  fs::path work_;
};

TEST_F(GameWalk, TitleMenuItemsTwoStoryRoundTripsAndQuit) {
  // Where a screen is not built yet, the stand-in answers as the player's choice would:
  // options, records, story twice (each left through the pause menu from its first
  // frame of talk), quit.
  StandIn::QueueResults("RunTitleMenu",
                        {TITLE_ITEM_OPTIONS, TITLE_ITEM_SCORE, TITLE_ITEM_STORY, TITLE_ITEM_STORY, TITLE_ITEM_QUIT});
  StandIn::QueueResults("RunPrologueTalk", {1, 1});
  StandIn::QueueResults("RunPauseMenu", {SCENE_TITLE, SCENE_TITLE});

  Walker walker;
  StandIn::SetObserver([&](const std::string& name) {
    if (name == "SetupTitleScene") walker.OnTitleStart();
  });
  Kit::TestDriver::SetFrameCallback([&](int64_t pump) { walker.OnPump(pump); });

  ASSERT_EQ(WinMain(), 0);
  ASSERT_FALSE(walker.timedOut) << "the walk got stuck after " << walker.titleStarts << " title starts";

  // The flow: five title starts (boot, after options, after records, after each story).
  EXPECT_EQ(walker.titleStarts, 5);
  std::vector<std::string> screens;
  for (const std::string& call : StandIn::Calls()) {
    if (call == "RunTitleMenu" || call == "RunOptionsMenu" || call == "RunHighScoreScreen" ||
        call == "LoadPrologueAssets" || call == "RunPauseMenu") {
      screens.push_back(call);
    }
  }
  const bool menuIsStandIn = Contains(screens, "RunTitleMenu");
  if (menuIsStandIn) {
    const std::vector<std::string> expected = {
        "RunTitleMenu", "RunOptionsMenu",     "RunTitleMenu", "RunHighScoreScreen", "RunTitleMenu",
        "LoadPrologueAssets", "RunPauseMenu", "RunTitleMenu", "LoadPrologueAssets", "RunPauseMenu",
        "RunTitleMenu"};
    EXPECT_EQ(screens, expected);
  }

  // "config.dat" is written at the orderly end, with the first start's settings.
  const std::vector<uint8_t> configBytes = ReadBytes(SavedFile("config.dat"));
  ASSERT_EQ(configBytes.size(), sizeof(ConfigRecord));
  ConfigRecord written;
  std::memcpy(&written, configBytes.data(), sizeof(written));
  EXPECT_EQ(written.talkScenes, 1);
  EXPECT_EQ(written.tutorialPending, 1);
  EXPECT_EQ(written.screenMode, SCREEN_MODE_WINDOW);
  EXPECT_EQ(written.aimMode, AIM_MODE_TOGGLE);
  EXPECT_FLOAT_EQ(written.bgmVolume, 0.7f);
  EXPECT_FLOAT_EQ(written.seVolume, 1.0f);
  EXPECT_DOUBLE_EQ(written.windowScale, 1.0);
  // The key configuration is only written by its own screen, never on the way out.
  EXPECT_FALSE(fs::exists(SavedFile("KeyConfig.ini")));
  // "save.dat" is written by the pause menu's way back to the title, not at exit.
  if (Contains(screens, "RunPauseMenu")) {
    EXPECT_FALSE(fs::exists(SavedFile("save.dat")));
  } else {
    const std::vector<uint8_t> saveBytes = ReadBytes(SavedFile("save.dat"));
    ASSERT_EQ(saveBytes.size(), sizeof(SaveRecord));
    SaveRecord save;
    std::memcpy(&save, saveBytes.data(), sizeof(save));
    EXPECT_EQ(save.accumulatedScore, 0);
    EXPECT_EQ(save.finalRank, RANK_D);
    for (int stage = 0; stage < SAVED_STAGE_COUNT; ++stage) EXPECT_EQ(save.stageRank[stage], RANK_NONE);
  }

  // No asset failed to load: the kit's loaders name the path of every file they refuse.
  const std::string log = PlaceholderFixture::ReadText((work_ / "Log.txt").string());
  EXPECT_EQ(log.find("Vyk/"), std::string::npos) << log;

  // Memory after the second round trip through the story is within a few MB of that
  // after the first.
  ASSERT_EQ(walker.samples.size(), 5u);
  const Walker::Sample& first = walker.samples[3];
  const Walker::Sample& second = walker.samples[4];
  const auto mb = [](size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
  std::cout << "heap after round trip 1: " << mb(first.heap) << " MB, after round trip 2: " << mb(second.heap)
            << " MB; resident " << mb(first.resident) << " MB and " << mb(second.resident) << " MB\n";
  constexpr double kAllowedMb = 4.0;
  EXPECT_LT(mb(second.heap) - mb(first.heap), kAllowedMb);
#ifndef WALK_UNDER_ASAN
  // Under the address sanitizer freed blocks wait in its quarantine, so only the heap in
  // use says anything there.
  EXPECT_LT(mb(second.resident) - mb(first.resident), kAllowedMb);
#endif
}

}  // namespace
