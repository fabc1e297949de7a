// Enemy behaviours by type, one small function each, dispatched by a table indexed by type.
// Ages are the unit's age since its activation; "timer" is its own frame clock, which the
// behaviours reset on landing and the frame timers advance.
#include "enemies/enemy_behaviours.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "action/combat.h"
#include "action/effects.h"
#include "enemies/bullets.h"
#include "enemies/enemy_motion.h"
#include "enemies/field_objects.h"
#include "services/sound_manager.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

using namespace EnemyMotion;

namespace {

constexpr double SIX_DEGREES = 0.10471975451;
constexpr double FORTY_FIVE_DEGREES = 0.785398158825;
constexpr float GROUND_Y = 210.0f;
constexpr int32_t SOUND_BLAST = 43;
constexpr int32_t FIELD_PATTERN_FLASH = 112;
constexpr int32_t FIELD_PATTERN_DOME = 118;
constexpr int32_t FIELD_PATTERN_SPHERE = 119;

EnemyGroup& GroupOf(int g) { return enemyGroups[g]; }
EnemyUnit& UnitOf(int g, int u) { return enemyGroups[g].units[u]; }

// Falls toward height h, faster the longer the timer has run; true when the unit is below h
// afterwards (the caller's landing action then runs).
bool FallTo(EnemyUnit& unit, float h, float rate) {
  if (unit.pos.y > h) unit.pos.y -= unit.timer * 10 * rate;
  return unit.pos.y < h;
}

// The usual landing: on the ground, with the fall clock restarted. For the types that land
// this way a knockback's clock restarts too, so the knockback runs on.
void Land(EnemyUnit& unit, float h) {
  unit.pos.y = h;
  unit.timer = 0;
}

// A shot every `period` frames after `after`, staggered by slot.
bool ShotDue(const EnemyUnit& unit, int slot, int32_t after, int32_t period) {
  return unit.age > after && unit.age % period == 2 * slot;
}

bool EveryFifthFrame(const EnemyUnit& unit) { return unit.age % 5 == 0; }

float Facing(const EnemyUnit& unit) { return float(FacingYaw(unit.pos, playerPos)); }

void TurnToFacePlayer(EnemyUnit& unit) { unit.yaw = TurnToward(unit.yaw, FacingYaw(unit.pos, playerPos), TURN_SLOW); }

// Flyers that keep the player at a bearing turn with a dead zone toward the reverse target.
void TurnToReverseTarget(EnemyUnit& unit) {
  unit.yaw = TurnToward(unit.yaw, ReverseTargetYaw(unit.pos, playerPos), TURN_FAST, TURN_SLOW);
}

// Number of live units (state 1 or more) in slots from..to-1.
int CountLive(const EnemyGroup& group, int from, int to) {
  int n = 0;
  for (int s = from; s < to; ++s) n += group.units[s].state >= 1 ? 1 : 0;
  return n;
}

// ---- Types small enough to be one step ----

// Chaser that fires now and then.
void UpdateEnemyType1(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (unit.pos.y < 100) unit.pos.y = 100;
  unit.yaw = Facing(unit);
  Advance(unit, unit.speed);
  if (ShotDue(unit, u, 300, 600)) FireAimedShot(g, u);
}

// A slow circle.
void UpdateEnemyType2(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  unit.yaw = float(unit.age / 180.0);
  Advance(unit, unit.speed);
}

// High turret that rings the player with bullets at a swaying rate.
void UpdateEnemyType4(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  Ease(unit.pos.y, 1500, 60);
  const double c = std::cos(Degrees(unit.age));
  unit.yaw = float(c * PI + 1);
  int k = int((c + 1) * 100);
  if (k < 6) k = 5;
  if (unit.age > 300 && unit.age % k == 0 && unit.playerDistance > 1600) FireRing32(g, u);
}

// Big slow orbit around the player.
void UpdateEnemyType5(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  const float w = unit.age * unit.speed;
  Ease(unit.pos.x, playerPos.x + 7200 * std::cos(w), 60);
  Ease(unit.pos.z, playerPos.z + 7200 * std::sin(w), 60);
  unit.pos.y += 20 * std::sin(unit.age * 0.05f);
  unit.yaw = float(std::cos(Degrees(unit.age)) * PI + 1);
}

// Spinning block that answers hits with a spread.
void UpdateEnemyType13(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (FallTo(unit, 10, 0.1f)) {
    unit.pos.y = 10;
    SpawnRingAtEnemy(g, u);
  }
  if (unit.age % 100 < 15 && unit.age > 15) unit.yaw = float(unit.yaw + SIX_DEGREES);
  if (unit.hp != unit.previousHp && unit.timer > 10 && unit.knockbackKind == 0) {
    FireSpread8(g, u);
    unit.timer = 0;
  }
  unit.previousHp = unit.hp;
}

// The floaters of types 22 and 23: face the player, spin, bob.
void Float(EnemyUnit& unit) {
  unit.yaw = Facing(unit);
  unit.pitch = float(unit.pitch + SIX_DEGREES);
  unit.pos.y += std::sin(unit.age * 0.05f) * unit.speed;
}

void UpdateEnemyType22(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  Float(unit);
  if (ShotDue(unit, u, 300, 300)) FireAimedShot(g, u);
  if (EveryFifthFrame(unit)) SpawnFireSparksAtEnemy(g, u);
}

// Leaper: rises, shoots, dives under the floor and comes back, splashing as it crosses 0.
void UpdateEnemyType41(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  const float startY = unit.pos.y;
  const int32_t c = unit.age > 300 ? (unit.age - 301) % 300 + 1 : unit.age;
  const int32_t p = c % 300;
  if (p < 180) Ease(unit.pos.y, 500, 10);
  if (c == 120) FireAimedShot(g, u);
  if (c == 180) unit.timer = 0;
  if (p > 180) {
    if (unit.pos.y > -500) {
      unit.pos.y -= unit.timer * 10 * 0.1f;
    } else {
      unit.pos.y = -500;
    }
    unit.yaw = Facing(unit);
  }
  if ((startY >= 0) != (unit.pos.y >= 0)) SpawnExplosionRing(unit.pos);
}

// Burst piece of type 43: slows down and bounces away.
void UpdateEnemyType43(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  unit.speed *= 0.95f;
  if (FallTo(unit, GROUND_Y, 0.1f) && unit.knockbackKind == 0) unit.timer = 0;
  unit.contactDamage = unit.knockbackKind == 0 ? 1 : 0;
  Advance(unit, 3 * unit.speed);
  unit.pos.y += 10 * unit.speed - unit.timer * 10 * 0.1f;
}

// Big spinner that holds the group origin and rings the player.
void UpdateEnemyType55(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  const Vector3 o = GroupOf(g).origin;
  Ease(unit.pos.x, o.x, 20);
  Ease(unit.pos.z, o.z, 20);
  Ease(unit.pos.y, 500, 20);
  unit.yaw += 0.05f;
  unit.pos.y -= 2 * std::sin(Degrees(unit.age));
  if (unit.age > 180 && unit.age % 120 == 0) FireRing32(g, u);
}

// Pulsing spinner that bursts bullets every three seconds.
void UpdateEnemyType56(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  const Vector3 o = GroupOf(g).origin;
  if (FallTo(unit, 500, 0.1f)) unit.pos.y = 500;
  Ease(unit.pos.x, o.x, 20);
  Ease(unit.pos.z, o.z, 20);
  unit.yaw += 0.05f;
  unit.size = float(5 - std::fabs(std::sin(unit.age / 15.0 * PI)));
  if (unit.age > 1 && unit.age % 180 == 0) FireRandomBurst16(g, u);
}

// Turret that shoots when the player comes near.
void UpdateEnemyType62(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  unit.yaw += (Facing(unit) - unit.yaw) / 10;
  unit.pos.y -= 2 * std::sin(Degrees(unit.age));
  if (unit.playerDistance < 3600 && unit.age % 120 == 2 * u) FireAimedShot(g, u);
  if (EveryFifthFrame(unit)) SpawnFireSparksAtEnemy(g, u);
}

// ---- Shared steps of the larger behaviours ----

// The bouncers of types 21 and 24: a hop that restarts on each landing unless a knockback
// holds the clock.
void Bounce(int g, int u, bool hurts) {
  EnemyUnit& unit = UnitOf(g, u);
  if (unit.pos.y > GROUND_Y) unit.pos.y -= unit.timer * 10 * 0.1f;
  if (unit.pos.y < GROUND_Y) {
    if (unit.knockbackKind == 0) unit.timer = 0;
    unit.yaw = Facing(unit);
    SpawnRingAtEnemy(g, u);
  }
  unit.contactDamage = hurts && unit.knockbackKind == 0 ? 1 : 0;
  unit.pitch = float(unit.pitch + SIX_DEGREES);
  Advance(unit, unit.speed);
  unit.pos.y += 10 * unit.speed - unit.timer * 10 * 0.1f;
}

// The hover of types 51 and 53 while young: drift out from the group origin along the
// spawn heading, up by the spawn pitch.
void Hover(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  const Vector3 o = GroupOf(g).origin;
  Ease(unit.pos.x, o.x + 150 * unit.speed * std::cos(unit.yaw), 20);
  Ease(unit.pos.y, o.y + 1000 * std::sin(unit.pitch), 20);
  Ease(unit.pos.z, o.z + 150 * unit.speed * std::sin(unit.yaw), 20);
}

// Worms: the live units form a chain in slot order; the first leads, every other one
// follows the nearest live unit before it, a spacing behind it.
struct Worm {
  int32_t type;
  float spacing;
  float easing;
};
constexpr Worm WORMS[] = {{44, 200, 3}, {54, 100, 5}, {63, 200, 5}};

constexpr double WAVE_PITCH = 0.3926990794125;  // 22.5 degrees

void WaveHead(EnemyUnit& unit) {
  unit.pitch = float(WAVE_PITCH * std::sin(unit.age / 60.0 * PI));
  unit.pos.y += 30 * unit.pitch;
}

void UpdateWorm(int g, int u, const Worm& worm) {
  EnemyGroup& group = GroupOf(g);
  EnemyUnit& unit = group.units[u];
  int lead = -1;
  for (int s = u - 1; s >= 0; --s) {
    if (group.units[s].state >= 1) {
      lead = s;
      break;
    }
  }
  if (lead < 0) {
    switch (worm.type) {
      case 44:
        if (FallTo(unit, GROUND_Y, 0.2f)) Land(unit, GROUND_Y);
        TurnToFacePlayer(unit);
        Advance(unit, unit.speed);
        break;
      case 54:
        TurnToFacePlayer(unit);
        WaveHead(unit);
        Advance(unit, unit.speed);
        break;
      case 63: {
        // Tangent to a circle around the player.
        const double tangent = -(std::atan2(unit.pos.z - playerPos.z, unit.pos.x - playerPos.x) + HALF_PI);
        unit.yaw = TurnToward(unit.yaw, tangent, TURN_SLOW);
        WaveHead(unit);
        Ease(unit.pos.x, playerPos.x + 4800 * std::cos(Degrees(unit.age)), 30);
        Ease(unit.pos.z, playerPos.z + 4800 * std::sin(Degrees(unit.age)), 30);
        break;
      }
    }
  } else {
    const EnemyUnit& leader = group.units[lead];
    unit.yaw = TurnToward(unit.yaw, FacingYaw(unit.pos, leader.pos), TURN_SLOW);
    Ease(unit.pos.x, leader.pos.x + worm.spacing * std::cos(PI - leader.yaw), worm.easing);
    Ease(unit.pos.z, leader.pos.z + worm.spacing * std::sin(PI - leader.yaw), worm.easing);
    if (worm.type == 44) {
      if (FallTo(unit, GROUND_Y, 0.2f)) Land(unit, GROUND_Y);
    } else {
      unit.pitch = std::atan2(leader.pos.y - unit.pos.y, worm.spacing);
      unit.pos.y += (leader.pos.y - unit.pos.y) / 10;
    }
  }
  switch (worm.type) {
    case 44:
      unit.contactDamage = unit.knockbackKind == 0 ? 1 : 0;
      if (unit.age % 400 == 0) FireStraightShot(g, u);
      break;
    case 54:
      if (unit.age > 300 && unit.age % 200 == 0) FireAimedShot(g, u);
      break;
    case 63:
      if (unit.age > 300 && unit.age % 200 == 0) FireSlowAimedShot(g, u);
      if (EveryFifthFrame(unit)) SpawnFireSparksAtEnemy(g, u);
      break;
  }
}

// The thrown object's end: a blast dome where it lies, and it is gone without dying.
void EndThrownObject(EnemyUnit& unit) {
  StartFieldObjectGroup(FIELD_PATTERN_DOME, 1, unit.pos);
  unit.state = 0;
}

// Blasts of the thrown object: at 180, then every 20 frames from 241, and every 5 from 381.
bool ThrownObjectBlastDue(int32_t a) {
  return (a < 240 && a % 60 == 0) || (a >= 241 && a % 20 == 0) || (a >= 381 && a % 5 == 0);
}

bool NearBoss(const EnemyUnit& unit) {
  const BossRecord& boss = CurrentBoss();
  return std::fabs(unit.pos.x - boss.pos.x) < 1800 && std::fabs(unit.pos.y - boss.pos.y) < 1800 &&
         std::fabs(unit.pos.z - boss.pos.z) < 1800;
}

}  // namespace

