// Enemy bullets: creating volleys (the fire functions and the emitters share one table),
// the per-frame pattern pass, and the move, draw, expiry and reclaim pass.
#include "enemies/bullets.h"

#include <algorithm>
#include <cmath>

#include "action/effects.h"
#include "enemies/bullet_patterns.h"
#include "enemies/enemy_motion.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "services/sound_manager.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

using namespace EnemyMotion;

namespace {

// Requested by UpdateBulletGroups once for each group, in the frame its age reads 0.
constexpr int32_t SOUND_NEW_VOLLEY = 29;
// A flying bullet older than this many frames is expired in the reclaim pass.
constexpr int32_t BULLET_MAX_FLIGHT_AGE = 900;
// Compared with the horizontal player distance that FlyBullet stores before the move, so the check
// lags the move by one frame.
constexpr float BULLET_MAX_PLAYER_DISTANCE = 20000.0f;
// Radius of the red glow capsule; the white core is drawn inside it with the smaller radius.
constexpr float OUTER_CAPSULE_RADIUS = 30.0f;
constexpr float INNER_CAPSULE_RADIUS = 20.0f;

// How a volley presets each bullet j: yaw = base + (j + yawShift) × yawStep + (rand(yawRand)
// − yawRandOffset) degrees, pitch = base + (rand(pitchRand) − pitchRandOffset) degrees.
enum class YawBase : uint8_t { None, Unit, MinusUnit, Zero };
enum class PitchBase : uint8_t { None, Unit, Zero };

// One volley: the pattern number, bullet count and hit radius that StartBulletGroup receives, plus
// how each bullet's yaw and pitch are preset before the pattern arms it.
struct Volley {
  int32_t pattern;  // 0: no volley
  int32_t bullets;
  float hitRadius;
  YawBase yawBase;
  // Radians added per bullet index. MIRRORED_FAN_3 has a step of 0.1 and a shift of −1, so bullets
  // 0, 1 and 2 get −0.1, 0 and +0.1 around the mirrored unit yaw.
  double yawStep;
  double yawShift;
  // Degrees of random spread. SPREAD_8 uses 30 and 15, so each yaw gets Rand(30) − 15 degrees.
  int32_t yawRand, yawRandOffset;
  PitchBase pitchBase;
  int32_t pitchRand, pitchRandOffset;
  bool wobble;  // a single shot swaying with the frame counter
};

// With 32 bullets at indices 0..31, this step covers one full turn, 11.25 degrees apart.
constexpr double RING32 = 2 * PI / 32;
constexpr double RING16 = 2 * PI / 16;

// clang-format off
constexpr Volley AIMED_SHOT      = {1,  1,  50,  YawBase::None,      0,        0,    0,   0,  PitchBase::None, 0,   0,  false};
constexpr Volley STRAIGHT_SHOT   = {2,  1,  50,  YawBase::Unit,      0,        0,    0,   0,  PitchBase::None, 0,   0,  false};
constexpr Volley RING_32         = {3,  32, 50,  YawBase::Unit,      RING32,   0,    0,   0,  PitchBase::None, 0,   0,  false};
constexpr Volley RANDOM_BURST_16 = {7,  16, 150, YawBase::Zero,      0,        0,    360, 0,  PitchBase::Unit, 180, 90, false};
constexpr Volley SPREAD_8        = {9,  8,  50,  YawBase::Unit,      0,        0,    30,  15, PitchBase::Unit, 30,  15, false};
constexpr Volley SLOW_AIMED_SHOT = {22, 1,  50,  YawBase::None,      0,        0,    0,   0,  PitchBase::None, 0,   0,  false};
constexpr Volley MIRRORED_FAN_3  = {12, 3,  50,  YawBase::MinusUnit, 0.1,      -1,   0,   0,  PitchBase::Unit, 0,   0,  false};
// A pattern of 0 makes FireVolley return before any group is taken, so no sound plays either.
constexpr Volley NO_VOLLEY       = {0,  0,  0,   YawBase::None,      0,        0,    0,   0,  PitchBase::None, 0,   0,  false};

struct EmitterVolley {
  int32_t type;
  Volley volley;
};

// FireEmitterVolley scans this table in order by unit type. A type that is missing, such as 112,
// fires nothing.
constexpr EmitterVolley EMITTER_VOLLEYS[] = {
  {101, AIMED_SHOT},
  {102, STRAIGHT_SHOT},
  {103, RING_32},
  {104, {4,  32, 50,  YawBase::Unit, RING32,   0,    0,   0,  PitchBase::None, 0,  0,  false}},
  {105, {5,  3,  50,  YawBase::Unit, 0.1,      -1,   0,   0,  PitchBase::Unit, 0,  0,  false}},
  {106, {6,  8,  50,  YawBase::Unit, 0,        0,    360, 0,  PitchBase::Zero, 180, 0, false}},
  {107, RANDOM_BURST_16},
  {108, {8,  8,  50,  YawBase::Unit, 0,        0,    30,  15, PitchBase::Unit, 30, 15, false}},
  {109, SPREAD_8},
  {110, {10, 16, 100, YawBase::Unit, RING16,   0,    0,   0,  PitchBase::Zero, 0,  0,  false}},
  {111, {11, 8,  150, YawBase::Unit, 0,        0,    30,  15, PitchBase::Unit, 90, 45, false}},
  {113, {13, 5,  50,  YawBase::None, 0,        0,    0,   0,  PitchBase::None, 0,  0,  false}},
  {114, {14, 4,  150, YawBase::Unit, 0,        0,    30,  15, PitchBase::Unit, 90, 45, false}},
  {115, {15, 1,  150, YawBase::Unit, 0,        0,    0,   0,  PitchBase::Unit, 0,  0,  false}},
  {116, {16, 1,  150, YawBase::Unit, 0,        0,    30,  15, PitchBase::Unit, 60, 30, false}},
  {117, {9,  1,  50,  YawBase::Unit, 0,        0,    0,   0,  PitchBase::Unit, 0,  0,  true}},
  {118, {18, 1,  50,  YawBase::None, 0,        0,    0,   0,  PitchBase::None, 0,  0,  false}},
  {119, {19, 2,  50,  YawBase::Unit, 0.1 * PI, -0.5, 0,   0,  PitchBase::Unit, 0,  0,  false}},
  {120, {20, 32, 50,  YawBase::Unit, RING32,   0,    0,   0,  PitchBase::None, 0,  0,  false}},
  {121, {21, 1,  50,  YawBase::Unit, 0,        0,    0,   0,  PitchBase::None, 0,  0,  false}},
  {122, SLOW_AIMED_SHOT},
  {123, NO_VOLLEY},
  {124, NO_VOLLEY},
};
// clang-format on

// (rand(range) − offset) degrees; no draw for a zero range.
double RandomDegrees(int32_t range, int32_t offset) { return range > 0 ? Degrees(Rand(range) - offset) : 0.0; }

// Creates the volley's group at the unit and presets its bullets.
void FireVolley(int g, int u, const Volley& volley) {
  if (volley.pattern == 0) return;
  const EnemyUnit& unit = enemyGroups[g].units[u];
  // The unit's position becomes the group origin; ArmVolley later places the bullets relative to
  // it.
  const int b = StartBulletGroup(volley.pattern, volley.bullets, volley.hitRadius, unit.pos);
  // When every group is busy the volley is dropped.
  if (b < 0) return;
  BulletGroup& group = bulletGroups[b];
  // The phase advances π every 11 frames, so the sway repeats every 22 frames. Using cos for yaw
  // and sin for pitch makes the shot trace a circle of 10 degrees.
  const double wobble = frameCounter / 11.0 * PI;
  for (int j = 0; j < std::min(volley.bullets, BULLET_COUNT); ++j) {
    Bullet& bullet = group.bullets[j];
    double yaw = 0.0;
    switch (volley.yawBase) {
      case YawBase::None:
        break;
      case YawBase::Unit:
        yaw = unit.yaw;
        break;
      case YawBase::MinusUnit:
        yaw = -unit.yaw;
        break;
      case YawBase::Zero:
        yaw = 0.0;
        break;
    }
    // Volleys with no yaw base leave bullet.yaw untouched. Their patterns (1, 13, 18, 22) aim the
    // yaw when they arm.
    if (volley.yawBase != YawBase::None) {
      // For RING_32, bullet 5 gets unit.yaw + 5 × 2π/32.
      yaw += (j + volley.yawShift) * volley.yawStep + RandomDegrees(volley.yawRand, volley.yawRandOffset);
      if (volley.wobble) yaw += Degrees(10 * std::cos(wobble));
      bullet.yaw = float(yaw);
    }
    if (volley.pitchBase != PitchBase::None) {
      // A zero base with no random range, as in pattern 10's row, gives a flat pitch of 0.
      double pitch = volley.pitchBase == PitchBase::Unit ? unit.pitch : 0.0;
      pitch += RandomDegrees(volley.pitchRand, volley.pitchRandOffset);
      if (volley.wobble) pitch += Degrees(10 * std::sin(wobble));
      bullet.pitch = float(pitch);
    }
  }
}

// Each capsule runs from pos to previousPos. FlyBullet sets previousPos before this frame's move,
// so the capsule spans the latest step.
void DrawFlyingBullets(const Kit::FloatColor& emissive, int blendMode, float radius) {
  Kit::PrimitiveMaterial material{};
  material.emissive = emissive;
  Kit::SetPrimitiveMaterial(material);
  Kit::SetBlendMode(blendMode, 255);
  const uint32_t white = Kit::MakePackedColor(255, 255, 255);
  for (const BulletGroup& group : bulletGroups) {
    if (group.active != 1) continue;
    for (const Bullet& bullet : group.bullets) {
      if (bullet.state == 2) Kit::DrawCapsule(bullet.pos, bullet.previousPos, radius, 1, white, white, 1);
    }
  }
}

}  // namespace

