// The tutorial's parts one by one: each task's test against every task's stimulus, the
// success picture and the talk that follows, the talk blocks and their hints, the practice
// targets, clearing the enemies, the pause menu's own ways and the tutorial's reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "action/frame_timers.h"
#include "services/kit_adapter.h"
#include "stage_loop_fixture.h"
#include "stages/tutorial.h"
#include "stages/tutorial_setup.h"
#include "stages/tutorial_tasks.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/screen_state.h"
#include "state/tutorial_state.h"
#include "tests/support/random_script.h"

namespace {

template <typename T, size_t N>
void Zero(T (&table)[N]) {
  std::memset(static_cast<void*>(table), 0, sizeof(table));
}

// The play state a task starts from: nothing pressed, nothing hit, full stamina.
void FreshTaskState(int step) {
  tutorialStep = step;
  taskSucceeded = 0;
  successAge = 500;
  std::memset(taskChecks, 0, sizeof(taskChecks));
  actionBits = 0;
  jumpState = 0;
  dashState = 0;
  playerStamina = 100;
  autoAim = 1;
  meleeStep = 0;
  killCount = 0;
  playerHp = 100;
  talkLine = 0;
  Zero(hitSparks);
  Zero(debrisBursts);
  Zero(enemyGroups);
}

using Frame = std::function<void()>;

void Press(int action) { actionBits = 1 << action; }

// What a player does for each task, frame by frame, and some near misses.
struct Stimulus {
  const char* what;
  int passesStep;  // the step it completes, or -1
  std::vector<Frame> frames;
};

std::vector<Stimulus> Stimuli() {
  return {
      {"the four moves one after another", 1,
       {[] { Press(ACTION_FRONT_MOVE); }, [] { Press(ACTION_BACK_MOVE); }, [] { Press(ACTION_RIGHT_MOVE); },
        [] { Press(ACTION_LEFT_MOVE); }}},
      {"three of the four moves", -1,
       {[] { Press(ACTION_FRONT_MOVE); }, [] { Press(ACTION_BACK_MOVE); }, [] { Press(ACTION_RIGHT_MOVE); }}},
      {"the four camera turns", 2,
       {[] { Press(ACTION_CAM_TURN_LEFT); }, [] { Press(ACTION_CAM_TURN_RIGHT); }, [] { Press(ACTION_CAM_TURN_DOWN); },
        [] { Press(ACTION_CAM_TURN_UP); }}},
      {"a second jump, later a roll", 3,
       {[] { jumpState = 3; }, [] { jumpState = 0; }, [] { playerStamina = 75; }}},
      {"a single jump and a roll", -1, {[] { jumpState = 1; }, [] { jumpState = 2; }, [] { playerStamina = 75; }}},
      {"the stop of a sustained dash", 5, {[] {
         dashState = 4;
         playerStamina = 70;
       }}},
      {"a dash stop with stamina to spare", -1, {[] {
         dashState = 4;
         playerStamina = 80;
       }}},
      {"a hit, the finisher, a knock-back and a kill", 8,
       {[] { hitSparks[5].state = 1; },
        [] {
          hitSparks[5].state = 0;
          meleeStep = 7;
        },
        [] {
          meleeStep = 0;
          enemyGroups[3].active = 1;
          enemyGroups[3].units[2].state = 2;
          enemyGroups[3].units[2].knockbackKind = 1;
        },
        [] { killCount = 1; }}},
      {"a kill under manual aim", 7,
       {[] {
         autoAim = 0;
         debrisBursts[9].active = 1;
         debrisBursts[9].age = 1;
       }}},
      {"manual aim and a kill on different frames", -1,
       {[] { autoAim = 0; },
        [] {
          autoAim = 1;
          debrisBursts[9].active = 1;
          debrisBursts[9].age = 1;
        }}},
      {"a kill under manual aim during a swing", -1,
       {[] {
         autoAim = 0;
         meleeStep = 3;
         debrisBursts[9].active = 1;
         debrisBursts[9].age = 1;
       }}},
  };
}

struct TaskRow {
  int step;
  int talkBlock;
  bool clearsEnemies;
};
constexpr TaskRow kTaskRows[] = {{1, 10, false}, {2, 20, false}, {3, 30, false}, {5, 40, false},
                                 {8, 50, true},  {7, 60, true},  {0, -1, false}, {9, -1, false}};

TEST_F(StageLoopTest, EachTaskPassesOnlyOnWhatItAsks) {
  for (const TaskRow& row : kTaskRows) {
    for (const Stimulus& s : Stimuli()) {
      FreshTaskState(row.step);
      enemyGroups[0].active = 1;
      enemyGroups[0].units[0].state = 2;
      const int successSounds = Starts(4);
      for (const Frame& frame : s.frames) {
        frame();
        UpdateTutorialTask();
      }
      const bool passes = s.passesStep == row.step;
      ASSERT_EQ(taskSucceeded, passes ? 1 : 0) << "step " << row.step << ": " << s.what;
      if (!passes) continue;
      EXPECT_EQ(talkLine, row.talkBlock) << row.step;
      EXPECT_EQ(successAge, 0) << row.step;
      EXPECT_EQ(Starts(4), successSounds + 1) << row.step;
      for (uint8_t check : taskChecks) EXPECT_EQ(check, 0) << row.step;
      EXPECT_EQ(enemyGroups[0].active, row.clearsEnemies ? 0 : 1) << row.step;
      EXPECT_EQ(enemyGroups[0].units[0].state, row.clearsEnemies ? 0 : 2) << row.step;
    }
  }
}

// The opening waits 120 play frames; every frame gives back a hit point.
TEST_F(StageLoopTest, StepZeroWaitsForTheOpeningTalkAndHitPointsComeBack) {
  FreshTaskState(0);
  successAge = 0;
  playerHp = 90;
  taskChecks[2] = 1;
  for (int frame = 0; frame < 120; ++frame) {
    UpdateTutorialTask();
    ASSERT_EQ(talkActive, 0) << frame;
    ASSERT_EQ(taskChecks[2], 0) << "step 0 keeps no checks";
    ++successAge;
  }
  EXPECT_EQ(playerHp, 100) << "one point a frame, up to 100";
  UpdateTutorialTask();
  EXPECT_EQ(talkActive, 1);
}

// After a success the picture grows while it fades, over 119 frames; the talk block starts
// on the 120th and the instruction is not drawn meanwhile.
TEST_F(StageLoopTest, SuccessPictureThenTheTalkBlock) {
  struct Draw {
    int strength;
    double scale;
    ObjectHandle image;
  };
  static std::vector<Draw> draws;
  static int lastStrength = 0;
  draws.clear();
  ShellKit::Ops& ops = ShellKit::CurrentOps();
  const ShellKit::Ops saved = ops;
  ops.SetBlendMode = [](int, int strength) {
    lastStrength = strength;
    return 0;
  };
  ops.DrawImageRotated = [](int x, int y, double scale, double, ObjectHandle image, int) {
    if (x == 640 && y == 360) draws.push_back({lastStrength, scale, image});
    return 0;
  };
  successImage = 4242;
  FreshTaskState(1);
  for (int action : {ACTION_FRONT_MOVE, ACTION_BACK_MOVE, ACTION_RIGHT_MOVE, ACTION_LEFT_MOVE}) {
    actionBits |= 1 << action;
  }
  const size_t textsBefore = FakeShellKit::Get().texts.size();
  UpdateTutorialTask();
  ASSERT_EQ(taskSucceeded, 1);
  while (successAge < 120) {
    ++successAge;
    UpdateTutorialTask();
  }
  ops = saved;
  EXPECT_EQ(FakeShellKit::Get().texts.size(), textsBefore) << "no instruction while the success shows";
  ASSERT_EQ(draws.size(), 119u);
  EXPECT_EQ(draws.front().strength, 253);
  EXPECT_DOUBLE_EQ(draws.front().scale, 2.01);
  EXPECT_EQ(draws.back().strength, 17);
  EXPECT_DOUBLE_EQ(draws.back().scale, 3.19);
  EXPECT_EQ(draws.back().image, 4242);
  EXPECT_EQ(talkActive, 1);
  EXPECT_EQ(taskSucceeded, 0);
  EXPECT_EQ(talkLine, 10);
}

// Each block from its first line, advanced with Z whenever it may be: its lines in order,
// the hints switched on and off on their lines, and its end line setting the next step.
TEST_F(StageLoopTest, TalkBlocksRunToTheirEndAndSetTheNextStep) {
  struct Block {
    int first;
    int end;
    int nextStep;
    std::vector<std::pair<int, int>> hintOnLines;  // (slot, line it comes on)
  };
  const Block blocks[] = {{0, 6, 1, {}},        {10, 13, 2, {}}, {20, 24, 3, {}},        {30, 35, 5, {}},
                          {40, 46, 8, {{0, 42}}}, {50, 54, 7, {{1, 52}}}, {60, 66, 9, {{2, 61}, {3, 62}}}};
  for (const Block& b : blocks) {
    Zero(spriteSlots);
    frameCounter = 1000;
    talkActive = 1;
    talkLine = b.first;
    talkAdvanceAge = 0;
    tutorialStep = -1;
    std::vector<int> lines;
    std::vector<int> hintLine(4, -1);
    int frames = 0;
    bool ended = false;
    while (frames++ < 2000) {
      std::memset(keyState, 0, sizeof(keyState));
      // Z whenever a line with text may be moved on; a slide-out line moves on by itself.
      if (talkAdvanceAge > 15 && talkText[0] != '\0') keyState[KEY_Z] = 1;
      if (lines.empty() || lines.back() != talkLine) lines.push_back(talkLine);
      if (!RunTutorialTalk()) {
        ended = true;
        break;
      }
      for (int slot = 0; slot < 4; ++slot) {
        if (spriteSlots[slot].active == 1 && hintLine[slot] < 0) hintLine[slot] = talkLine;
      }
      ++talkAdvanceAge;
    }
    std::memset(keyState, 0, sizeof(keyState));
    ASSERT_TRUE(ended) << b.first;
    std::vector<int> expected;
    for (int line = b.first; line <= b.end; ++line) expected.push_back(line);
    EXPECT_EQ(lines, expected) << b.first;
    EXPECT_EQ(tutorialStep, b.nextStep) << b.first;
    EXPECT_EQ(talkActive, 0) << b.first;
    for (auto [slot, line] : b.hintOnLines) EXPECT_EQ(hintLine[slot], line) << b.first << " slot " << slot;
    // The stamina and sight hints go at their block's end; items give way to cheese.
    EXPECT_EQ(spriteSlots[0].active + spriteSlots[1].active + spriteSlots[2].active, 0) << b.first;
    EXPECT_EQ(spriteSlots[3].active, b.first == 60 ? 1 : 0) << b.first;
  }
  // Every text fits the talk buffer whole.
  for (int line = 0; line <= 66; ++line) {
    EXPECT_LT(std::strlen(TutorialTalkLineText(line)), static_cast<size_t>(TALK_TEXT_SIZE)) << line;
  }
  EXPECT_STREQ(TutorialTalkLineText(7), "");
}

// A hint eases up from 480 to 259 and fades in over 28 talk frames; from age 181 it fades
// out, reaching nothing at 212. The opening's first frame clears the slots.
TEST_F(StageLoopTest, HintsEaseUpFadeInAndFadeOut) {
  static std::vector<int> strengths;
  strengths.clear();
  ShellKit::Ops& ops = ShellKit::CurrentOps();
  const ShellKit::Ops saved = ops;
  ops.SetBlendMode = [](int mode, int strength) {
    if (mode == 1) strengths.push_back(strength);
    return 0;
  };
  for (SpriteSlot& slot : spriteSlots) slot = SpriteSlot{77, 1, 0, 5, 5};
  tutorialHintImages[1] = 555;
  frameCounter = 420;
  DrawTutorialHints();
  for (const SpriteSlot& slot : spriteSlots) EXPECT_EQ(slot.active, 0);
  EXPECT_TRUE(strengths.empty());
  AdvanceCutsceneTimers();
  spriteSlots[1].active = 1;
  std::vector<int> ys;
  for (int frame = 0; frame < 230; ++frame) {
    DrawTutorialHints();
    ys.push_back(spriteSlots[1].y);
    AdvanceCutsceneTimers();
  }
  ops = saved;
  EXPECT_EQ(ys.front(), 468);
  EXPECT_EQ(ys.back(), 259);
  EXPECT_EQ(spriteSlots[1].x, 640);
  EXPECT_EQ(spriteSlots[1].image, 555);
  ASSERT_EQ(strengths.size(), 230u);
  EXPECT_EQ(strengths[0], 0);
  EXPECT_EQ(strengths[10], 90);
  EXPECT_GE(strengths[29], 255);
  EXPECT_GE(strengths[180], 255);
  EXPECT_EQ(strengths[181], 247);
  EXPECT_LE(strengths[212], 0);
}

// Targets come only in the fighting tasks and only while group 0 is free: one at the
// field's centre, high up for the manual-aim task, and waves of eight in free practice.
TEST_F(StageLoopTest, PracticeTargetsAreArmedWheneverGroupZeroIsFree) {
  struct Case {
    int step;
    uint8_t succeeded;
    int32_t activeBefore;
    int pattern;  // 0: nothing armed
    int units;
    Vector3 origin;
  };
  const Case cases[] = {
      {8, 0, 0, 1, 1, {12800, 600, 12800}},  {7, 0, 0, 6, 1, {12800, 2000, 12800}},
      {9, 0, 0, 1, 8, {6400 + 200, 600, 6400 + 100}}, {9, 1, 0, 1, 8, {6400 + 200, 600, 6400 + 100}},
      {8, 1, 0, 0, 0, {}},  {7, 1, 0, 0, 0, {}},  {8, 0, 1, 0, 0, {}},  {5, 0, 0, 0, 0, {}},  {0, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    TestRandom::ScriptedRandom random({100, 200});
    Zero(enemyGroups);
    enemyGroups[0].active = c.activeBefore;
    enemyGroups[0].age = 33;
    tutorialStep = c.step;
    taskSucceeded = c.succeeded;
    ArmPracticeTargets();
    const EnemyGroup& g = enemyGroups[0];
    if (c.pattern == 0) {
      EXPECT_EQ(g.pattern, 0) << c.step;
      EXPECT_EQ(g.age, 33) << c.step;
      continue;
    }
    EXPECT_EQ(g.active, 1) << c.step;
    EXPECT_EQ(g.pattern, c.pattern) << c.step;
    EXPECT_EQ(g.age, 0) << c.step;
    EXPECT_EQ(g.unitCount, c.units) << c.step;
    EXPECT_EQ(g.origin.x, c.origin.x) << c.step;
    EXPECT_EQ(g.origin.y, c.origin.y) << c.step;
    EXPECT_EQ(g.origin.z, c.origin.z) << c.step;
    for (int other = 1; other < ENEMY_GROUP_COUNT; ++other) ASSERT_EQ(enemyGroups[other].active, 0);
  }
}

// Every enemy goes at once, dying ones too, with the kill count; bullets stay.
TEST_F(StageLoopTest, ClearAllEnemiesLeavesBulletsAndDebris) {
  Zero(enemyGroups);
  Zero(bulletGroups);
  Zero(debrisBursts);
  for (int g : {0, 7, 127}) {
    enemyGroups[g].active = 1;
    enemyGroups[g].age = 50;
    enemyGroups[g].units[4] = EnemyUnit{};
    enemyGroups[g].units[4].state = 2;
    enemyGroups[g].units[4].knockbackKind = 2;
    enemyGroups[g].units[9].dying = 1;
  }
  bulletGroups[3].active = 1;
  bulletGroups[3].bullets[0].state = 2;
  debrisBursts[2].active = 1;
  killCount = 4;
  ClearAllEnemies();
  EXPECT_EQ(killCount, 0);
  for (const EnemyGroup& group : enemyGroups) {
    ASSERT_EQ(group.active, 0);
    ASSERT_EQ(group.age, 0);
    for (const EnemyUnit& unit : group.units) {
      ASSERT_EQ(unit.state, 0);
      ASSERT_EQ(unit.dying, 0);
      ASSERT_EQ(unit.knockbackKind, 0);
    }
  }
  EXPECT_EQ(bulletGroups[3].active, 1);
  EXPECT_EQ(bulletGroups[3].bullets[0].state, 2);
  EXPECT_EQ(debrisBursts[2].active, 1);
}

// The menu opens only on PAUSE past 30 frames of debounce; its first item, or PAUSE again,
// goes back without touching the configuration.
TEST_F(StageLoopTest, TutorialPauseMenuOpensOnPauseAndGoesBack) {
  struct Case {
    const char* what;
    int debounce;
    bool pauseHeld;
    int key;         // key tapped inside the menu, or -1 for PAUSE again
    int minFrames;   // frames the menu shows at least (0: it does not open)
  };
  const Case cases[] = {
      {"no PAUSE", 100, false, KEY_Z, 0},
      {"debounce of 30", 30, true, KEY_Z, 0},
      {"back item", 31, true, KEY_Z, 12},
      {"PAUSE again", 31, true, -1, 31},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(PathOf("config.dat"));
    config.tutorialPending = 1;
    frameCounter = 1000;
    playerState = 0;
    pauseDebounce = c.debounce;
    actionBits = c.pauseHeld ? 1 << ACTION_PAUSE : 0;
    int frames = 0;
    SetFrameScript([&](int64_t) {
      ++frames;
      Kit::TestDriver::ReleaseAllKeys();
      HoldPadButton(-1);
      if (frames == 40) {
        if (c.key >= 0) {
          Kit::TestDriver::SetKey(c.key, true);
        } else {
          HoldPadButton(kPadPause);
        }
      }
    });
    const int64_t presents = Kit::TestDriver::PresentCount();
    EXPECT_EQ(RunTutorialPauseMenu(), SCENE_CONTINUE) << c.what;
    const int64_t shown = Kit::TestDriver::PresentCount() - presents;
    if (c.minFrames == 0) {
      EXPECT_EQ(shown, 0) << c.what;
    } else {
      EXPECT_GE(shown, c.minFrames) << c.what;
    }
    EXPECT_EQ(config.tutorialPending, 1) << c.what;
    EXPECT_FALSE(std::filesystem::exists(PathOf("config.dat"))) << c.what;
    Kit::TestDriver::ReleaseAllKeys();
    HoldPadButton(-1);
  }
}

// The tutorial's reset is the stage reset with its own differences.
TEST_F(StageLoopTest, TutorialResetKeepsWhatTheStageResetWouldClear) {
  aimToggleAge = 71;
  cheeseCooldown = 72;
  spawnedEnemyTotal = 73;
  bossRecords[0].hp = 500;
  bossRecords[0].partCounter = 7;
  bossRecords[0].active = 1;
  bossRecords[0].bossFrame = 10000;
  chains[3].active = 1;
  heartParticles[4].active = 1;
  snowFlakes[5].active = 1;
  spriteSlots[6].active = 1;
  enemyGroups[2].modelKind = 5;
  enemyGroups[2].active = 1;
  eliminatedNotice.active = 1;
  stageIndex = 2;
  score = 999;
  cheeseStock = 0;
  autoAim = 0;
  musicSlot = 5;
  tutorialStep = 9;
  taskSucceeded = 1;
  successAge = 400;
  ResetTutorialState();
  EXPECT_EQ(playerStateAge, 200);
  EXPECT_EQ(aimToggleAge, 71);
  EXPECT_EQ(cheeseCooldown, 72);
  EXPECT_EQ(spawnedEnemyTotal, 73);
  EXPECT_EQ(bossRecords[0].hp, 500);
  EXPECT_EQ(bossRecords[0].partCounter, 7);
  EXPECT_EQ(bossRecords[0].active, 0);
  EXPECT_EQ(bossRecords[0].bossFrame, 0);
  EXPECT_EQ(chains[3].active, 1);
  EXPECT_EQ(heartParticles[4].active, 1);
  EXPECT_EQ(snowFlakes[5].active, 1);
  EXPECT_EQ(spriteSlots[6].active, 1);
  EXPECT_EQ(eliminatedNotice.active, 1);
  EXPECT_EQ(enemyGroups[2].modelKind, 5);
  EXPECT_EQ(enemyGroups[2].active, 0);
  EXPECT_EQ(stageIndex, 0);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(cheeseStock, 3);
  EXPECT_EQ(autoAim, 1);
  EXPECT_EQ(musicSlot, MUSIC_STAGE_AMBIENCE);
  EXPECT_EQ(tutorialStep, 0);
  EXPECT_EQ(taskSucceeded, 0);
  EXPECT_EQ(successAge, 0);
  EXPECT_EQ(fogStart, 6400);
  EXPECT_EQ(fogEnd, 12800);
  EXPECT_EQ(playerPos.z, 6400);
  for (const FieldDecor& d : fieldDecor) {
    ASSERT_EQ(d.active, 1);
    ASSERT_EQ(d.kind, 1);
    ASSERT_EQ(d.pos.y, -2000 - 2000 * d.variant);
  }
}

// Each run loads the tutorial pictures afresh and lets the last run's go, so replaying it
// from the options does not pile them up.
TEST_F(StageLoopTest, TutorialPicturesOfTheLastRunAreReleased) {
  static std::vector<ObjectHandle> released;
  released.clear();
  ShellKit::Ops& ops = ShellKit::CurrentOps();
  const ShellKit::Ops saved = ops;
  ops.ReleaseHandle = [](ObjectHandle h) {
    released.push_back(h);
    return 0;
  };
  LoadTutorialAssets();
  const std::vector<ObjectHandle> first = {successImage, tutorialHintImages[0], tutorialHintImages[1],
                                           tutorialHintImages[2], tutorialHintImages[3]};
  released.clear();
  LoadTutorialAssets();
  ops = saved;
  for (ObjectHandle h : first) {
    EXPECT_GE(h, 0);
    EXPECT_NE(std::find(released.begin(), released.end(), h), released.end()) << h;
  }
  EXPECT_NE(successImage, first[0]);
}

}  // namespace
