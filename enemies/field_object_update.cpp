// Field objects by kind: one frame of every live object, and the drawing of the kinds that
// have a picture. The kinds that only form collision boxes are never drawn.
#include "enemies/field_object_update.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "action/effects.h"
#include "enemies/chains.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "services/game_kit.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/field_objects.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr FloatColor WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float ARENA_CENTRE = 12800.0f;

// Sounds the kinds request.
constexpr int SOUND_STRIKE = 21;
constexpr int SOUND_DOME = 42;
constexpr int SOUND_3D_STARS = 7;

FieldObjectGroup& Group(int g) { return fieldObjectGroups[g]; }
FieldObject& Object(int g, int i) { return fieldObjectGroups[g].objects[i]; }
const BossRecord& CurrentBoss() { return bossRecords[stageIndex]; }

// Ends an object; the flash, orb and strike kinds take their whole group with them.
void EndObject(int g, int i, bool withGroup) {
  Object(g, i).active = 0;
  if (withGroup) Group(g).active = 0;
}

void PlaySound(int id) {
  soundRequest = id;
  PlayRequestedSound();
}

// Moves a value a tenth of the way to its target.
float EaseTenth(float value, float target) { return value + (target - value) / 10.0f; }

// i times a step of pi: the step is taken in single precision, the angle in double.
double StepAngle(int i, float step) { return double(float(i) * step) * GAME_PI_D; }

// ---- Drawing -----------------------------------------------------------------------

// A strength for materials that keep theirs. Every other strength goes to the kit as it
// is, negative ones included (the kit clamps them when it draws).
constexpr int KEEP_STRENGTH = INT_MIN;

// One draw of a field-object model: where it stands, how material 0 blends, and the
// picture it wears. textureSlot < 0 leaves the textures alone.
struct ModelDraw {
  ObjectHandle model;
  Vector3 pos;
  Vector3 scale;
  Vector3 rotation;
  int blendMode;
  int strength;
  FloatColor emissive;
  int textureSlot;
  ObjectHandle texture;
};

// Sets the model up for this object and draws it under a white tint.
void DrawFieldModel(const ModelDraw& d) {
  GameKit::SetModelPosition(d.model, d.pos);
  GameKit::SetModelScale(d.model, d.scale);
  GameKit::SetModelRotationXYZ(d.model, d.rotation);
  GameKit::SetMaterialBlendMode(d.model, 0, d.blendMode);
  if (d.strength != KEEP_STRENGTH) Kit::SetMaterialBlendParam(d.model, 0, d.strength);
  GameKit::SetMaterialEmissiveColor(d.model, 0, d.emissive);
  if (d.textureSlot >= 0) GameKit::SetModelTextureImage(d.model, d.textureSlot, d.texture, 1);
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::DrawModel(d.model);
}

// A white sphere of the blasts, added to the picture; the blend mode is put back after.
void DrawBlastSphere(Vector3 centre, float radius, int strength, FloatColor emissive) {
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::SetBlendMode(Kit::BLEND_ADD, strength);
  Kit::PrimitiveMaterial material = {WHITE, {0, 0, 0, 0}, {0, 0, 0, 0}, emissive, 0.0f};
  Kit::SetPrimitiveMaterial(material);
  const uint32_t white = Kit::MakePackedColor(255, 255, 255);
  Kit::DrawSphere(centre, radius, 4, white, white, 1);
  GameKit::SetBlendMode(Kit::BLEND_NONE, 255);
}

