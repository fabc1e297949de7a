// Enemy groups and wave spawning: the pattern tables, the spawners that read them, the
// group release and the clearing of every combat table.
#include "enemies/enemy_groups.h"

#include <algorithm>

#include "enemies/enemy_motion.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/stage_state.h"

using namespace EnemyMotion;

namespace {

// ---- Timed patterns: one unit every four frames ----

// Where a timed pattern puts its unit (o is the group origin).
enum class Place : uint8_t {
  Origin,            // o
  Scatter,           // x and z o ± spread, y o.y + rand(heightRand) × heightStep + heightOffset
  Square,            // x and z o + rand(spread), y as Scatter
  Row,               // o + slot × (rowX, 0, rowZ)
  Ring,              // radius 9600 around o at (slot × 360 div count) degrees
  RingHalfStep,      // radius 9600 around o at (slot + 0.5) × 360 / count degrees
  RingAroundPlayer,  // radius 6400 around the player at (−slot × 360 div count) degrees, 500 up
};

// The yaw a timed pattern gives its unit.
enum class SpawnYaw : uint8_t {
  Facing,        // toward the player from the new position
  Quarter,       // rand(4) quarter turns
  Zero,
  AwayFromPlayer,  // atan2 from the player to the origin
  RingSlot,      // slot / count of a full turn
  Swing,         // pi × sin(rand(360) degrees)
  GroupYaw,
};

// One row per timed pattern, looked up by its pattern number. The same row feeds every unit of the
// wave, and hp is written to both hp and maxHp so each unit starts at full health.
struct TimedPattern {
  int32_t pattern;
  int32_t modelKind;
  int32_t entryMode;  // -1 leaves the group's entry mode as it is
  int32_t type;
  float size;
  float radius;
  float hp;
  float speed;
  int32_t speedRand;  // speed + rand(speedRand)
  SpawnYaw yaw;
  Place place;
  int32_t spread;  // Scatter: ± on x and z; Square: the span
  // Row offsets added once per slot. For pattern 2 (rowX 500), slot 3 lands at o.x + 1500 with y
  // and z equal to the origin.
  float rowX, rowZ;
  // Read only by Scatter and Square: y = o.y + Rand(heightRand) × heightStep + heightOffset. For
  // pattern 32 that is o.y − 600 + Rand(1200). A heightRand of 0 makes no Rand call at all.
  int32_t heightRand;
  float heightStep, heightOffset;
  bool swingPitch;  // pitch pi × sin((rand(180) − 60) degrees)
  // Written to the unit's age. DrawUnit fades an entering unit as 0.5 + age × 0.5 / 100, so age 0
  // starts half transparent and the rows with 100 start fully opaque.
  int32_t startAge;
  // When 1, DrawUnit tints materials 0 to 4 red on the shared model instance. Only patterns 11 and
  // 13 set it.
  int32_t contactDamage;
};

// clang-format off
constexpr TimedPattern TIMED_PATTERNS[] = {
  // pat kind entry type size radius hp     speed  +rand yaw                       place                     spread rowX rowZ  hRand hStep hOff   swing age  contact
  {1,  1,  0, 1,  4,  40,  20,    2,     0,  SpawnYaw::Facing,         Place::Scatter,          1280, 0,   0,    8,    150,  0,     false, 0,   0},
  {2,  1, -1, 1,  4,  40,  20,    0,     0,  SpawnYaw::Facing,         Place::Row,              0,    500, 0,    0,    0,    0,     false, 0,   0},
  {3,  0, -1, 11, 4,  40,  40,    30,    0,  SpawnYaw::Quarter,        Place::Scatter,          2560, 0,   0,    8,    100,  0,     false, 0,   0},
  {4,  2, -1, 21, 2,  20,  6,     5,     0,  SpawnYaw::Quarter,        Place::Scatter,          2560, 0,   0,    8,    100,  0,     false, 0,   0},
  {5,  3, -1, 31, 4,  15,  4,     0,     0,  SpawnYaw::Facing,         Place::Square,           5120, 0,   0,    8,    100,  0,     false, 0,   0},
  {6,  1, -1, 5,  15, 500, 50,    0.005f,0,  SpawnYaw::Facing,         Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {11, 4, -1, 32, 2,  10,  5,     10,    10, SpawnYaw::Facing,         Place::Scatter,          2560, 0,   0,    8,    150,  0,     false, 0,   1},
  {12, 2,  1, 22, 1,  10,  8,     10,    5,  SpawnYaw::Facing,         Place::Scatter,          1600, 0,   0,    4,    100,  0,     false, 0,   0},
  {13, 4, -1, 32, 2,  10,  5,     10,    10, SpawnYaw::Facing,         Place::Scatter,          100,  0,   0,    0,    0,    -500,  false, 0,   1},
  {14, 2,  1, 22, 1,  10,  10,    10,    5,  SpawnYaw::Facing,         Place::Scatter,          1600, 0,   0,    8,    50,   0,     false, 0,   0},
  {15, 5,  0, 12, 4,  30,  40,    80,    0,  SpawnYaw::Quarter,        Place::Scatter,          2560, 0,   0,    4,    100,  1000,  false, 0,   0},
  {16, 1,  1, 23, 1,  10,  15,    10,    5,  SpawnYaw::Facing,         Place::Scatter,          1600, 0,   0,    4,    100,  0,     false, 0,   0},
  {21, 0, -1, 24, 2,  20,  10,    5,     0,  SpawnYaw::Quarter,        Place::Scatter,          2560, 0,   0,    8,    100,  0,     false, 0,   0},
  {22, 2, -1, 33, 2,  20,  20,    5,     0,  SpawnYaw::Quarter,        Place::Scatter,          2560, 0,   0,    8,    100,  0,     false, 0,   0},
  {23, 1, -1, 13, 10, 100, 100,   0,     0,  SpawnYaw::Quarter,        Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {24, 2, -1, 33, 2,  20,  10,    5,     0,  SpawnYaw::Quarter,        Place::Ring,             0,    0,   0,    0,    0,    0,     false, 0,   0},
  {25, 0, -1, 24, 2,  20,  8,     5,     0,  SpawnYaw::Quarter,        Place::RingHalfStep,     0,    0,   0,    0,    0,    0,     false, 0,   0},
  {26, 1, -1, 4,  15, 300, 500,   5,     0,  SpawnYaw::Zero,           Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {27, 2, -1, 33, 1,  20,  5,     5,     0,  SpawnYaw::Quarter,        Place::Scatter,          256,  0,   0,    0,    0,    0,     false, 0,   0},
  {31, 9, -1, 41, 2,  20,  30,    5,     0,  SpawnYaw::Quarter,        Place::Scatter,          6400, 0,   0,    0,    0,    0,     false, 0,   0},
  {32, 8, -1, 42, 1,  20,  10,    50,    0,  SpawnYaw::AwayFromPlayer, Place::Scatter,          2560, 0,   0,    1200, 1,    -600,  false, 0,   0},
  {33, 2,  1, 43, 2,  20,  3,     20,    0,  SpawnYaw::RingSlot,       Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {34, 4,  1, 44, 2,  20,  8,     25,    0,  SpawnYaw::Quarter,        Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {41, 2,  1, 51, 2,  15,  1,     20,    5,  SpawnYaw::Swing,          Place::Origin,           0,    0,   0,    0,    0,    0,     true,  100, 0},
  {42, 6,  1, 52, 1,  15,  1,     20,    5,  SpawnYaw::Swing,          Place::Origin,           0,    0,   0,    0,    0,    0,     false, 100, 0},
  {43, 2,  1, 53, 3,  15,  5,     20,    5,  SpawnYaw::Swing,          Place::Origin,           0,    0,   0,    0,    0,    0,     true,  100, 0},
  {44, 10, -1, 54, 1, 20,  6,     50,    0,  SpawnYaw::Quarter,        Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {45, 11, -1, 55, 10, 400, 50,   50,    0,  SpawnYaw::Quarter,        Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {46, 0, -1, 56, 5,  200, 100,   0,     0,  SpawnYaw::Quarter,        Place::Origin,           0,    0,   0,    0,    0,    0,     false, 0,   0},
  {61, 0,  1, 61, 2,  15,  10000, 20,    0,  SpawnYaw::GroupYaw,       Place::Origin,           0,    0,   0,    0,    0,    0,     false, 100, 0},
  {62, 1,  0, 62, 4,  40,  3,     100,   0,  SpawnYaw::Facing,         Place::Row,              0,    512, 0,    0,    0,    0,     false, 0,   0},
  {63, 10, 0, 63, 4,  40,  2,     50,    0,  SpawnYaw::Facing,         Place::Row,              0,    0,   -400, 0,    0,    0,     false, 0,   0},
  {64, 1,  0, 64, 4,  40,  2,     100,   0,  SpawnYaw::Quarter,        Place::RingAroundPlayer, 0,    0,   0,    0,    0,    0,     false, 0,   0},
};
// clang-format on

const TimedPattern* FindTimedPattern(int32_t pattern) {
  // Linear scan in table order; the first row with a matching number wins.
  for (const TimedPattern& row : TIMED_PATTERNS) {
    if (row.pattern == pattern) return &row;
  }
  // An unknown number gives null, which IsTimedEnemyPattern reports as false and
  // SpawnTimedPatternUnit treats as nothing to do.
  return nullptr;
}

// ---- One-shot patterns: emitters and boss-linked units, all at age 1 ----

enum class ShotPlace : uint8_t {
  Boss,            // the boss position
  BossScatter101,  // boss + (400 − rand(9) × 100, −rand(9) × 100, 400 − rand(9) × 100)
  BossScatter102,  // boss + (800 − rand(5) × 100) on each axis
  Origin,
  OriginScatter106,  // o + (800 − rand(8) × 200, 0, 800 − rand(8) × 200)
  // The unit's own slot index picks the part, so unit s sits on bossParts[s].
  BossPart,          // bossParts[slot]
};

// BossYawQuarterOn adds a quarter turn to the boss yaw, and MinusBossYaw negates it. Only Quarter
// draws a new random value for each unit.
enum class ShotYaw : uint8_t { HalfPi, BossYaw, BossYawQuarterOn, Quarter, MinusBossYaw, Zero, GroupYaw };
enum class ShotPitch : uint8_t { Zero, GroupPitch, BossPitch };

// Chooses which slots SpawnOneShotPatternUnits fills. All of them fill at group age 1 only.
enum class Fill : uint8_t {
  One,                // the first free slot
  EveryFree,          // every free slot below the unit count
  EveryFreeFromSlot1,  // every free slot from 1 below the unit count
};

// Boss copies the boss hp and maxHp. BossPart copies the part's hp with maxHp 0. None leaves the
// UnitStart defaults: hp 0 and radius 40.
enum class Link : uint8_t { None, Boss, BossPart };

// Unlike a timed row, a one-shot row carries no size, speed, hp or contact damage. Its units keep
// the UnitStart zeros unless a link supplies hp. In every row the unit type equals the pattern
// number.
struct OneShotPattern {
  int32_t pattern;
  int32_t type;
  ShotPlace place;
  ShotYaw yaw;
  ShotPitch pitch;
  Fill fill;
  Link link;
};

// clang-format off
constexpr OneShotPattern ONE_SHOT_PATTERNS[] = {
  {100, 100, ShotPlace::Boss,             ShotYaw::HalfPi,           ShotPitch::Zero,       Fill::One,                Link::Boss},
  {101, 101, ShotPlace::BossScatter101,   ShotYaw::BossYaw,          ShotPitch::Zero,       Fill::One,                Link::None},
  {102, 102, ShotPlace::BossScatter102,   ShotYaw::BossYawQuarterOn, ShotPitch::Zero,       Fill::One,                Link::None},
  {103, 103, ShotPlace::Boss,             ShotYaw::Quarter,          ShotPitch::Zero,       Fill::One,                Link::None},
  {104, 104, ShotPlace::Origin,           ShotYaw::Quarter,          ShotPitch::Zero,       Fill::One,                Link::None},
  {105, 105, ShotPlace::Origin,           ShotYaw::MinusBossYaw,     ShotPitch::GroupPitch, Fill::One,                Link::None},
  {106, 106, ShotPlace::OriginScatter106, ShotYaw::MinusBossYaw,     ShotPitch::GroupPitch, Fill::One,                Link::None},
  {107, 107, ShotPlace::Origin,           ShotYaw::MinusBossYaw,     ShotPitch::BossPitch,  Fill::One,                Link::None},
  {108, 108, ShotPlace::Origin,           ShotYaw::MinusBossYaw,     ShotPitch::GroupPitch, Fill::One,                Link::None},
  {109, 109, ShotPlace::Origin,           ShotYaw::MinusBossYaw,     ShotPitch::BossPitch,  Fill::One,                Link::None},
  {110, 110, ShotPlace::Origin,           ShotYaw::MinusBossYaw,     ShotPitch::BossPitch,  Fill::One,                Link::None},
  {111, 111, ShotPlace::Origin,           ShotYaw::MinusBossYaw,     ShotPitch::BossPitch,  Fill::One,                Link::None},
  {113, 113, ShotPlace::Origin,           ShotYaw::Zero,             ShotPitch::Zero,       Fill::EveryFree,          Link::None},
  {114, 114, ShotPlace::Origin,           ShotYaw::MinusBossYaw,     ShotPitch::BossPitch,  Fill::One,                Link::None},
  {115, 115, ShotPlace::Origin,           ShotYaw::GroupYaw,         ShotPitch::BossPitch,  Fill::One,                Link::None},
  {116, 116, ShotPlace::Origin,           ShotYaw::GroupYaw,         ShotPitch::Zero,       Fill::One,                Link::None},
  {117, 117, ShotPlace::Origin,           ShotYaw::GroupYaw,         ShotPitch::GroupPitch, Fill::One,                Link::None},
  {118, 118, ShotPlace::Origin,           ShotYaw::GroupYaw,         ShotPitch::GroupPitch, Fill::One,                Link::None},
  {119, 119, ShotPlace::Origin,           ShotYaw::GroupYaw,         ShotPitch::GroupPitch, Fill::One,                Link::None},
  {120, 120, ShotPlace::Origin,           ShotYaw::GroupYaw,         ShotPitch::Zero,       Fill::One,                Link::None},
  {121, 121, ShotPlace::Origin,           ShotYaw::GroupYaw,         ShotPitch::Zero,       Fill::One,                Link::None},
  {200, 200, ShotPlace::BossPart,         ShotYaw::Quarter,          ShotPitch::Zero,       Fill::EveryFreeFromSlot1, Link::BossPart},
};
// clang-format on

const OneShotPattern* FindOneShotPattern(int32_t pattern) {
  // First match in table order wins; an unknown number returns null.
  for (const OneShotPattern& row : ONE_SHOT_PATTERNS) {
    if (row.pattern == pattern) return &row;
  }
  return nullptr;
}

// ---- Spawning ----

// The slots a group may fill: below its unit count, and never past its table.
int UsableSlots(const EnemyGroup& group) { return std::clamp(group.unitCount, 0, ENEMY_UNIT_COUNT); }

// A unit at state 0 that is still dying keeps its slot, so a new spawn never overwrites a death in
// progress.
bool SlotIsFree(const EnemyUnit& unit) { return unit.state == 0 && unit.dying == 0; }

// Returns −1 when every usable slot is taken or the unit count is 0 or less.
int FirstFreeSlot(const EnemyGroup& group) {
  for (int s = 0; s < UsableSlots(group); ++s) {
    if (SlotIsFree(group.units[s])) return s;
  }
  return -1;
}

// What every spawn writes besides the pattern's own values.
struct UnitStart {
  // These defaults apply wherever a spawner leaves a field unset. Only radius has a non-zero
  // default.
  int32_t type = 0;
  Vector3 pos{0, 0, 0};
  double yaw = 0;
  double pitch = 0;
  float hp = 0;
  float maxHp = 0;
  float size = 0;
  float radius = 40;
  float speed = 0;
  int32_t age = 0;
  int32_t contactDamage = 0;
};

// Writes each of these fields from start, so none of them keeps a value left by the slot's
// previous occupant.
void StartUnit(EnemyUnit& unit, const UnitStart& start) {
  // State 1 is the entry. DrawUnit fades the unit by age during it, and behaviours act at state 2.
  unit.state = 1;
  unit.type = start.type;
  unit.age = start.age;
  unit.dying = 0;
  unit.lockState = 0;
  unit.knockbackKind = 0;
  unit.timer = 0;
  unit.contactDamage = start.contactDamage;
  unit.hp = start.hp;
  unit.maxHp = start.maxHp;
  // Starts equal to hp, so the first comparison against the previous health sees no change.
  unit.previousHp = start.hp;
  unit.speed = start.speed;
  unit.yaw = float(start.yaw);
  unit.size = start.size;
  unit.radius = start.radius;
  unit.playerDistance = 0;
  // Knockback direction starts as the facing direction.
  unit.knockbackYaw = unit.yaw;
  unit.pitch = float(start.pitch);
  unit.animTime = 0;
  unit.pos = start.pos;
  unit.screenPos = Vector3{0, 0, 0};
  // Both the spawn point and the previous position start at the new position.
  unit.spawnPos = start.pos;
  unit.previousPos = start.pos;
}

// One of four facings, for example Rand(4) = 3 gives 3 × π/2.
double QuarterYaw() { return Rand(4) * HALF_PI; }

// o ± d: rand(2d) − d.
float Spread(float o, int d) { return float(o + (Rand(2 * d) - d)); }

// Slot matters only to Row and the ring kinds. The other kinds depend on the origin, the row and
// random draws.
Vector3 TimedPosition(const TimedPattern& row, const EnemyGroup& group, int slot) {
  const Vector3 o = group.origin;
  // Each Scatter or Square position is built in separate statements, so the Rand calls always run
  // in the order x, then height, then z.
  auto height = [&]() {
    const float step = row.heightRand > 0 ? Rand(row.heightRand) * row.heightStep : 0.0f;
    return o.y + step + row.heightOffset;
  };
  switch (row.place) {
    case Place::Origin:
      return o;
    case Place::Scatter: {
      // Centred on the origin: o.x + Rand(2 × spread) − spread. Pattern 13 therefore stays within
      // about 100 of the origin on x and z.
      const float x = Spread(o.x, row.spread);
      const float y = height();
      const float z = Spread(o.z, row.spread);
      return Vector3{x, y, z};
    }
    case Place::Square: {
      // Not centred: the origin is a corner, and the square extends Rand(spread) in +x and +z.
      // Pattern 5 covers 5120 on a side.
      const float x = float(o.x + Rand(row.spread));
      const float y = height();
      const float z = float(o.z + Rand(row.spread));
      return Vector3{x, y, z};
    }
    case Place::Row:
      return Vector3{o.x + slot * row.rowX, o.y, o.z + slot * row.rowZ};
    case Place::Ring:
    case Place::RingHalfStep: {
      // Ring uses integer degrees: 7 units put slot 1 at 360 / 7 = 51, not 51.43. RingHalfStep
      // uses floating division, so with 8 units slot 3 sits at 3.5 × 45 = 157.5 degrees.
      const double deg = row.place == Place::Ring ? double(slot * 360 / group.unitCount)
                                                  : (slot + 0.5) * 360.0 / group.unitCount;
      const double a = Degrees(deg);
      // Sine goes on x and cosine on z, so angle 0 puts the unit 9600 along +z from the origin.
      return Vector3{float(o.x + 9600 * std::sin(a)), o.y, float(o.z + 9600 * std::cos(a))};
    }
    case Place::RingAroundPlayer: {
      // The integer product is negated before truncating division, so 3 units put slot 1 at −120
      // degrees and the slots run the other way round. The centre is the player's position at
      // spawn time, not the group origin.
      const double a = Degrees(double(-slot * 360 / group.unitCount));
      return Vector3{float(playerPos.x + 6400 * std::sin(a)), playerPos.y + 500,
                     float(playerPos.z + 6400 * std::cos(a))};
    }
  }
  return o;
}

// The pos argument is the position TimedPosition has just chosen, so Facing must be computed after
// the position.
double TimedYaw(const TimedPattern& row, const EnemyGroup& group, int slot, const Vector3& pos) {
  switch (row.yaw) {
    case SpawnYaw::Facing:
      return FacingYaw(pos, playerPos);
    case SpawnYaw::Quarter:
      return QuarterYaw();
    case SpawnYaw::Zero:
      return 0.0;
    case SpawnYaw::AwayFromPlayer:
      // Measured from the player to the group origin, not to the unit, so every unit of the wave
      // gets the same yaw.
      return std::atan2(group.origin.z - playerPos.z, group.origin.x - playerPos.x);
    case SpawnYaw::RingSlot:
      // Floating division spreads the slots evenly: with 8 units, slot 2 gets π/2. Only pattern 33
      // uses it.
      return double(slot) / group.unitCount * 2 * PI;
    case SpawnYaw::Swing:
      // sin of a whole-degree random angle times π, so the yaw stays between −π and π.
      return PI * std::sin(Degrees(Rand(360)));
    case SpawnYaw::GroupYaw:
      return group.yaw;
  }
  return 0.0;
}

// Reads the current boss record even for places that ignore it. The slot matters only for
// BossPart.
Vector3 OneShotPosition(const OneShotPattern& row, const EnemyGroup& group, int slot) {
  const BossRecord& boss = CurrentBoss();
  const Vector3 o = group.origin;
  switch (row.place) {
    case ShotPlace::Boss:
      return boss.pos;
    case ShotPlace::BossScatter101: {
      // x and z step down by hundreds from boss + 400, and y goes only downward from the boss, by
      // Rand(9) × 100.
      const float x = float(boss.pos.x + 400 - Rand(9) * 100);
      const float y = float(boss.pos.y - Rand(9) * 100);
      const float z = float(boss.pos.z + 400 - Rand(9) * 100);
      return Vector3{x, y, z};
    }
    case ShotPlace::BossScatter102: {
      // The same formula on every axis, with each axis getting its own Rand(5) draw.
      const float x = float(boss.pos.x + (800 - Rand(5) * 100));
      const float y = float(boss.pos.y + (800 - Rand(5) * 100));
      const float z = float(boss.pos.z + (800 - Rand(5) * 100));
      return Vector3{x, y, z};
    }
    case ShotPlace::Origin:
      return o;
    case ShotPlace::OriginScatter106: {
      const float x = float(o.x + 800 - Rand(8) * 200);
      const float z = float(o.z + 800 - Rand(8) * 200);
      return Vector3{x, o.y, z};
    }
    case ShotPlace::BossPart:
      return bossParts[slot].pos;
  }
  return o;
}

// Takes no slot, so every unit of an EveryFree fill shares one yaw unless the row uses Quarter.
double OneShotYaw(const OneShotPattern& row, const EnemyGroup& group) {
  const BossRecord& boss = CurrentBoss();
  switch (row.yaw) {
    case ShotYaw::HalfPi:
      return HALF_PI;
    case ShotYaw::BossYaw:
      return boss.yaw;
    case ShotYaw::BossYawQuarterOn:
      return boss.yaw + HALF_PI;
    case ShotYaw::Quarter:
      return QuarterYaw();
    case ShotYaw::MinusBossYaw:
      return -boss.yaw;
    case ShotYaw::Zero:
      return 0.0;
    case ShotYaw::GroupYaw:
      return group.yaw;
  }
  return 0.0;
}

// GroupPitch and BossPitch copy a pitch fixed at group start or read from the boss record at spawn
// time.
double OneShotPitch(const OneShotPattern& row, const EnemyGroup& group) {
  switch (row.pitch) {
    case ShotPitch::Zero:
      return 0.0;
    case ShotPitch::GroupPitch:
      return group.pitch;
    case ShotPitch::BossPitch:
      return CurrentBoss().pitch;
  }
  return 0.0;
}

// Unlinked units get hp 0, size 0, speed 0 and age 0 from the UnitStart defaults; linked units
// take their hp from the boss record.
void SpawnOneShotUnit(EnemyGroup& group, const OneShotPattern& row, int slot) {
  UnitStart start;
  start.type = row.type;
  start.pos = OneShotPosition(row, group, slot);
  start.yaw = OneShotYaw(row, group);
  start.pitch = OneShotPitch(row, group);
  if (row.link == Link::Boss) {
    const BossRecord& boss = CurrentBoss();
    start.hp = boss.hp;
    start.maxHp = boss.maxHp;
    start.radius = -1000;  // never hit: it only stands for the boss on the radar
  } else if (row.link == Link::BossPart) {
    // The health comes from the part in the same slot index; maxHp stays 0 and the radius is set
    // far more negative than the boss's.
    start.hp = bossParts[slot].hp;
    start.maxHp = 0;
    start.radius = -100000;
  }
  // Overwrites the slot even if the caller found it free a moment earlier; both callers check
  // SlotIsFree first.
  StartUnit(group.units[slot], start);
}

}  // namespace

// A pattern in neither table still starts a group. That group never gets a unit, and
// SpawnWaveEnemies releases it on its first pass.
bool IsTimedEnemyPattern(int32_t pattern) { return FindTimedPattern(pattern) != nullptr; }

bool IsOneShotEnemyPattern(int32_t pattern) { return FindOneShotPattern(pattern) != nullptr; }

// Claims the first group whose active flag is 0 and returns its index, or −1 when all are in use.
// It leaves the units, model kind and entry mode as they are; release has already reset the entry
// mode.
int StartEnemyGroup(int32_t pattern, int32_t unitCount, Vector3 origin, float yaw, float pitch) {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    EnemyGroup& group = enemyGroups[g];
    if (group.active != 0) continue;
    group.pattern = pattern;
    group.age = 0;
    group.unitCount = unitCount;
    group.origin = origin;
    group.yaw = yaw;
    group.pitch = pitch;
    group.active = 1;
    return g;
  }
  return -1;
}

// Places at most one unit per call. It does nothing for a non-timed pattern or a full group.
void SpawnTimedPatternUnit(int g) {
  EnemyGroup& group = enemyGroups[g];
  const TimedPattern* row = FindTimedPattern(group.pattern);
  if (row == nullptr) return;
  const int slot = FirstFreeSlot(group);
  if (slot < 0) return;

  UnitStart start;
  start.type = row->type;
  start.pos = TimedPosition(*row, group, slot);
  start.yaw = TimedYaw(*row, group, slot, start.pos);
  // For example, pattern 11 gives speed 10 + Rand(10). A speedRand of 0 skips the Rand call.
  start.speed = row->speedRand > 0 ? row->speed + Rand(row->speedRand) : row->speed;
  // The angle runs from −60 up through Rand(180) − 60 degrees before its sine is taken, so the
  // pitch leans to one side.
  start.pitch = row->swingPitch ? PI * std::sin(Degrees(Rand(180) - 60)) : 0.0;
  start.hp = row->hp;
  start.maxHp = row->hp;
  start.size = row->size;
  start.radius = row->radius;
  start.age = row->startAge;
  start.contactDamage = row->contactDamage;
  StartUnit(group.units[slot], start);

  // Set on every spawn; DrawEnemies reads it to choose the shared model.
  group.modelKind = row->modelKind;
  if (row->entryMode >= 0) group.entryMode = row->entryMode;
}

// Model kind 0 is used for every one-shot pattern.
void SpawnOneShotPatternUnits(int g) {
  EnemyGroup& group = enemyGroups[g];
  const OneShotPattern* row = FindOneShotPattern(group.pattern);
  if (row == nullptr) return;
  group.modelKind = 0;
  switch (row->fill) {
    case Fill::One: {
      const int slot = FirstFreeSlot(group);
      if (slot >= 0) SpawnOneShotUnit(group, *row, slot);
      break;
    }
    case Fill::EveryFree:
    case Fill::EveryFreeFromSlot1:
      // Slot 0 never stands for a boss part.
      for (int s = row->fill == Fill::EveryFree ? 0 : 1; s < UsableSlots(group); ++s) {
        if (SlotIsFree(group.units[s])) SpawnOneShotUnit(group, *row, s);
      }
      break;
  }
}

// Reads each group's age but does not advance it, so the spawn timing depends on that age being
// stepped once per frame.
void SpawnWaveEnemies() {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    EnemyGroup& group = enemyGroups[g];
    if (group.active != 1) continue;

    // A wave of n units tries to place one at ages 1, 5, 9 … 4n − 3.
    if (group.age < 4 * group.unitCount && group.age % 4 == 1 && IsTimedEnemyPattern(group.pattern)) {
      SpawnTimedPatternUnit(g);
    }
    // A one-shot pattern spawns only when the group age equals 1.
    if (group.age == 1 && IsOneShotEnemyPattern(group.pattern)) SpawnOneShotPatternUnits(g);

    // Release as soon as nothing in the group is live or dying, also in the middle of a
    // timed wave. There is no age guard: a group started before this pass in the same
    // frame has no unit yet and goes at once.
    int live = 0;
    // Any unit still in entry, active or dying makes the sum non-zero and keeps the group.
    for (const EnemyUnit& unit : group.units) live += unit.state + unit.dying;
    if (live == 0) {
      // The pattern, origin, model kind and unit count are kept. The next StartEnemyGroup and
      // spawn overwrite them.
      group.active = 0;
      group.age = 0;
      group.yaw = 0;
      group.pitch = 0;
      group.entryMode = 0;
    }
  }
}

// Unlike a release, this keeps the group's yaw, pitch and entry mode, and it stops every unit at
// once, dying ones included.
void ClearEnemyGroup(int g) {
  EnemyGroup& group = enemyGroups[g];
  group.active = 0;
  group.age = 0;
  for (EnemyUnit& unit : group.units) {
    unit.state = 0;
    unit.dying = 0;
    unit.knockbackKind = 0;
  }
}

// Empties every enemy group, bullet group and player shot that is in use. It clears groups through
// ClearEnemyGroup, so their orientation and entry mode remain.
void ClearCombatTables() {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    if (enemyGroups[g].active == 1) ClearEnemyGroup(g);
  }
  for (BulletGroup& group : bulletGroups) {
    if (group.active != 1) continue;
    for (Bullet& bullet : group.bullets) {
      // Only live bullets get their age reset; free ones are left untouched.
      if (bullet.state >= 1) {
        bullet.state = 0;
        bullet.age = 0;
      }
    }
    group.active = 0;
    group.age = 0;
  }
  for (PlayerShot& shot : playerShots) {
    if (shot.active == 1) shot.active = 0;
  }
}
