#include <gtest/gtest.h>

#include "platform/test_driver.h"
#include "stages/common_assets.h"
#include "shell/screens.h"
#include "screen_fixture.h"
#include "state/screen_state.h"

namespace {

using FakeScreenKit::Get;

class TitleMenu : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetRunState();
    SetupTitleScene();
  }
};

TEST_F(TitleMenu, CursorSkipsTheTrophyItemOnlyWhileItIsLocked) {
  struct Case {
    bool trophy;
    int key;    // KEY_DOWN or KEY_UP
    int moves;
    int chosen;
  };
  const Case cases[] = {
      {false, KEY_DOWN, 0, TITLE_ITEM_STORY},   {false, KEY_DOWN, 2, TITLE_ITEM_SCORE},
      {false, KEY_DOWN, 3, TITLE_ITEM_QUIT},    {false, KEY_DOWN, 4, TITLE_ITEM_STORY},
      {false, KEY_UP, 1, TITLE_ITEM_QUIT},      {false, KEY_UP, 2, TITLE_ITEM_SCORE},
      {true, KEY_DOWN, 3, TITLE_ITEM_TROPHY},   {true, KEY_DOWN, 4, TITLE_ITEM_QUIT},
      {true, KEY_UP, 2, TITLE_ITEM_TROPHY},     {true, KEY_DOWN, 5, TITLE_ITEM_STORY},
  };
  for (const Case& c : cases) {
    saveData.trophyFlags[0] = c.trophy ? 1 : 0;
    const int lastMove = MoveFrame(10, c.moves);
    const int confirmAt = std::max(lastMove + 2, 32);
    Script({{c.key, 0, c.moves > 0 ? lastMove + 1 : 0}, {KEY_Z, confirmAt, confirmAt + 1}});
    const int moveSounds = Starts(6);
    EXPECT_EQ(RunTitleMenu(), c.chosen) << c.trophy << " " << c.key << " x" << c.moves;
    EXPECT_EQ(Starts(6) - moveSounds, c.moves);
  }
}

TEST_F(TitleMenu, LockedTrophyPlaneLeavesAGapAndPlanesAreReleasedOnLeaving) {
  for (int trophy : {0, 1}) {
    saveData.trophyFlags[0] = static_cast<uint8_t>(trophy);
    FakeScreenKit::ClearLogs();
    Script({{KEY_X, 31, 32}});  // X confirms like Z
    EXPECT_EQ(RunTitleMenu(), TITLE_ITEM_STORY);
    // Per frame: the sphere and the octahedron, then the planes.
    const int frames = 32;
    const int planes = trophy ? 5 : 4;
    EXPECT_EQ(Get().modelDraws.size(), static_cast<size_t>(frames * (2 + planes))) << trophy;
    EXPECT_TRUE(Get().liveModels.empty()) << "the five planes go when the menu ends";
    EXPECT_EQ(FakeShellKit::Get().modelLoads["Vyk/3D_models/Floor/chouhoukei.mv1"], trophy ? 10 : 5);
  }
}

TEST_F(TitleMenu, NothingIsChosenDuringTheFirstThirtyOneFrames) {
  Script({{KEY_Z, 0, 100}});
  const int before = Presents();
  EXPECT_EQ(RunTitleMenu(), TITLE_ITEM_STORY);
  // Frames 0..30 present; frame 31 takes the held Z before presenting, then the fade runs.
  EXPECT_GE(Presents() - before, 31);
  EXPECT_EQ(Starts(4), 1);
}

TEST_F(TitleMenu, EscAndAClosedWindowQuit) {
  Script({{KEY_ESCAPE, 5, 6}});
  EXPECT_EQ(RunTitleMenu(), TITLE_ITEM_QUIT);
  Script({}, 3);
  EXPECT_EQ(RunTitleMenu(), TITLE_ITEM_QUIT);
}

TEST_F(TitleMenu, StripeBackdropWithoutAPictureSizeDrawsNothing) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{64, 0}, std::pair{0, 64}}) {
    Get().imageWidth = w;
    Get().imageHeight = h;
    FakeScreenKit::ClearLogs();
    const int subImages = Get().subImages;
    frameCounter = 12345;
    DrawStripeBackground();
    EXPECT_EQ(Get().subImages, subImages);
    EXPECT_EQ(Get().stretchedDraws, 0);
  }
  Get().imageWidth = 64;
  Get().imageHeight = 3;
  const size_t live = Get().liveImages.size();
  for (int t : {0, 1, 9999, 10000, 10001, 100000000, -5}) {
    frameCounter = t;
    DrawStripeBackground();
  }
  EXPECT_EQ(Get().liveImages.size(), live) << "the two row pictures are released each frame";
}

// Past frame 10000 the backdrop takes 10000 off its frame count a step at a time and
// passes the window messages at each step; a closing window ends the steps early.
TEST_F(TitleMenu, StripeBackdropPassesTheMessagesAsItCountsDown) {
  Get().imageWidth = 64;
  Get().imageHeight = 64;
  const struct {
    int frame;
    bool closing;
    int pumps;
    int firstRow;
  } cases[] = {
      {10000, false, 0, 10000 % 64}, {10001, false, 1, 1}, {30001, false, 3, 1}, {30001, true, 1, 30001 % 64},
  };
  for (const auto& c : cases) {
    if (c.closing) Kit::TestDriver::RequestWindowClose();
    Get().subImageRows.clear();
    frameCounter = c.frame;
    const int64_t pumps = Kit::TestDriver::PumpCount();
    DrawStripeBackground();
    EXPECT_EQ(Kit::TestDriver::PumpCount() - pumps, c.pumps) << c.frame;
    ASSERT_EQ(Get().subImageRows.size(), 2u);
    EXPECT_EQ(Get().subImageRows[0], c.firstRow) << c.frame;
    EXPECT_EQ(Get().subImageRows[1], (c.firstRow + 500) % 64) << c.frame;
  }
}

// Memory stays flat: every picture, model and light the title, its menu and the options
// make is gone again by the next round.
TEST_F(TitleMenu, FiftyTitleOptionsRoundTripsKeepTheSameLiveObjects) {
  size_t images = 0, models = 0;
  int lights = 0;
  for (int round = 0; round < 50; ++round) {
    // No picture is looked at: the first round is drawn, the rest run with drawing off.
    Kit::TestDriver::SetDrawingSuppressed(round > 0);
    frameCounter = 0;
    ResetRunState();
    SetupTitleScene();
    Script({{KEY_DOWN, 0, 12}, {KEY_Z, 31, 32}});
    ASSERT_EQ(RunTitleMenu(), TITLE_ITEM_OPTIONS) << round;
    Script({{KEY_X, 21, 22}, {KEY_Z, 43, 44}});  // cancel to "return", then confirm it
    ASSERT_EQ(RunOptionsMenu(), SCENE_TITLE) << round;
    if (round == 0) {
      images = Get().liveImages.size();
      models = Get().liveModels.size();
      lights = Get().liveLights;
    }
  }
  EXPECT_EQ(Get().liveImages.size(), images);
  EXPECT_EQ(Get().liveModels.size(), models);
  EXPECT_EQ(Get().liveLights, lights);
  EXPECT_EQ(models, 0u);
}

}  // namespace