// An orb or flash: textured by slot 1, materials 0 and 1 added with the given strength.
void DrawOrbModel(Vector3 pos, float scale, ObjectHandle texture, int strength, bool glowBoth) {
  const ObjectHandle model = orbModel;
  GameKit::SetModelPosition(model, pos);
  GameKit::SetModelScale(model, {scale, scale, scale});
  GameKit::SetModelRotationXYZ(model, {0, 0, 0});
  GameKit::SetModelTextureImage(model, 1, texture, 1);
  GameKit::SetMaterialBlendMode(model, 0, Kit::BLEND_ADD);
  Kit::SetMaterialBlendParam(model, 0, strength);
  GameKit::SetMaterialBlendMode(model, 1, Kit::BLEND_ADD);
  Kit::SetMaterialBlendParam(model, 1, strength);
  GameKit::SetMaterialEmissiveColor(model, 0, WHITE);
  if (glowBoth) GameKit::SetMaterialEmissiveColor(model, 1, WHITE);
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::DrawModel(model);
}

// A pillar model 250 below the object's centre, scale 1000, material 0 alpha-blended.
void DrawPillar(const FieldObject& o, float turn) {
  DrawFieldModel({pillarModel, {o.pos.x, o.pos.y - 250.0f, o.pos.z}, {1000, 1000, 1000}, {0, turn, 0},
                  Kit::BLEND_ALPHA, KEEP_STRENGTH, WHITE, -1, -1});
}

// ---- Kinds of one line -------------------------------------------------------------

// 4, 5, 6: platforms that turn under the player.
void TurnPlatform(int g, int i) {
  FieldObject& o = Object(g, i);
  if (o.kind == 4 || o.kind == 6) o.yaw += 0.01f;
  if (o.kind == 5 || o.kind == 6) o.phase += 0.01f;
}

// 101, 102: a platform riding 1200 in front of boss 2's right or left hand.
void RideBossHand(int g, int i) {
  FieldObject& o = Object(g, i);
  const BossPart& hand = bossParts[o.kind == 101 ? 1 : 5];
  const double w = hand.yaw;
  o.pos.x = float(hand.pos.x + 1200.0 * std::cos(w));
  o.pos.y = hand.pos.y + 500.0f;
  o.pos.z = float(hand.pos.z - 1200.0 * std::sin(w));
  o.yaw = float(w);
}

// 103, 104: the box of a train.
void RideTrain(int g, int i) {
  FieldObject& o = Object(g, i);
  o.pos = stageProps[o.kind == 103 ? 0 : 1].pos;
}

// 106: boss 3's body segment, which also stops the heroine's shots.
void FollowWormSegment(int g, int i) {
  FieldObject& o = Object(g, i);
  o.pos = bossParts[i].pos;
  StopPlayerShotsInBox(o);
}

// 108: a block on boss part i, harmful while the part is raised; it ends with the part.
void FollowRaisedPart(int g, int i) {
  FieldObject& o = Object(g, i);
  const BossPart& part = bossParts[i];
  if (part.active != 1) {
    EndObject(g, i, false);
    return;
  }
  o.pos = part.pos;
  o.harmful = part.pos.y - part.restPos.y > 199.0f ? 1 : 0;
}

// 111: follows boss part 8.
void FollowPart8(int g, int i) { Object(g, i).pos = bossParts[8].pos; }

// 113: follows boss part i.
void FollowPartI(int g, int i) { Object(g, i).pos = bossParts[i].pos; }

// 112: the flash of a bomb, timed by its group's age: it swells for four frames, then fades.
void UpdateDrawBombFlash(int g, int i) {
  FieldObject& o = Object(g, i);
  const int age = Group(g).age;
  if (age == 1) PlaySound(SOUND_STRIKE);
  if (age <= 4)
    DrawOrbModel(o.pos, 300.0f * float(age), enemyTextures[11], 255, false);
  else
    DrawOrbModel(o.pos, 1600.0f, enemyTextures[10], 255 - 10 * age, false);
  if (age > 30) {
    o.pos.y = 256000.0f;
    EndObject(g, i, true);
  }
}

// 114: a pillar on a quarter-circle that bobs up and down.
void UpdateDrawBobbingPillar(int g, int i) {
  FieldObject& o = Object(g, i);
  DrawPillar(o, 0.0f);
  const double a = o.age;
  o.pos.y = EaseTenth(o.pos.y, float(5000.0 + 3750.0 * std::sin((a / 180.0 + i) * GAME_PI_D)));
}

