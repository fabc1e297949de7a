// The two timer passes on a hand-built state: what each advances and what it leaves alone.
#include <gtest/gtest.h>

#include <climits>

#include "action/frame_timers.h"
#include "play_fixture.h"

namespace {

class FrameTimers : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    for (int32_t* c : Counters()) *c = 50;
  }

  // The scalar counters of the two passes, in the order of kScalarRows below.
  static std::vector<int32_t*> Counters() {
    return {&frameCounter,  &talkAdvanceAge, &pauseDebounce, &shakeAge,       &playerStateAge,
            &fallCounter,   &meleeFrame,     &damageFlashAge, &aimToggleAge,  &cheeseCooldown,
            &dashStateAge,  &lockFlashAge,   &comboDisplayAge};
  }
};

// After one pass from 50: the full pass adds 1 to every counter; the reduced pass adds 1 to
// the first six, sets the melee frame to 100 and leaves the rest alone.
TEST_F(FrameTimers, ScalarCountersOfEachPass) {
  const std::vector<int32_t> afterFull(13, 51);
  const std::vector<int32_t> afterReduced = {51, 51, 51, 51, 51, 51, 100, 50, 50, 50, 50, 50, 50};
  auto values = [] {
    std::vector<int32_t> v;
    for (int32_t* c : Counters()) v.push_back(*c);
    return v;
  };
  AdvanceFrameTimers();
  EXPECT_EQ(values(), afterFull);
  for (int32_t* c : Counters()) *c = 50;
  AdvanceCutsceneTimers();
  EXPECT_EQ(values(), afterReduced);
}

TEST_F(FrameTimers, ReducedPassWrapsTheLongCounters) {
  struct Case {
    int32_t before, after;
  };
  for (const Case& c : {Case{99999999, 100000000}, Case{100000000, 1000}, Case{2000000000, 1000}, Case{0, 1}}) {
    frameCounter = c.before;
    talkAdvanceAge = c.before;
    AdvanceCutsceneTimers();
    EXPECT_EQ(frameCounter, c.after) << c.before;
    EXPECT_EQ(talkAdvanceAge, c.after) << c.before;
  }
  // The full pass does not wrap.
  frameCounter = 100000000;
  AdvanceFrameTimers();
  EXPECT_EQ(frameCounter, 100000001);
}

TEST_F(FrameTimers, FullPassAgesLiveRecordsAndLeavesTheRestAlone) {
  fieldObjectGroups[3].active = 1;
  fieldObjectGroups[3].objects[0].active = 1;
  fieldObjectGroups[3].objects[1].active = 0;
  fieldObjectGroups[4].active = 0;
  chains[2].active = 1;
  chains[2].nodes[5].active = 1;  // harmful 0 comes first: the node is tested by active
  chains[2].nodes[6].harmful = 1;
  stageProps[7].active = 1;
  stageProps[8].active = 0;
  EnemyGroup& g = enemyGroups[10];
  g.active = 1;
  g.units[0].state = 2;
  g.units[1].state = 0;
  g.units[1].dying = 1;  // dying: its clocks stand still
  g.units[2].state = 1;
  g.units[2].dying = 1;
  g.units[3].state = 1;
  enemyGroups[11].units[0].state = 2;  // group inactive
  bulletGroups[5].active = 1;
  bulletGroups[5].bullets[0].state = 2;
  bulletGroups[5].bullets[1].state = 0;
  stageIndex = 2;
  bossRecords[2].active = 1;
  bossRecords[1].active = 1;
  bossParts[9].active = 1;
  spriteSlots[2].active = 1;

  AdvanceFrameTimers();

  EXPECT_EQ(fieldObjectGroups[3].age, 1);
  EXPECT_EQ(fieldObjectGroups[3].objects[0].age, 1);
  EXPECT_EQ(fieldObjectGroups[3].objects[1].age, 0);
  EXPECT_EQ(fieldObjectGroups[4].age, 0);
  EXPECT_EQ(chains[2].age, 1);
  EXPECT_EQ(chains[2].nodes[5].age, 1);
  EXPECT_EQ(chains[2].nodes[5].timer, 1);
  EXPECT_EQ(chains[2].nodes[6].age, 0);
  EXPECT_EQ(stageProps[7].age, 1);
  EXPECT_EQ(stageProps[8].age, 0);
  EXPECT_EQ(g.age, 1);
  EXPECT_EQ(g.units[0].age, 1);
  EXPECT_EQ(g.units[0].timer, 1);
  EXPECT_EQ(g.units[1].age, 0);
  EXPECT_EQ(g.units[2].age, 0);
  EXPECT_EQ(g.units[2].timer, 0);
  EXPECT_EQ(g.units[3].timer, 1);
  EXPECT_EQ(enemyGroups[11].units[0].age, 0);
  EXPECT_EQ(bulletGroups[5].age, 1);
  EXPECT_EQ(bulletGroups[5].bullets[0].age, 1);
  EXPECT_EQ(bulletGroups[5].bullets[1].age, 0);
  EXPECT_EQ(bossRecords[2].stateTimer, 1);
  EXPECT_EQ(bossRecords[2].hitTimer, 1);
  EXPECT_EQ(bossRecords[1].stateTimer, 0);  // not the current stage's boss
  EXPECT_EQ(bossParts[9].age, 1);
  EXPECT_EQ(spriteSlots[2].age, 0);  // the sprites count talk frames only
}

TEST_F(FrameTimers, ReducedPassAgesOnlyTheLiveSpriteSlots) {
  spriteSlots[0].active = 1;  // age 0 comes first: the slot is tested by active
  spriteSlots[1].active = 0;
  spriteSlots[1].age = 1;
  fieldObjectGroups[0].active = 1;
  enemyGroups[0].active = 1;
  enemyGroups[0].units[0].state = 2;
  bossRecords[0].active = 1;
  AdvanceCutsceneTimers();
  EXPECT_EQ(spriteSlots[0].age, 1);
  EXPECT_EQ(spriteSlots[1].age, 1);
  EXPECT_EQ(fieldObjectGroups[0].age, 0);
  EXPECT_EQ(enemyGroups[0].age, 0);
  EXPECT_EQ(enemyGroups[0].units[0].age, 0);
  EXPECT_EQ(bossRecords[0].stateTimer, 0);
}

}  // namespace
