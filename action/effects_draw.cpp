// The effect pools: one frame of every table, advanced and drawn together, and the
// drawers of the banners, the ground rings and the boss's lightning rays.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "action/angle_sines.h"
#include "action/effects.h"
#include "platform/drawing.h"
#include "services/game_kit.h"
#include "state/asset_tables.h"
#include "state/effect_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace {

constexpr double kPi = GAME_PI_D;
constexpr int kTextureFilterBilinear = 1;
constexpr int kRingFrames = 15;       // a ring plays the 15 circle frames
constexpr int kBoltFrames = 12;       // pictures per lightning style
constexpr int kBannerFadeStart = 181;
constexpr int kBannerLife = 300;
constexpr float kSpinStep = 0.0523598799857804f;  // 3 degrees

using Kit::BLEND_ADD;
using Kit::BLEND_ALPHA;
using Kit::BLEND_SUBTRACT;

struct Tint {
  int r, g, b;
};
constexpr Tint kWhite{255, 255, 255};

void ApplyTint(const Tint& t) { GameKit::SetDrawTint(t.r, t.g, t.b); }

// Fire and heart colours by colourType; type 5 also draws subtractively.
struct ParticleColour {
  int colourType;
  Tint fire;
  Tint heart;
};
constexpr ParticleColour kParticleColours[] = {
    {2, {20, 96, 255}, {20, 20, 255}},    // blue
    {3, {255, 20, 20}, {255, 20, 20}},    // red
    {4, {20, 255, 20}, {20, 255, 20}},    // green
    {5, {40, 255, 40}, {40, 255, 40}},    // dark: subtractive
    {7, {255, 160, 160}, {255, 96, 96}},  // pink
};

// Tints a fire (or heart) particle by its record's colour type; a is the record's age.
void TintParticle(int colourType, int a, bool heart) {
  for (const ParticleColour& c : kParticleColours) {
    if (c.colourType != colourType) continue;
    ApplyTint(heart ? c.heart : c.fire);
    if (colourType == 5) GameKit::SetBlendMode(BLEND_SUBTRACT, 6 * (40 - a));
    return;
  }
  ApplyTint(kWhite);
}

// ---- Score popups and notices ----

void UpdateDrawScorePopups() {
  for (ScorePopup& p : scorePopups) {
    if (p.active == 0) continue;
    const int a = p.age;
    switch (p.colourType) {
      case 0:
        GameKit::SetDrawTint(255 - 4 * a, 255 - 4 * a, 255 - 4 * a);
        break;
      case 4:
        GameKit::SetDrawTint(0, 255 - 4 * a, 2 * (64 - a));
        break;
      case 6:
        GameKit::SetDrawTint(255 - 4 * a, 255 - 4 * a, 0);
        break;
      default:
        break;  // the tint stays as it was
    }
    // Nothing on the first update; then the text rises one pixel a frame.
    if (a > 0) {
      p.screenPos = GameKit::ProjectWorldToScreen(p.worldPos);
      char text[16];
      std::snprintf(text, sizeof(text), "+%d", p.value / 10);
      GameKit::DrawFormattedText(static_cast<int>(p.screenPos.x + 25), static_cast<int>(p.screenPos.y - 25 - a),
                                 colourWhite, "%s", text);
    }
    p.age += 1;
    if (p.age > 60) p.active = 0;
  }
}

// Draws a banner or notice faded to its alpha; it is freed once it has lived its 300 frames.
void DrawFadingNotice(NotificationBanner& n, bool centred) {
  GameKit::SetDrawTint(255, 255, 0);
  GameKit::SetBlendMode(BLEND_ALPHA, static_cast<int>(n.alpha * 255));
  if (centred) {
    GameKit::DrawImageRotated(n.x, n.y, 1.0, 0.0, n.image, 1);
  } else {
    GameKit::DrawImage(n.x, n.y, n.image, 1);
  }
  n.age += 1;
  if (n.age > kBannerLife) n.active = 0;
}