// 115: a pillar circling the arena centre, half a turn from its partner.
void UpdateDrawCirclingPillar(int g, int i) {
  FieldObject& o = Object(g, i);
  const double c = o.age / 540.0 + i;
  DrawPillar(o, float(-c * GAME_PI_D));
  o.pos.x = EaseTenth(o.pos.x, float(ARENA_CENTRE + 9600.0 * std::cos(c * GAME_PI_D)));
  o.pos.z = EaseTenth(o.pos.z, float(ARENA_CENTRE + 9600.0 * std::sin(c * GAME_PI_D)));
  o.yaw = float(-c * GAME_PI_D);
}

// 116: a wall of the ring that sinks while the heroine stays far from the centre and
// rises the nearer she comes; raised, it no longer stops shots.
void RiseRingWall(int g, int i) {
  FieldObject& o = Object(g, i);
  const float dx = std::fabs(ARENA_CENTRE - playerPos.x);
  const float dz = std::fabs(ARENA_CENTRE - playerPos.z);
  const float d = std::max(dx, dz);
  float rise = 0.0f;
  if (d >= 5000.0f) {
    o.blocking = 1;
  } else {
    o.blocking = 0;
    rise = d >= 1800.0f ? 2500.0f - d / 2.0f : 5200.0f - 2.0f * d;
  }
  o.pos.y = Group(g).origin.y + rise;
}

// 119: a small red-hearted blast that grows for ten frames.
void UpdateDrawBlastSphere(int g, int i) {
  const FieldObject& o = Object(g, i);
  if (o.age < 10) DrawBlastSphere(o.pos, 250.0f + 25.0f * o.age, 255 - 25 * o.age, {1, 0, 0, 1});
  if (o.age == 10) EndObject(g, i, false);
}

// 121: a pillar that fades out over a second.
void UpdateDrawFadingPillar(int g, int i) {
  const FieldObject& o = Object(g, i);
  GameKit::SetModelOpacity(pillarModel, 1.0f - float(o.age) / 60.0f);
  DrawPillar(o, o.yaw);
  if (o.age > 64) EndObject(g, i, false);
}

// 123: the stars spinning over a dazed boss, with their positional sound.
struct StarsAnchor {
  float rise;
  float scale;
};
constexpr StarsAnchor STARS_BY_STAGE[] = {{2000, 250}, {2500, 300}, {1500, 250}};

void UpdateDrawDazedStars(int g, int i) {
  FieldObject& o = Object(g, i);
  const BossRecord& boss = CurrentBoss();
  const StarsAnchor& look = STARS_BY_STAGE[std::clamp(stageIndex, 0, 2)];
  o.yaw += 0.06283185130159864f;
  if (o.age > 0) {
    GameKit::SetModelPosition(starsModel, {boss.pos.x, boss.pos.y + look.rise, boss.pos.z});
    GameKit::SetModelScale(starsModel, {look.scale, look.scale, look.scale});
    GameKit::SetModelRotationXYZ(starsModel, {0.1f, o.yaw, 0});
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::DrawModel(starsModel);
  }
  soundRequest = SOUND_3D_STARS;
  PlayRequestedSoundAt(boss.pos);
  if (o.age > 700) EndObject(g, i, false);
}

// ---- The strikes: a floor marker for 100 frames, then the strike itself --------------

struct StrikeLook {
  FloatColor markerBase;   // marker glow at age 0
  FloatColor markerSlope;  // added per frame of age
  int warningKind;
  float warningSize;
  float growth;        // size y added per frame from age 100
  int lastGrowthAge;   // the last age that grows
  FloatColor strikeGlow;  // up to age 104; white after
  bool startsChain;       // at age 105
};
constexpr StrikeLook GROUND_STRIKE = {{1, 0, 0, 1}, {0, 0.002f, 0.001f, 0}, 2, 2000.0f, 500.0f, 104,
                                      {1, 1, 0, 1}, false};