void UpdateEnemyType11(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (FallTo(unit, GROUND_Y, 0.1f)) {
    unit.pos.y = GROUND_Y;
    SpawnRingAtEnemy(g, u);
  }
  const int32_t m = unit.age % 100;
  if (m < 15 && unit.age > 15) {
    if (m == 0) {
      unit.yaw = float(Rand(4) * HALF_PI);
      if (unit.age % 400 == 0) FireStraightShot(g, u);
    }
    unit.pitch = float(unit.pitch + SIX_DEGREES);
    Advance(unit, unit.speed);
  }
  if (m == 15) SpawnRingAtEnemy(g, u);
}

void UpdateEnemyType12(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  unit.contactDamage = 0;
  if (FallTo(unit, GROUND_Y, 0.1f)) {
    // It hurts only in the frame it lands.
    unit.pos.y = GROUND_Y;
    unit.contactDamage = 1;
    SpawnRingAtEnemy(g, u);
  }
  if (unit.age % 300 == 0) {
    unit.timer = 0;
    SpawnRingAtEnemy(g, u);
  }
  if (unit.age % 300 < 60 && unit.age > 60) {
    if (unit.age % 100 == 0) unit.yaw = Facing(unit);
    unit.pitch = float(unit.pitch + SIX_DEGREES);
    Advance(unit, unit.speed);
    unit.pos.y += 0.6f * unit.speed;
  }
}

