// Enemy groups: what each spawn pattern places where, the spawn timing of waves, the
// release of groups, and clearing every combat table.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/enemy_groups.h"
#include "tests/enemies/enemy_fixture.h"
#include "tests/support/random_script.h"

using namespace enemy_test;
using TestRandom::ScriptedRandom;

namespace {

const Vector3 kOrigin{5000, 1000, 6000};

// One row per timed pattern: the values of the unit in slot 0 of a two-unit wave, with
// every random draw at its lowest (low*) and at its highest (high*). Positions relative
// to the origin.
struct TimedRow {
  int pattern;
  int modelKind;
  int entryMode;  // -1: the group keeps the mode it had
  int type;
  float size, radius, hp;
  int contactDamage;
  int startAge;
  float lowSpeed, highSpeed;
  Vector3 low, high;
};

// clang-format off
const TimedRow kTimedRows[] = {
  {1,  1,  0, 1,  4,  40,  20,    0, 0,   2,     2,     {-1280, 0, -1280},    {1280, 1200, 1280}},
  {3,  0, -1, 11, 4,  40,  40,    0, 0,   30,    30,    {-2560, 0, -2560},    {2560, 800, 2560}},
  {4,  2, -1, 21, 2,  20,  6,     0, 0,   5,     5,     {-2560, 0, -2560},    {2560, 800, 2560}},
  {5,  3, -1, 31, 4,  15,  4,     0, 0,   0,     0,     {0, 0, 0},            {5120, 800, 5120}},
  {6,  1, -1, 5,  15, 500, 50,    0, 0,   0.005f, 0.005f, {0, 0, 0},          {0, 0, 0}},
  {11, 4, -1, 32, 2,  10,  5,     1, 0,   10,    20,    {-2560, 0, -2560},    {2560, 1200, 2560}},
  {12, 2,  1, 22, 1,  10,  8,     0, 0,   10,    15,    {-1600, 0, -1600},    {1600, 400, 1600}},
  {13, 4, -1, 32, 2,  10,  5,     1, 0,   10,    20,    {-100, -500, -100},   {100, -500, 100}},
  {14, 2,  1, 22, 1,  10,  10,    0, 0,   10,    15,    {-1600, 0, -1600},    {1600, 400, 1600}},
  {15, 5,  0, 12, 4,  30,  40,    0, 0,   80,    80,    {-2560, 1000, -2560}, {2560, 1400, 2560}},
  {16, 1,  1, 23, 1,  10,  15,    0, 0,   10,    15,    {-1600, 0, -1600},    {1600, 400, 1600}},
  {21, 0, -1, 24, 2,  20,  10,    0, 0,   5,     5,     {-2560, 0, -2560},    {2560, 800, 2560}},
  {22, 2, -1, 33, 2,  20,  20,    0, 0,   5,     5,     {-2560, 0, -2560},    {2560, 800, 2560}},
  {23, 1, -1, 13, 10, 100, 100,   0, 0,   0,     0,     {0, 0, 0},            {0, 0, 0}},
  {26, 1, -1, 4,  15, 300, 500,   0, 0,   5,     5,     {0, 0, 0},            {0, 0, 0}},
  {27, 2, -1, 33, 1,  20,  5,     0, 0,   5,     5,     {-256, 0, -256},      {256, 0, 256}},
  {31, 9, -1, 41, 2,  20,  30,    0, 0,   5,     5,     {-6400, 0, -6400},    {6400, 0, 6400}},
  {32, 8, -1, 42, 1,  20,  10,    0, 0,   50,    50,    {-2560, -600, -2560}, {2560, 600, 2560}},
  {33, 2,  1, 43, 2,  20,  3,     0, 0,   20,    20,    {0, 0, 0},            {0, 0, 0}},
  {34, 4,  1, 44, 2,  20,  8,     0, 0,   25,    25,    {0, 0, 0},            {0, 0, 0}},
  {41, 2,  1, 51, 2,  15,  1,     0, 100, 20,    25,    {0, 0, 0},            {0, 0, 0}},
  {42, 6,  1, 52, 1,  15,  1,     0, 100, 20,    25,    {0, 0, 0},            {0, 0, 0}},
  {43, 2,  1, 53, 3,  15,  5,     0, 100, 20,    25,    {0, 0, 0},            {0, 0, 0}},
  {44, 10, -1, 54, 1, 20,  6,     0, 0,   50,    50,    {0, 0, 0},            {0, 0, 0}},
  {45, 11, -1, 55, 10, 400, 50,   0, 0,   50,    50,    {0, 0, 0},            {0, 0, 0}},
  {46, 0, -1, 56, 5,  200, 100,   0, 0,   0,     0,     {0, 0, 0},            {0, 0, 0}},
  {61, 0,  1, 61, 2,  15,  10000, 0, 100, 20,    20,    {0, 0, 0},            {0, 0, 0}},
};
// clang-format on

class WaveSpawning : public EnemyTest {
 protected:
  // Starts a group, lets the starter's frame end (age 1) and runs the frame that spawns.
  EnemyUnit& SpawnFirstUnit(int pattern, int units, Vector3 origin = kOrigin, int entryMode = 2) {
    const int g = Start(pattern, units, origin);
    enemyGroups[g].entryMode = entryMode;
    SpawnWaveEnemies();
    return enemyGroups[g].units[0];
  }
};

TEST_F(WaveSpawning, EveryTimedPatternFillsItsUnitFromItsRow) {
  for (const TimedRow& row : kTimedRows) {
    for (bool high : {false, true}) {
      SCOPED_TRACE(testing::Message() << "pattern " << row.pattern << (high ? " high draws" : " low draws"));
      ResetTables();
      ScriptedRandom draws({}, high ? ScriptedRandom::kEcho : 0);
      const EnemyUnit& unit = SpawnFirstUnit(row.pattern, 2);
      const EnemyGroup& group = enemyGroups[0];
      EXPECT_EQ(unit.state, 1);
      EXPECT_EQ(unit.type, row.type);
      EXPECT_EQ(group.modelKind, row.modelKind);
      EXPECT_EQ(group.entryMode, row.entryMode < 0 ? 2 : row.entryMode);
      EXPECT_FLOAT_EQ(unit.size, row.size);
      EXPECT_FLOAT_EQ(unit.radius, row.radius);
      EXPECT_FLOAT_EQ(unit.hp, row.hp);
      EXPECT_FLOAT_EQ(unit.maxHp, row.hp);
      EXPECT_FLOAT_EQ(unit.previousHp, row.hp);
      EXPECT_FLOAT_EQ(unit.speed, high ? row.highSpeed : row.lowSpeed);
      EXPECT_EQ(unit.contactDamage, row.contactDamage);
      EXPECT_EQ(unit.age, row.startAge);
      EXPECT_EQ(unit.timer, 0);
      EXPECT_EQ(unit.dying, 0);
      EXPECT_FLOAT_EQ(unit.knockbackYaw, unit.yaw);
      const Vector3 offset = high ? row.high : row.low;
      EXPECT_FLOAT_EQ(unit.pos.x, kOrigin.x + offset.x);
      EXPECT_FLOAT_EQ(unit.pos.y, kOrigin.y + offset.y);
      EXPECT_FLOAT_EQ(unit.pos.z, kOrigin.z + offset.z);
      EXPECT_FLOAT_EQ(unit.spawnPos.x, unit.pos.x);
      EXPECT_FLOAT_EQ(unit.previousPos.z, unit.pos.z);
    }
  }
}

TEST_F(WaveSpawning, SpawnYawsFollowTheirRules) {
  ScriptedRandom draws({}, ScriptedRandom::kEcho);
  // Facing: toward the player from the new position.
  EnemyUnit& facing = SpawnFirstUnit(1, 1);
  EXPECT_NEAR(facing.yaw, -(std::atan2(facing.pos.z - playerPos.z, facing.pos.x - playerPos.x) + kPi), 1e-5);
  // A quarter turn: four quarters at the highest draw.
  ResetTables();
  EXPECT_NEAR(SpawnFirstUnit(3, 1).yaw, 4 * 1.57079631765, 1e-5);
  // Pattern 32 heads from the player to the origin.
  ResetTables();
  EXPECT_NEAR(SpawnFirstUnit(32, 1).yaw, std::atan2(kOrigin.z - playerPos.z, kOrigin.x - playerPos.x), 1e-5);
  // Pattern 26 holds yaw 0; pattern 61 takes the group's yaw; 41 swings with the draw.
  ResetTables();
  EXPECT_FLOAT_EQ(SpawnFirstUnit(26, 1).yaw, 0.0f);
  ResetTables();
  {
    const int g = Start(61, 1, kOrigin, 0.75f);
    SpawnWaveEnemies();
    EXPECT_FLOAT_EQ(enemyGroups[g].units[0].yaw, 0.75f);
  }
  ResetTables();
  const EnemyUnit& swing = SpawnFirstUnit(41, 1);
  EXPECT_NEAR(swing.yaw, kPi * std::sin(360 / 180.0 * kPi), 1e-5);
  EXPECT_NEAR(swing.pitch, kPi * std::sin(120 / 180.0 * kPi), 1e-5);
}

TEST_F(WaveSpawning, AWaveSpawnsOneUnitEveryFourFramesIntoTheFirstFreeSlot) {
  const int g = Start(3, 8, kOrigin);
  std::vector<int> spawnAges;
  int placed = 0;
  for (int frame = 0; frame < 40; ++frame) {
    const int age = enemyGroups[g].age;
    Frame();
    int live = 0;
    for (const EnemyUnit& unit : enemyGroups[g].units) live += unit.state >= 1 ? 1 : 0;
    if (live > placed) spawnAges.push_back(age);
    placed = live;
    if (age == 4) {
      // Slot 0 dies in the frame of age 4, after the release pass, and its debris is made
      // in the same frame: the unit of age 5 takes slot 0 again.
      enemyGroups[g].units[0].state = 0;
      enemyGroups[g].units[0].dying = 1;
      UpdateDebrisAndItems();
      placed = 0;
    }
  }
  EXPECT_EQ(spawnAges, (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29}));
  // Eight spawns, the second into slot 0 again: slots 0..6 hold the wave.
  for (int s = 0; s < 7; ++s) EXPECT_GE(enemyGroups[g].units[s].state, 1) << "slot " << s;
  EXPECT_EQ(enemyGroups[g].units[7].state, 0);
}

