// The fixed pools of shots, slash arcs, enemies, bullets, debris and items (the effect pools
// are in state/effect_pools.h). In most records the first field is the active flag or
// state; a zero there means the record is free.
#pragma once
#include <cstdint>

#include "state/effect_pools.h"
#include "state/shared_types.h"

// Sixty-four shots per gun; PLAYER_SHOT_COUNT doubles it and also sizes hitSparks.
constexpr int SHOTS_PER_GUN = 64;
constexpr int PLAYER_SHOT_COUNT = 2 * SHOTS_PER_GUN;  // left gun 0..63, right gun 64..127
constexpr int SLASH_ARC_COUNT = 16;
constexpr int ENEMY_GROUP_COUNT = 128;
// Each group holds 32 units; the tutorial's free-practice wave uses eight of them.
constexpr int ENEMY_UNIT_COUNT = 32;
constexpr int BULLET_GROUP_COUNT = 512;
constexpr int BULLET_COUNT = 128;
constexpr int DEBRIS_BURST_COUNT = 128;
constexpr int DEBRIS_PIECE_COUNT = 32;
constexpr int ITEM_DROP_COUNT = 256;
constexpr int ITEMS_PER_DROP = 8;
constexpr int ITEM_SPARKLE_COUNT = 16;
constexpr int LIGHT_PARTICLE_COUNT = 40;
constexpr int LIGHT_TRAIL_POINTS = 6;

// Unlike most records here, a shot's active flag is not its first field, so a test for a free
// record must read active itself.
struct PlayerShot {
  double speed;
  Vector3D position;
  double yaw;
  double pitch;
  Vector3D previousPosition;
  int32_t active;
  int32_t age;
};

// Sized like playerShots; the tutorial's combat task counts any spark at state 1 or more as a shot
// that hit.
struct HitSpark {
  Vector3D position;
  double yaw;
  double pitch;
  int32_t state;  // 0 free, 1 start, 2 flying
  int32_t age;
  int32_t size;
};

struct SlashArcPoint {
  int32_t active;
  int32_t age;
  float yaw;
  float pitch;
  float width;
  Vector3 position;
};

struct SlashArc {
  int32_t active;
  SlashArcPoint points[32];
};

// The tutorial counts a unit as a living knockback target when state is 1 or more, dying is 0 and
// knockbackKind is 1 or more.
struct EnemyUnit {
  int32_t state;  // 0 none, 1 entering, 2 active
  int32_t type;
  int32_t age;
  int32_t dying;
  int32_t lockState;
  int32_t knockbackKind;
  int32_t timer;
  int32_t contactDamage;
  float hp, maxHp, previousHp;
  float speed;
  float yaw;
  float size;
  float radius;
  float playerDistance;
  float knockbackYaw;
  float pitch;
  float animTime;
  Vector3 pos;
  Vector3 screenPos;
  Vector3 spawnPos;
  Vector3 previousPos;
};

// Arming follows ArmPracticeTargets: pattern, age 0, unitCount and origin are written before
// active becomes 1; ClearAllEnemies clears each group whose active is 1 or more.
struct EnemyGroup {
  int32_t active;
  int32_t pattern;
  int32_t age;
  int32_t modelKind;
  int32_t entryMode;
  int32_t unitCount;
  float yaw;
  float pitch;
  Vector3 origin;
  EnemyUnit units[ENEMY_UNIT_COUNT];
};

struct Bullet {
  int32_t state;  // 0 free, 1 armed, 2 flying
  int32_t age;
  float speed;
  float yaw;
  float pitch;
  float playerDistance;
  Vector3 pos;
  Vector3 previousPos;
};

struct BulletGroup {
  int32_t active;
  int32_t pattern;
  int32_t age;
  int32_t bulletCount;
  float hitRadius;
  Vector3 origin;
  Bullet bullets[BULLET_COUNT];
};

struct DebrisPiece {
  int32_t active;
  float speed;
  float yaw;
  float pitch;
  float scale;
  Vector3 position;
};

// A burst at active 1 and age 1 is read as a unit destroyed in that very frame.
struct DebrisBurst {
  int32_t active;
  int32_t age;
  Vector3 origin;
  DebrisPiece pieces[DEBRIS_PIECE_COUNT];
};

struct ItemSparkle {
  int32_t active;
  int32_t age;
  float speed;
  float direction;
  float size;
  Vector3 position;
};

struct Item {
  int32_t active;
  int32_t bounces;
  int32_t age;
  float speed;
  float yaw;
  float pitch;
  float scale;
  float playerDistance;
  Vector3 position;
  ItemSparkle sparkles[ITEM_SPARKLE_COUNT];
};

struct ItemDrop {
  int32_t active;
  int32_t age;
  Vector3 origin;
  Item items[ITEMS_PER_DROP];
};

// A rising light of the stage scenery with its trail.
struct LightParticle {
  // As with shots, active comes after the position instead of leading the record.
  Vector3D pos;
  int32_t active;
  int32_t age;
  int32_t trail[LIGHT_TRAIL_POINTS];  // trail points, -1 while unset
};

extern PlayerShot playerShots[PLAYER_SHOT_COUNT];
extern HitSpark hitSparks[PLAYER_SHOT_COUNT];
extern SlashArc slashArcs[SLASH_ARC_COUNT];
// The tutorial arms only enemyGroups[0] for its practice targets, and re-arms it once its active
// returns to 0.
extern EnemyGroup enemyGroups[ENEMY_GROUP_COUNT];
extern BulletGroup bulletGroups[BULLET_GROUP_COUNT];
extern DebrisBurst debrisBursts[DEBRIS_BURST_COUNT];
extern ItemDrop itemDrops[ITEM_DROP_COUNT];
extern LightParticle lightParticles[LIGHT_PARTICLE_COUNT];