void UpdateEnemyType21(int g, int u) {
  Bounce(g, u, true);
  if (ShotDue(UnitOf(g, u), u, 300, 600)) FireAimedShot(g, u);
}

void UpdateEnemyType23(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  Float(unit);
  if (unit.age > 300) {
    const int32_t m = unit.age % 300;
    if (m < 60) {
      // Slides aside, one way for even slots and the other for odd ones.
      const double w = (u + 0.5) * PI - unit.yaw;
      unit.pos.x += std::cos(w) * (60 - m);
      unit.pos.z += std::sin(w) * (60 - m);
    }
    if (m == 2 * u) FireAimedShot(g, u);
  }
  if (EveryFifthFrame(unit)) SpawnFireSparksAtEnemy(g, u);
}

void UpdateEnemyType24(int g, int u) {
  Bounce(g, u, false);
  if (ShotDue(UnitOf(g, u), u, 300, 300)) FireMirroredFan3(g, u);
}

void UpdateEnemyType31(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (FallTo(unit, GROUND_Y, 0.1f)) Land(unit, GROUND_Y);
  unit.speed = float((std::sin(unit.timer / 120.0) + 1) * 50);
  unit.contactDamage = unit.speed > 45 && unit.knockbackKind == 0 ? 1 : 0;
  TurnToFacePlayer(unit);
  unit.pitch = float(unit.pitch + FORTY_FIVE_DEGREES);
  Advance(unit, unit.speed);
}