TEST_F(WaveSpawning, RingsAndRowsPlaceEachSlot) {
  // Pattern 24, seven units: whole-number angles 0, 51, 102, 154, 205, 257, 308 degrees.
  const int ring = Start(24, 7, kOrigin);
  Frames(30);
  const int whole[] = {0, 51, 102, 154, 205, 257, 308};
  for (int s = 0; s < 7; ++s) {
    const double a = whole[s] / 180.0 * kPi;
    EXPECT_NEAR(enemyGroups[ring].units[s].spawnPos.x, kOrigin.x + 9600 * std::sin(a), 0.01) << s;
    EXPECT_NEAR(enemyGroups[ring].units[s].spawnPos.z, kOrigin.z + 9600 * std::cos(a), 0.01) << s;
  }
  // Pattern 25: half steps with real division.
  ResetTables();
  const int half = Start(25, 7, kOrigin);
  Frames(30);
  for (int s = 0; s < 7; ++s) {
    const double a = (s + 0.5) * 360.0 / 7 / 180.0 * kPi;
    EXPECT_NEAR(enemyGroups[half].units[s].spawnPos.x, kOrigin.x + 9600 * std::sin(a), 0.01) << s;
  }
  // Pattern 64: around the player, 500 above her, at negative whole-number angles.
  ResetTables();
  const int around = Start(64, 7, kOrigin);
  Frames(30);
  for (int s = 0; s < 7; ++s) {
    const double a = double(-s * 360 / 7) / 180.0 * kPi;
    EXPECT_NEAR(enemyGroups[around].units[s].spawnPos.x, playerPos.x + 6400 * std::sin(a), 0.01) << s;
    EXPECT_NEAR(enemyGroups[around].units[s].spawnPos.z, playerPos.z + 6400 * std::cos(a), 0.01) << s;
    EXPECT_FLOAT_EQ(enemyGroups[around].units[s].spawnPos.y, playerPos.y + 500);
  }
  EXPECT_EQ(enemyGroups[around].modelKind, 1);
  EXPECT_EQ(enemyGroups[around].units[0].type, 64);
  // Rows: 2 and 62 step along x by 500 and 512, 63 along z by −400.
  struct {
    int pattern;
    float dx, dz;
  } rows[] = {{2, 500, 0}, {62, 512, 0}, {63, 0, -400}};
  for (const auto& row : rows) {
    ResetTables();
    const int g = Start(row.pattern, 3, kOrigin);
    Frames(10);
    EXPECT_FLOAT_EQ(enemyGroups[g].units[2].spawnPos.x, kOrigin.x + 2 * row.dx) << row.pattern;
    EXPECT_FLOAT_EQ(enemyGroups[g].units[2].spawnPos.z, kOrigin.z + 2 * row.dz) << row.pattern;
  }
  // Pattern 33 spreads its headings over a full turn by slot.
  ResetTables();
  const int burst = Start(33, 4, kOrigin);
  Frames(14);
  EXPECT_NEAR(enemyGroups[burst].units[3].yaw, 3.0 / 4 * 2 * kPi, 1e-5);
}

