// The enemy update: entry, behaviour dispatch, emitters and boss-linked units, knockback
// and death.
#include "enemies/enemy_update.h"

#include <algorithm>
#include <cmath>

#include "action/combat.h"
#include "action/effects.h"
#include "enemies/bullets.h"
#include "enemies/enemy_behaviours.h"
#include "enemies/enemy_motion.h"
#include "platform/scene.h"
#include "services/sound_manager.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

using namespace EnemyMotion;

namespace {

constexpr int32_t SOUND_ENEMY_ENTRY = 10;
constexpr int32_t SOUND_ENEMY_DOWN = 3;
constexpr int32_t ENTRY_FRAMES = 100;
constexpr int32_t ENEMY_TYPE_BOSS_RADAR = 100;
constexpr int32_t ENEMY_TYPE_BOSS_PART = 200;
constexpr float DISABLED_PART_RADIUS = -50000.0f;

// Type 100 stands for the boss on the radar and follows it; it ends with the boss.
void FollowBoss(EnemyUnit& unit) {
  const BossRecord& boss = CurrentBoss();
  unit.pos = boss.pos;
  unit.hp = boss.hp;
  if (boss.active == 0) unit.state = 0;
}

// Type 200 mirrors the boss part of its slot; a broken part pays out once per the boss's
// part counter and leaves debris.
void FollowBossPart(EnemyUnit& unit, int slot) {
  BossPart& part = bossParts[slot];
  BossRecord& boss = CurrentBoss();
  unit.pos = part.pos;
  unit.hp = part.hp;
  if (part.hp <= 0) {
    unit.state = 0;
    part.hitRadius = DISABLED_PART_RADIUS;
    if (boss.partCounter > 0) {
      score += 100;
      unit.dying = 1;
      boss.partCounter -= 1;
      OpenScorePopup(1000, 0, part.pos);
    }
    soundRequest = SOUND_ENEMY_DOWN;
  }
  if (part.active == 0) {
    unit.state = 0;
    part.hitRadius = DISABLED_PART_RADIUS;
  }
}

}  // namespace

void UpdateEnemyEntry(int g, int u) {
  EnemyUnit& unit = enemyGroups[g].units[u];
  const int32_t a = unit.age;
  switch (enemyGroups[g].entryMode) {
    case 0:  // sinks in, fast at first
      unit.pos.y -= 20 / (0.01f * a * a + 1);
      break;
    case 1:  // rises in
      unit.pos.y += 20 / (0.01f * a * a + 1);
      break;
    case 2:  // walks toward the player by its size
      unit.yaw = float(FacingYaw(unit.pos, playerPos));
      Advance(unit, unit.size);
      break;
    default:
      break;
  }
  if (a == 0) {
    SpawnEnemyEntryEffect(g, u);
    soundRequest = SOUND_ENEMY_ENTRY;
    PlayRequestedSound();
  }
  if (a > ENTRY_FRAMES) {
    // Behaviour ages count from here; the behaviour runs in this same frame with age 0.
    unit.state = 2;
    unit.age = 0;
    unit.timer = 0;
  }
}

void UpdateEmitterOrLinkedUnit(int g, int u) {
  EnemyUnit& unit = enemyGroups[g].units[u];
  switch (unit.type) {
    case ENEMY_TYPE_BOSS_RADAR:
      FollowBoss(unit);
      break;
    case ENEMY_TYPE_BOSS_PART:
      FollowBossPart(unit, u);
      break;
    default:
      // An emitter lives for the one frame of its spawn, fired or not.
      FireEmitterVolley(g, u);
      unit.state = 0;
      break;
  }
}

void UpdateEnemyKnockbackAndDeath(int g, int u) {
  EnemyUnit& unit = enemyGroups[g].units[u];
  const int32_t t = unit.timer;
  const double push = 80.0 / (0.5 * meleeFrame + 1);
  switch (unit.knockbackKind) {
    case 1:
      unit.pos.x += std::cos(playerHeading) * push;
      unit.pos.z += std::sin(playerHeading) * push;
      if (t > 30) unit.knockbackKind = 0;
      break;
    case 2:
      unit.pos.y += 75 - t * 10 * 0.5f;
      unit.pos.x += std::cos(playerHeading) * push;
      unit.pos.z += std::sin(playerHeading) * push;
      if (t > 30) unit.knockbackKind = 0;
      break;
    case 3:
      unit.pos.x += std::cos(unit.knockbackYaw) * (120 - 2 * t);
      unit.pos.z += std::sin(unit.knockbackYaw) * (120 - 2 * t);
      unit.pos.y += 10 - t * 10 * 0.5f;
      if (t > 20) {
        unit.hp -= 50;
        unit.knockbackKind = 0;
      }
      break;
    default:
      break;
  }
  // Deaths by knockback damage and other losses of hit points; kills by shots and melee
  // strikes are paid by combat.
  if (unit.hp < 0 && unit.state > 0) {
    unit.dying = 1;
    unit.lockState = 0;
    unit.state = 0;
    SpawnEnemyHitSlash(g, u);
    score += 10;
    killCount += 1;
    soundRequest = SOUND_ENEMY_DOWN;
  }
  PlayRequestedSound();
}

void UpdateEnemies() {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    EnemyGroup& group = enemyGroups[g];
    if (group.active != 1) continue;
    for (int u = 0; u < ENEMY_UNIT_COUNT; ++u) {
      EnemyUnit& unit = group.units[u];
      if (unit.state == 1 && unit.type < 100) UpdateEnemyEntry(g, u);
      if (unit.state >= 2) {
        unit.previousPos = unit.pos;
        UpdateEnemyBehaviour(g, u);
      }
      if (unit.state == 1 && unit.type >= 100) UpdateEmitterOrLinkedUnit(g, u);
      // Waves stay inside the arena; emitters and boss-linked units go where their boss is.
      if (group.pattern < 100) {
        unit.pos.x = std::clamp(unit.pos.x, 0.0f, ARENA_SIZE);
        unit.pos.z = std::clamp(unit.pos.z, 0.0f, ARENA_SIZE);
      }
      UpdateEnemyKnockbackAndDeath(g, u);
      unit.screenPos = Kit::ProjectWorldToScreen(unit.pos);
      unit.playerDistance = HorizontalDistance(unit.pos, playerPos);
    }
  }
}
