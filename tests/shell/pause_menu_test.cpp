/*
 * Drives the pause and retry menus frame by frame through scripted key holds, and checks what they
 * return, how many frames they present, and what they leave in the shared score, save and stage
 * globals. Each test sets globals such as pauseDebounce, actionBits and score, scripts keys by
 * frame range, and calls RunPauseMenu, RunRetryMenu or ResetStageToBoss. It then compares the
 * globals and the written save file. The fixture binds pause to P and starts with that action
 * held, so whether the menu opens depends on pauseDebounce unless a test clears the bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "services/key_bindings.h"
#include "stages/pause_menus.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "screen_fixture.h"
#include "state/combat_pools.h"
#include "state/field_objects.h"

namespace {

constexpr int kPauseKey = 0x19;  // P

class PauseMenu : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
    bindings[ACTION_PAUSE] = Binding{-1, BINDING_KEY, kPauseKey, 0};
    // Pause starts held, and banking 1234 on top of 1000 gives the 2234 that the back-to-title
    // test expects.
    actionBits = 1 << ACTION_PAUSE;
    score = 1234;
    saveData.accumulatedScore = 1000;
  }
  bool SaveWritten() const { return std::filesystem::exists(PathOf("save.dat")); }
  int32_t SavedAccumulatedScore() {
    SaveRecord written{};
    const std::vector<uint8_t> bytes = ReadBytes(PathOf("save.dat"));
    // A short file copies only what it holds, and the rest of the zeroed record stays zero.
    std::memcpy(&written, bytes.data(), std::min(bytes.size(), sizeof(written)));
    return written.accumulatedScore;
  }
};

TEST_F(PauseMenu, OpensOnlyOnPauseAfterItsDebounce) {
  struct Case {
    int bits;
    int debounce;
    bool opens;
  };
  // With nothing pressed, or with pause held at debounce 30, the menu stays shut with no present.
  // At debounce 31 it opens, and the Esc on its first frame quits after one present.
  for (const Case& c : {Case{0, 100, false}, Case{1 << ACTION_PAUSE, 30, false}, Case{1 << ACTION_PAUSE, 31, true}}) {
    actionBits = c.bits;
    pauseDebounce = c.debounce;
    Script({{KEY_ESCAPE, 0, 1}});
    const int presents = Presents();
    const int r = RunPauseMenu();
    EXPECT_EQ(r, c.opens ? SCENE_QUIT : SCENE_CONTINUE) << c.debounce;
    EXPECT_EQ(Presents() - presents, c.opens ? 1 : 0);
  }
}

TEST_F(PauseMenu, ConfirmIsIgnoredForElevenFramesThenContinues) {
  pauseDebounce = 31;
  // Z is held throughout. The menu ignores it on frames 0..10 and takes it on frame 11, the
  // twelfth present, choosing the first item, continue.
  Script({{KEY_Z, 0, 100}});
  const int presents = Presents();
  EXPECT_EQ(RunPauseMenu(), SCENE_CONTINUE);
  EXPECT_EQ(Presents() - presents, 12);
  EXPECT_FALSE(SaveWritten());
  EXPECT_EQ(score, 1234);
}

TEST_F(PauseMenu, BackToTitleFadesThenAddsTheScoreAndWritesTheSave) {
  pauseDebounce = 31;
  // Down on frame 11 moves to the second item, and Z on frame 23 picks it. The 1234 is then added
  // to the banked 1000 and the run score is cleared.
  Script({{KEY_DOWN, 11, 12}, {KEY_Z, 23, 24}});
  EXPECT_EQ(RunPauseMenu(), SCENE_TITLE);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(saveData.accumulatedScore, 2234);
  ASSERT_TRUE(SaveWritten());
  EXPECT_EQ(SavedAccumulatedScore(), 2234);
}

// Both menus that bank the run's score stop the total at its ceiling.
TEST_F(PauseMenu, BankedScoreStopsAtTheTotalsCeiling) {
  constexpr int32_t kCeiling = std::numeric_limits<int32_t>::max();
  for (const bool retry : {false, true}) {
    // Adding 1234 to a total 1000 short of the int32 maximum would overflow, so the sum must stop
    // at the maximum.
    saveData.accumulatedScore = kCeiling - 1000;
    score = 1234;
    pauseDebounce = 31;
    if (retry) {
      // No boss is active here, so the retry menu's first item restarts the stage.
      Script({{KEY_Z, 11, 12}});
      EXPECT_EQ(RunRetryMenu(), SCENE_RESTART_STAGE);
    } else {
      Script({{KEY_DOWN, 11, 12}, {KEY_Z, 23, 24}});
      EXPECT_EQ(RunPauseMenu(), SCENE_TITLE);
    }
    EXPECT_EQ(saveData.accumulatedScore, kCeiling) << (retry ? "retry" : "pause");
    EXPECT_EQ(SavedAccumulatedScore(), kCeiling) << (retry ? "retry" : "pause");
    EXPECT_EQ(score, 0);
  }
}

TEST_F(PauseMenu, EscDuringTheFadeQuitsWithoutSaving) {
  pauseDebounce = 31;
  // Esc on frame 40 comes after the choice on frame 23, while the fade runs, so banking and the
  // save never happen.
  Script({{KEY_DOWN, 11, 12}, {KEY_Z, 23, 24}, {KEY_ESCAPE, 40, 41}});
  EXPECT_EQ(RunPauseMenu(), SCENE_QUIT);
  EXPECT_FALSE(SaveWritten());
  EXPECT_EQ(score, 1234);
}

TEST_F(PauseMenu, PauseClosesItAndHoldingPauseDoesNotReopenIt) {
  frameCounter = 200;  // actions are polled from frame 181 on
  pauseDebounce = 31;
  Script({{kPauseKey, 0, 1000}});
  const int presents = Presents();
  EXPECT_EQ(RunPauseMenu(), SCENE_CONTINUE);
  // The held P closes the menu after 32 presents and drops pauseDebounce to 0. The pause bit stays
  // set, but below 31 the second call returns at once without presenting.
  EXPECT_EQ(Presents() - presents, 32);
  EXPECT_EQ(pauseDebounce, 0);
  EXPECT_NE(actionBits & (1 << ACTION_PAUSE), 0);
  EXPECT_EQ(RunPauseMenu(), SCENE_CONTINUE);
  EXPECT_EQ(Presents() - presents, 32) << "not reopened";
}

TEST_F(PauseMenu, SnapshotIsReleasedWhenTheMenuCloses) {
  pauseDebounce = 31;
  // The menu's snapshot image must be released: the live image count returns to its starting
  // value.
  const size_t live = FakeGameKit::Get().liveImages.size();
  Script({{KEY_Z, 11, 12}});
  EXPECT_EQ(RunPauseMenu(), SCENE_CONTINUE);
  EXPECT_EQ(FakeGameKit::Get().liveImages.size(), live);
}

class RetryMenu : public PauseMenu {};

TEST_F(RetryMenu, ItemsWithAndWithoutTheBoss) {
  struct Case {
    bool boss;
    int key;
    int moves;
    int result;
    int cursorSounds;
  };
  // With a boss the items are retry boss, restart stage and game over, and the cursor wraps both
  // ways: three downs return to the top, one up reaches the bottom. Without a boss only restart
  // and game over exist, and those moves start no cursor sound 6.
  const Case cases[] = {
      {true, 0, 0, SCENE_RETRY_BOSS, 0},         {true, KEY_DOWN, 1, SCENE_RESTART_STAGE, 1},
      {true, KEY_DOWN, 2, SCENE_GAME_OVER, 2},   {true, KEY_DOWN, 3, SCENE_RETRY_BOSS, 3},
      {true, KEY_UP, 1, SCENE_GAME_OVER, 1},     {false, 0, 0, SCENE_RESTART_STAGE, 0},
      {false, KEY_DOWN, 1, SCENE_GAME_OVER, 0},  {false, KEY_UP, 2, SCENE_RESTART_STAGE, 0},
  };
  for (const Case& c : cases) {
    bossRecords[stageIndex].active = c.boss ? 1 : 0;
    score = 500;
    saveData.accumulatedScore = 0;
    cheeseStock = 1;
    itemGauge = 9;
    const int last = MoveFrame(10, c.moves);
    // Key 0 held over frames 0..0 means no move. Otherwise the direction is held from frame 11 to
    // one past MoveFrame's result, and Z comes ten frames after that.
    Script({{c.key, c.moves ? 11 : 0, c.moves ? last + 1 : 0}, {KEY_Z, last + 11, last + 12}});
    const int cursor = Starts(6), confirm = Starts(4);
    EXPECT_EQ(RunRetryMenu(), c.result) << c.boss << " " << c.moves;
    EXPECT_EQ(Starts(6) - cursor, c.cursorSounds);
    if (c.result == SCENE_GAME_OVER) {
      EXPECT_EQ(score, 500) << "giving up leaves the score to the game-over sequence";
      EXPECT_EQ(Starts(4), confirm);
    } else {
      // Every retry banks the 500 points, tops the cheeses up to 3, empties the item gauge, clears
      // the actions and starts confirm sound 4 once.
      EXPECT_EQ(score, 0);
      EXPECT_EQ(saveData.accumulatedScore, 500);
      EXPECT_EQ(SavedAccumulatedScore(), 500);
      EXPECT_EQ(cheeseStock, 3);
      EXPECT_EQ(itemGauge, 0);
      EXPECT_EQ(actionBits, 0);
      EXPECT_EQ(Starts(4), confirm + 1);
    }
  }
}

TEST_F(RetryMenu, RetryKeepsMoreThanThreeCheeses) {
  cheeseStock = 5;
  // Cheeses are raised to 3 only when there are fewer.
  Script({{KEY_Z, 11, 12}});
  EXPECT_EQ(RunRetryMenu(), SCENE_RESTART_STAGE);
  EXPECT_EQ(cheeseStock, 5);
}

TEST_F(RetryMenu, BossRetryPutsTheStageBackToTheBossAppearance) {
  stageIndex = 1;
  BossRecord& boss = bossRecords[1];
  boss.active = 1;
  boss.state = 7;
  boss.cameraMode = 2;
  boss.bossFrame = 5000;
  frameCounter = 9000;
  playerHp = 3;
  playerState = 8;
  killCount = 40;
  spawnedEnemyTotal = 40;
  cheeseStock = 1;
  enemyGroups[3].active = 1;
  enemyGroups[3].units[2].state = 2;
  bulletGroups[7].active = 1;
  itemDrops[2].active = 1;
  itemDrops[2].items[4].active = 1;
  // The effect pools the retry clears, and those it leaves to run out.
  scorePopups[9].active = 1;
  fireSparks[100].active = 1;
  heartParticles[7].active = 1;
  lightningBolts[1000].active = 1;
  snowFlakes[2047].active = 1;
  rayTargets[3].active = 1;
  groundRings[5].active = 1;
  ringEffects[8].kind = 2;
  smokePuffs[1].type = 4;
  fieldObjectGroups[255].active = 1;
  fieldObjectGroups[255].age = 40;
  fieldObjectGroups[255].objects[31].active = 1;
  chains[63].active = 1;
  chains[63].nodes[2].active = 1;
  expandingRings[4].kind = 1;
  sparkleBursts[2].state = 2;
  banners[1].active = 1;
  eliminatedNotice.active = 1;
  // Expected effect: frameCounter rewinds to the boss's bossFrame of 5000, the boss, player,
  // enemy, bullet and item state is cleared along with some effect pools, and the fade rises to
  // 100.
  ResetStageToBoss();
  EXPECT_EQ(scorePopups[9].active, 0);
  EXPECT_EQ(fireSparks[100].active, 0);
  EXPECT_EQ(heartParticles[7].active, 0);
  EXPECT_EQ(lightningBolts[1000].active, 0);
  EXPECT_EQ(snowFlakes[2047].active, 0);
  EXPECT_EQ(rayTargets[3].active, 0);
  EXPECT_EQ(groundRings[5].active, 0);
  EXPECT_EQ(ringEffects[8].kind, 0);
  EXPECT_EQ(smokePuffs[1].type, 0);
  EXPECT_EQ(fieldObjectGroups[255].active, 0);
  EXPECT_EQ(fieldObjectGroups[255].age, 0);
  EXPECT_EQ(fieldObjectGroups[255].objects[31].active, 0);
  EXPECT_EQ(chains[63].active, 0);
  EXPECT_EQ(chains[63].nodes[2].active, 0);
  EXPECT_EQ(expandingRings[4].kind, 1);
  EXPECT_EQ(sparkleBursts[2].state, 2);
  EXPECT_EQ(banners[1].active, 1);
  EXPECT_EQ(eliminatedNotice.active, 1);
  // The reset leaves these four alone, so the test clears them itself before later tests use the
  // same globals.
  expandingRings[4].kind = 0;
  sparkleBursts[2].state = 0;
  banners[1].active = 0;
  eliminatedNotice.active = 0;
  EXPECT_EQ(frameCounter, 5000);
  EXPECT_EQ(boss.active, 0);
  EXPECT_EQ(boss.state, 0);
  EXPECT_EQ(boss.cameraMode, 0);
  EXPECT_EQ(boss.partCounter, 100);
  EXPECT_EQ(playerHp, 100.0f);
  EXPECT_EQ(playerState, 0);
  EXPECT_EQ(killCount, 0);
  EXPECT_EQ(spawnedEnemyTotal, -1);
  EXPECT_EQ(cheeseStock, 1) << "the cheeses are the retry menu's business";
  EXPECT_EQ(enemyGroups[3].active, 0);
  EXPECT_EQ(enemyGroups[3].units[2].state, 0);
  EXPECT_EQ(bulletGroups[7].active, 0);
  EXPECT_EQ(itemDrops[2].items[4].active, 0);
  EXPECT_EQ(fadeLevel, 100);
  // Stage 2's props stand again: the parked trains' collision groups come first.
  EXPECT_EQ(stageProps[2].active, 1) << "the first grave";
  EXPECT_EQ(stageProps[14].active, 1) << "the first crossing barrier";
  EXPECT_EQ(fieldObjectGroups[0].active, 1);
  EXPECT_EQ(fieldObjectGroups[0].pattern, 103);
}

}  // namespace
