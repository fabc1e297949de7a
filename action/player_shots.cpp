// Player shots: each gun fires every fourth frame while SHOT ATTACK is held, the two guns
// two frames apart. Under automatic aim a shot is lobbed at the first unit in lock range,
// under manual aim it flies along the view. A shot flies straight with a falling curve and
// ends on a hit (the combat pass), in a blocking object, below the floor or when old; a hit
// leaves a spark, and the slot stays busy until the spark is over.
#include "action/player_shots.h"

#include <cmath>

#include "action/action_bits.h"
#include "action/angles.h"
#include "action/effects.h"
#include "action/player_motion.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

namespace {

constexpr double kShotSpeed = 250.0;
constexpr double kShotPitch = 0.3926990794125;      // pi/8
constexpr double kManualLift = 0.1570796341056689;  // pi/20 above the view
constexpr int kShotLife = 200;
constexpr int kSparkLife = 30;
constexpr int kShotSound = 7;

int ShotIndex(int gun, int slot) { return gun * PLAYER_GUN_SLOTS + slot; }

// A slot can fire only when its shot and its spark are both free.
int FreeSlot(int gun) {
  for (int slot = 0; slot < PLAYER_GUN_SLOTS; ++slot) {
    const int i = ShotIndex(gun, slot);
    if (playerShots[i].active == 0 && hitSparks[i].state == 0) return slot;
  }
  return -1;
}

// Fires one shot from a gun (0 left, 1 right) when it has a free slot.
void FireGun(int gun) {
  const int slot = FreeSlot(gun);
  if (slot < 0) return;
  PlayerShot& shot = playerShots[ShotIndex(gun, slot)];
  shot.yaw = playerHeading;
  shot.active = 1;
  shot.age = 0;
  shot.speed = kShotSpeed;
  shot.pitch = kShotPitch;
  if (autoAim == 1) {
    if (const EnemyUnit* unit = FindLockedUnit(2, true)) {
      shot.yaw =
          std::atan2(static_cast<double>(unit->pos.z - playerPos.z), static_cast<double>(unit->pos.x - playerPos.x));
      // Lobbed so that the shot's fall (age x 10 a frame) carries it through the unit.
      const double d = unit->playerDistance;
      const double h = static_cast<double>(unit->pos.y) - playerPos.y;
      const double v2 = shot.speed * shot.speed;
      shot.pitch = std::atan2(10.0 * d * d + 2.0 * h * v2, 2.0 * d * v2);
      if ((actionBits & 0xF) == 0) playerHeading = shot.yaw;  // standing, she turns to it
    }
  } else {
    shot.yaw = cameraYaw;
    shot.pitch = cameraPitch + kManualLift;
  }
  // The muzzle: 100 to her side at her feet height, jittered by up to 18 on each axis.
  const double side = gun == 0 ? shot.yaw + QUARTER_PI_D : shot.yaw - QUARTER_PI_D;
  const int r1 = Kit::RandomUpTo(36);
  const int r2 = Kit::RandomUpTo(36);
  const int r3 = Kit::RandomUpTo(36);
  shot.position = Vector3D{playerPos.x + 100.0 * std::cos(side) + r1 - 18, static_cast<double>(playerPos.y) + r2 - 18,
                           playerPos.z + 100.0 * std::sin(side) + r3 - 18};
  SpawnShotMuzzleFlash(gun, slot);
  soundRequest = kShotSound;
}

}  // namespace

// Depth on, an emissive-only material (the other colours stay black, which suits adding)
// and additive blending of this strength.
void BeginGlowingCapsules(FloatColor emissive, int strength) {
  Kit::EnableDepthTest3D(1);
  Kit::EnableDepthWrite3D(1);
  Kit::PrimitiveMaterial material{};
  material.emissive = emissive;
  material.power = 0.0f;
  Kit::SetPrimitiveMaterial(material);
  Kit::SetBlendMode(2, strength);
}

// Firing (never while swinging, dashing or in the air), the frame's sound, then flight.
void UpdatePlayerShots() {
  if (meleeStep == 0 && ActionHeld(ACTION_SHOT_ATTACK) && dashState == 0 && jumpState == 0) {
    if (frameCounter % 4 == 0) FireGun(0);
    if (frameCounter % 4 == 2) FireGun(1);
  }
  PlayRequestedSound();  // once a frame, so both guns never sound twice

  for (int i = 0; i < PLAYER_SHOT_COUNT; ++i) {
    PlayerShot& shot = playerShots[i];
    if (shot.active != 1 || hitSparks[i].state != 0) continue;
    shot.previousPosition = shot.position;
    shot.position.x += std::cos(shot.yaw) * shot.speed;
    shot.position.y += std::tan(shot.pitch) * shot.speed - shot.age * 10;
    shot.position.z += std::sin(shot.yaw) * shot.speed;
    shot.age += 1;
    if (shot.position.y < 0.0 || shot.age > kShotLife) {
      shot.active = 0;
      SpawnShotImpact(i / PLAYER_GUN_SLOTS, i % PLAYER_GUN_SLOTS);
    }
  }
}

// Each flying shot is a red-orange capsule from where it was to where it is.
void DrawPlayerShots() {
  BeginGlowingCapsules(Kit::MakeFloatColor(1.0f, 0.5f, 0.0f, 1.0f), 192);
  const uint32_t red = Kit::MakePackedColor(255, 0, 0);
  for (int i = 0; i < PLAYER_SHOT_COUNT; ++i) {
    const PlayerShot& shot = playerShots[i];
    if (shot.active != 1 || hitSparks[i].state != 0 || shot.age <= 1) continue;
    const Vector3 a{static_cast<float>(shot.position.x), static_cast<float>(shot.position.y),
                    static_cast<float>(shot.position.z)};
    const Vector3 b{static_cast<float>(shot.previousPosition.x), static_cast<float>(shot.previousPosition.y),
                    static_cast<float>(shot.previousPosition.z)};
    Kit::DrawCapsule(a, b, 25.0f, 1, red, red, 1);
  }
}

// A hit (state 1) starts a spark at its shot; a spark flies off in a random direction,
// slowing and shrinking, for 30 frames.
void UpdateDrawHitSparks() {
  Kit::SetBlendMode(2, 192);
  Kit::SetDrawTint(255, 255, 255);
  for (int i = 0; i < PLAYER_SHOT_COUNT; ++i) {
    HitSpark& spark = hitSparks[i];
    if (spark.state == 1) {
      spark.position = playerShots[i].position;
      spark.age = 1;
      spark.yaw = static_cast<float>(Kit::RandomUpTo(624)) / 100.0f;
      spark.pitch = static_cast<float>(Kit::RandomUpTo(624)) / 100.0f;
      spark.size = 50;
      spark.state = 2;
    }
    if (spark.state != 2) continue;
    const int a = spark.age;
    spark.position.x += std::cos(spark.yaw) * 120.0 / a;
    spark.position.y += std::sin(spark.pitch) * 120.0 / a;
    spark.position.z += std::sin(spark.yaw) * 120.0 / a;
    spark.age = a + 1;
    spark.size = static_cast<int>(spark.size - a * 0.05);
    if (spark.age > kSparkLife) spark.state = 0;  // still drawn this frame
    const Vector3 at{static_cast<float>(spark.position.x), static_cast<float>(spark.position.y),
                     static_cast<float>(spark.position.z)};
    Kit::DrawBillboard(at, 0.5f, 0.5f, static_cast<float>(spark.size), 0.0f, bulletImage, 1);
  }
}
