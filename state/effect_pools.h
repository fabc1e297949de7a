// The effect pools of play: short-lived visual effects in fixed tables. A record is free
// while its first field is 0; spawners take the first free record and a full table drops
// the request.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr int SCORE_POPUP_COUNT = 256;
constexpr int BANNER_COUNT = 10;
constexpr int FIRE_SPARKS_COUNT = 2048;
constexpr int HEART_PARTICLES_COUNT = 2048;
constexpr int SMOKE_PUFF_COUNT = 512;
constexpr int AMBIENT_SMOKE_COUNT = 256;  // ambient smoke searches only this first part
constexpr int SPARKLE_BURST_COUNT = 8;
constexpr int SPARKLE_PARTICLE_COUNT = 32;
constexpr int SPARKLE_PARTICLES_USED = 16;
constexpr int RING_EFFECT_COUNT = 512;
constexpr int RING_SPARK_COUNT = 32;
constexpr int LIGHTNING_BOLT_COUNT = 1024;
constexpr int EXPANDING_RING_COUNT = 128;
constexpr int GROUND_RING_COUNT = 2048;
constexpr int RAY_TARGET_COUNT = 16;
constexpr int FIRE_PARTICLE_COUNT = 4;
constexpr int HEART_PARTICLE_COUNT = 2;
constexpr int SMOKE_PARTICLE_COUNT = 4;

// A "+points" text that rises and fades over the point it was opened at.
struct ScorePopup {
  int32_t active;  // 1 live
  int32_t age;
  int32_t value;       // ten times the points shown
  int32_t colourType;  // 0, 4 or 6
  Vector3 worldPos;
  Vector3 screenPos;  // written by the drawer
};

// A slide-in picture notice.
struct NotificationBanner {
  uint8_t active;
  int32_t x, y;
  int32_t age;
  ObjectHandle image;
  float alpha;  // 1 opaque
};

// One billboard of the fire, heart and smoke effects.
struct Particle {
  int32_t active;  // 0 off, 1 or more live (a fire particle's value also sets its spin)
  float speed;
  float direction;  // heading of the horizontal drift
  float rotation;   // billboard angle
  float size;
  float width;
  Vector3 position;
};

struct FireSparks {
  int32_t active;
  int32_t age;
  int32_t colourType;
  Vector3 origin;
  Particle particles[FIRE_PARTICLE_COUNT];
};

struct HeartParticles {
  int32_t active;
  int32_t age;
  int32_t colourType;
  Vector3 origin;
  Particle particles[HEART_PARTICLE_COUNT];
};

struct SmokePuff {
  int32_t type;  // 0 free, 1..4
  int32_t age;
  Particle particles[SMOKE_PARTICLE_COUNT];
};

struct SparkleParticle {
  int32_t active;
  int32_t age;
  float rotation;
  float size;
  Vector3 offset;  // relative to playerPos
};

// The recovery-cheese sparkles; they follow the player.
struct SparkleBurst {
  int32_t state;  // 0 free, 2 live and following the player
  int32_t age;
  int32_t colourType;  // always 4
  float size;
  SparkleParticle particles[SPARKLE_PARTICLE_COUNT];  // only the first 16 are used
};

struct RingSpark {
  int32_t active;  // 0 off, 1 additive, 2 subtractive
  float speed;
  float yaw;
  float pitch;
  float size;
  Vector3 position;
};

// A circle animation on the effect planes with a spray of sparks.
struct RingEffect {
  int32_t kind;  // 0 free, 1 circle frames forward, 2 backward
  int32_t frame;
  float yaw;    // rotation about Y
  float pitch;  // rotation about X
  float size;
  Vector3 position;
  FloatColor colour;
  RingSpark sparks[RING_SPARK_COUNT];
};

struct LightningBolt {
  int32_t active;
  int32_t style;  // 0..3, row of lightningFrames
  int32_t frame;  // 0..12
  int32_t kind;   // 2 additive, 3 subtractive, other white
  float yaw;
  float pitch;
  float size;
  Vector3 position;
};

struct ExpandingRing {
  int32_t kind;  // 0 free, 1 white-blue, 2 orange, 3 blue
  ObjectHandle image;
  int32_t age;
  float size;
  float pitch;
  float yaw;
  Vector3 position;
};

// The circle under an entering enemy.
struct GroundRing {
  int32_t active;
  int32_t age;
  float yaw;
  float pitch;
  float size;
  Vector3 position;
};

// The far end of one lightning ray of a boss's defeat.
struct RayTarget {
  int32_t active;
  float polar;    // 0..pi, angle from the vertical
  float azimuth;  // 0..2pi
  Vector3 position;
};

extern ScorePopup scorePopups[SCORE_POPUP_COUNT];
extern NotificationBanner banners[BANNER_COUNT];
extern NotificationBanner eliminatedNotice;
extern NotificationBanner itemStockNotice;
extern FireSparks fireSparks[FIRE_SPARKS_COUNT];
extern HeartParticles heartParticles[HEART_PARTICLES_COUNT];
extern SmokePuff smokePuffs[SMOKE_PUFF_COUNT];
extern SparkleBurst sparkleBursts[SPARKLE_BURST_COUNT];
extern RingEffect ringEffects[RING_EFFECT_COUNT];
extern LightningBolt lightningBolts[LIGHTNING_BOLT_COUNT];
extern ExpandingRing expandingRings[EXPANDING_RING_COUNT];
extern GroundRing groundRings[GROUND_RING_COUNT];
extern RayTarget rayTargets[RAY_TARGET_COUNT];
