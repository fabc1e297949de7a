// The stage screens driven through the test driver as a player would: pause, the pause
// menu's ways out, Esc, the closed window and a failed keyboard, in the opening talk and in
// play; and a whole stage from its opening talk to its results.
#include <gtest/gtest.h>

#include <vector>

#include "platform/test_driver.h"
#include "boss_fight_fixture.h"
#include "stage_loop_fixture.h"
#include "stages/boss_framework.h"

namespace {

using Kit::TestDriver::PresentCount;

// One step of the scripted player on stage 1: once frameCounter has reached `atFrame` (and `afterPumps`
// frames have passed since the last step), hold the keys or pad button for one frame, or
// close the window, or make the keyboard fail.
struct Step {
  int atFrame;
  int afterPumps;
  std::vector<int> keys;
  int padButton = -1;
  bool close = false;
  bool keyboardFails = false;
};

class Player {
 public:
  explicit Player(std::vector<Step> steps) : steps_(std::move(steps)) {}
  void OnPump(int64_t pump) {
    Kit::TestDriver::ReleaseAllKeys();
    StageLoopTest::HoldPadButton(-1);
    if (next_ >= steps_.size()) return;
    if (bossRecords[0].bossFrame != 10000) return;  // stage 1 is not set up yet (loading)
    const Step& s = steps_[next_];
    if (frameCounter < s.atFrame || pump - lastPump_ < s.afterPumps) return;
    for (int key : s.keys) Kit::TestDriver::SetKey(key, true);
    if (s.padButton >= 0) StageLoopTest::HoldPadButton(s.padButton);
    if (s.close) Kit::TestDriver::RequestWindowClose();
    if (s.keyboardFails) Kit::TestDriver::SetKeyboardFailure(true);
    lastPump_ = pump;
    ++next_;
  }
  size_t done() const { return next_; }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  int64_t lastPump_ = 0;
};

TEST_F(StageLoopTest, PauseEscAndTheClosedWindowEndTheStage) {
  struct Case {
    const char* what;
    bool talk;
    std::vector<Step> steps;
    int result;
    int reloads;
  };
  const Step pause{200, 0, {}, kPadPause};
  const Case cases[] = {
      {"play: pause, title", false, {pause, {0, 12, {KEY_DOWN}}, {0, 12, {KEY_Z}}}, SCENE_TITLE, 1},
      {"play: Esc", false, {{200, 0, {KEY_ESCAPE}}}, SCENE_QUIT, 0},
      {"play: window closed", false, {{200, 0, {}, -1, true}}, SCENE_QUIT, 0},
      {"play: keyboard lost", false, {{200, 0, {}, -1, false, true}}, SCENE_QUIT, 0},
      {"play: pause, Esc", false, {pause, {0, 12, {KEY_ESCAPE}}}, SCENE_QUIT, 0},
      {"talk: Esc", true, {{120, 0, {KEY_ESCAPE}}}, SCENE_QUIT, 0},
      {"talk: window closed", true, {{120, 0, {}, -1, true}}, SCENE_QUIT, 0},
      {"talk: pause, title", true, {pause, {0, 12, {KEY_DOWN}}, {0, 12, {KEY_Z}}}, SCENE_TITLE, 1},
  };
  for (const Case& c : cases) {
    config.talkScenes = c.talk ? 1 : 0;
    FakeGameKit::Get().releaseAllImages = 0;
    Player player(c.steps);
    bool playStarted = false;
    musicSlot = 0;
    SetFrameScript(
        [&](int64_t pump) {
          player.OnPump(pump);
          if (bossRecords[0].bossFrame == 10000 && musicSlot == 5) playStarted = true;
        },
        kLongWalk);
    bossRecords[0].bossFrame = -1;  // written by the set-up, after the loading screen
    EXPECT_EQ(RunStage(QuietCalls(0)), c.result) << c.what;
    Kit::TestDriver::SetKeyboardFailure(false);
    EXPECT_EQ(player.done(), c.steps.size()) << c.what;
    EXPECT_EQ(FakeGameKit::Get().releaseAllImages, c.reloads) << c.what;
    if (c.talk) {
      EXPECT_FALSE(playStarted) << c.what << ": no play frame ran";
    }
    RestartKit();
  }
}

// The pause menu's frames advance only its own debounce: a pause across the boss's frame
// does not skip the boss.
TEST_F(StageLoopTest, PauseFramesLeaveTheFrameCounterAlone) {
  const StageCalls calls = QuietCalls(0);
  EnterPlay(calls);
  const int bossFrame = bossRecords[0].bossFrame;
  ASSERT_EQ(PlayUntil(calls, [&] { return frameCounter == bossFrame; }), STAGE_FRAME_GO_ON);
  std::vector<int> countersInPause;
  int64_t pumps = 0;
  SetFrameScript(
      [&](int64_t) {
        HoldPadButton(pumps == 0 || pumps == 60 ? kPadPause : -1);
        if (pumps > 0 && pumps <= 60) countersInPause.push_back(frameCounter);
        ++pumps;
      },
      kLongWalk);
  const int64_t presents = PresentCount();
  ASSERT_EQ(RunStagePlayFrame(calls), STAGE_FRAME_GO_ON);
  EXPECT_EQ(PresentCount() - presents, 61) << "60 pause frames, then the play frame's own";
  ASSERT_EQ(countersInPause.size(), 60u);
  for (int counter : countersInPause) ASSERT_EQ(counter, bossFrame);
  EXPECT_EQ(bossRecords[0].active, 1) << "the boss came on its frame";
}

// A whole stage 1 with the talk scenes on: the opening talk skipped with Q, the heroine on
// the pad fighting her way to the boss and beating it, the ending talk skipped with Q, and
// the results left with an action: SCENE_NEXT, or SCENE_QUIT when Esc leaves the results.
TEST_F(StageLoopTest, AWholeStageFromOpeningTalkToResults) {
  for (const bool leaveByEsc : {false, true}) {
    config.talkScenes = 1;
    // The last run's results are over: the loading frames before this stage's set-up must
    // not take them for this run's and press Esc (a tap there counts).
    stageCleared = 0;
    int endingTalkFrames = 0;
    bool resultsShown = false;
    bool fought = false;
    boss_fight::ScriptedAttacker attacker(leaveByEsc ? 3 : 5);
    SetFrameScript(
        [&](int64_t) {
          Kit::TestDriver::ReleaseAllKeys();
          HoldPadButton(-1);
          if (stageCleared == 0 && frameCounter < 200) Kit::TestDriver::SetKey(KEY_Q, true);
          if (stageCleared == 0 && frameCounter >= 200) {
            // She would fall to the boss's bullets long before it falls: the stage's own
            // flow is what this checks, so her hit points stay full.
            if (playerState < 8) playerHp = 100;
            const BossRecord& boss = bossRecords[0];
            Kit::TestDriver::SetPadState(1, attacker.NextPad(boss.active == 1 ? boss.pos : Vector3{0, 0, 0}));
            fought = fought || boss.active == 1;
          }
          if (stageCleared == 1 && talkLine >= 100 && frameCounter >= 100000) {
            ++endingTalkFrames;
            Kit::TestDriver::SetKey(KEY_Q, true);
          }
          if (stageCleared == 1 && frameCounter < 100000 && frameCounter > 450) {
            resultsShown = true;
            if (leaveByEsc) {
              Kit::TestDriver::SetKey(KEY_ESCAPE, true);
            } else {
              HoldPadButton(kPadJump);
            }
          }
        },
        kLongWalk);
    EXPECT_EQ(RunStage(QuietCalls(0)), leaveByEsc ? SCENE_QUIT : SCENE_NEXT);
    EXPECT_TRUE(fought);
    EXPECT_GT(bossTime, BOSS_ENTRANCE_FRAMES) << "the boss fell in the fight";
    EXPECT_LT(bossTime, BOSS_TIME_UP_FRAME - 10000) << "the boss fell before its time was up";
    EXPECT_GT(endingTalkFrames, 90);
    EXPECT_TRUE(resultsShown);
    RestartKit();
  }
}

}  // namespace