// A group is freed only when every bullet slot reads state 0, so a reused group's bullets all look
// free to ArmVolley.
int StartBulletGroup(int32_t pattern, int32_t bulletCount, float hitRadius, Vector3 origin) {
  for (int b = 0; b < BULLET_GROUP_COUNT; ++b) {
    BulletGroup& group = bulletGroups[b];
    if (group.active != 0) continue;
    group.origin = origin;
    group.active = 1;
    group.pattern = pattern;
    group.age = 0;
    // Stored unclamped; the readers clamp it to BULLET_COUNT.
    group.bulletCount = bulletCount;
    group.hitRadius = hitRadius;
    return b;
  }
  return -1;
}

void FireAimedShot(int group, int unit) { FireVolley(group, unit, AIMED_SHOT); }
void FireStraightShot(int group, int unit) { FireVolley(group, unit, STRAIGHT_SHOT); }
void FireRing32(int group, int unit) { FireVolley(group, unit, RING_32); }
void FireRandomBurst16(int group, int unit) { FireVolley(group, unit, RANDOM_BURST_16); }
void FireSpread8(int group, int unit) { FireVolley(group, unit, SPREAD_8); }
void FireSlowAimedShot(int group, int unit) { FireVolley(group, unit, SLOW_AIMED_SHOT); }
void FireMirroredFan3(int group, int unit) { FireVolley(group, unit, MIRRORED_FAN_3); }