bool Fading(const NotificationBanner& n) { return n.age >= kBannerFadeStart && n.age <= kBannerLife - 1; }

// The notices slide in from the right edge to x 1002 and fade out while sinking. The
// cheese notice, while the eliminated notice shows, fades 30 pixels below it.
void UpdateDrawNotice(NotificationBanner& n, const NotificationBanner* above) {
  if (n.active == 0) return;
  if (n.age < 60) {
    n.x += (1002 - n.x) / 5;
  } else if (Fading(n)) {
    n.alpha -= 0.05f;
    if (above && above->active) {
      n.y = above->y + 30;
    } else {
      n.y += 1;
    }
  }
  DrawFadingNotice(n, false);
}

// ---- Particles ----

// One frame of a fire or heart table: each live particle is moved, tinted and drawn
// additively at factor x (life - age); past its life the record and its particles end
// (every particle is still drawn on that last update).
template <typename Record, size_t N, typename Move>
void UpdateDrawParticleRecords(Record (&table)[N], int life, int factor, ObjectHandle image, bool heart, Move move) {
  for (Record& record : table) {
    if (record.active == 0) continue;
    const int a = record.age;
    // Blend and tint depend on the record alone: set before its first particle is drawn,
    // they hold for the others.
    bool looked = false;
    for (Particle& p : record.particles) {
      if (p.active >= 1) {
        // Moved in a copy that is then both stored and drawn (reading the stored one back
        // would wait on the store).
        Particle moved = p;
        move(moved);
        p = moved;
        if (!looked) {
          GameKit::SetBlendMode(BLEND_ADD, factor * (life - a));
          TintParticle(record.colourType, a, heart);
          looked = true;
        }
        GameKit::DrawBillboard(moved.position, 0.5f, 0.5f, moved.size, moved.rotation, image, 1);
      }
      if (a > life) {
        p.active = 0;
        record.active = 0;
      }
    }
    record.age += 1;
  }
}

// Fire rises, shrinks and spins by -3, +3 or +9 degrees a frame for active 1, 2 or 3.
void UpdateDrawFireSparks() {
  UpdateDrawParticleRecords(fireSparks, 40, 6, effectImages[4], false, [](Particle& p) {
    p.position.y += p.speed / 20;
    p.size -= 2;
    p.rotation += (2 * p.active - 3) * kSpinStep;
  });
}

// Hearts drift along their direction, slowing, and swell.
void UpdateDrawHeartParticles() {
  UpdateDrawParticleRecords(heartParticles, 80, 3, effectImages[5], true, [](Particle& p) {
    const double s = p.speed;
    const SineCosine d = AngleSines::Of(p.direction);
    p.position.x = static_cast<float>(p.position.x + d.sine * s / 20);
    p.position.z = static_cast<float>(p.position.z + d.cosine * s / 20);
    p.position.y = static_cast<float>(p.position.y + s / 40);
    p.speed = static_cast<float>(0.95 * s);
    p.size += 1.2f;
  });
}

// Blend and tint of each smoke type (1 dust, 2 entry smoke, 3 and 4 ambient and point smoke).
struct SmokeLook {
  int blendMode;
  int fadeFrames;  // strength = factor x (fadeFrames - age)
  int factor;
  Tint tint;
};
constexpr SmokeLook kSmokeLooks[5] = {
    {BLEND_ADD, 0, 0, {64, 64, 64}},  // type 0 never draws a fresh particle
    {BLEND_ADD, 40, 6, {64, 64, 64}},
    {BLEND_SUBTRACT, 120, 2, {64, 64, 64}},
    {BLEND_ADD, 120, 2, {64, 64, 48}},
    {BLEND_ADD, 120, 2, {128, 32, 32}},
};