TEST_F(WaveSpawning, OneShotPatternsFillTheirSlotsAtAgeOne) {
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.pos = Vector3{9000, 2000, 9500};
  boss.yaw = 0.5;
  boss.pitch = 0.25f;
  boss.hp = 700;
  boss.maxHp = 900;
  for (int i = 0; i < BOSS_PART_COUNT; ++i) {
    bossParts[i].active = 1;
    bossParts[i].pos = Vector3{float(100 * i), 300, 50};
    bossParts[i].hp = float(10 + i);
  }

  // 113 fills every free slot below its count in the one frame of age 1.
  const int emitters = Start(113, 4, kOrigin);
  SpawnWaveEnemies();
  for (int s = 0; s < 4; ++s) EXPECT_EQ(enemyGroups[emitters].units[s].type, 113) << s;
  EXPECT_EQ(enemyGroups[emitters].units[4].state, 0);

  // 200 mirrors boss parts 1..31 and never uses slot 0.
  ResetTables();
  for (int i = 0; i < BOSS_PART_COUNT; ++i) bossParts[i].hp = float(10 + i);
  const int parts = Start(ENEMY_PATTERN_BOSS_PARTS, 32, kOrigin);
  SpawnWaveEnemies();
  EXPECT_EQ(enemyGroups[parts].units[0].state, 0);
  for (int s = 1; s < 32; ++s) {
    const EnemyUnit& unit = enemyGroups[parts].units[s];
    EXPECT_EQ(unit.type, 200);
    EXPECT_FLOAT_EQ(unit.pos.x, bossParts[s].pos.x);
    EXPECT_FLOAT_EQ(unit.hp, bossParts[s].hp);
    EXPECT_FLOAT_EQ(unit.maxHp, 0);
    EXPECT_FLOAT_EQ(unit.radius, -100000);
  }

  // 100 stands for the boss: its hit points and their start value, never hit.
  ResetTables();
  boss.active = 1;
  boss.pos = Vector3{9000, 2000, 9500};
  boss.hp = 700;
  boss.maxHp = 900;
  const int radar = Start(ENEMY_PATTERN_BOSS_RADAR, 1, kOrigin);
  SpawnWaveEnemies();
  const EnemyUnit& unit = enemyGroups[radar].units[0];
  EXPECT_EQ(unit.type, 100);
  EXPECT_FLOAT_EQ(unit.hp, 700);
  EXPECT_FLOAT_EQ(unit.maxHp, 900);
  EXPECT_FLOAT_EQ(unit.radius, -1000);
  EXPECT_FLOAT_EQ(unit.pos.z, 9500);
  EXPECT_NEAR(unit.yaw, 1.57079631765, 1e-6);
  EXPECT_EQ(enemyGroups[radar].modelKind, 0);
}

