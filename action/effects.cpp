// The effect pools: spawners. Each spawner takes the first free record of its table, from
// slot 0 up, and writes every field the effect needs; a full table drops the effect.
#include "action/effects.h"

#include <cmath>

#include "platform/services.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr double kPi = GAME_PI_D;

int R(int n) { return Kit::RandomUpTo(n); }

// R(n) / d taken in floating point.
double RandomRatio(int n, double d) { return R(n) / d; }

// An angle of R(n) degrees in radians.
double RandomDegrees(int n) { return R(n) / 180.0 * kPi; }

// The first record of a table whose first field (named by `field`) is 0.
template <typename Record, size_t N, typename Field>
Record* FirstFree(Record (&table)[N], Field Record::*field, size_t limit = N) {
  for (size_t i = 0; i < limit && i < N; ++i) {
    if (table[i].*field == 0) return &table[i];
  }
  return nullptr;
}

BossRecord& CurrentBoss() { return bossRecords[stageIndex]; }

// The heading of the camera-facing effects: pi/2 - playerHeading.
double EffectHeading() { return kPi / 2 - playerHeading; }

EnemyUnit& Unit(int group, int unit) { return enemyGroups[group].units[unit]; }
Bullet& BulletAt(int group, int bullet) { return bulletGroups[group].bullets[bullet]; }
PlayerShot& Shot(int gun, int slot) { return playerShots[gun * SHOTS_PER_GUN + slot]; }

Vector3 ToFloat(const Vector3D& v) {
  return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// ---- Ring effects ----

// How a ring's sparks are armed: none, or every spark with the same active value, a speed
// of R(5) x speedStep and the given size. Inward sparks start 4 x speed out from the
// centre and close in on it.
struct SparkSpec {
  int active;  // 0: all 32 sparks off
  float speedStep;
  float size;
  bool inward;
};
constexpr SparkSpec kNoSparks{0, 0, 0, false};

void ArmSparks(RingEffect& ring, const SparkSpec& spec) {
  for (RingSpark& spark : ring.sparks) {
    if (spec.active == 0) {
      spark.active = 0;
      continue;
    }
    spark.active = spec.active;
    spark.speed = static_cast<float>(R(5) * spec.speedStep);
    spark.size = spec.size;
    spark.position = ring.position;
    spark.pitch = static_cast<float>(RandomRatio(624, 100));
    spark.yaw = static_cast<float>(RandomRatio(624, 100));
    if (spec.inward) {
      const double reach = 4.0 * spark.speed;
      spark.position.x = static_cast<float>(spark.position.x - reach * std::cos(spark.yaw));
      spark.position.y = static_cast<float>(spark.position.y - reach * std::sin(spark.pitch));
      spark.position.z = static_cast<float>(spark.position.z - reach * std::sin(spark.yaw));
    }
  }
}

// Everything of a ring but its sparks.
struct RingSpec {
  int kind;
  int frame;
  Vector3 position;
  FloatColor colour;
  double yaw;
  double pitch;
  float size;
};

void WriteRing(RingEffect& ring, const RingSpec& spec, const SparkSpec& sparks) {
  ring.kind = spec.kind;
  ring.frame = spec.frame;
  ring.position = spec.position;
  ring.colour = spec.colour;
  ring.yaw = static_cast<float>(spec.yaw);
  ring.pitch = static_cast<float>(spec.pitch);
  ring.size = spec.size;
  ArmSparks(ring, sparks);
}

RingEffect* FreeRing() { return FirstFree(ringEffects, &RingEffect::kind); }

// A flat ground ring without sparks at (x, 10, z).
void SpawnGroundFlash(float x, float z, float size) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  WriteRing(*ring, {1, 1, Vector3{x, 10, z}, FloatColor{0.25f, 0.25f, 0.25f, 0}, 0, 0, size}, kNoSparks);
}