void UpdateDrawSmoke() {
  GameKit::SetDrawTint(64, 64, 64);
  for (SmokePuff& puff : smokePuffs) {
    if (puff.type < 1) continue;
    const int a = std::max(puff.age, 1);
    bool looked = false;  // the puff's blend and tint are set
    for (Particle& p : puff.particles) {
      if (p.active == 1) {
        p.position.x = static_cast<float>(p.position.x + std::cos(p.direction) * p.speed / a);
        p.position.y += p.speed / 20;
        p.position.z = static_cast<float>(p.position.z + std::sin(p.direction) * p.speed / a);
        p.size += 5;
        p.width += 10;
        // A record ended by an earlier particle this frame keeps the blend its last type set.
        if (puff.type >= 1 && puff.type <= 4 && !looked) {
          const SmokeLook& look = kSmokeLooks[puff.type];
          GameKit::SetBlendMode(look.blendMode, look.factor * (look.fadeFrames - a));
          ApplyTint(look.tint);
          looked = true;
        }
        GameKit::DrawBillboardQuad(p.position, -p.width, p.size, p.width, p.size, p.width, -p.size, -p.width, -p.size,
                                   effectImages[3], 1);
      }
      if (a > 60 * puff.type) {
        p.active = 0;
        puff.type = 0;
      }
    }
    puff.age += 1;
  }
}

// The cheese sparkles: particle k starts five frames after particle k - 1 and swells and
// shrinks over 60 frames round the player.
void UpdateDrawSparkleBursts() {
  for (SparkleBurst& burst : sparkleBursts) {
    if (burst.state < 1) continue;
    bool anyLive = false;
    for (int k = 0; k < SPARKLE_PARTICLE_COUNT; ++k) {
      SparkleParticle& p = burst.particles[k];
      if (p.active < 1) continue;
      const int d = p.age - 5 * k;
      const Vector3 at{playerPos.x + p.offset.x, playerPos.y + p.offset.y + 2, playerPos.z + p.offset.z};
      GameKit::SetBlendMode(BLEND_ADD, 4 * (60 - d));
      const float size = static_cast<float>(std::sin(kPi * d / 60) * p.size);
      GameKit::SetDrawTint(20, 255, 20);
      GameKit::DrawBillboard(at, 0.5f, 0.5f, size, p.rotation, sparkleImage, 1);
      p.age += 1;
      if (d > 60) {
        p.active = 0;
      } else {
        anyLive = true;
      }
    }
    burst.age += 1;
    if (!anyLive) {
      burst.state = 0;
      burst.age = 0;
    }
  }
}

// ---- Rings, bolts and expanding rings on the effect planes ----

// One effect plane set up and drawn: position, flat scale, rotation, blend, filter,
// emissive colour, opacity and texture are rewritten before every draw.
struct PlaneDraw {
  Vector3 position;
  Vector3 scale;
  Vector3 rotation;
  int blendMode;  // -1: leave the plane's blend mode as it is
  FloatColor emissive;
  float opacity;  // below 0: leave the plane's opacity as it is
  bool textured;  // false: leave the texture as it is
  ObjectHandle texture;
  bool draw;
};

void DrawPlane(ObjectHandle model, const PlaneDraw& d) {
  GameKit::SetModelPosition(model, d.position);
  GameKit::SetModelScale(model, d.scale);
  GameKit::SetModelRotationXYZ(model, d.rotation);
  if (d.blendMode >= 0) GameKit::SetMaterialBlendMode(model, 0, d.blendMode);
  GameKit::SetModelTextureFilter(model, 0, kTextureFilterBilinear);
  GameKit::SetModelEmissiveScale(model, d.emissive);
  if (d.opacity >= 0) GameKit::SetModelOpacity(model, d.opacity);
  if (d.textured) GameKit::SetModelTextureImage(model, 0, d.texture, 1);
  if (d.draw) GameKit::DrawModel(model);
}

