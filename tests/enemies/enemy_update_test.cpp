// The enemy update: entry, emitters, the units linked to the boss, the arena clamp,
// knockback and death.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/enemy_update.h"
#include "tests/enemies/enemy_fixture.h"
#include "tests/support/random_script.h"

using namespace enemy_test;
using TestRandom::ScriptedRandom;

namespace {

const Vector3 kOrigin{6000, 1000, 7000};

class EnemyUpdate : public EnemyTest {
 protected:
  EnemyUnit& PlaceUnit(int g, int slot, int type, Vector3 pos, int state = 2) {
    return EnemyTest::PlaceUnit(g, slot, type, pos, state, kOrigin);
  }
};

TEST_F(EnemyUpdate, EntrySinksRisesOrWalksThenActivatesAfterAHundredFrames) {
  // Pattern 2 (type 1) keeps the group's entry mode; its origin y sits below 100 so the
  // type-1 behaviour shows in the frame of activation by lifting the unit to 100.
  struct {
    int mode;
    float firstStep;
  } modes[] = {{0, -20}, {1, 20}, {2, 0}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    ResetTables();
    PlayedSounds().clear();
    const int g = Start(2, 1, Vector3{6000, 50, 7000});
    enemyGroups[g].entryMode = m.mode;
    Frame();  // spawned and first entry step, age 0
    EnemyUnit& unit = enemyGroups[g].units[0];
    EXPECT_FLOAT_EQ(unit.pos.y, 50 + m.firstStep);
    if (m.mode == 2) {
      // Walks toward the player by its size (4), not its speed.
      EXPECT_NEAR(std::hypot(unit.pos.x - 6000, unit.pos.z - 7000), 4, 1e-3);
      EXPECT_LT(std::hypot(unit.pos.x - playerPos.x, unit.pos.z - playerPos.z),
                std::hypot(6000 - playerPos.x, 7000 - playerPos.z));
    }
    EXPECT_EQ(CountSound(10), 1);
    EXPECT_EQ(unit.age, 1);
    if (m.mode == 0) {
      // 20 / (0.01 a² + 1): ever smaller steps.
      const float before = unit.pos.y;
      Frame();
      EXPECT_NEAR(unit.pos.y, before - 20 / (0.01f * 1 + 1), 1e-3);
    }
    while (unit.state == 1) Frame();
    EXPECT_EQ(unit.age, 1);  // activated with age 0 in the frame whose entry age was 101
    EXPECT_EQ(CountSound(10), 1);
    EXPECT_GE(unit.pos.y, 100.0f - 1e-3f);  // the behaviour ran in the frame of activation
  }
}

TEST_F(EnemyUpdate, AUnitSpawnedAtAgeAHundredSkipsItsEntry) {
  const int g = Start(41, 1, kOrigin);
  const int ringsBefore = LiveRingEffects();
  int groundRingsUsed = 0;
  Frame();  // spawned with age 100: no entry effect, no sound
  for (const GroundRing& ring : groundRings) groundRingsUsed += ring.active != 0 ? 1 : 0;
  EXPECT_EQ(groundRingsUsed, 0);
  EXPECT_EQ(CountSound(10), 0);
  EXPECT_EQ(enemyGroups[g].units[0].state, 1);
  Frame();  // age 101: active
  EXPECT_EQ(enemyGroups[g].units[0].state, 2);
  EXPECT_EQ(LiveRingEffects(), ringsBefore);
}

TEST_F(EnemyUpdate, OnlyWavesAreKeptInsideTheArena) {
  EnemyUnit& wave = PlaceUnit(0, 0, 0, Vector3{-500, 300, 30000});
  bossParts[1].active = 1;
  bossParts[1].hp = 5;
  bossParts[1].pos = Vector3{-500, 300, 30000};
  EnemyUnit& linked = PlaceUnit(1, 1, 200, Vector3{-500, 300, 30000}, 1);
  enemyGroups[1].pattern = ENEMY_PATTERN_BOSS_PARTS;
  UpdateEnemies();
  EXPECT_FLOAT_EQ(wave.pos.x, 0);
  EXPECT_FLOAT_EQ(wave.pos.z, ARENA_SIZE);
  EXPECT_FLOAT_EQ(linked.pos.x, -500);
  EXPECT_FLOAT_EQ(linked.pos.z, 30000);
  EXPECT_NEAR(wave.playerDistance, std::hypot(0 - playerPos.x, ARENA_SIZE - playerPos.z), 0.1);
}

// Each emitter starts its volley and ends in the frame of its spawn.
TEST_F(EnemyUpdate, EmittersFireTheirVolleyAndEndTheSameFrame) {
  struct Row {
    int type;
    int pattern, bullets;
    float hitRadius;
  };
  const Row rows[] = {{101, 1, 1, 50},   {102, 2, 1, 50},  {103, 3, 32, 50},  {104, 4, 32, 50},  {105, 5, 3, 50},
                      {106, 6, 8, 50},   {107, 7, 16, 150}, {108, 8, 8, 50},   {109, 9, 8, 50},   {110, 10, 16, 100},
                      {111, 11, 8, 150}, {113, 13, 5, 50},  {114, 14, 4, 150}, {115, 15, 1, 150}, {116, 16, 1, 150},
                      {117, 9, 1, 50},   {118, 18, 1, 50},  {119, 19, 2, 50},  {120, 20, 32, 50}, {121, 21, 1, 50},
                      {122, 22, 1, 50}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    ResetTables();
    EnemyUnit& unit = PlaceUnit(0, 0, row.type, Vector3{8000, 500, 8000}, 1);
    enemyGroups[0].pattern = row.type;
    UpdateEnemies();
    EXPECT_EQ(unit.state, 0);
    EXPECT_EQ(unit.dying, 0);
    ASSERT_EQ(bulletGroups[0].active, 1);
    EXPECT_EQ(bulletGroups[0].pattern, row.pattern);
    EXPECT_EQ(bulletGroups[0].bulletCount, row.bullets);
    EXPECT_FLOAT_EQ(bulletGroups[0].hitRadius, row.hitRadius);
    EXPECT_FLOAT_EQ(bulletGroups[0].origin.x, 8000);
    EXPECT_EQ(bulletGroups[0].age, 0);
    EXPECT_EQ(bulletGroups[1].active, 0);
    // Its group goes in the next spawn pass (past the age at which it would fill again).
    enemyGroups[0].age = 2;
    SpawnWaveEnemies();
    EXPECT_EQ(enemyGroups[0].active, 0);
  }
  // Types 123 and 124 only end; with every bullet group in use an emitter fires nothing
  // and still ends.
  for (int type : {123, 124, 104}) {
    ResetTables();
    if (type == 104) {
      for (BulletGroup& group : bulletGroups) group.active = 1;
    }
    EnemyUnit& unit = PlaceUnit(0, 0, type, Vector3{8000, 500, 8000}, 1);
    enemyGroups[0].pattern = type;
    UpdateEnemies();
    EXPECT_EQ(unit.state, 0) << type;
    if (type != 104) {
      EXPECT_EQ(ActiveBulletGroups(), 0) << type;
    }
  }
}

TEST_F(EnemyUpdate, EmittersPresetTheirBulletsHeadings) {
  ScriptedRandom draws({}, ScriptedRandom::kEcho);
  auto fire = [&](int type, float yaw, float pitch) -> BulletGroup& {
    ResetTables();
    EnemyUnit& unit = PlaceUnit(0, 0, type, Vector3{8000, 500, 8000}, 1);
    unit.yaw = yaw;
    unit.pitch = pitch;
    enemyGroups[0].pattern = type;
    UpdateEnemies();
    return bulletGroups[0];
  };
  const BulletGroup& ring = fire(103, 0.25f, 0);
  for (int j = 0; j < 32; ++j) EXPECT_NEAR(ring.bullets[j].yaw, 0.25 + j * 2 * kPi / 32, 1e-5) << j;
  const BulletGroup& fan = fire(105, 0.25f, 0.1f);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(fan.bullets[j].yaw, 0.25 + (j - 1) * 0.1, 1e-6);
    EXPECT_FLOAT_EQ(fan.bullets[j].pitch, 0.1f);
  }
  const BulletGroup& pair = fire(119, 0.25f, 0.1f);
  EXPECT_NEAR(pair.bullets[0].yaw, 0.25 - 0.05 * kPi, 1e-6);
  EXPECT_NEAR(pair.bullets[1].yaw, 0.25 + 0.05 * kPi, 1e-6);
  // Highest draws: the spreads lean to their positive edge.
  const BulletGroup& spread = fire(111, 0.25f, 0.1f);
  EXPECT_NEAR(spread.bullets[7].yaw, 0.25 + 15 / 180.0 * kPi, 1e-5);
  EXPECT_NEAR(spread.bullets[7].pitch, 0.1 + 45 / 180.0 * kPi, 1e-5);
  const BulletGroup& burst = fire(107, 0.25f, 0.1f);
  EXPECT_NEAR(burst.bullets[0].yaw, 2 * kPi, 1e-5);
  EXPECT_NEAR(burst.bullets[0].pitch, 0.1 + kPi / 2, 1e-5);
  // 117 sways with the frame counter.
  ResetTables();
  frameCounter = 33;
  EnemyUnit& unit = PlaceUnit(0, 0, 117, Vector3{8000, 500, 8000}, 1);
  unit.yaw = 0.25f;
  enemyGroups[0].pattern = 117;
  UpdateEnemies();
  const double w = 33 / 11.0 * kPi;
  EXPECT_NEAR(bulletGroups[0].bullets[0].yaw, 0.25 + 10 * std::cos(w) / 180 * kPi, 1e-5);
  EXPECT_NEAR(bulletGroups[0].bullets[0].pitch, 10 * std::sin(w) / 180 * kPi, 1e-5);
}

