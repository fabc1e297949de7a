// Spawn schedules run frame by frame as the stage loop runs them: the waves each stage
// opens, their totals, the train starts, the clear before the boss and the eliminated-all
// check that follows every call.
#include <set>
#include <vector>

#include "stages/spawn_schedules.h"
#include "tests/stages/stage_fixture.h"

using namespace stage_test;

namespace {

// One group that a call turned from inactive to active, kept with a copy of the group as it stood
// just after that call, so later frames cannot change what the test checks.
struct OpenedWave {
  int frame;
  int group;
  EnemyGroup snapshot;
};

// What one stage's schedule must give: the wave and unit totals, the starts of each train, the
// patterns its waves may use, the frame of its last wave and the frame of its boss.
struct StageCase {
  const char* name;
  void (*run)();
  int stage;
  int waves;
  int units;
  int train1Starts;
  int train2Starts;
  std::set<int> patterns;
  int lastWaveFrame;
  int bossFrame;  // the set-ups' boss frames
};

// Stage 2 waits for a boss frame of 10500, so its runs go 600 frames further than the other two
// stages.
const StageCase kStages[] = {
    {"stage 1", RunStage1SpawnSchedule, 0, 27, 212, 0, 0, {1, 2, 3, 4, 5}, 9000, 10000},
    {"stage 2", RunStage2SpawnSchedule, 1, 42, 209, 4, 3, {11, 12, 15, 16}, 9000, 10500},
    {"stage 3", RunStage3SpawnSchedule, 2, 27, 212, 0, 0, {21, 22, 23, 24, 25, 26}, 7560, 10000},
};

class SpawnScheduleTest : public StageTest {
 protected:
  // Runs the schedule for frames [from, to), noting each group it opens and each train start
  // (a started train is parked again at once so the next start shows).
  void Run(const StageCase& c, int from, int to) {
    stageIndex = c.stage;
    for (frameCounter = from; frameCounter < to; ++frameCounter) {
      // Taken before the call, so only groups that this frame's call opened are noted; groups
      // opened on earlier frames stay out.
      bool wasActive[ENEMY_GROUP_COUNT];
      for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) wasActive[g] = enemyGroups[g].active != 0;
      c.run();
      for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
        if (!wasActive[g] && enemyGroups[g].active != 0) opened_.push_back({frameCounter, g, enemyGroups[g]});
      }
      // Props 0 and 1 are the two trains.
      for (int t = 0; t < 2; ++t) {
        if (stageProps[t].active == 0) continue;
        trainStarts_[t].push_back(frameCounter);
        // If the train stayed active, it would be noted again on every later frame and its later
        // starts would not show.
        stageProps[t].active = 0;
      }
    }
  }
  // Returns the first wave noted on that frame, or nullptr if there is none; the group loop in Run
  // notes waves in group order, so this is the lowest group.
  const OpenedWave* At(int frame) const {
    for (const OpenedWave& w : opened_) {
      if (w.frame == frame) return &w;
    }
    return nullptr;
  }
  std::vector<OpenedWave> opened_;
  std::vector<int> trainStarts_[2];
};

TEST_F(SpawnScheduleTest, EachStageOpensItsWavesInOrderWithTheirTotals) {
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(c.name);
    // SetUp puts the stage tables back at zero, but not the fixture's own lists, so those are
    // cleared by hand.
    SetUp();
    opened_.clear();
    trainStarts_[0].clear();
    trainStarts_[1].clear();
    // Runs 600 frames past the boss frame, so any row after the boss would add to the totals.
    Run(c, 0, c.bossFrame + 600);

    ASSERT_EQ(static_cast<int>(opened_.size()), c.waves);
    EXPECT_EQ(spawnedEnemyTotal, c.units);
    int units = 0;
    for (size_t i = 0; i < opened_.size(); ++i) {
      const OpenedWave& w = opened_[i];
      const EnemyGroup& g = w.snapshot;
      SCOPED_TRACE(w.frame);
      units += g.unitCount;
      // Nothing frees a group here, so each wave takes the next lowest one.
      EXPECT_EQ(w.group, static_cast<int>(i));
      if (i > 0) {
        EXPECT_GT(w.frame, opened_[i - 1].frame);
      }
      EXPECT_TRUE(c.patterns.count(g.pattern)) << g.pattern;
      EXPECT_EQ(g.age, 0);
      EXPECT_GE(g.unitCount, 1);
      EXPECT_LE(g.unitCount, ENEMY_UNIT_COUNT);
      EXPECT_GE(g.origin.x, 0.0f);
      EXPECT_LE(g.origin.x, 25600.0f);
      EXPECT_GE(g.origin.z, 0.0f);
      EXPECT_LE(g.origin.z, 25600.0f);
      EXPECT_GE(g.origin.y, 100.0f);
      EXPECT_LE(g.origin.y, 2000.0f);
    }
    EXPECT_EQ(units, c.units);
    EXPECT_EQ(opened_.back().frame, c.lastWaveFrame) << "the last wave is the one the eliminated-all check waits for";
    EXPECT_EQ(static_cast<int>(trainStarts_[0].size()), c.train1Starts);
    EXPECT_EQ(static_cast<int>(trainStarts_[1].size()), c.train2Starts);
  }
}