// The slash ring of a hit on a round body at centre c with radius r, turned toward the
// player; `across` is the distance the elevation is measured over.
void SpawnSlashOnSurface(Vector3 c, double r, double across) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const double phi = std::atan2(playerPos.z - c.z, playerPos.x - c.x);
  const double psi = std::atan2(playerPos.y - c.y, across);
  const Vector3 at{static_cast<float>(c.x + r * std::cos(phi)), static_cast<float>(c.y + r * std::sin(psi)),
                   static_cast<float>(c.z + r * std::sin(phi))};
  WriteRing(*ring, {1, 1, at, FloatColor{1, 1, 0.5f, 1}, kPi / 2 - phi, kPi / 2 - psi, 1000},
            {1, 20, 30, false});
}

// A tilted slash angle: (0.7 - R(40)/100) x pi.
double SlashTilt() { return (0.7 - RandomRatio(40, 100)) * kPi; }

// ---- Particles ----

// One smoke particle of the ambient and entry kinds.
void ArmDriftingSmoke(Particle& p, Vector3 position) {
  p.rotation = static_cast<float>(RandomRatio(624, 100));
  p.direction = static_cast<float>(EffectHeading());
  p.size = 30;
  p.width = 100;
  p.position = position;
  p.active = 1;
}

// Four drifting smoke particles scattered +-500 round the centre c at height y.
void SpawnSmokeCloud(SmokePuff& puff, int type, Vector3 c, float y) {
  puff.type = type;
  puff.age = 1;
  for (Particle& p : puff.particles) {
    p.speed = static_cast<float>(R(5) * 10);
    const float x = static_cast<float>(c.x + R(1000) - 500);
    const float z = static_cast<float>(c.z + R(1000) - 500);
    ArmDriftingSmoke(p, Vector3{x, y, z});
  }
}

// Ambient smoke looks only at the first part of the table, so dust and entry smoke always
// find room.
SmokePuff* FreeAmbientSmoke() { return FirstFree(smokePuffs, &SmokePuff::type, AMBIENT_SMOKE_COUNT); }

// The header of a fire or heart record; particle records start at age 1.
template <typename Record>
void OpenParticleRecord(Record& record, int colourType, Vector3 origin) {
  record.active = 1;
  record.age = 1;
  record.colourType = colourType;
  record.origin = origin;
}

void SpawnFireSparks(Vector3 origin, int colourType) {
  FireSparks* fire = FirstFree(fireSparks, &FireSparks::active);
  if (!fire) return;
  OpenParticleRecord(*fire, colourType, origin);
  for (Particle& p : fire->particles) {
    p.active = R(2) + 1;
    p.speed = static_cast<float>(R(5) * 100);
    p.direction = 0;
    p.rotation = static_cast<float>((R(200) / 100) * kPi);
    p.size = 300;
    p.width = 100;
    p.position = origin;
  }
}

// Dust kicked up at the player's feet.
void SpawnDust(int speedStep, double direction0, int spread) {
  SmokePuff* puff = FirstFree(smokePuffs, &SmokePuff::type);
  if (!puff) return;
  puff->type = 1;
  puff->age = 1;
  for (Particle& p : puff->particles) {
    p.active = 1;
    p.speed = static_cast<float>(R(5) * speedStep);
    p.position = Vector3{playerPos.x, playerPos.y - 200, playerPos.z};
    p.rotation = static_cast<float>(RandomRatio(624, 100));
    p.direction = static_cast<float>(RandomRatio(spread, 100) + direction0);
    p.size = 30;
    p.width = 20;
  }
}

// The ring that comes with an explosion or a warning: a spray of white sparks on the ground.
void SpawnExplosionFlash(Vector3 point) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  WriteRing(*ring, {1, 1, Vector3{point.x, 50, point.z}, FloatColor{1, 1, 1, 0.3f}, 0, 0, 1000},
            {1, 100, 30, false});
}

void SpawnExpandingRing(Vector3 point, int kind, float size) {
  ExpandingRing* ring = FirstFree(expandingRings, &ExpandingRing::kind);
  if (!ring) return;
  ring->kind = kind;
  ring->image = expandingRingImage;
  ring->age = 0;
  ring->pitch = static_cast<float>(-kPi / 2);
  ring->size = size;
  // Facing the camera.
  ring->yaw = static_cast<float>(-std::atan2(cameraPos.z - point.z, cameraPos.x - point.x) - kPi / 2);
  ring->position = point;
}

