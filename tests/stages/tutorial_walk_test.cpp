// The tutorial played through as a person would, from the story and from the options
// menu: the pad's sticks and buttons and the Z key held for human durations through the
// test driver, the talk advanced line by line, each task done in turn, and the tutorial
// left through its own pause menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/services.h"
#include "platform/test_driver.h"
#include "shell/program_entry.h"
#include "shell/screens.h"
#include "stage_loop_fixture.h"
#include "tests/stages/tutorial_player.h"
#include "stages/tutorial.h"
#include "stages/tutorial_tasks.h"
#include "state/combat_pools.h"
#include "state/tutorial_state.h"

namespace {

using namespace tutorial_test;

// "config.dat" as its layout lays it out, byte by byte, for the configuration in memory.
std::vector<uint8_t> ConfigBytes(const ConfigRecord& c) {
  std::vector<uint8_t> bytes(32, 0);
  auto put = [&](size_t at, const void* value, size_t size) { std::memcpy(bytes.data() + at, value, size); };
  bytes[0] = c.talkScenes;
  bytes[1] = c.tutorialPending;
  put(4, &c.screenMode, 4);
  put(12, &c.aimMode, 4);
  put(16, &c.bgmVolume, 4);
  put(20, &c.seVolume, 4);
  put(24, &c.windowScale, 8);
  return bytes;
}

// Every task in order, the talk between them with its hints, then the skip item: the
// tutorial is no longer pending and "config.dat" holds exactly the configuration.
TEST_F(StageLoopTest, TutorialTasksInOrderThenTheSkipItemWritesTheConfiguration) {
  Kit::SeedRandom(20);
  config.tutorialPending = 1;
  // The prologue's pictures may still be switched on: the opening talk clears the slots.
  for (SpriteSlot& slot : spriteSlots) slot.active = 1;
  TutorialPlayer player;
  player.LeaveBy(1);
  SetFrameScript([&](int64_t) { player.OnPump(); }, 60000);
  EXPECT_EQ(RunTutorial(), SCENE_NEXT);

  EXPECT_EQ(player.stepsSeen, (std::vector<int>{0, 1, 2, 3, 5, 8, 7, 9}));
  // Each talk block was shown from its first line to its end.
  for (int block : {0, 10, 20, 30, 40, 50, 60}) {
    EXPECT_NE(std::find(player.talkLinesSeen.begin(), player.talkLinesSeen.end(), block), player.talkLinesSeen.end())
        << "talk block " << block;
  }
  // The hints came on their lines: stamina, sight, items, then cheese in place of items.
  EXPECT_EQ(player.hintFirstLine[0], 42);
  EXPECT_EQ(player.hintFirstLine[1], 52);
  EXPECT_EQ(player.hintFirstLine[2], 61);
  EXPECT_EQ(player.hintFirstLine[3], 62);
  EXPECT_EQ(spriteSlots[0].active, 0);
  EXPECT_EQ(spriteSlots[1].active, 0);
  EXPECT_EQ(spriteSlots[2].active, 0);
  EXPECT_EQ(spriteSlots[3].active, 1) << "the cheese hint is never switched off";
  EXPECT_TRUE(player.ambienceStarted);
  EXPECT_FALSE(player.musicChanged) << "the ambience plays through the whole tutorial";

  EXPECT_EQ(config.tutorialPending, 0);
  const std::vector<uint8_t> written = ReadBytes(PathOf("config.dat"));
  EXPECT_EQ(written, ConfigBytes(config));
  ASSERT_EQ(written.size(), 32u);
  EXPECT_EQ(written[1], 0) << "the tutorial is marked done";
}

// From the options menu (up twice from the first item wraps to the tutorial item): the
// skip item comes back to the options with the common set read again (the tutorial loaded
// the stage set over the title's) and the title music, the title item leaves for the
// title with the common set reloaded, Esc quits. Skip and title clear tutorialPending and
// write the configuration; the notice about the options shows only while it was pending.
TEST_F(StageLoopTest, TutorialFromTheOptionsMenuReturnsByItsWayOut) {
  struct Case {
    const char* what;
    int downs;  // pause-menu moves to the item taken; -1 Esc
    uint8_t pending;
    int result;
    bool backInOptions;
    int reloads;
    bool written;
    bool notice;
  };
  const Case cases[] = {
      {"skip", 1, 1, SCENE_QUIT, true, 1, true, true},
      {"skip, not pending", 1, 0, SCENE_QUIT, true, 1, true, false},
      {"title", 2, 1, SCENE_TITLE, false, 1, true, true},
      {"Esc", -1, 1, SCENE_QUIT, false, 0, false, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(PathOf("config.dat"));
    config.tutorialPending = c.pending;
    musicSlot = 0;
    FakeGameKit::Get().releaseAllImages = 0;
    TutorialPlayer player;
    player.LeaveAtOnce(c.downs);
    bool inTutorial = false;
    bool backInOptions = false;
    int noticeTexts = 0;
    const int64_t begun = Kit::TestDriver::Now();
    // The options menu: up, up, confirm.
    Kit::TestDriver::SetKeyAt(begun + 200, KEY_UP, true);
    Kit::TestDriver::SetKeyAt(begun + 320, KEY_UP, false);
    Kit::TestDriver::SetKeyAt(begun + 600, KEY_UP, true);
    Kit::TestDriver::SetKeyAt(begun + 720, KEY_UP, false);
    Kit::TestDriver::SetKeyAt(begun + 1000, KEY_Z, true);
    Kit::TestDriver::SetKeyAt(begun + 1120, KEY_Z, false);
    SetFrameScript(
        [&](int64_t) {
          if (musicSlot == MUSIC_STAGE_AMBIENCE) inTutorial = true;
          if (inTutorial && !backInOptions) player.OnPump();
          if (inTutorial && !backInOptions && musicSlot == MUSIC_TITLE) {
            backInOptions = true;
            Kit::TestDriver::TapKey(KEY_ESCAPE, 120);
          }
        },
        20000);
    const size_t textsBefore = FakeGameKit::Get().texts.size();
    EXPECT_EQ(RunOptionsMenu(), c.result) << c.what;
    for (size_t i = textsBefore; i < FakeGameKit::Get().texts.size(); ++i) {
      if (FakeGameKit::Get().texts[i].find("OPTION") != std::string::npos) ++noticeTexts;
    }
    EXPECT_TRUE(inTutorial) << c.what;
    EXPECT_EQ(backInOptions, c.backInOptions) << c.what;
    EXPECT_EQ(FakeGameKit::Get().releaseAllImages, c.reloads) << c.what;
    EXPECT_EQ(std::filesystem::exists(PathOf("config.dat")), c.written) << c.what;
    EXPECT_EQ(config.tutorialPending, c.written ? 0 : c.pending) << c.what;
    EXPECT_EQ(noticeTexts > 0, c.notice) << c.what;
    RestartKit();
  }
}

// A window closed in play ends the tutorial at once; closed during a talk block, the talk
// ends, the play frame that started it is presented, and the next play frame quits.
TEST_F(StageLoopTest, AClosedWindowEndsTheTutorialInPlayAndInATalk) {
  struct Case {
    const char* what;
    bool inTalk;
    int64_t presentsAfterClose;
  };
  for (const Case& c : {Case{"in play", false, 0}, Case{"in a talk", true, 1}}) {
    config.tutorialPending = 1;
    int talkPumps = 0;
    int64_t closedAt = -1;
    SetFrameScript([&](int64_t) {
      if (closedAt >= 0) return;
      const bool due = c.inTalk ? talkActive == 1 && ++talkPumps == 5 : talkActive == 0 && frameCounter == 330;
      if (!due) return;
      closedAt = Kit::TestDriver::PresentCount();
      Kit::TestDriver::RequestWindowClose();
    });
    EXPECT_EQ(RunTutorial(), SCENE_QUIT) << c.what;
    ASSERT_GE(closedAt, 0) << c.what;
    EXPECT_EQ(Kit::TestDriver::PresentCount() - closedAt, c.presentsAfterClose) << c.what;
    RestartKit();
  }
}

}  // namespace