void UpdateEnemyType32(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (FallTo(unit, GROUND_Y, 0.2f)) Land(unit, GROUND_Y);
  TurnToFacePlayer(unit);
  Advance(unit, unit.speed);
}

void UpdateEnemyType33(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (FallTo(unit, GROUND_Y, 0.1f)) {
    unit.knockbackKind = 0;
    Land(unit, GROUND_Y);
  }
  unit.speed = float((std::sin(unit.timer / 60.0) + 1) * 15);
  unit.contactDamage = unit.speed > 10 && unit.knockbackKind == 0 ? 1 : 0;
  TurnToFacePlayer(unit);
  unit.pitch = float(unit.pitch + FORTY_FIVE_DEGREES);
  Advance(unit, unit.speed);
  // Grows slowly as it rolls, and faster in every frame it is hit.
  unit.size += unit.speed * 0.0001f;
  if (unit.hp != unit.previousHp) unit.size += 0.2f;
  unit.previousHp = unit.hp;
  unit.size = std::min(unit.size, 100.0f);
  unit.radius = std::min(unit.radius + unit.speed * 0.001f, 1000.0f);
}

void UpdateEnemyType42(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  TurnToReverseTarget(unit);
  if (unit.playerDistance > 4800) {
    unit.pos.x += unit.speed * std::cos(PI - unit.yaw);
    unit.pos.z += unit.speed * std::sin(PI - unit.yaw);
  } else {
    const int32_t m = unit.age % 120;
    if (m <= 19) {
      const double side = -unit.yaw - (u + 0.5) * PI;
      unit.pos.x += unit.speed * std::cos(side);
      unit.pos.z += unit.speed * std::sin(side);
    } else if (m >= 61 && m <= 79) {
      unit.pos.y += (unit.age / 120) % 2 == 0 ? unit.speed : -unit.speed;
    }
  }
  unit.pos.y = std::clamp(unit.pos.y, GROUND_Y, 2500.0f);
  if (ShotDue(unit, u, 300, 150)) FireAimedShot(g, u);
}