// The circle picture of a ring's frame t: kind 1 plays the frames forward, kind 2
// backward. A backward ring at a whole multiple of 15 shows the last picture (the table
// has only 15).
ObjectHandle RingPicture(int kind, int t) {
  const int c = ((t % kRingFrames) + kRingFrames) % kRingFrames;
  const int index = kind == 2 ? std::min(kRingFrames - c, kRingFrames - 1) : c;
  return circleFrames[index];
}

void UpdateDrawRingEffects() {
  for (RingEffect& ring : ringEffects) {
    if (ring.kind < 1) continue;
    const int t = ring.frame;
    if (t < kRingFrames) {
      PlaneDraw plane{ring.position, Vector3{ring.size, 0, ring.size}, Vector3{ring.pitch, ring.yaw, 0},
                      BLEND_ADD,     ring.colour,
                      1 - 0.05f * t, true,
                      RingPicture(ring.kind, t), true};
      DrawPlane(effectPlaneModels[0], plane);
      plane.rotation.x = static_cast<float>(ring.pitch - kPi);  // the back face
      DrawPlane(effectPlaneModels[1], plane);
    }
    // Sparks fly out fast and slow down; a frame of 0 steps like frame 1.
    const float step = static_cast<float>(std::max(t, 1));
    // The ring's tint, and the blend of each spark kind, are set once they change.
    int blendSet = -1;
    for (RingSpark& s : ring.sparks) {
      if (s.active < 1) continue;
      // Moved in a copy that is then both stored and drawn (reading the stored one back
      // would wait on the store).
      const SineCosine yaw = AngleSines::Of(s.yaw);
      Vector3 at = s.position;
      at.x = at.x + yaw.cosine * s.speed / step;
      at.y = at.y + AngleSines::Of(s.pitch).sine * s.speed / step;
      at.z = at.z + yaw.sine * s.speed / step;
      s.position = at;
      s.size -= 0.05f * t;
      const int blend = s.active == 2 ? BLEND_SUBTRACT : BLEND_ADD;
      if (blend != blendSet) {
        GameKit::SetBlendMode(blend, 255 - 8 * t);
        if (blendSet < 0) {
          GameKit::SetDrawTint(static_cast<int>(ring.colour.r * 255), static_cast<int>(ring.colour.g * 255),
                               static_cast<int>(ring.colour.b * 255));
        }
        blendSet = blend;
      }
      GameKit::DrawBillboard(at, 0.5f, 0.5f, s.size, 0, bulletImage, 1);
    }
    ring.frame += 1;
    if (ring.frame > kRingFrames) ring.kind = 0;
  }
}

// Bolts show their style's 12 pictures, one a frame; the texture is set and the plane
// drawn only while a picture is left.
void UpdateDrawLightningBolts() {
  for (LightningBolt& bolt : lightningBolts) {
    if (bolt.active != 1) continue;
    int blend = -1;
    FloatColor emissive{1, 1, 1, 1};
    if (bolt.kind == 3 || bolt.kind == 2) {
      emissive = FloatColor{0, 0.7f, 0.7f, 1};
      blend = bolt.kind == 3 ? BLEND_SUBTRACT : BLEND_ADD;
    }
    const int picture = bolt.style * kBoltFrames + bolt.frame;
    const bool shown = bolt.frame >= 0 && bolt.frame < kBoltFrames && picture >= 0 && picture < LIGHTNING_FRAME_COUNT;
    DrawPlane(effectPlaneModels[0], PlaneDraw{bolt.position, Vector3{bolt.size, 0, bolt.size},
                                              Vector3{bolt.pitch, bolt.yaw, 0}, blend, emissive, 1, shown,
                                              shown ? lightningFrames[picture] : -1, shown});
    bolt.frame += 1;
    if (bolt.frame > kBoltFrames) bolt.active = 0;
  }
}

constexpr FloatColor kExpandingRingColours[4] = {
    {1, 1, 1, 1}, {0.9f, 0.9f, 1, 1}, {1, 0.7f, 0, 1}, {0.1f, 0.5f, 1, 1}};

