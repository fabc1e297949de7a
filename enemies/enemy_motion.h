// Headings, turning and easing shared by the wave spawners, the enemy update, the
// behaviours and the bullet patterns. Units head by yaw y as (cos(-y), sin(-y)); bullets
// head by yaw h as (cos(h), sin(h)): the two sign conventions meet here.
#pragma once
#include <cmath>

#include "action/angles.h"
#include "platform/services.h"
#include "state/combat_pools.h"
#include "state/pi.h"
#include "state/shared_state.h"
#include "state/shared_types.h"
#include "state/stage_state.h"

namespace EnemyMotion {

constexpr double PI = GAME_PI_D;
constexpr double HALF_PI = HALF_PI_D;
constexpr double TWO_PI = TWO_PI_D;
// Turning steps of the behaviours (about 0.9 and 1.8 degrees).
constexpr double TURN_SLOW = 0.01570796282539966;
constexpr double TURN_FAST = 0.03141592565079932;
// A pitch steeper than this is snapped to a right angle (about 91.8 degrees).
constexpr double PITCH_SNAP = 1.6022122140424377;

// rand(n): a whole number from 0 to n inclusive.
inline int Rand(int n) { return Kit::RandomUpTo(n); }

// Degrees to radians as the game converts them.
inline double Degrees(double deg) { return deg / 180.0 * PI; }

// Yaw that makes a unit at `from` face `target`.
inline double FacingYaw(const Vector3& from, const Vector3& target) {
  return -(std::atan2(from.z - target.z, from.x - target.x) + PI);
}

// The "reverse target" some flyers aim with: the facing yaw without its half turn.
inline double ReverseTargetYaw(const Vector3& from, const Vector3& target) {
  return -std::atan2(from.z - target.z, from.x - target.x);
}

// Horizontal distance between two points.
inline float HorizontalDistance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a.z - b.z) * (a.z - b.z) + (a.x - b.x) * (a.x - b.x));
}

// Moves a unit forward along its yaw.
inline void Advance(EnemyUnit& unit, double v) {
  unit.pos.x += v * std::cos(-unit.yaw);
  unit.pos.z += v * std::sin(-unit.yaw);
}

// The one wrap of the game's angles into -pi..pi.
using ::WrapAngle;

// Turns `yaw` one step toward `target`; differences within the dead zone leave it.
inline float TurnToward(float yaw, double target, double step, double deadZone = 0.0) {
  const double d = WrapAngle(target - yaw);
  if (d > deadZone) return float(yaw + step);
  if (d < -deadZone) return float(yaw - step);
  return yaw;
}

// Moves a value 1/n of the way to its target.
inline void Ease(float& value, double target, double n) { value = float(value + (target - value) / n); }

// The current stage's boss record (an out-of-range stage index reads the first record).
inline BossRecord& CurrentBoss() {
  const int i = stageIndex >= 0 && stageIndex < BOSS_RECORD_COUNT ? stageIndex : 0;
  return bossRecords[i];
}

}  // namespace EnemyMotion