constexpr StrikeLook PILLAR_STRIKE = {{0, 0, 1, 1}, {0.01f, 0.02f, 0, 0}, 3, 1500.0f, 1000.0f, 110,
                                      {0.1f, 0.5f, 1, 1}, true};

constexpr int STRIKE_AGE = 100;
constexpr int STRIKE_LAST_AGE = 110;

void UpdateDrawStrike(int g, int i, const StrikeLook& look) {
  FieldObject& o = Object(g, i);
  const int a = o.age;
  if (a > STRIKE_LAST_AGE) {
    EndObject(g, i, true);
    return;
  }
  const float turn = float(std::atan2(double(playerPos.z - o.pos.z), double(playerPos.x - o.pos.x)));
  const Vector3 at = {o.pos.x, o.pos.y + float(i), o.pos.z};
  if (a < STRIKE_AGE) {
    if (a == 90) SpawnWarningRing(o.pos, look.warningKind, look.warningSize);
    const FloatColor glow = {look.markerBase.r + look.markerSlope.r * a, look.markerBase.g + look.markerSlope.g * a,
                             look.markerBase.b + look.markerSlope.b * a, 1.0f};
    DrawFieldModel({floorPlaneModel, at, o.size, {0, turn, 0}, Kit::BLEND_ADD, int(2.55f * float(a)), glow, 0,
                    backCircleImage});
    return;
  }
  if (a == STRIKE_AGE) {
    o.harmful = 1;
    PlaySound(SOUND_STRIKE);
  }
  if (a <= look.lastGrowthAge) o.size.y += look.growth;
  if (a == 105 && look.startsChain) StartChain(o.pos);
  const FloatColor glow = a <= 104 ? look.strikeGlow : WHITE;
  const int strength = int(255.0f - 25.5f * float(a - STRIKE_LAST_AGE));
  DrawFieldModel({strikeModel, at, o.size, {0, turn, 0}, Kit::BLEND_ADD, strength, glow, 0, enemyTextures[11]});
}

}  // namespace

// ---- The kinds named for their callers ---------------------------------------------

// 109: a ring of boxes round boss part 0 that opens and closes with the part's motion.
void UpdateBossRingPart(int g, int i) {
  FieldObject& o = Object(g, i);
  const BossPart& part = bossParts[0];
  o.yaw = 0.0f;
  o.phase = 0.0f;
  const float t = part.animTime;
  // The ring's radius follows the motion's time; a motion of no length gives radius 0
  // rather than a division by zero (whose NaN would pass the clamp below).
  float d = 0.0f;
  if (part.modelSlot == 1) {
    const float length = part.animLength[1];
    if (length > 0.0f) d = t / length * 750.0f;
    if (o.size.y > 200.0f) o.size = {o.size.x - 30.0f, o.size.y - 50.0f, o.size.z - 30.0f};
  } else if (part.modelSlot == 3) {
    const float length = part.animLength[3];
    if (length > 0.0f) d = (length - t) / length * 750.0f;
    if (o.size.y < 1500.0f) o.size = {o.size.x + 30.0f, o.size.y + 50.0f, o.size.z + 30.0f};
  }
  d = std::clamp(d, 0.0f, 750.0f);
  const double spoke = StepAngle(i, 0.25f);
  const double h = -part.yaw - spoke;
  o.pos.x = float(part.pos.x + d * std::cos(h));
  o.pos.z = float(part.pos.z + d * std::sin(h));
  o.pos.y = float(part.pos.y - d * std::cos(spoke));
  if (part.modelSlot == 3) {
    o.pos.y = EaseTenth(o.pos.y, CurrentBoss().pos.y + 200.0f);
    if (i == 6) StopPlayerShotsInBox(o);
  }
}

