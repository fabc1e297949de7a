// Fixture of the enemy and bullet tests: empty tables, a player standing in the arena, the
// test driver with drawing off, and a record of the sound effects played. Frame() runs the
// enemy and bullet calls of a play frame in the stage loop's order, then the full
// frame-timer pass.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "action/debris_items.h"
#include "action/frame_timers.h"
#include "enemies/bullets.h"
#include "enemies/enemy_groups.h"
#include "enemies/enemy_update.h"
#include "platform/services.h"
#include "platform/test_driver.h"
#include "services/kit_adapter.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace enemy_test {

constexpr double kPi = 3.1415926353;
constexpr ObjectHandle kSoundHandleBase = 7000;

// Effect ids of the sounds started since the fixture was set up, in order.
inline std::vector<int>& PlayedSounds() {
  static std::vector<int> played;
  return played;
}

inline int RecordStartSound(ObjectHandle sound, int, int) {
  PlayedSounds().push_back(int(sound - kSoundHandleBase));
  return 0;
}
inline int IgnoreSetSoundVolume(int, ObjectHandle) { return 0; }
inline int NotPlaying(ObjectHandle) { return 0; }

inline int CountSound(int id) {
  int n = 0;
  for (int s : PlayedSounds()) n += s == id ? 1 : 0;
  return n;
}

inline int ActiveBulletGroups() {
  int n = 0;
  for (const BulletGroup& group : bulletGroups) n += group.active == 1 ? 1 : 0;
  return n;
}

inline int BulletsInState(const BulletGroup& group, int state) {
  int n = 0;
  for (const Bullet& bullet : group.bullets) n += bullet.state == state ? 1 : 0;
  return n;
}

inline int LiveRingEffects() {
  int n = 0;
  for (const RingEffect& ring : ringEffects) n += ring.kind != 0 ? 1 : 0;
  return n;
}

class EnemyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kit::TestDriver::Enable();
    Kit::TestDriver::SetDrawingSuppressed(true);
    Kit::SeedRandom(1234);
    ResetTables();
    saved_ = ShellKit::CurrentOps();
    ShellKit::CurrentOps().StartSound = RecordStartSound;
    ShellKit::CurrentOps().SetSoundVolume = IgnoreSetSoundVolume;
    ShellKit::CurrentOps().IsSoundPlaying = NotPlaying;
    for (int i = 0; i < SOUND_EFFECT_COUNT; ++i) soundHandles[i] = kSoundHandleBase + i;
    PlayedSounds().clear();
  }
  void TearDown() override {
    ShellKit::CurrentOps() = saved_;
    Kit::TestDriver::SetDrawingSuppressed(false);
    Kit::TestDriver::Disable();
  }

  static void ResetTables() {
    std::memset(enemyGroups, 0, sizeof(enemyGroups));
    std::memset(bulletGroups, 0, sizeof(bulletGroups));
    std::memset(playerShots, 0, sizeof(playerShots));
    std::memset(scorePopups, 0, sizeof(scorePopups));
    std::memset(ringEffects, 0, sizeof(ringEffects));
    std::memset(fireSparks, 0, sizeof(fireSparks));
    std::memset(heartParticles, 0, sizeof(heartParticles));
    std::memset(lightningBolts, 0, sizeof(lightningBolts));
    std::memset(expandingRings, 0, sizeof(expandingRings));
    std::memset(groundRings, 0, sizeof(groundRings));
    std::memset(debrisBursts, 0, sizeof(debrisBursts));
    std::memset(itemDrops, 0, sizeof(itemDrops));
    for (BossRecord& boss : bossRecords) boss = BossRecord{};
    for (BossPart& part : bossParts) part = BossPart{};
    stageIndex = 0;
    frameCounter = 0;
    playerPos = Vector3{12800, 200, 12800};
    playerHeading = 0;
    meleeFrame = 100;
    score = 0;
    killCount = 0;
    soundRequest = 0;
  }

  // One play frame of the enemy and bullet calls, then the timers.
  void Frame() {
    SpawnWaveEnemies();
    UpdateEnemies();
    UpdateBulletGroups();
    MoveDrawAndReclaimBullets();
    AdvanceFrameTimers();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // A hand-placed unit in a slot of a timed group, as the spawner and the entry leave it.
  static EnemyUnit& PlaceUnit(int g, int slot, int type, Vector3 pos, int state, Vector3 origin) {
    EnemyGroup& group = enemyGroups[g];
    group.active = 1;
    group.pattern = 3;
    group.age = 500;
    group.unitCount = ENEMY_UNIT_COUNT;
    group.origin = origin;
    EnemyUnit& unit = group.units[slot];
    unit = EnemyUnit{};
    unit.state = state;
    unit.type = type;
    unit.pos = unit.spawnPos = unit.previousPos = pos;
    unit.hp = unit.maxHp = unit.previousHp = 10;
    unit.size = 2;
    unit.radius = 20;
    return unit;
  }

  // A group started by a starter in the frame just played: the starter runs after the spawn
  // pass, and the frame-timer pass at the end of that frame brings the group to age 1.
  int Start(int32_t pattern, int32_t units, Vector3 origin, float yaw = 0, float pitch = 0) {
    const int g = StartEnemyGroup(pattern, units, origin, yaw, pitch);
    if (g >= 0) enemyGroups[g].age += 1;
    return g;
  }

 private:
  ShellKit::Ops saved_{};
};

}  // namespace enemy_test