TEST_F(EnemyUpdate, TheBossRadarUnitFollowsTheBossAndDiesWhenItsHitPointsGoBelowZero) {
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.hp = 300;
  boss.pos = Vector3{10000, 800, 11000};
  EnemyUnit& radar = PlaceUnit(0, 0, 100, boss.pos, 1);
  enemyGroups[0].pattern = ENEMY_PATTERN_BOSS_RADAR;
  boss.pos.x = 10500;
  UpdateEnemies();
  EXPECT_FLOAT_EQ(radar.pos.x, 10500);
  EXPECT_FLOAT_EQ(radar.hp, 300);
  EXPECT_EQ(radar.state, 1);
  // Kept as it stands: a boss below 0 hit points makes its radar unit die like an enemy,
  // with its 10 points, a kill, debris and items to follow.
  boss.hp = -1;
  UpdateEnemies();
  EXPECT_EQ(radar.state, 0);
  EXPECT_EQ(radar.dying, 1);
  EXPECT_EQ(score, 10);
  EXPECT_EQ(killCount, 1);
  EXPECT_EQ(CountSound(3), 1);
  // A boss that simply ends takes its radar unit along without a death.
  ResetTables();
  boss = BossRecord{};
  boss.active = 1;
  boss.hp = 50;
  EnemyUnit& again = PlaceUnit(0, 0, 100, boss.pos, 1);
  enemyGroups[0].pattern = ENEMY_PATTERN_BOSS_RADAR;
  boss.active = 0;
  UpdateEnemies();
  EXPECT_EQ(again.state, 0);
  EXPECT_EQ(again.dying, 0);
  EXPECT_EQ(score, 0);
}