void UpdateEnemyType44(int g, int u) { UpdateWorm(g, u, WORMS[0]); }
void UpdateEnemyType54(int g, int u) { UpdateWorm(g, u, WORMS[1]); }
void UpdateEnemyType63(int g, int u) { UpdateWorm(g, u, WORMS[2]); }

void UpdateEnemyType51(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (unit.age < 160) Hover(g, u);
  if (unit.age > 160) {
    unit.yaw += (Facing(unit) - unit.yaw) / 10;
    unit.pos.y -= 2 * std::sin(Degrees(unit.age));
  }
  if (ShotDue(unit, u, 180, 120)) FireAimedShot(g, u);
  if (unit.age > 540) unit.size *= 0.9f;
  if (unit.age > 600) unit.state = 0;  // leaves without dying: no score, no debris
}

void UpdateEnemyType52(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  auto explode = [&](Vector3 at) {
    SpawnRingAtPoint(at, 0, 0, 4800);
    StartFieldObjectGroup(FIELD_PATTERN_FLASH, 1, at);
    unit.state = 0;  // gone without dying: no score, no debris
  };
  if (FallTo(unit, 100, 0.1f)) {
    explode(Vector3{unit.pos.x, 100, unit.pos.z});
    return;
  }
  if (unit.pitch > -HALF_PI) unit.pitch = float(unit.pitch - TURN_FAST);
  unit.pos.x += unit.speed * std::cos(unit.yaw);
  unit.pos.z += unit.speed * std::sin(unit.yaw);
  const float dx = unit.pos.x - playerPos.x, dy = unit.pos.y - playerPos.y, dz = unit.pos.z - playerPos.z;
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < 8 * unit.radius) explode(unit.pos);
}

void UpdateEnemyType53(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  if (unit.age < 160) {
    Hover(g, u);
    unit.timer = 0;
  }
  if (unit.age == 160) unit.speed = 5;
  if (FallTo(unit, GROUND_Y, 0.1f)) {
    unit.timer = 0;
    unit.yaw = Facing(unit);
    SpawnRingAtEnemy(g, u);
  }
  unit.contactDamage = unit.knockbackKind == 0 ? 1 : 0;
  if (unit.age > 160) {
    unit.pitch = float(unit.pitch + SIX_DEGREES);
    unit.pos.y += 10 * unit.speed - unit.timer * 10 * 0.1f;
  }
}

