// The boss-fight harness itself: its checks find what they are meant to find, and its runs
// bring each stage's boss on and report how the fight went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "stages/boss_framework.h"
#include "state/boss_states.h"
#include "state/combat_pools.h"
#include "state/field_objects.h"
#include "state/stage_state.h"
#include "tests/stages/boss_fight_fixture.h"

namespace {

using boss_fight::BossFightTest;
using boss_fight::CheckFightRecords;
using boss_fight::FightEnd;
using boss_fight::FightOptions;
using boss_fight::FightReport;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each planted fault is found and named; clean tables give none.
TEST(BossFightChecks, FindEachPlantedFault) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* named;  // a piece of the fault line
  };
  const Case cases[] = {
      {"boss pos", [] { bossRecords[1].pos.y = kNaN; }, "boss[1].pos.y"},
      {"boss yaw", [] { bossRecords[1].yaw = -kInf; }, "boss[1].yaw"},
      {"boss state", [] { bossRecords[1].state = 22; }, "boss[1].state = 22"},
      {"boss motion", [] { bossRecords[1].modelSlot = BOSS_MOTION_COUNT; }, "boss[1].modelSlot"},
      {"part rest", [] { bossParts[31].restPos.x = kInf; }, "bossParts[31].restPos.x"},
      {"part motion", [] { bossParts[3].modelSlot = -1; }, "bossParts[3].modelSlot"},
      {"enemy", [] {
         enemyGroups[4].active = 1;
         enemyGroups[4].units[2].dying = 1;
         enemyGroups[4].units[2].pos.z = kNaN;
       }, "enemyUnits[4][2].pos.z"},
      {"bullet", [] {
         bulletGroups[9].active = 1;
         bulletGroups[9].bullets[127].state = 2;
         bulletGroups[9].bullets[127].yaw = kNaN;
       }, "bullets[9][127].yaw"},
      {"field object", [] {
         fieldObjectGroups[0].active = 1;
         fieldObjectGroups[0].objects[5].active = 1;
         fieldObjectGroups[0].objects[5].pos.x = kInf;
       }, "fieldObjects[0][5].pos.x"},
  };
  auto clear = [] {
    for (auto& b : bossRecords) b = BossRecord{};
    for (auto& p : bossParts) p = BossPart{};
    for (auto& g : enemyGroups) g = EnemyGroup{};
    for (auto& g : bulletGroups) g = BulletGroup{};
    for (auto& g : fieldObjectGroups) g = FieldObjectGroup{};
  };
  clear();
  std::vector<std::string> faults;
  CheckFightRecords(1, faults);
  EXPECT_TRUE(faults.empty()) << faults.front();
  for (const Case& c : cases) {
    clear();
    c.plant();
    faults.clear();
    CheckFightRecords(1, faults);
    ASSERT_EQ(faults.size(), 1u) << c.what;
    EXPECT_NE(faults[0].find(c.named), std::string::npos) << faults[0];
  }
  // A dead bullet's or free unit's leftovers are not looked at.
  clear();
  bulletGroups[9].active = 1;
  bulletGroups[9].bullets[0].pos.x = kNaN;
  enemyGroups[2].active = 1;
  enemyGroups[2].units[0].pos.x = kNaN;
  faults.clear();
  CheckFightRecords(1, faults);
  EXPECT_TRUE(faults.empty()) << faults.front();
  clear();
}

// Each stage's boss arrives in the first frame of the run and makes its entrance; then the
// scripted heroine closes in on it and fights at close range.
TEST_F(BossFightTest, EachBossArrivesAndTheHeroineClosesIn) {
  for (int stage = 0; stage < 3; ++stage) {
    FightOptions options;
    options.stage = stage;
    options.seed = 7 + stage;
    options.frames = 1500;
    float closest = 1e30f;
    options.afterFrame = [&](int) {
      if (bossRecords[stage].active == 1) closest = std::min(closest, bossRecords[stage].playerDistance);
      return true;
    };
    const FightReport report = RunBossFight(options);
    const BossRecord& boss = bossRecords[stage];
    EXPECT_TRUE(report.faults.empty()) << report.faults.front();
    EXPECT_EQ(report.arrivalFrame, boss.bossFrame) << stage;
    ASSERT_GE(report.statesSeen.size(), 2u) << stage;
    EXPECT_EQ(report.statesSeen[0], BOSS_ENTRANCE_STATE);
    EXPECT_GT(report.framesRun, BOSS_ENTRANCE_FRAMES);
    // The worm burrows and moves off, so it is the closest she came that counts.
    EXPECT_LT(closest, 3000) << "the heroine never reached boss " << stage + 1;
    RestartKit();
  }
}

}  // namespace