TEST_F(EnemyUpdate, ABrokenBossPartPaysWhileThePartCounterLasts) {
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.partCounter = 1;
  for (int part : {3, 4}) {
    bossParts[part].active = 1;
    bossParts[part].hp = 20;
    bossParts[part].hitRadius = 300;
    bossParts[part].pos = Vector3{float(1000 * part), 500, 2000};
    PlaceUnit(0, part, 200, bossParts[part].pos, 1);
  }
  enemyGroups[0].pattern = ENEMY_PATTERN_BOSS_PARTS;
  UpdateEnemies();
  EXPECT_EQ(enemyGroups[0].units[3].state, 1);

  bossParts[3].hp = 0;
  UpdateEnemies();
  const EnemyUnit& paid = enemyGroups[0].units[3];
  EXPECT_EQ(paid.state, 0);
  EXPECT_EQ(paid.dying, 1);
  EXPECT_EQ(score, 100);
  EXPECT_EQ(boss.partCounter, 0);
  EXPECT_EQ(bossParts[3].hitRadius, -50000);
  EXPECT_EQ(scorePopups[0].active, 1);
  EXPECT_EQ(scorePopups[0].value, 1000);
  EXPECT_FLOAT_EQ(scorePopups[0].worldPos.x, 3000);
  EXPECT_EQ(CountSound(3), 1);

  // With the counter at 0: no score, popup or debris, but the sound still plays.
  bossParts[4].hp = -5;
  UpdateEnemies();
  const EnemyUnit& unpaid = enemyGroups[0].units[4];
  EXPECT_EQ(unpaid.state, 0);
  EXPECT_EQ(unpaid.dying, 0);
  EXPECT_EQ(score, 100);
  EXPECT_EQ(scorePopups[1].active, 0);
  EXPECT_EQ(CountSound(3), 2);

  // A part that is switched off ends its unit quietly.
  bossParts[5].active = 0;
  bossParts[5].hp = 40;
  EnemyUnit& gone = PlaceUnit(0, 5, 200, Vector3{0, 0, 0}, 1);
  UpdateEnemies();
  EXPECT_EQ(gone.state, 0);
  EXPECT_EQ(gone.dying, 0);
  EXPECT_EQ(bossParts[5].hitRadius, -50000);
}

