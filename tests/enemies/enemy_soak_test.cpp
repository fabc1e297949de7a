// A seeded run of 30 simulated seconds that starts every spawn pattern, and with them every
// enemy type and emitter, and every bullet pattern in turn, with the player walking about
// and units being struck, checking the tables after every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemies/enemy_drawing.h"
#include "state/asset_tables.h"
#include "state/field_objects.h"
#include "tests/enemies/enemy_fixture.h"

using namespace enemy_test;

namespace {

constexpr int kFrames = 30 * 60;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool KnownUnitType(int type) {
  if (type >= 0 && type <= 64) return true;
  return (type >= 100 && type <= 124) || type == 200;
}

// Every table invariant the run must keep; returns the first broken one, or "".
std::string CheckTables() {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    const EnemyGroup& group = enemyGroups[g];
    if (group.active != 0 && group.active != 1) return "group active flag " + std::to_string(g);
    if (group.active == 0) continue;
    if (group.modelKind < 0 || group.modelKind >= ENEMY_MODEL_COUNT) return "model kind " + std::to_string(g);
    for (int s = 0; s < ENEMY_UNIT_COUNT; ++s) {
      const EnemyUnit& unit = group.units[s];
      auto at = [&] { return " group " + std::to_string(g) + " slot " + std::to_string(s); };
      if (unit.state < 0 || unit.state > 2) return "unit state" + at();
      if (unit.dying != 0 && unit.dying != 1) return "dying flag" + at();
      if (unit.knockbackKind < 0 || unit.knockbackKind > 3) return "knockback kind" + at();
      if (unit.state == 0 && unit.dying == 0) continue;
      if (s >= group.unitCount) return "slot past the unit count" + at();
      if (!KnownUnitType(unit.type)) return "unit type" + at();
      if (!Finite(unit.pos) || !Finite(unit.previousPos)) return "unit position" + at();
      if (!std::isfinite(unit.yaw) || !std::isfinite(unit.pitch) || !std::isfinite(unit.hp)) return "unit angle or hp" + at();
    }
  }
  for (int g = 0; g < BULLET_GROUP_COUNT; ++g) {
    const BulletGroup& group = bulletGroups[g];
    if (group.active != 0 && group.active != 1) return "bullet group flag " + std::to_string(g);
    if (group.bulletCount < 0 || group.bulletCount > BULLET_COUNT) return "bullet count " + std::to_string(g);
    for (int i = 0; i < BULLET_COUNT; ++i) {
      const Bullet& bullet = group.bullets[i];
      auto at = [&] { return " group " + std::to_string(g) + " bullet " + std::to_string(i); };
      if (bullet.state < 0 || bullet.state > 2) return "bullet state" + at();
      if (bullet.state == 0) continue;
      if (group.active != 1) return "live bullet in a free group" + at();
      if (i >= group.bulletCount) return "bullet past the count" + at();
      if (!Finite(bullet.pos) || !Finite(bullet.previousPos)) return "bullet position" + at();
      if (!std::isfinite(bullet.yaw) || !std::isfinite(bullet.pitch) || !std::isfinite(bullet.speed)) {
        return "bullet heading" + at();
      }
    }
  }
  return "";
}

class Soak : public EnemyTest {};

TEST_F(Soak, EveryPatternAndTypeRunsThirtySecondsWithinItsTables) {
  Kit::SeedRandom(20240611);
  std::memset(fieldObjectGroups, 0, sizeof(fieldObjectGroups));
  // A boss with its parts for the radar unit, the boss-linked units and the emitters.
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.hp = 2000;
  boss.maxHp = 2000;
  boss.partCounter = 20;
  boss.pos = Vector3{12800, 1500, 16000};
  for (int i = 0; i < BOSS_PART_COUNT; ++i) {
    bossParts[i].active = 1;
    bossParts[i].hp = 30;
    bossParts[i].pos = Vector3{12000.0f + 100 * i, 800, 15000};
  }

  // Every pattern, timed and one-shot, then every bullet pattern fired on its own.
  std::vector<int> patterns;
  for (int p = 1; p <= 64; ++p) patterns.push_back(p);
  for (int p = 100; p <= 121; ++p) patterns.push_back(p);
  patterns.push_back(200);
  const int spacing = kFrames / int(patterns.size() + 23);
  size_t nextPattern = 0;
  int nextBulletPattern = 1;
  int spawned = 0, bulletsFired = 0;

  for (int frame = 0; frame < kFrames; ++frame) {
    // The player walks a slow circle about the arena centre; her melee clock runs.
    playerPos = Vector3{float(12800 + 5000 * std::cos(frame / 300.0)), 200, float(12800 + 5000 * std::sin(frame / 300.0))};
    playerHeading = frame / 100.0;
    meleeFrame = frame % 40;

    SpawnWaveEnemies();
    UpdateEnemies();
    // Starters run after the spawn pass, as the spawn schedules do.
    if (frame % spacing == 0) {
      if (nextPattern < patterns.size()) {
        const int p = patterns[nextPattern++];
        const int units = p >= 100 ? (p == 200 ? 32 : 4) : 8;
        if (StartEnemyGroup(p, units, Vector3{float(4000 + 600 * (p % 30)), 800, 9000}, 0.3f, 0.1f) >= 0) ++spawned;
      } else if (nextBulletPattern <= 22) {
        const int b = StartBulletGroup(nextBulletPattern++, 16, 50, Vector3{8000, 600, 9000});
        if (b >= 0) {
          ++bulletsFired;
          for (int j = 0; j < 16; ++j) bulletGroups[b].bullets[j].yaw = float(j * 0.4);
        }
      }
    }
    DrawEnemies();
    UpdateBulletGroups();
    MoveDrawAndReclaimBullets();
    // Melee strikes and shots now and then, as combat would make them.
    if (frame % 7 == 3) {
      for (EnemyGroup& group : enemyGroups) {
        if (group.active != 1) continue;
        for (EnemyUnit& unit : group.units) {
          if (unit.state < 1 || unit.type >= 100) continue;
          unit.knockbackKind = 1 + frame % 3;
          unit.timer = 0;
          unit.knockbackYaw = float(frame * 0.01);
          unit.hp -= 3;
          break;
        }
      }
    }
    UpdateDebrisAndItems();
    AdvanceFrameTimers();
    for (FieldObjectGroup& group : fieldObjectGroups) group.active = 0;  // no field objects run here
    if (frame == 900) boss.hp = -10;  // the boss falls: its radar unit goes with it

    const std::string broken = CheckTables();
    ASSERT_EQ(broken, "") << "after frame " << frame;
  }
  EXPECT_EQ(spawned, int(patterns.size()));
  EXPECT_EQ(bulletsFired, 22);
  EXPECT_GT(killCount, 0);
}

}  // namespace