// A subtractive bolt of `size` at position, style R(3).
LightningBolt* SpawnBolt(Vector3 position, double yaw, double pitch, float size) {
  LightningBolt* bolt = FirstFree(lightningBolts, &LightningBolt::active);
  if (!bolt) return nullptr;
  bolt->active = 1;
  bolt->style = R(3);
  bolt->frame = 0;
  bolt->kind = 3;
  bolt->yaw = static_cast<float>(yaw);
  bolt->pitch = static_cast<float>(pitch);
  bolt->size = size;
  bolt->position = position;
  return bolt;
}

}  // namespace

// ---- Ring spawners ----

void SpawnEnemyHitSlash(int group, int unit) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const double yaw = SlashTilt() - playerHeading;
  const double pitch = SlashTilt();
  WriteRing(*ring, {1, 1, Unit(group, unit).pos, FloatColor{1, 1, 0.5f, 1}, yaw, pitch, 900}, {1, 30, 30, false});
}

void SpawnBossHitSlash() {
  const BossRecord& boss = CurrentBoss();
  SpawnSlashOnSurface(boss.pos, boss.radius, boss.playerDistance);
}

void SpawnBossPartHitSlash(int part) {
  const BossPart& p = bossParts[part];
  const double across = std::sqrt((playerPos.x - p.pos.x) * (playerPos.x - p.pos.x) +
                                  (playerPos.z - p.pos.z) * (playerPos.z - p.pos.z));
  SpawnSlashOnSurface(p.pos, p.hitRadius, across);
}

void SpawnRingAtPlayer() { SpawnGroundFlash(playerPos.x, playerPos.z, 600); }
void SpawnRingAtBoss() { SpawnGroundFlash(CurrentBoss().pos.x, CurrentBoss().pos.z, 5000); }
void SpawnRingAtEnemy(int group, int unit) { SpawnGroundFlash(Unit(group, unit).pos.x, Unit(group, unit).pos.z, 800); }
void SpawnRingAtGroundPoint(float x, float z) { SpawnGroundFlash(x, z, 3200); }

void SpawnRingAtPoint(Vector3 point, float yaw, float pitch, float size) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  WriteRing(*ring, {1, 1, point, FloatColor{0.5f, 0.5f, 0.5f, 0}, yaw, pitch, size}, kNoSparks);
}

// The flash ahead of a gun; it starts late in the circle animation so it is brief.
void SpawnShotMuzzleFlash(int gun, int slot) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const PlayerShot& shot = Shot(gun, slot);
  const double y = shot.yaw;
  const Vector3 at{static_cast<float>(shot.position.x + 200 * std::cos(y)), static_cast<float>(shot.position.y + 100),
                   static_cast<float>(shot.position.z + 200 * std::sin(y))};
  WriteRing(*ring, {1, 8, at, FloatColor{5, 0.25f, 0, 0}, kPi / 2 - y, kPi / 2, 100}, kNoSparks);
}

// Sparks only: the ring has size 0 and keeps the angles its record held.
void SpawnShotImpact(int gun, int slot) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  WriteRing(*ring, {1, 1, ToFloat(Shot(gun, slot).position), FloatColor{1, 0.5f, 0, 1}, ring->yaw, ring->pitch, 0},
            {1, 20, 30, false});
}

// A backward circle whose sparks fly in toward the muzzle.
void SpawnBulletMuzzleFlash(int group, int bullet) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const Bullet& b = BulletAt(group, bullet);
  const double y = b.yaw;
  const double p = b.pitch;
  const Vector3 at{static_cast<float>(b.pos.x + 100 * std::cos(-y)), static_cast<float>(b.pos.y + 100 * std::sin(p)),
                   static_cast<float>(b.pos.z + 100 * std::sin(-y))};
  WriteRing(*ring, {2, 1, at, FloatColor{1, 0, 0, 1}, kPi / 2 - y, kPi / 2 - p, 600}, {1, 50, 50, true});
}

void SpawnBulletImpact(int group, int bullet) {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  WriteRing(*ring, {1, 1, BulletAt(group, bullet).pos, FloatColor{1, 0.5f, 0, 1}, 0, 0, 0}, {1, 20, 30, false});
}