// The emitters' places and headings, with every draw at its highest.
TEST_F(WaveSpawning, EmittersArePlacedAndAimedByTheirRows) {
  BossRecord& boss = bossRecords[0];
  boss.pos = Vector3{9000, 2000, 9500};
  boss.yaw = 0.5;
  boss.pitch = 0.25f;
  struct Row {
    int pattern;
    Vector3 pos;
    double yaw, pitch;
  };
  const float gy = 0.3f, gp = -0.2f;
  const Row rows[] = {
      {101, {9000 + 400 - 900, 2000 - 900, 9500 + 400 - 900}, 0.5, 0},
      {102, {9000 + 300, 2000 + 300, 9500 + 300}, 0.5 + 1.57079631765, 0},
      {103, {9000, 2000, 9500}, 4 * 1.57079631765, 0},
      {104, kOrigin, 4 * 1.57079631765, 0},
      {105, kOrigin, -0.5, gp},
      {106, {kOrigin.x - 800, kOrigin.y, kOrigin.z - 800}, -0.5, gp},
      {107, kOrigin, -0.5, 0.25},
      {108, kOrigin, -0.5, gp},
      {115, kOrigin, gy, 0.25},
      {116, kOrigin, gy, 0},
      {117, kOrigin, gy, gp},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    const BossRecord saved = boss;
    ResetTables();
    bossRecords[0] = saved;
    ScriptedRandom draws({}, ScriptedRandom::kEcho);
    const int g = Start(row.pattern, 1, kOrigin, gy, gp);
    SpawnWaveEnemies();
    const EnemyUnit& unit = enemyGroups[g].units[0];
    EXPECT_EQ(unit.type, row.pattern);
    EXPECT_FLOAT_EQ(unit.pos.x, row.pos.x);
    EXPECT_FLOAT_EQ(unit.pos.y, row.pos.y);
    EXPECT_FLOAT_EQ(unit.pos.z, row.pos.z);
    EXPECT_NEAR(unit.yaw, row.yaw, 1e-5);
    EXPECT_NEAR(unit.pitch, row.pitch, 1e-6);
    EXPECT_FLOAT_EQ(unit.radius, 40);
    EXPECT_FLOAT_EQ(unit.hp, 0);
  }
}