TEST_F(EnemyUpdate, KnockbacksPushTheUnitAndEndOnTheirClock) {
  // A type without a behaviour shows the knockback alone.
  playerHeading = 0.5;
  meleeFrame = 6;
  const double push = 80.0 / (0.5 * meleeFrame + 1);
  EnemyUnit& unit = PlaceUnit(0, 0, 0, Vector3{10000, 1000, 10000});
  unit.knockbackKind = 1;
  UpdateEnemies();
  EXPECT_NEAR(unit.pos.x, 10000 + std::cos(0.5) * push, 1e-2);
  EXPECT_NEAR(unit.pos.z, 10000 + std::sin(0.5) * push, 1e-2);
  unit.timer = 31;
  UpdateEnemies();
  EXPECT_EQ(unit.knockbackKind, 0);

  // Kind 2 lifts by 75 − 5t as it pushes.
  unit.knockbackKind = 2;
  unit.timer = 4;
  const float y = unit.pos.y;
  UpdateEnemies();
  EXPECT_FLOAT_EQ(unit.pos.y, y + 55);

  // Kind 3 drives along its own yaw by 120 − 2t and hop 10 − 5t; past t 20 it costs 50
  // hit points, which kills a unit of 10 with 10 points, a slash and sound 3.
  unit.knockbackKind = 3;
  unit.knockbackYaw = 1.0f;
  unit.timer = 5;
  const Vector3 before = unit.pos;
  UpdateEnemies();
  EXPECT_NEAR(unit.pos.x, before.x + std::cos(1.0) * 110, 1e-2);
  EXPECT_NEAR(unit.pos.z, before.z + std::sin(1.0) * 110, 1e-2);
  EXPECT_FLOAT_EQ(unit.pos.y, before.y - 15);
  const int rings = LiveRingEffects();
  unit.timer = 21;
  UpdateEnemies();
  EXPECT_EQ(unit.knockbackKind, 0);
  EXPECT_FLOAT_EQ(unit.hp, -40);
  EXPECT_EQ(unit.state, 0);
  EXPECT_EQ(unit.dying, 1);
  EXPECT_EQ(unit.lockState, 0);
  EXPECT_EQ(score, 10);
  EXPECT_EQ(killCount, 1);
  EXPECT_EQ(CountSound(3), 1);
  EXPECT_EQ(LiveRingEffects(), rings + 1);
  // The dead stay dead: no second payment.
  UpdateEnemies();
  EXPECT_EQ(score, 10);
}

// Kept as it stands: the types whose landing restarts their timer also restart the clock of
// a knockback, so a hop-and-land knockback never reaches its end and carries the unit to
// the arena wall. Types that guard their landing end it as usual.
TEST_F(EnemyUpdate, LandingTypesRestartTheirKnockbackClock) {
  struct Row {
    int type;
    bool runsOn;
  };
  const Row rows[] = {{31, true}, {32, true}, {44, true}, {53, true}, {21, false}, {43, false}, {33, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    ResetTables();
    // The push goes toward +x; the player stands far off toward −z, so the units' own
    // steps move them across the push, not along it.
    playerHeading = 0;
    meleeFrame = 0;
    playerPos = Vector3{25000, 200, -100000};
    EnemyUnit& unit = PlaceUnit(0, 0, row.type, Vector3{25000, 210, 12000});
    unit.age = 200;
    unit.speed = 0;
    unit.yaw = float(kPi / 2);
    unit.knockbackKind = 2;
    unit.timer = 0;
    for (int i = 0; i < 400; ++i) {
      UpdateEnemies();
      AdvanceFrameTimers();  // the melee clock runs on too, so the push fades
    }
    if (row.runsOn) {
      // At the wall: clamped there, then moved a little by this frame's knockback.
      EXPECT_EQ(unit.knockbackKind, 2);
      EXPECT_NEAR(unit.pos.x, ARENA_SIZE, 1);
    } else {
      EXPECT_EQ(unit.knockbackKind, 0);
      EXPECT_LT(unit.pos.x, ARENA_SIZE);
    }
  }
}

}  // namespace