// The ring widens by 30 a frame while its height swells and shrinks once. It has no
// picture of its own, so it shows the soft round glow of the sparks.
void UpdateDrawExpandingRings() {
  for (ExpandingRing& ring : expandingRings) {
    if (ring.kind < 1) continue;
    const int a = ring.age;
    const float height = static_cast<float>(std::sin(kPi * a / 60) * 2 * ring.size);
    const FloatColor colour = ring.kind <= 3 ? kExpandingRingColours[ring.kind] : kExpandingRingColours[0];
    const ObjectHandle picture = ring.image > 0 ? ring.image : bulletImage;
    DrawPlane(effectPlaneModels[0],
              PlaneDraw{ring.position, Vector3{30.0f * a + ring.size, 0, height}, Vector3{ring.pitch, ring.yaw, 0},
                        BLEND_ADD, colour, 1 - a / 60.0f, true, picture, a < 60});
    ring.age += 1;
    if (ring.age > 60) ring.kind = 0;
  }
}

}  // namespace

// One frame of every effect table; called once per play frame after the world is drawn.
void UpdateDrawEffects() {
  GameKit::EnableDepthTest3D(0);
  GameKit::EnableDepthWrite3D(0);
  GameKit::SetBlendMode(BLEND_ADD, 256);
  UpdateDrawScorePopups();
  DrawNotificationBanners();
  UpdateDrawNotice(eliminatedNotice, nullptr);
  UpdateDrawNotice(itemStockNotice, &eliminatedNotice);
  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(0);
  UpdateDrawFireSparks();
  UpdateDrawHeartParticles();
  UpdateDrawSmoke();
  UpdateDrawSparkleBursts();
  UpdateDrawRingEffects();
  UpdateDrawLightningBolts();
  UpdateDrawExpandingRings();
}

// Banners slide in toward x 80 and fade out while rising; an active banner sits 40 pixels
// below the nearest active banner above it in the table.
void DrawNotificationBanners() {
  for (int i = 0; i < BANNER_COUNT; ++i) {
    NotificationBanner& b = banners[i];
    if (b.active == 0) continue;
    for (int j = 0; j < i; ++j) {
      if (banners[j].active) b.y = banners[j].y + 40;
    }
    if (b.age < 60) {
      b.x = static_cast<int>((80 - b.x) / 5.0 + b.x);
    } else if (Fading(b)) {
      b.alpha -= 0.05f;
      b.y -= 1;
    }
    DrawFadingNotice(b, true);
  }
}

// The circles of entering enemies play at half speed: the age steps on even frames.
void DrawGroundRings() {
  for (GroundRing& ring : groundRings) {
    if (ring.active < 1) continue;
    const int c = ring.age % kRingFrames;
    // The ground rings leave the planes' opacity as the last effect set it.
    PlaneDraw plane{ring.position, Vector3{ring.size, 0, ring.size}, Vector3{ring.pitch, ring.yaw, 0},
                    BLEND_ADD,     FloatColor{0.25f, 0, 0.25f, 1},   -1,
                    true,          circleFrames[c],                  ring.age < kRingFrames};
    DrawPlane(effectPlaneModels[0], plane);
    plane.rotation.y = static_cast<float>(ring.yaw - kPi);
    DrawPlane(effectPlaneModels[1], plane);
    if (frameCounter % 2 == 0) ring.age += 1;
    if (ring.age > kRingFrames) ring.active = 0;
  }
}

// Rays from the boss to each target, flickering on every other frame. Blend, tint and
// depth are those the caller left.
void DrawBossLightningRays() {
  if (frameCounter % 2 != 0) return;
  const Vector3 boss = bossRecords[stageIndex].pos;
  for (const RayTarget& target : rayTargets) {
    if (target.active != 1) continue;
    const Vector3& p = target.position;
    GameKit::DrawTriangleInSpace(boss, Vector3{p.x + 500, p.y + 500, p.z + 500}, Vector3{p.x - 500, p.y - 500, p.z - 500},
                                 colourWhite, 1);
  }
}