TEST_F(WaveSpawning, AGroupIsReleasedOnceNothingInItIsLiveOrDying) {
  // An eight-unit wave whose only unit dies at age 3: released at age 4 once the debris
  // pass has cleared the unit; the other seven never spawn.
  const int g = Start(3, 8, kOrigin);
  Frames(2);  // ages 1 and 2: the first unit spawns
  SpawnWaveEnemies();  // age 3
  EnemyUnit& unit = enemyGroups[g].units[0];
  unit.state = 0;  // killed in this frame
  unit.dying = 1;
  UpdateEnemies();
  SpawnWaveEnemies();  // a dying unit still holds the group
  EXPECT_EQ(enemyGroups[g].active, 1);
  UpdateDebrisAndItems();  // later in the same frame
  AdvanceFrameTimers();
  EXPECT_EQ(enemyGroups[g].age, 4);
  SpawnWaveEnemies();
  EXPECT_EQ(enemyGroups[g].active, 0);
  EXPECT_EQ(enemyGroups[g].age, 0);
  EXPECT_EQ(enemyGroups[g].entryMode, 0);
  Frames(40);
  for (const EnemyUnit& u : enemyGroups[g].units) EXPECT_EQ(u.state, 0);
}

TEST_F(WaveSpawning, AGroupStartedBeforeTheSpawnPassInAFrameIsReleasedAtOnce) {
  // There is no age guard on the release: every starter must run after SpawnWaveEnemies.
  const int g = StartEnemyGroup(3, 8, kOrigin);
  SpawnWaveEnemies();
  EXPECT_EQ(enemyGroups[g].active, 0);
  // Started after the pass, the same group lives on and spawns next frame.
  const int later = StartEnemyGroup(3, 8, kOrigin);
  AdvanceFrameTimers();
  SpawnWaveEnemies();
  EXPECT_EQ(enemyGroups[later].active, 1);
  EXPECT_EQ(enemyGroups[later].units[0].state, 1);
}