// 110: an orb flying from the boss toward where the heroine was, wobbling as it goes.
void UpdateDrawOrbAttack(int g, int i) {
  FieldObject& o = Object(g, i);
  const int age = Group(g).age;
  const double s = 200.0 + 100.0 * std::sin(age / 20.0 * GAME_PI_D);
  const double h = o.phase + age / 30.0 * GAME_PI_D;
  const double wobble = 50.0 * std::sin(h);
  o.pos.x = float(o.pos.x + o.param * std::cos(double(o.yaw)) + wobble);
  o.pos.z = float(o.pos.z + o.param * std::sin(double(o.yaw)) + 50.0 * std::cos(h));
  o.pos.y = float(o.pos.y - wobble);
  DrawOrbModel(o.pos, float(s), (age / 10) % 2 != 0 ? enemyTextures[9] : enemyTextures[10], 128, true);
  if (age > 500) EndObject(g, i, true);
}

// 117: a floor marker that glows up for 100 frames, then strikes upward.
void UpdateDrawGroundStrikeMarker(int g, int i) { UpdateDrawStrike(g, i, GROUND_STRIKE); }

// 120: as the ground strike, a taller pillar of light that also starts a chain.
void UpdateDrawPillarStrike(int g, int i) { UpdateDrawStrike(g, i, PILLAR_STRIKE); }

