// Bullet patterns: one table row per pattern, read by one step in three parts: arming in
// the group's first frame, the release of waiting bullets, and the flight bookkeeping with
// the pattern's special motion and trail.
#include "enemies/bullet_patterns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "action/effects.h"
#include "enemies/enemy_motion.h"
#include "state/combat_pools.h"
#include "state/player_state.h"

using namespace EnemyMotion;

namespace {

constexpr float NO_LIMIT = std::numeric_limits<float>::infinity();

// Which free bullets the pattern arms.
enum class Take : uint8_t { First, Every };

// Where an armed bullet starts (o is the group origin).
enum class Start : uint8_t {
  Origin,
  Out500,        // 500 along the bullet's own yaw from o
  AimedOut500,   // aimed first, then 500 along the aimed yaw
  Above500,      // o raised by 500
  Height200,     // (o.x, 200, o.z) whatever o.y is
};

enum class Muzzle : uint8_t { None, Each, FirstOnly };
enum class Heading : uint8_t { Aimed, Preset, Zero };
enum class Release : uint8_t { None, FirstAt, AllAt, Stream };

// The special motion and trail of a flying bullet.
enum class Flight : uint8_t {
  Plain,
  Homing,       // 6: slows, coasts, then bends toward the player
  Lob,          // 7, 11: bends down to a floor at 100 and burns there
  Lightning,    // 10: keeps its speed, bends toward a near player, crackles
  FallingHearts,  // 14: bends down without a floor, trailing hearts
  FastHearts,   // 15: hearts at a random beat
  Rising,       // 16: bends up, trailing fire, gone after 100 frames
  Spiral,       // 20: curls for 60 frames, then flies straight
  Fading,       // 22: gone with an impact after 200 frames
};

struct BulletPattern {
  int32_t pattern;
  Take take;
  Start start;
  float minDistance, maxDistance;  // armed only while minDistance < d < maxDistance
  int32_t armState;                // 1 waiting, 2 flying at once
  float speed;
  Muzzle muzzle;
  Heading yaw;
  Heading pitch;
  Release release;
  int32_t releaseAge;
  Flight flight;
};

// clang-format off
constexpr BulletPattern BULLET_PATTERNS[] = {
  // pat take         start                min   max       arm speed muzzle         yaw               pitch             release           age flight
  {1,  Take::First, Start::Origin,      400,  10000,    1,  120, Muzzle::Each,      Heading::Aimed,  Heading::Aimed,  Release::FirstAt, 15, Flight::Plain},
  {2,  Take::First, Start::Origin,      400,  10000,    1,  120, Muzzle::Each,      Heading::Preset, Heading::Zero,   Release::FirstAt, 30, Flight::Plain},
  {3,  Take::Every, Start::Out500,      400,  10000,    1,  60,  Muzzle::Each,      Heading::Preset, Heading::Aimed,  Release::AllAt,   30, Flight::Plain},
  {4,  Take::Every, Start::Out500,      400,  10000,    2,  120, Muzzle::None,      Heading::Preset, Heading::Zero,   Release::None,    0,  Flight::Plain},
  {5,  Take::Every, Start::Out500,      400,  10000,    2,  120, Muzzle::None,      Heading::Preset, Heading::Aimed,  Release::None,    0,  Flight::Plain},
  {6,  Take::Every, Start::Out500,      400,  10000,    2,  120, Muzzle::None,      Heading::Preset, Heading::Preset, Release::None,    0,  Flight::Homing},
  {7,  Take::Every, Start::Above500,    -NO_LIMIT, 20000, 2, 30,  Muzzle::None,      Heading::Preset, Heading::Preset, Release::None,    0,  Flight::Lob},
  {8,  Take::Every, Start::Out500,      400,  10000,    1,  120, Muzzle::Each,      Heading::Preset, Heading::Preset, Release::AllAt,   30, Flight::Plain},
  {9,  Take::Every, Start::Origin,      400,  10000,    2,  120, Muzzle::None,      Heading::Preset, Heading::Preset, Release::None,    0,  Flight::Plain},
  {10, Take::Every, Start::Height200,   -NO_LIMIT, 20000, 2, 180, Muzzle::None,      Heading::Preset, Heading::Preset, Release::None,    0,  Flight::Lightning},
  {11, Take::Every, Start::Out500,      -NO_LIMIT, 20000, 2, 120, Muzzle::None,      Heading::Preset, Heading::Preset, Release::None,    0,  Flight::Lob},
  {12, Take::Every, Start::Out500,      400,  10000,    1,  60,  Muzzle::Each,      Heading::Preset, Heading::Aimed,  Release::AllAt,   30, Flight::Plain},
  {13, Take::Every, Start::AimedOut500, 400,  10000,    1,  60,  Muzzle::FirstOnly, Heading::Aimed,  Heading::Aimed,  Release::Stream,  15, Flight::Plain},
  {14, Take::Every, Start::Out500,      -NO_LIMIT, 20000, 2, 30,  Muzzle::None,      Heading::Preset, Heading::Preset, Release::None,    0,  Flight::FallingHearts},
  {15, Take::Every, Start::Out500,      500,  NO_LIMIT, 2,  270, Muzzle::None,      Heading::Preset, Heading::Aimed,  Release::None,    0,  Flight::FastHearts},
  {16, Take::Every, Start::Out500,      -NO_LIMIT, 20000, 2, 30,  Muzzle::None,      Heading::Preset, Heading::Preset, Release::None,    0,  Flight::Rising},
  {18, Take::First, Start::Origin,      400,  10000,    2,  120, Muzzle::None,      Heading::Aimed,  Heading::Aimed,  Release::None,    0,  Flight::Plain},
  {19, Take::Every, Start::Out500,      400,  10000,    2,  120, Muzzle::None,      Heading::Preset, Heading::Aimed,  Release::None,    0,  Flight::Plain},
  {20, Take::Every, Start::Out500,      400,  10000,    2,  60,  Muzzle::None,      Heading::Preset, Heading::Zero,   Release::None,    0,  Flight::Spiral},
  {21, Take::First, Start::Origin,      200,  10000,    2,  120, Muzzle::None,      Heading::Preset, Heading::Zero,   Release::None,    0,  Flight::Plain},
  {22, Take::First, Start::Origin,      400,  10000,    1,  30,  Muzzle::Each,      Heading::Aimed,  Heading::Aimed,  Release::FirstAt, 15, Flight::Fading},
};
// clang-format on

// Homing and lightning turns (4.5 and 2.25 degrees a frame), the spiral's curl (3.6).
constexpr double HOMING_TURN = 0.07853981705283446;
constexpr double LIGHTNING_TURN = 0.03926990852641723;
constexpr double SPIRAL_TURN = 0.06283185130159864;
constexpr double PITCH_BEND = 0.03;
constexpr int32_t HEART_COLOUR_PINK = 7;

const BulletPattern* FindBulletPattern(int32_t pattern) {
  for (const BulletPattern& row : BULLET_PATTERNS) {
    if (row.pattern == pattern) return &row;
  }
  return nullptr;
}

int UsedBullets(const BulletGroup& group) { return std::clamp(group.bulletCount, 0, BULLET_COUNT); }

void ArmVolley(int g, const BulletPattern& row) {
  BulletGroup& group = bulletGroups[g];
  const Vector3 o = group.origin;
  const float d = HorizontalDistance(playerPos, o);
  const double aimedYaw = std::atan2(playerPos.z - o.z, playerPos.x - o.x);
  const double aimedPitch = std::atan2(playerPos.y - o.y, d);
  const bool inRange = row.minDistance < d && d < row.maxDistance;

  for (int i = 0; i < UsedBullets(group); ++i) {
    Bullet& bullet = group.bullets[i];
    if (bullet.state != 0) continue;
    if (row.yaw == Heading::Aimed) bullet.yaw = float(aimedYaw);
    switch (row.start) {
      case Start::Origin:
        bullet.pos = o;
        break;
      case Start::Out500:
      case Start::AimedOut500:
        bullet.pos = Vector3{float(o.x + 500 * std::cos(bullet.yaw)), o.y, float(o.z + 500 * std::sin(bullet.yaw))};
        break;
      case Start::Above500:
        bullet.pos = Vector3{o.x, o.y + 500, o.z};
        break;
      case Start::Height200:
        bullet.pos = Vector3{o.x, 200, o.z};
        break;
    }
    bullet.playerDistance = d;
    if (inRange) {
      bullet.state = row.armState;
      bullet.age = 0;
      bullet.speed = row.speed;
      if (row.pitch == Heading::Aimed) bullet.pitch = float(aimedPitch);
      if (row.pitch == Heading::Zero) bullet.pitch = 0;
      if (row.muzzle == Muzzle::Each || (row.muzzle == Muzzle::FirstOnly && i == 0)) SpawnBulletMuzzleFlash(g, i);
    }
    if (row.take == Take::First) break;
  }
}

void ReleaseWaiting(BulletGroup& group, const BulletPattern& row) {
  bool due = false;
  bool all = false;
  switch (row.release) {
    case Release::None:
      return;
    case Release::FirstAt:
      due = group.age == row.releaseAge;
      break;
    case Release::AllAt:
      due = group.age == row.releaseAge;
      all = true;
      break;
    case Release::Stream:
      due = group.age >= row.releaseAge && group.age % 5 == 0;
      break;
  }
  if (!due) return;
  for (int i = 0; i < UsedBullets(group); ++i) {
    Bullet& bullet = group.bullets[i];
    if (bullet.state != 1) continue;
    bullet.state = 2;
    bullet.age = 0;
    if (!all) return;
  }
}

// Turns a bullet's yaw one step toward the player.
void TurnBulletToPlayer(Bullet& bullet, double step) {
  const double target = std::atan2(playerPos.z - bullet.pos.z, playerPos.x - bullet.pos.x);
  const double d = WrapAngle(target - bullet.yaw);
  if (d > 0) bullet.yaw = float(bullet.yaw + step);
  if (d < 0) bullet.yaw = float(bullet.yaw - step);
}

// Bends the pitch down by one step, snapping past the vertical to straight down.
void BendDown(Bullet& bullet) {
  if (bullet.pitch > -HALF_PI) bullet.pitch = float(bullet.pitch - PITCH_BEND);
  if (bullet.pitch < -PITCH_SNAP) bullet.pitch = float(-HALF_PI);
}

void FlyBullet(int g, int i, const BulletPattern& row) {
  Bullet& bullet = bulletGroups[g].bullets[i];
  const int32_t a = bullet.age;
  bullet.playerDistance = HorizontalDistance(bullet.pos, playerPos);
  if (row.flight == Flight::Spiral && a < 60) {
    // The curl moves the bullet before its previous position is taken.
    bullet.yaw = float(bullet.yaw + SPIRAL_TURN);
    bullet.pos.x += 10 * std::cos(bullet.yaw);
    bullet.pos.z += 10 * std::sin(bullet.yaw);
  }
  bullet.previousPos = bullet.pos;

  switch (row.flight) {
    case Flight::Plain:
    case Flight::Spiral:
      break;
    case Flight::Homing:
      if (a < 30) bullet.speed *= 0.92f;
      if (a >= 181 && a <= 239) {
        TurnBulletToPlayer(bullet, HOMING_TURN);
        bullet.pitch = std::atan2(playerPos.y - bullet.pos.y, bullet.playerDistance);
        bullet.speed += 1;
      }
      if (a % 5 == 0) SpawnFireSparksAtBullet(g, i);
      break;
    case Flight::Lob:
      BendDown(bullet);
      if (bullet.pos.y < 100) {
        // Rests on the floor level; a bullet that passed the floor in one move is already
        // below the ground and expires in the move pass instead.
        bullet.pos.y = 100;
        bullet.speed = 0;
      }
      if (a % 5 == 0) SpawnDarkFireSparksAtBullet(g, i);
      if (a > 300) bullet.state = 0;
      break;
    case Flight::Lightning:
      bullet.speed = 180;
      if (bullet.playerDistance < 6400 && a < 60) TurnBulletToPlayer(bullet, LIGHTNING_TURN);
      if (a % 4 == 0) SpawnLightningAtBullet(g, i);
      break;
    case Flight::FallingHearts:
      BendDown(bullet);
      if (a % 15 == 0) SpawnHeartParticlesAtBullet(g, i, HEART_COLOUR_PINK);
      break;
    case Flight::FastHearts: {
      const int r = Rand(3);
      if (a % 4 == r) SpawnHeartParticlesAtBullet(g, i, HEART_COLOUR_PINK);
      break;
    }
    case Flight::Rising:
      if (bullet.pitch < HALF_PI) bullet.pitch = float(bullet.pitch + PITCH_BEND);
      if (bullet.pitch > PITCH_SNAP) bullet.pitch = float(HALF_PI);
      if (a % 5 == 0) SpawnFireSparksAtBullet(g, i);
      if (a > 100) bullet.state = 0;
      break;
    case Flight::Fading:
      if (a > 200) {
        bullet.state = 0;
        bullet.age = 0;
        SpawnBulletImpact(g, i);
      }
      break;
  }
}

}  // namespace

void UpdateBulletPattern(int g) {
  const BulletPattern* row = FindBulletPattern(bulletGroups[g].pattern);
  if (row == nullptr) return;
  if (bulletGroups[g].age == 0) ArmVolley(g, *row);
  ReleaseWaiting(bulletGroups[g], *row);
  for (int i = 0; i < UsedBullets(bulletGroups[g]); ++i) {
    if (bulletGroups[g].bullets[i].state == 2) FlyBullet(g, i, *row);
  }
}