TEST_F(WaveSpawning, PatternsOutsideTheTablesSpawnNothingAndGoAtOnce) {
  for (int pattern : {0, 7, 10, 47, 60, 65, 99, 112, 122, 150, 199, 201}) {
    ResetTables();
    const int g = Start(pattern, 4, kOrigin);
    SpawnWaveEnemies();
    EXPECT_EQ(enemyGroups[g].active, 0) << pattern;
    EXPECT_EQ(enemyGroups[g].units[0].state, 0) << pattern;
  }
}

TEST_F(WaveSpawning, AFullGroupTableDropsTheWave) {
  for (int i = 0; i < ENEMY_GROUP_COUNT; ++i) ASSERT_EQ(Start(3, 1, kOrigin), i);
  EXPECT_EQ(Start(3, 1, kOrigin), -1);
  // A wave whose slots are all taken loses the unit of that spawn age.
  ResetTables();
  const int g = Start(3, 1, kOrigin);
  enemyGroups[g].units[0].dying = 1;
  Frames(2);
  EXPECT_EQ(enemyGroups[g].units[0].state, 0);
  UpdateDebrisAndItems();
  Frames(8);
  EXPECT_EQ(enemyGroups[g].active, 0);
  EXPECT_EQ(enemyGroups[g].units[0].state, 0);
}

TEST_F(WaveSpawning, ClearingTheCombatTablesLeavesNoUnitBulletOrShotAndNoStaleDeath) {
  const int g = Start(3, 4, kOrigin);
  Frames(12);
  enemyGroups[g].entryMode = 1;
  EnemyUnit& dead = enemyGroups[g].units[1];
  // A unit that died earlier in the frame, not yet turned into debris.
  dead.state = 0;
  dead.dying = 1;
  dead.pos = Vector3{111, 222, 333};
  enemyGroups[g].units[2].knockbackKind = 3;
  const int b = StartBulletGroup(4, 32, 50, kOrigin);
  bulletGroups[b].bullets[5].state = 2;
  bulletGroups[b].bullets[5].age = 44;
  playerShots[7].active = 1;

  ClearCombatTables();

  EXPECT_EQ(enemyGroups[g].active, 0);
  EXPECT_EQ(enemyGroups[g].age, 0);
  EXPECT_EQ(enemyGroups[g].entryMode, 1);  // kept for the next wave in this group
  for (const EnemyUnit& unit : enemyGroups[g].units) {
    EXPECT_EQ(unit.state, 0);
    EXPECT_EQ(unit.dying, 0);  // no debris or items later, whoever reuses the group
    EXPECT_EQ(unit.knockbackKind, 0);
  }
  EXPECT_EQ(bulletGroups[b].active, 0);
  EXPECT_EQ(bulletGroups[b].bullets[5].state, 0);
  EXPECT_EQ(bulletGroups[b].bullets[5].age, 0);
  EXPECT_EQ(playerShots[7].active, 0);

  // The group taken again starts clean: its first unit spawns in slot 0 and the dead one's
  // slot is free for the second.
  const int again = Start(3, 4, kOrigin);
  EXPECT_EQ(again, g);
  Frames(6);
  EXPECT_EQ(enemyGroups[g].units[1].state, 1);
  EXPECT_NE(enemyGroups[g].units[1].pos.x, 111);
}

}  // namespace