void FireEmitterVolley(int group, int unit) {
  const int32_t type = enemyGroups[group].units[unit].type;
  for (const EmitterVolley& row : EMITTER_VOLLEYS) {
    if (row.type == type) {
      FireVolley(group, unit, row.volley);
      return;
    }
  }
}

// The age-0 check below runs after the pattern step, which leaves group.age unchanged. The pattern
// therefore arms and the sound plays in the same frame.
void UpdateBulletGroups() {
  for (int b = 0; b < BULLET_GROUP_COUNT; ++b) {
    if (bulletGroups[b].active != 1) continue;
    UpdateBulletPattern(b);
    // Every new volley sounds once, whether or not it armed anything.
    if (bulletGroups[b].age == 0) {
      soundRequest = SOUND_NEW_VOLLEY;
      PlayRequestedSound();
    }
  }
}

void MoveDrawAndReclaimBullets() {
  // Depth testing stays on while depth writes are off, so solid geometry hides the blended
  // capsules but the capsules never hide each other.
  Kit::EnableDepthTest3D(1);
  Kit::EnableDepthWrite3D(0);

  for (BulletGroup& group : bulletGroups) {
    if (group.active != 1) continue;
    for (Bullet& bullet : group.bullets) {
      if (bullet.state != 2) continue;
      // Pitch feeds only the vertical component, and the horizontal step is not scaled by
      // cos(pitch). At speed 30 and pitch −π/2, a bullet still moves 30 along its yaw and also
      // drops 30.
      bullet.pos.x += bullet.speed * std::cos(bullet.yaw);
      bullet.pos.y += bullet.speed * std::sin(bullet.pitch);
      bullet.pos.z += bullet.speed * std::sin(bullet.yaw);
    }
  }

  // Every flying bullet is a red glow around a white core; all outer capsules go first and
  // all cores after them, so each layer is one run of one material and blend mode.
  DrawFlyingBullets(Kit::MakeFloatColor(1, 0, 0, 1), Kit::BLEND_ALPHA, OUTER_CAPSULE_RADIUS);
  DrawFlyingBullets(Kit::MakeFloatColor(1, 1, 1, 1), Kit::BLEND_ADD, INNER_CAPSULE_RADIUS);

  for (int g = 0; g < BULLET_GROUP_COUNT; ++g) {
    BulletGroup& group = bulletGroups[g];
    if (group.active != 1) continue;
    bool live = false;
    for (int i = 0; i < BULLET_COUNT; ++i) {
      Bullet& bullet = group.bullets[i];
      // A lobbed bullet resting at 100 has speed 0, so it can only pass below 0 when one move
      // takes it past the floor.
      if (bullet.state == 2 && (bullet.age > BULLET_MAX_FLIGHT_AGE || bullet.pos.y < 0 ||
                                bullet.playerDistance > BULLET_MAX_PLAYER_DISTANCE)) {
        bullet.state = 0;
        bullet.age = 0;
        SpawnBulletImpact(g, i);
      }
      // Waiting bullets (state 1) also keep the group alive. This loop checks every slot, not just
      // the group's bullet count.
      live = live || bullet.state >= 1;
    }
    // The freed group can be taken again by StartBulletGroup in a later frame.
    if (!live) group.active = 0;
  }
}