// An upright ring where the player is pushed back from an arena edge, every tenth frame.
void SpawnPlayerAuraRing(int axis) {
  if (frameCounter % 10 != 0) return;
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const Vector3 at{playerPos.x, playerPos.y - 150, playerPos.z};
  WriteRing(*ring, {1, 1, at, FloatColor{0.5f, 0.5f, 0.5f, 1}, axis != 0 ? kPi / 2 : 0.0, kPi / 2, 600}, kNoSparks);
}

void SpawnBossBigBurst() {
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const double yaw = RandomDegrees(360);
  const double pitch = RandomDegrees(180);
  WriteRing(*ring, {1, 1, CurrentBoss().pos, FloatColor{1, 1, 1.5f, 0}, yaw, pitch, 9600}, {1, 1000, 320, false});
}

// ---- Combined spawners ----

void SpawnLightningAtBullet(int group, int bullet) {
  const Bullet& b = BulletAt(group, bullet);
  SpawnBolt(Vector3{b.pos.x, 30, b.pos.z}, b.yaw, 0, 2000);
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const double yaw = SlashTilt() - playerHeading;
  const double pitch = SlashTilt();
  WriteRing(*ring, {1, 1, Vector3{b.pos.x, 0, b.pos.z}, FloatColor{0.1f, 0.7f, 0.7f, 0.5f}, yaw, pitch, 0},
            {2, 40, 50, false});
}

// A bolt from the sky that turns its face along the line from the boss to the player.
void SpawnLightningStrike(Vector3 point) {
  const BossRecord& boss = CurrentBoss();
  const double yaw = -std::atan2(playerPos.z - boss.pos.z, playerPos.x - boss.pos.x) - kPi / 2;
  SpawnBolt(Vector3{point.x, point.y + 5500, point.z}, yaw, -kPi / 2, 5000);
  RingEffect* ring = FreeRing();
  if (!ring) return;
  WriteRing(*ring, {1, 1, Vector3{point.x, point.y + 500, point.z}, FloatColor{1, 0, 0, 0}, 0, 0, 1600},
            {1, 1000, 320, false});
}

void SpawnExplosionRing(Vector3 point) {
  SpawnExpandingRing(point, 1, 1000);
  SpawnExplosionFlash(point);
  soundRequest = 9 + R(2);
  PlayRequestedSoundAt(point);
}

void SpawnWarningRing(Vector3 point, int kind, float size) {
  SpawnExpandingRing(point, kind, size);
  SpawnExplosionFlash(point);
}

void SpawnBossLightningRays() {
  const BossRecord& boss = CurrentBoss();
  for (int i = 0; i < 4; ++i) {
    RayTarget* target = FirstFree(rayTargets, &RayTarget::active);
    if (!target) continue;
    target->active = 1;
    target->polar = static_cast<float>(RandomDegrees(180));
    target->azimuth = static_cast<float>(RandomDegrees(360));
    target->position = Vector3{static_cast<float>(boss.pos.x + 12800 * std::cos(target->azimuth)),
                               static_cast<float>(boss.pos.y + 6400 * std::cos(target->polar)),
                               static_cast<float>(boss.pos.z + 12800 * std::sin(target->azimuth))};
  }
  RingEffect* ring = FreeRing();
  if (!ring) return;
  const double pitch = RandomDegrees(180);
  const double yaw = RandomDegrees(360);
  WriteRing(*ring, {1, 1, boss.pos, FloatColor{1, 1, 1.5f, 0}, yaw, pitch, 6400}, {1, 1000, 320, false});
}

// ---- Particle spawners ----

void SpawnFireSparksAtEnemy(int group, int unit) { SpawnFireSparks(Unit(group, unit).pos, 4); }
void SpawnFireSparksAtBullet(int group, int bullet) { SpawnFireSparks(BulletAt(group, bullet).pos, 3); }
void SpawnDarkFireSparksAtBullet(int group, int bullet) { SpawnFireSparks(BulletAt(group, bullet).pos, 5); }