TEST_F(SpawnScheduleTest, RowsLandOnTheirFrames) {
  Run(kStages[0], 0, 1500);
  const OpenedWave* w = At(1400);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->snapshot.pattern, 4);
  EXPECT_EQ(w->snapshot.unitCount, 16);
  EXPECT_EQ(w->snapshot.origin.x, 20000.0f);
  EXPECT_EQ(w->snapshot.origin.y, 1500.0f);
  EXPECT_EQ(w->snapshot.origin.z, 12800.0f);
  // The wave opens on exactly frame 1400, not one frame early or late.
  EXPECT_EQ(At(1399), nullptr);
  EXPECT_EQ(At(1401), nullptr);

  // Fresh tables for stage 2, so stage 1's open groups do not take up the low slots.
  SetUp();
  opened_.clear();
  Run(kStages[1], 0, 2600);
  EXPECT_EQ(trainStarts_[0], std::vector<int>{1000});
  EXPECT_EQ(trainStarts_[1], std::vector<int>{2500});
  ASSERT_NE(At(2400), nullptr);
  EXPECT_EQ(At(2400)->snapshot.pattern, 11);
  EXPECT_EQ(At(2400)->snapshot.origin.y, 800.0f);

  // Waves on consecutive frames each take a group of their own.
  SetUp();
  opened_.clear();
  Run(kStages[2], 0, 500);
  std::set<int> groups;
  // Four waves on frames 400 to 403; four distinct groups mean none reused another's slot.
  for (int frame = 400; frame <= 403; ++frame) {
    ASSERT_NE(At(frame), nullptr) << frame;
    EXPECT_EQ(At(frame)->snapshot.pattern, 21);
    groups.insert(At(frame)->group);
  }
  EXPECT_EQ(groups.size(), 4u);
  EXPECT_EQ(At(403)->snapshot.origin.z, 3200.0f);
}

TEST_F(SpawnScheduleTest, TheClearRowComesLastSixtyFramesBeforeTheBoss) {
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(c.name);
    const auto rows = StageSpawnSchedule(c.stage);
    ASSERT_FALSE(rows.empty());
    int clears = 0;
    for (const SpawnRow& row : rows) clears += row.action == SPAWN_CLEAR ? 1 : 0;
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(rows.back().action, SPAWN_CLEAR);
    EXPECT_EQ(rows.back().frame, c.bossFrame - 60);
  }
  // A stage index past the three stages gives no rows.
  EXPECT_TRUE(StageSpawnSchedule(3).empty());
}

TEST_F(SpawnScheduleTest, ARetryFromTheBossStartsNoFurtherWave) {
  for (const StageCase& c : kStages) {
    SCOPED_TRACE(c.name);
    SetUp();
    opened_.clear();
    // Starts at the boss frame, as a retry would, and runs 3000 frames past it.
    Run(c, c.bossFrame, c.bossFrame + 3000);
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(trainStarts_[0].empty() && trainStarts_[1].empty());
    EXPECT_EQ(spawnedEnemyTotal, 0);
  }
}

TEST_F(SpawnScheduleTest, AFullGroupTableDropsTheWaveUncounted) {
  // Every group is taken; pattern 99 marks group 0, so an overwrite by the frame-300 wave would
  // show.
  for (EnemyGroup& g : enemyGroups) g.active = 1;
  enemyGroups[0].pattern = 99;
  frameCounter = 300;
  RunStage1SpawnSchedule();
  EXPECT_EQ(spawnedEnemyTotal, 0);
  EXPECT_EQ(enemyGroups[0].pattern, 99);
  // One group free again: the next wave takes it.
  enemyGroups[77].active = 0;
  frameCounter = 600;
  RunStage1SpawnSchedule();
  EXPECT_EQ(enemyGroups[77].pattern, 1);
  EXPECT_EQ(spawnedEnemyTotal, 8);
}

// An already active train at age 500 keeps both its flag and its age through a stage 2 call at
// frame 4000.
TEST_F(SpawnScheduleTest, AStartedTrainKeepsRunning) {
  stageIndex = 1;
  stageProps[0].active = 1;
  stageProps[0].age = 500;
  frameCounter = 4000;
  RunStage2SpawnSchedule();
  EXPECT_EQ(stageProps[0].active, 1);
  EXPECT_EQ(stageProps[0].age, 500);
}

// The check runs on every call, wave or not, with the stage's last wave frame: it may fire
// only past that frame plus 90.
TEST_F(SpawnScheduleTest, EveryCallRunsTheEliminatedAllCheckWithTheStagesLastWave) {
  struct Case {
    void (*run)();
    int stage;
    int frame;
    bool fires;
  };
  // With a last wave frame of 9000, 9000 + 90 = 9090 does not fire and 9091 does; stage 3 is the
  // same with 7560 + 90 = 7650.
  const Case cases[] = {
      {RunStage1SpawnSchedule, 0, 9090, false}, {RunStage1SpawnSchedule, 0, 9091, true},
      {RunStage2SpawnSchedule, 1, 9091, true},  {RunStage3SpawnSchedule, 2, 7650, false},
      {RunStage3SpawnSchedule, 2, 7651, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    SetUp();
    stageIndex = c.stage;
    bossRecords[c.stage].bossFrame = 10000;
    // The fixture sets this flag to 1, which keeps the notice off, so it is cleared here for the
    // check to be able to fire.
    eliminatedAllThisStage = 0;
    // Kills equal to spawns, 40 of 40, so only the frame decides whether the check fires.
    killCount = spawnedEnemyTotal = 40;
    frameCounter = c.frame;
    c.run();
    EXPECT_EQ(eliminatedAllThisStage, c.fires ? 1 : 0);
  }
}

}  // namespace