void UpdateEnemyType61(int g, int u) {
  EnemyUnit& unit = UnitOf(g, u);
  const Vector3 o = GroupOf(g).origin;
  const int32_t a = unit.age;
  if (a < 160) {
    // In flight: an arc toward a point far along its heading.
    Ease(unit.pos.x, o.x + 9600 * std::cos(unit.yaw), 20);
    Ease(unit.pos.z, o.z + 9600 * std::sin(unit.yaw), 20);
    unit.pos.y += unit.speed - unit.timer * 10 * 0.1f;
    unit.pitch = float(unit.pitch - 0.157079631765);
    if (unit.pos.y < GROUND_Y) {
      unit.speed = 5;
      unit.timer = 0;
      SpawnRingAtEnemy(g, u);
    }
  }
  if (a == 160) unit.speed = 5;
  if (a > 160) {
    if (ThrownObjectBlastDue(a)) {
      StartFieldObjectGroup(FIELD_PATTERN_SPHERE, 1, unit.pos);
      soundRequest = SOUND_BLAST;
      PlayRequestedSound();
    }
    if (FallTo(unit, GROUND_Y, 0.1f)) unit.pos.y = GROUND_Y;
    unit.pitch = 0;
    if (NearBoss(unit)) {
      StrikeBossWithThrownObject(CurrentBoss(), unit);
      EndThrownObject(unit);
      return;
    }
  }
  if (unit.knockbackKind == 3) {
    // Batted by the last melee step.
    unit.pos.x += 300 * std::cos(playerHeading);
    unit.pos.z += 300 * std::sin(playerHeading);
    unit.pos.y += 300;
  }
  if (a >= 500) EndThrownObject(unit);
}

void UpdateEnemyType64(int g, int u) {
  EnemyGroup& group = GroupOf(g);
  EnemyUnit& unit = group.units[u];
  TurnToReverseTarget(unit);
  // Here speed is the easing divisor: the ring tightens its grip as it settles.
  if (unit.speed > 30) unit.speed -= 0.2f;
  const int count = std::clamp(group.unitCount, 0, ENEMY_UNIT_COUNT);
  const int n = CountLive(group, 0, count);
  const int r = CountLive(group, 0, std::min(u + 1, count));
  if (n == 0) return;
  const double v = 2.0 * r / n;
  double angle = (v + 0.5) * PI;
  if (unit.age >= 360) angle = (2 * std::sin(unit.age / 720.0 * PI) + v + 0.5) * PI;
  Ease(unit.pos.x, playerPos.x + 3600 * std::cos(angle), unit.speed);
  Ease(unit.pos.z, playerPos.z + 3600 * std::sin(angle), unit.speed);
  Ease(unit.pos.y, playerPos.y, 3);
  if (ShotDue(unit, u, 300, 120)) FireSlowAimedShot(g, u);
  if (EveryFifthFrame(unit)) SpawnFireSparksAtEnemy(g, u);
}

namespace {

using Behaviour = void (*)(int group, int unit);
constexpr int BEHAVIOUR_TYPE_COUNT = 65;

// Behaviour by type; the empty entries do nothing.
constexpr std::array<Behaviour, BEHAVIOUR_TYPE_COUNT> BEHAVIOURS = [] {
  std::array<Behaviour, BEHAVIOUR_TYPE_COUNT> t{};
  t[1] = UpdateEnemyType1;
  t[2] = UpdateEnemyType2;
  t[4] = UpdateEnemyType4;
  t[5] = UpdateEnemyType5;
  t[11] = UpdateEnemyType11;
  t[12] = UpdateEnemyType12;
  t[13] = UpdateEnemyType13;
  t[21] = UpdateEnemyType21;
  t[22] = UpdateEnemyType22;
  t[23] = UpdateEnemyType23;
  t[24] = UpdateEnemyType24;
  t[31] = UpdateEnemyType31;
  t[32] = UpdateEnemyType32;
  t[33] = UpdateEnemyType33;
  t[41] = UpdateEnemyType41;
  t[42] = UpdateEnemyType42;
  t[43] = UpdateEnemyType43;
  t[44] = UpdateEnemyType44;
  t[51] = UpdateEnemyType51;
  t[52] = UpdateEnemyType52;
  t[53] = UpdateEnemyType53;
  t[54] = UpdateEnemyType54;
  t[55] = UpdateEnemyType55;
  t[56] = UpdateEnemyType56;
  t[61] = UpdateEnemyType61;
  t[62] = UpdateEnemyType62;
  t[63] = UpdateEnemyType63;
  t[64] = UpdateEnemyType64;
  return t;
}();

}  // namespace

void UpdateEnemyBehaviour(int g, int u) {
  const int32_t type = enemyGroups[g].units[u].type;
  if (type < 0 || type >= BEHAVIOUR_TYPE_COUNT) return;
  if (BEHAVIOURS[type] != nullptr) BEHAVIOURS[type](g, u);
}