// Each heart starts 100 out along the direction its particle last flew, then picks a new one.
void SpawnHeartParticlesAtBullet(int group, int bullet, int colourType) {
  HeartParticles* hearts = FirstFree(heartParticles, &HeartParticles::active);
  if (!hearts) return;
  const Vector3 origin = BulletAt(group, bullet).pos;
  OpenParticleRecord(*hearts, colourType, origin);
  for (Particle& p : hearts->particles) {
    p.active = R(2) + 1;
    p.speed = static_cast<float>(R(5) * 200);
    const double d = p.direction;
    p.position = Vector3{static_cast<float>(origin.x + 100 * std::sin(d)), origin.y,
                         static_cast<float>(origin.z + 100 * std::cos(d))};
    p.rotation = 0;
    p.size = 100;
    p.width = 100;
    p.direction = static_cast<float>((R(200) / 100) * kPi);
  }
}

void SpawnDustLeft() { SpawnDust(20, EffectHeading() - 1.57, 314); }
void SpawnDustRight() { SpawnDust(30, (-kPi / 2 - playerHeading) - 0.78, 157); }

void SpawnAmbientSmokeNearPlayer(int type) {
  SmokePuff* puff = FreeAmbientSmoke();
  if (!puff) return;
  const float cx = static_cast<float>(playerPos.x + R(100000) - 50000);
  const float cz = static_cast<float>(playerPos.z + R(100000) - 50000);
  SpawnSmokeCloud(*puff, type, Vector3{cx, 200, cz}, 200);
}

void SpawnAmbientSmokeNearBoss(int type) {
  SmokePuff* puff = FreeAmbientSmoke();
  if (!puff) return;
  const BossRecord& boss = CurrentBoss();
  const float cx = static_cast<float>(boss.pos.x + R(6400) - 3200);
  const float cz = static_cast<float>(boss.pos.z + R(6400) - 3200);
  SpawnSmokeCloud(*puff, type, Vector3{cx, 200, cz}, 0);
}

void SpawnSmokeAroundPoint(float x, float z, float spread) {
  SmokePuff* puff = FirstFree(smokePuffs, &SmokePuff::type);
  if (!puff) return;
  const int range = static_cast<int>(spread);
  const float cx = static_cast<float>(x + R(range) - spread / 2);
  const float cz = static_cast<float>(z + R(range) - spread / 2);
  SpawnSmokeCloud(*puff, 3, Vector3{cx, 200, cz}, 0);
}

// A ground circle where the unit appears and one puff of dark smoke.
void SpawnEnemyEntryEffect(int group, int unit) {
  const Vector3 at = Unit(group, unit).spawnPos;
  if (GroundRing* ring = FirstFree(groundRings, &GroundRing::active)) {
    ring->active = 1;
    ring->age = 0;
    ring->yaw = 0;
    ring->pitch = static_cast<float>(kPi);
    ring->size = 1000;
    ring->position = at;
  }
  SmokePuff* puff = FirstFree(smokePuffs, &SmokePuff::type);
  if (!puff) return;
  puff->type = 2;
  puff->age = 1;
  for (Particle& p : puff->particles) p.active = 0;
  Particle& p = puff->particles[0];
  p.speed = static_cast<float>(R(5) * 10);
  const float x = static_cast<float>(at.x + R(1000) - 500);
  const float z = static_cast<float>(at.z + R(1000) - 500);
  ArmDriftingSmoke(p, Vector3{x, at.y - 200, z});
}

void SpawnSparkleBurst(Vector3 point, float spread, float size) {
  (void)point;  // the burst is drawn round the player wherever it was asked for
  if (SparkleBurst* burst = FirstFree(sparkleBursts, &SparkleBurst::state)) {
    burst->state = 2;
    burst->age = 1;
    burst->colourType = 4;
    burst->size = size;
    for (int k = 0; k < SPARKLE_PARTICLE_COUNT; ++k) {
      SparkleParticle& p = burst->particles[k];
      if (k >= SPARKLE_PARTICLES_USED) {
        p.active = 0;
        continue;
      }
      p.active = 1;
      p.age = 0;
      p.rotation = 0;
      p.size = size + 0.1f * (k + 1);
      const double a1 = RandomDegrees(360);
      const double a2 = RandomDegrees(360);
      const double a3 = RandomDegrees(360);
      p.offset = Vector3{static_cast<float>(spread * std::cos(a1)), static_cast<float>(spread * std::sin(a2)),
                         static_cast<float>(spread * std::sin(a3))};
    }
  }
  soundRequest = 32;
  PlayRequestedSound();
}
