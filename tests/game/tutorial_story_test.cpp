// The story with the tutorial pending, on the placeholder data set with the real kit and
// the test driver playing the keys and pad: the prologue moved on with Q, the tutorial left
// through its pause menu's skip item, and stage 1 starting with its frame count at 0 and
// its opening talk opening; Esc in that talk ends the story with SCENE_QUIT. Drawing is
// kept off the GL: the picture is not what this walk checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/file_access.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "shell/program_entry.h"
#include "shell/screens.h"
#include "stages/common_assets.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/shared_types.h"
#include "state/stage_state.h"
#include "tests/stages/tutorial_player.h"
#include "tests/support/placeholder_fixture.h"

namespace fs = std::filesystem;

namespace {

class TutorialStory : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = PlaceholderFixture::DataSetFolder();
    ASSERT_FALSE(data_.empty()) << "the placeholder data set could not be made";
    oldDir_ = fs::current_path();
    work_ = oldDir_ / ("tutorial_story_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "user");
    setenv("XDG_DATA_HOME", (work_ / "user").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    fs::current_path(data_);
    Kit::TestDriver::Enable();
    Kit::TestDriver::SetPadCount(1);
    Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
    Kit::TestDriver::SetDrawingSuppressed(true);
    // The game's own start reads its assets from the archives.
    EnableArchives(1);
    SetArchiveFileExtension("dat");
    Kit::SetScreenMode(1280, 720, 32, 60);
    ASSERT_EQ(Kit::InitializeKit(), 0);
    started_ = true;
  }
  void TearDown() override {
    Kit::TestDriver::SetFrameCallback(nullptr);
    // The walks that follow in this program count screens by the frame counter starting
    // again, from the 0 a fresh program has.
    frameCounter = 0;
    if (started_) Kit::ShutdownKit();
    EnableArchives(0);
    Kit::TestDriver::SetDrawingSuppressed(false);
    Kit::TestDriver::Disable();
    fs::current_path(oldDir_);
    if (!HasFailure()) fs::remove_all(work_);
  }

  std::string data_;
  fs::path oldDir_;
  fs::path work_;
  bool started_ = false;
};

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(TutorialStory, TheSkippedTutorialLeadsIntoStageOneWithItsOpeningTalk) {
  ASSERT_TRUE(RunNoticeSplash());  // the boot with the first start's settings; the splash ends by itself
  ASSERT_EQ(config.talkScenes, 1);
  ASSERT_EQ(config.tutorialPending, 1);
  ResetRunState();

  enum Phase { kPrologue, kTutorial, kStage1 };
  Phase phase = kPrologue;
  tutorial_test::TutorialPlayer player;
  player.LeaveAtOnce(1);
  int stageFirstFrame = -1;
  int talkOpenedAt = -1;
  int64_t pumps = 0;
  Kit::TestDriver::SetFrameCallback([&](int64_t) {
    if (++pumps > 40000) Kit::TestDriver::RequestWindowClose();  // a stuck walk ends
    // The tutorial's reset puts the boss at frame 0, stage 1's set-up at 10000.
    if (phase == kPrologue && bossRecords[0].bossFrame == 0 && frameCounter >= 300) phase = kTutorial;
    if (phase == kTutorial && bossRecords[0].bossFrame == 10000) phase = kStage1;
    switch (phase) {
      case kPrologue:
        Kit::TestDriver::SetKey(KEY_Q, true);  // every line passes as soon as it may
        break;
      case kTutorial:
        Kit::TestDriver::SetKey(KEY_Q, false);
        player.OnPump();
        break;
      case kStage1:
        if (stageFirstFrame < 0) stageFirstFrame = frameCounter;
        if (talkOpenedAt < 0 && talkActive == 1) {
          talkOpenedAt = frameCounter;
          Kit::TestDriver::TapKey(KEY_ESCAPE, 120);
        }
        break;
    }
  });
  EXPECT_EQ(RunStoryMode(), SCENE_QUIT);
  EXPECT_LT(pumps, 40000);
  EXPECT_EQ(phase, kStage1);
  EXPECT_EQ(player.stepsSeen, std::vector<int>{0}) << "left before the opening talk";
  EXPECT_EQ(stageFirstFrame, 0) << "stage 1 starts its frame count afresh";
  EXPECT_GE(talkOpenedAt, 60);
  EXPECT_LE(talkOpenedAt, 61) << "the opening talk's window opens at frame 60";
  EXPECT_EQ(talkLine, 0) << "on the stage's first line";

  // "config.dat" was written when the tutorial was left: the first start's settings with the
  // tutorial marked done, laid out byte by byte.
  const std::vector<uint8_t> written =
      ReadBytes(work_ / "user" / "KvoHX" / "Tembrovale_trial" / "config.dat");
  std::vector<uint8_t> expected(32, 0);
  expected[0] = 1;  // talk scenes on
  expected[1] = 0;  // the tutorial is done
  const int32_t screenMode = SCREEN_MODE_WINDOW, aimMode = AIM_MODE_TOGGLE;
  const float bgm = 0.7f, se = 1.0f;
  const double scale = 1.0;
  std::memcpy(&expected[4], &screenMode, 4);
  std::memcpy(&expected[12], &aimMode, 4);
  std::memcpy(&expected[16], &bgm, 4);
  std::memcpy(&expected[20], &se, 4);
  std::memcpy(&expected[24], &scale, 8);
  EXPECT_EQ(written, expected);
}

}  // namespace
