#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/test_driver.h"
#include "action/player_hit.h"
#include "stages/boss_framework.h"
#include "stages/stage_setup.h"
#include "state/boss_states.h"
#include "state/combat_pools.h"
#include "stage_loop_fixture.h"
#include "state/player_state.h"

namespace {

using Kit::TestDriver::PresentCount;

constexpr int kBossFrames[3] = {10000, 10500, 10000};

// The set-ups: stage index, the boss's frame, the music, the frame counter at 0 (stage 1's
// too, whatever it was before), the enemy groups cleared and where the ground decorations
// lie.
TEST_F(StageLoopTest, SetUpsPlaceTheBossFrameMusicAndDecorations) {
  struct Case {
    int stage;
    int music;
    float minY, maxY;
  };
  const Case cases[] = {{0, 4, -10000, -2000}, {1, 4, -5, -1}, {2, 5, 0, 2}};
  for (const Case& c : cases) {
    frameCounter = 12345;
    stageCleared = 1;
    playerHp = 3;
    bossRecords[c.stage].active = 1;
    bossRecords[c.stage].state = 7;
    enemyGroups[5].active = 1;
    enemyGroups[5].modelKind = 7;
    StageCallsOf(c.stage).setUp();
    EXPECT_EQ(stageIndex, c.stage);
    EXPECT_EQ(frameCounter, 0) << c.stage;
    EXPECT_EQ(bossRecords[c.stage].bossFrame, kBossFrames[c.stage]);
    EXPECT_EQ(bossRecords[c.stage].active, 0);
    EXPECT_EQ(bossRecords[c.stage].state, 0);
    EXPECT_EQ(bossRecords[c.stage].partCounter, 100);
    EXPECT_EQ(musicSlot, c.music) << c.stage;
    EXPECT_EQ(stageCleared, 0);
    EXPECT_EQ(playerHp, 100);
    EXPECT_EQ(enemyGroups[5].active, 0);
    EXPECT_EQ(enemyGroups[5].modelKind, 0) << "the tutorial's reset keeps it; a stage's does not";
    EXPECT_EQ(talkLine, 0);
    EXPECT_EQ(leftPortrait.mode, 2);
    for (const FieldDecor& d : fieldDecor) {
      ASSERT_EQ(d.active, 1);
      ASSERT_GE(d.pos.y, c.minY) << c.stage;
      ASSERT_LE(d.pos.y, c.maxY) << c.stage;
    }
  }
}

// With talk scenes off the first frame is already a play frame at frame 0 with the stage
// theme; the closed window then ends the stage.
TEST_F(StageLoopTest, WithTalkScenesOffPlayStartsAtOnce) {
  for (int stage = 0; stage < 3; ++stage) {
    // The set-up writes the boss's frame: pumps before it belong to the loading screen.
    bossRecords[stage].bossFrame = -1;
    int firstFrame = -1, firstMusic = -1;
    int64_t firstPresent = -1;
    SetFrameScript(
        [&](int64_t) {
          if (bossRecords[stage].bossFrame != kBossFrames[stage]) return;
          if (firstFrame < 0) {
            firstFrame = frameCounter;
            firstMusic = musicSlot;
            firstPresent = PresentCount();
          } else {
            Kit::TestDriver::RequestWindowClose();
          }
        },
        kLongWalk);
    EXPECT_EQ(RunStage(StageCallsOf(stage)), SCENE_QUIT);
    EXPECT_EQ(firstFrame, 0) << stage;
    EXPECT_EQ(firstMusic, 5) << stage;
    EXPECT_EQ(PresentCount() - firstPresent, 1) << stage;
    EXPECT_EQ(talkActive, 0);
    RestartKit();
  }
}

// Each stage is its own run (the waits for the time-up are long), so they run side by side.
class BossTimeOutTest : public StageLoopTest, public ::testing::WithParamInterface<int> {};

// The boss comes on its frame with full hit points and the boss theme, hands the camera back
// 300 frames later with its radar unit, and when its time is up the defeat sequence clears
// the stage with the boss time counted from its frame.
TEST_P(BossTimeOutTest, BossSpawnsOnItsFrameAndItsTimeOutClearsTheStage) {
  const int stage = GetParam();
  const StageCalls calls = QuietCalls(stage);
  EnterPlay(calls);
  const BossRecord& boss = bossRecords[stage];
  ASSERT_EQ(PlayUntil(calls, [&] { return frameCounter == boss.bossFrame; }), STAGE_FRAME_GO_ON);
  EXPECT_EQ(boss.active, 0);
  EXPECT_EQ(musicSlot, 5);
  ASSERT_EQ(RunStagePlayFrame(calls), STAGE_FRAME_GO_ON);
  EXPECT_EQ(boss.active, 1) << stage;
  EXPECT_EQ(boss.state, BOSS_ENTRANCE_STATE);
  EXPECT_EQ(boss.cameraMode, 1);
  EXPECT_EQ(boss.hp, 2000);
  EXPECT_EQ(boss.maxHp, 2000);
  EXPECT_EQ(musicSlot, 6);
  EXPECT_EQ(boss.scale, BOSS_STYLES[stage].scale);

  ASSERT_EQ(PlayUntil(calls, [&] { return boss.state != BOSS_ENTRANCE_STATE; }), STAGE_FRAME_GO_ON);
  EXPECT_EQ(frameCounter, boss.bossFrame + 301) << stage;
  EXPECT_EQ(boss.cameraMode, 0);
  int radarUnits = 0;
  for (const EnemyGroup& group : enemyGroups) radarUnits += group.active == 1 && group.pattern == 100;
  EXPECT_EQ(radarUnits, 1);

  // The boss fights back and nobody fights it: she is kept on her feet until time is up.
  const auto standing = [](int until) {
    return [until] {
      playerHp = 100;
      return frameCounter == until;
    };
  };
  ASSERT_EQ(PlayUntil(calls, standing(BOSS_TIME_UP_FRAME + 1)), STAGE_FRAME_GO_ON);
  EXPECT_EQ(boss.state, BOSS_STYLES[stage].timeUpState) << stage;
  ASSERT_EQ(PlayUntil(calls, standing(-1)), STAGE_CLEARED);
  EXPECT_EQ(frameCounter, 50802) << "the defeat sequence starts at 1 on frame 50502";
  EXPECT_EQ(bossTime, 50802 - kBossFrames[stage]) << stage;
  EXPECT_EQ(boss.active, 0);
  EXPECT_EQ(stageCleared, 1);
}

INSTANTIATE_TEST_SUITE_P(EachStage, BossTimeOutTest, ::testing::Values(0, 1, 2));

// Knocked down, the retry menu decides: its codes reach the stage's caller, except the retry
// from the boss, which puts the boss back on the field in the very next play frame with
// nothing presented in between.
TEST_F(StageLoopTest, RetryMenuResults) {
  struct Case {
    bool atBoss;
    std::vector<int> keys;  // held once the menu is open
    int result;
    int presents;  // the menu's 12 frames, with the 99 of a fade where one follows
  };
  const Case cases[] = {
      {false, {KEY_Z}, SCENE_RESTART_STAGE, 12},
      {false, {KEY_DOWN, KEY_Z}, SCENE_GAME_OVER, 12 + 99},
      {false, {KEY_ESCAPE}, SCENE_QUIT, 1},
      {true, {KEY_Z}, STAGE_FRAME_GO_ON, 12 + 99},
  };
  for (const Case& c : cases) {
    const StageCalls calls = QuietCalls(0);
    EnterPlay(calls);
    const BossRecord& boss = bossRecords[0];
    if (c.atBoss) {
      ASSERT_EQ(PlayUntil(calls, [&] { return boss.state == BOSS_FIGHT_STATE; }), STAGE_FRAME_GO_ON);
    } else {
      ASSERT_EQ(PlayUntil(calls, [] { return frameCounter == 200; }), STAGE_FRAME_GO_ON);
    }
    // A blow that takes her last hit points (no enemies come in these tests).
    playerHp = -1;
    SetFrameScript([&](int64_t) {
      if (playerState == PLAYER_FADING_OUT && playerStateAge > 64) {
        for (int key : c.keys) Kit::TestDriver::SetKey(key, true);
      }
    });
    ASSERT_EQ(PlayUntil(calls, [] { return playerState == PLAYER_FADING_OUT && playerStateAge > 64; }),
              STAGE_FRAME_GO_ON);
    const int64_t presentsBeforeMenu = PresentCount();
    EXPECT_EQ(RunStagePlayFrame(calls), c.result);
    EXPECT_EQ(PresentCount() - presentsBeforeMenu, c.presents) << c.result;
    SetFrameScript(nullptr);
    Kit::TestDriver::ReleaseAllKeys();
    if (c.atBoss) {
      EXPECT_EQ(frameCounter, boss.bossFrame);
      EXPECT_EQ(boss.active, 0);
      EXPECT_EQ(playerHp, 100);
      const int64_t presents = PresentCount();
      EXPECT_EQ(RunStagePlayFrame(calls), STAGE_FRAME_GO_ON);
      EXPECT_EQ(boss.active, 1) << "respawned in the first play frame after the menu";
      EXPECT_EQ(boss.state, BOSS_ENTRANCE_STATE);
      EXPECT_EQ(PresentCount() - presents, 1);
    }
  }
}

// Manual aim: held, it turns the auto aim off for as long as it is held; as a toggle, held
// on, it flips once and again only after more than 15 frames. No aim before frame 181.
TEST_F(StageLoopTest, AimModes) {
  constexpr int kPadManualAim = 3;
  for (const int mode : {AIM_MODE_HOLD, AIM_MODE_TOGGLE}) {
    config.aimMode = mode;
    const StageCalls calls = QuietCalls(0);
    EnterPlay(calls);
    autoAim = 1;
    SetFrameScript([&](int64_t) { HoldPadButton(frameCounter >= 170 ? kPadManualAim : -1); }, kLongWalk);
    std::vector<int> flips;
    ASSERT_EQ(PlayUntil(calls, [] { return frameCounter == 240; }), STAGE_FRAME_GO_ON);
    if (mode == AIM_MODE_HOLD) {
      EXPECT_EQ(autoAim, 0) << "held: manual";
    }
    // Record the flips of the toggle over the frames that follow, still held.
    SetFrameScript([&](int64_t) { HoldPadButton(kPadManualAim); }, kLongWalk);
    int last = autoAim;
    for (int f = 0; f < 40; ++f) {
      ASSERT_EQ(RunStagePlayFrame(calls), STAGE_FRAME_GO_ON);
      if (autoAim != last) flips.push_back(frameCounter - 1);
      last = autoAim;
    }
    SetFrameScript(nullptr, kLongWalk);
    if (mode == AIM_MODE_HOLD) {
      EXPECT_TRUE(flips.empty());
      EXPECT_EQ(autoAim, 0);
    } else {
      ASSERT_GE(flips.size(), 2u);
      EXPECT_EQ(flips[1] - flips[0], 16) << "again only once the age has passed 15";
    }
  }
}

// A stage's pause menu ends the stage only through its title and quit items; any other
// result it might hand back quits the stage too, in play and talk frames alike. Only the
// tutorial's menu has an item that goes on to what follows.
TEST_F(StageLoopTest, APauseResultOtherThanContinueOrTitleQuitsTheStage) {
  static int scripted = SCENE_CONTINUE;
  struct Case {
    int menuResult;
    int verdict;
  };
  const Case cases[] = {
      {SCENE_CONTINUE, STAGE_FRAME_GO_ON}, {SCENE_QUIT, SCENE_QUIT},       {SCENE_NEXT, SCENE_QUIT},
      {SCENE_GAME_OVER, SCENE_QUIT},       {SCENE_RESTART_STAGE, SCENE_QUIT}, {SCENE_RETRY_BOSS, SCENE_QUIT},
      {-1, SCENE_QUIT},
  };
  for (int stage = 0; stage < 3; ++stage) {
    StageCalls calls = QuietCalls(stage);
    calls.runPauseMenu = [] { return scripted; };
    calls.runTalk = [] { return true; };
    EnterPlay(calls);
    for (const Case& c : cases) {
      scripted = c.menuResult;
      EXPECT_EQ(RunStagePlayFrame(calls), c.verdict) << "stage " << stage << ", play, menu " << c.menuResult;
      EXPECT_EQ(RunStageTalkFrame(calls, true), c.verdict) << "stage " << stage << ", opening, menu " << c.menuResult;
      EXPECT_EQ(RunStageTalkFrame(calls, false), c.verdict) << "stage " << stage << ", ending, menu " << c.menuResult;
    }
  }
  scripted = SCENE_CONTINUE;
}

}  // namespace