// 118: a white flash swelling for ten frames, then a scrolling dome that fades out.
void UpdateDrawBlastDome(int g, int i) {
  FieldObject& o = Object(g, i);
  const int a = o.age;
  if (a < 0) return;
  if (a == 1) PlaySound(SOUND_DOME);
  if (a % 30 == 0 && a < 200) SpawnRingAtPoint(o.pos, 0.0f, 0.0f, 4000.0f);
  if (a < 10) {
    DrawBlastSphere(o.pos, 200.0f * float(a), 255, WHITE);
  } else if (a < 260) {
    const ObjectHandle model = domeModel;
    GameKit::SetModelTextureImage(model, 0, bombTextureImage, 1);
    const int frames = Kit::GetModelFrameCount(model);
    for (int f = 0; f < frames; ++f)
      Kit::SetFrameUvTransform(model, f, 0.0f, float(a - 10) * 0.02f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    DrawFieldModel({model, o.pos, {o.size.x, o.size.x, o.size.x}, {0, float(a / 300.0 * GAME_PI_D), 0},
                    Kit::BLEND_ALPHA, 265 - a, WHITE, -1, -1});
  }
  if (a == 260) EndObject(g, i, false);
}

// 122: a red floor zone; the zones of a line light up two frames apart, then fade.
void UpdateDrawDangerZone(int g, int i) {
  FieldObject& o = Object(g, i);
  const int lit = o.age - 2 * i;
  const bool outside = o.pos.x < 0.0f || o.pos.x > ARENA_SIZE || o.pos.z < 0.0f || o.pos.z > ARENA_SIZE;
  if (outside) EndObject(g, i, false);
  float strength = lit <= 60 ? float(lit) * 25.5f : 255.0f - float(lit - 60) * 25.5f;
  strength = std::min(strength, 160.0f);
  if (lit > 0) {
    const int blend = stageIndex == 2 ? Kit::BLEND_ALPHA : Kit::BLEND_ADD;
    DrawFieldModel({floorPlaneModel, {o.pos.x, o.pos.y + float(i), o.pos.z}, o.size, {0, o.yaw, 0}, blend,
                    int(strength), {1, 0, 0, 1}, 0, dangerZoneImage});
  }
  if (lit > 70) EndObject(g, i, false);
}

// 124: blocks circling the heroine, evenly spaced; faster during the seventh melee step.
void UpdateDrawPlayerOrbitRing(int g, int i) {
  FieldObjectGroup& group = Group(g);
  FieldObject& o = group.objects[i];
  const int a = o.age;
  if (a < 0) return;
  const double turn = meleeStep == 7 ? 0.05 : 0.02;
  const double h = (2.0 * i / group.count + turn) * GAME_PI_D + group.objects[0].yaw;
  o.pos.x = EaseTenth(o.pos.x, float(playerPos.x + 500.0 * std::cos(h)));
  o.pos.y = EaseTenth(o.pos.y, playerPos.y);
  o.pos.z = EaseTenth(o.pos.z, float(playerPos.z + 500.0 * std::sin(h)));
  if (a > 0) {
    const float strength = a <= 660 ? 25.5f * float(a) : 255.0f - float(a - 660) * 25.5f;
    DrawFieldModel({enemyModels[1], o.pos, o.size, {HALF_PI_F, float(HALF_PI_D - h), 0}, Kit::BLEND_ALPHA,
                    int(strength), {0.5f, 0.5f, 1, 1}, 0, blockTextureImage});
  }
  o.yaw = float(h);
  if (a > 700) EndObject(g, i, false);
}

// Stops the flying shots inside the box (as it stands now, not turned).
void StopPlayerShotsInBox(const FieldObject& object) {
  const double x0 = object.pos.x - object.size.x / 2.0f, x1 = object.pos.x + object.size.x / 2.0f;
  const double y0 = object.pos.y - object.size.y / 2.0f, y1 = object.pos.y + object.size.y / 2.0f;
  const double z0 = object.pos.z - object.size.z / 2.0f, z1 = object.pos.z + object.size.z / 2.0f;
  for (int s = 0; s < PLAYER_SHOT_COUNT; ++s) {
    PlayerShot& shot = playerShots[s];
    if (shot.active != 1 || hitSparks[s].state != 0) continue;
    const Vector3D& p = shot.position;
    if (p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1 && p.z > z0 && p.z < z1) {
      shot.active = 0;
      SpawnShotImpact(s / 64, s % 64);
    }
  }
}

// One frame of every live field object: remember where it stood, then act by kind.
void UpdateFieldObjects() {
  for (int g = 0; g < FIELD_OBJECT_GROUP_COUNT; ++g) {
    if (Group(g).active != 1) continue;
    for (int i = 0; i < FIELD_OBJECT_COUNT; ++i) {
      FieldObject& o = Object(g, i);
      if (o.active != 1) continue;
      o.prevPos = o.pos;
      switch (o.kind) {
        case 4:
        case 5:
        case 6: TurnPlatform(g, i); break;
        case 101:
        case 102: RideBossHand(g, i); break;
        case 103:
        case 104: RideTrain(g, i); break;
        case 106: FollowWormSegment(g, i); break;
        case 108: FollowRaisedPart(g, i); break;
        case 109: UpdateBossRingPart(g, i); break;
        case 110: UpdateDrawOrbAttack(g, i); break;
        case 111: FollowPart8(g, i); break;
        case 112: UpdateDrawBombFlash(g, i); break;
        case 113: FollowPartI(g, i); break;
        case 114: UpdateDrawBobbingPillar(g, i); break;
        case 115: UpdateDrawCirclingPillar(g, i); break;
        case 116: RiseRingWall(g, i); break;
        case 117: UpdateDrawGroundStrikeMarker(g, i); break;
        case 118: UpdateDrawBlastDome(g, i); break;
        case 119: UpdateDrawBlastSphere(g, i); break;
        case 120: UpdateDrawPillarStrike(g, i); break;
        case 121: UpdateDrawFadingPillar(g, i); break;
        case 122: UpdateDrawDangerZone(g, i); break;
        case 123: UpdateDrawDazedStars(g, i); break;
        case 124: UpdateDrawPlayerOrbitRing(g, i); break;
        default: break;  // blocks and platforms that stand still
      }
      // A kind that ended its group stops the rest of the group too.
      if (Group(g).active != 1) break;
    }
  }
}
