// Stage scenery: decoration only. The fog of stage 3 closes in as the boss nears and opens
// again once the stage is cleared.
#include "services/game_kit.h"
#include "stages/scenery.h"

#include <cmath>

#include "action/effects.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace {

constexpr float ARENA_CENTRE = 12800.0f;
constexpr int SEMI_TRANSPARENT = 1;
constexpr FloatColor WHITE = {1, 1, 1, 1};

// Where a model stands this draw.
void PlaceModel(ObjectHandle model, Vector3 pos, Vector3 scale, Vector3 rotation) {
  GameKit::SetModelPosition(model, pos);
  GameKit::SetModelScale(model, scale);
  GameKit::SetModelRotationXYZ(model, rotation);
}

// Material 0's blend mode and strength.
void BlendMaterial(ObjectHandle model, int mode, int strength) {
  GameKit::SetMaterialBlendMode(model, 0, mode);
  Kit::SetMaterialBlendParam(model, 0, strength);
}

// Texture 0 sampled nearest, as the flat decorations and planes are drawn.
void NearestFilter(ObjectHandle model) { GameKit::SetModelTextureFilter(model, 0, 0); }

// A ground patch lying flat: decorPlaneModels[plane] with the slot's place and picture.
void DrawFlatPatch(ObjectHandle model, const FieldDecor& d, ObjectHandle texture, float scale, FloatColor tint) {
  PlaceModel(model, d.pos, {scale, scale, scale}, {0, d.yaw, 0});
  GameKit::SetModelTextureImage(model, 0, texture, SEMI_TRANSPARENT);
  GameKit::SetMaterialBlendMode(model, 0, Kit::BLEND_ADD);
  GameKit::SetModelEmissiveScale(model, tint);
  GameKit::DrawModel(model);
}

// The wide floor plane under stages 2 and 3, tinted by its material's glow.
void DrawGroundPlane(int blendMode, FloatColor glow) {
  const ObjectHandle m = floorPlaneModel;
  PlaceModel(m, {ARENA_CENTRE, -20, ARENA_CENTRE}, {25600, 0, 25600}, {0, 0, 0});
  BlendMaterial(m, blendMode, 255);
  NearestFilter(m);
  GameKit::SetModelOpacity(m, 1.0f);
  GameKit::SetModelTextureImage(m, 0, dotWhiteImage, SEMI_TRANSPARENT);
  GameKit::SetMaterialEmissiveColor(m, 0, glow);
  GameKit::DrawModel(m);
}

// Smoke drifts round the player, and round the boss on every third frame of its entrance.
void SpawnAmbientSmoke(int type) {
  if (bossRecords[stageIndex].cameraMode == 1 && frameCounter % 3 == 0) {
    SpawnAmbientSmokeNearBoss(type);
  } else {
    SpawnAmbientSmokeNearPlayer(type);
  }
}


// Takes the first free light for a new particle; a full table skips it.
void SpawnLightParticle(Vector3D pos) {
  for (LightParticle& p : lightParticles) {
    if (p.active != 0) continue;
    p.active = 1;
    p.age = 0;
    p.pos = pos;
    return;
  }
}

// Stage 3's fog: it closes in from frame 5001 while the ground pales, snaps to the boss's
// close fog at 10001 and opens again after the clear.
void RunStage3FogSchedule() {
  if (frameCounter == 0) {
    fogStart = 25600;
    fogEnd = 51201;
    GameKit::EnableFog(1);
    GameKit::SetFogRgb(220, 220, 240);
    GameKit::SetFogRange(fogStart, fogEnd);
  }
  GameKit::SetFogRgb(220, 220, 240);
  if (frameCounter >= 5001 && frameCounter <= 9999) {
    fogStart -= 4.48;
    fogEnd -= 7.68;
    GameKit::SetFogRange(fogStart, fogEnd);
    groundTint.r += 0.00004;
    groundTint.g += 0.00006;
    groundTint.b += 0.00016;
  }
  if (frameCounter == 10001) {
    groundTint = {0.9f, 0.9f, 1.0f};
    fogStart = 3200;
    fogEnd = 19200;
    GameKit::SetFogRange(fogStart, fogEnd);
  }
  if (stageCleared == 1) {
    if (fogStart < 25600) fogStart += 500;
    if (fogEnd < 51200) fogEnd += 1000;
    GameKit::SetFogRange(fogStart, fogEnd);
    if (groundTint.r > 0.7f) groundTint.r -= 0.002;
    if (groundTint.g > 0.6f) groundTint.g -= 0.003;
    if (groundTint.b > 0.2f) groundTint.b -= 0.008;
  }
}

}  // namespace

void DrawArenaEffects(int smokeType) {
  DrawArenaFloorGrid();
  SpawnAmbientSmoke(smokeType);
  UpdateDrawLightParticles();
}

// An upright tuft drawn twice, turned a half turn up and down, so it shows from both sides.
void DrawUprightDecor(ObjectHandle model, FieldDecor& d, ObjectHandle texture, float scale, float upright,
                     FloatColor tint) {
  GameKit::SetModelTextureImage(model, 0, texture, SEMI_TRANSPARENT);
  GameKit::SetMaterialBlendMode(model, 0, Kit::BLEND_ALPHA);
  GameKit::SetModelEmissiveScale(model, tint);
  PlaceModel(model, d.pos, {scale, scale, scale}, {upright, d.yaw, 0});
  GameKit::DrawModel(model);
  PlaceModel(model, d.pos, {scale, scale, scale}, {-upright, d.yaw, 0});
  GameKit::DrawModel(model);
  d.phase += 1;
}

// The dome is centred on the player so its picture never comes nearer.
void DrawSkyBackdrop(float yaw) {
  const ObjectHandle m = backdropModel;
  PlaceModel(m, playerPos, {3000, 3000, 3000}, {0, yaw, 0});
  GameKit::SetModelOpacity(m, 1.0f);
  GameKit::SetModelTextureImage(m, 0, backdropImage, 0);
  GameKit::DrawModel(m);
}

// The grid fades from 1 to 31/60 over 30 frames and jumps back: a slow pulse.
void DrawArenaFloorGrid() {
  PlaceModel(floorPlaneModel, {ARENA_CENTRE, 0, ARENA_CENTRE}, {19200, 0, 19200}, {0, 0, 0});
  SetPulsingGridLook(SEMI_TRANSPARENT);
  GameKit::DrawModel(floorPlaneModel);
}

void SetPulsingGridLook(int semiTransparent) {
  const ObjectHandle m = floorPlaneModel;
  BlendMaterial(m, Kit::BLEND_ADD, 255);
  NearestFilter(m);
  GameKit::SetModelOpacity(m, 1.0f - (frameCounter % 30) / 60.0f);
  GameKit::SetModelTextureImage(m, 0, floorTextureImage, semiTransparent);
  GameKit::SetMaterialEmissiveColor(m, 0, WHITE);
}

// Four lights rise from the arena's inner corners every 100 frames and fade as they climb.
void UpdateDrawLightParticles() {
  if ((static_cast<int>(particleSpeed) + 1) * frameCounter % 100 == 0) {
    for (Vector3D start : {Vector3D{16000, -200, 9600}, Vector3D{9600, -200, 9600}, Vector3D{16000, -200, 16000},
                           Vector3D{9600, -200, 16000}}) {
      SpawnLightParticle(start);
    }
  }
  for (LightParticle& p : lightParticles) {
    if (p.active == 0) continue;
    p.age += 1;
    p.pos.y += particleSpeed * 10;
    if (p.pos.y < -300 || p.pos.y > 2550) p.active = 0;
  }
  GameKit::EnableDepthWrite3D(0);
  GameKit::SetDrawTint(255, 255, 255);
  for (const LightParticle& p : lightParticles) {
    if (p.active == 0) continue;
    GameKit::SetBlendMode(Kit::BLEND_ADD, static_cast<int>(255 - p.pos.y * 0.1));
    const Vector3 at = {static_cast<float>(p.pos.x), static_cast<float>(p.pos.y), static_cast<float>(p.pos.z)};
    GameKit::DrawBillboard(at, 0.5f, 0.5f, 100.0f, 0.0f, bulletImage, 1);
  }
}

// Stage 1: the dome, and far below the floor the drifting meadow pictures, deepest first.
void DrawStage1Scenery() {
  DrawSkyBackdrop(0.0f);
  for (int i = 0; i < FIELD_DECOR_COUNT; ++i) {
    if (fieldDecor[i].active != 0) NearestFilter(decorPlaneModels[i % 8]);
  }
  DrawMeadowDecorations(false);
  DrawArenaEffects(2);
}

void DrawMeadowDecorations(bool texturePerSlot) {
  // Variant 4 is never drawn.
  for (int variant = 3; variant >= 0; --variant) {
    for (int i = 0; i < FIELD_DECOR_COUNT; ++i) {
      FieldDecor& d = fieldDecor[i];
      if (d.active == 0 || d.variant != variant) continue;
      const double s = std::sin(d.phase / 500.0);
      const double c = std::cos(d.phase / 500.0);
      // The pictures drift along z and wrap back only while their glow is in its dark
      // quarter, so the jump is not seen.
      d.pos.z += 5;
      if (d.pos.z > 24000 && s < 0 && c < 0) d.pos.z -= 25600;
      const ObjectHandle m = decorPlaneModels[i % 8];
      PlaceModel(m, d.pos, {5000, 5000, 5000}, {0, d.yaw, 0});
      if (texturePerSlot) GameKit::SetModelTextureImage(m, 0, d.texture, SEMI_TRANSPARENT);
      GameKit::SetModelEmissiveScale(m, {static_cast<float>(s), 0, static_cast<float>(c), 1});
      GameKit::DrawModel(m);
      d.phase += 1;
    }
  }
}

// Stage 2: the dark ground, gravel and lawn patches and the two railway lines.
void DrawStage2Scenery() {
  DrawGroundPlane(Kit::BLEND_NONE, {0.125f, 0.075f, 0.0f, 1.0f});
  for (int i = 0; i < 3; ++i) NearestFilter(decorPlaneModels[i]);
  for (const FieldDecor& d : fieldDecor) {
    if (d.active != 0 && d.texture == decorTextures[2]) {
      DrawFlatPatch(decorPlaneModels[2], d, d.texture, 2000, {0.5f, 0.5f, 0.5f, 1.0f});
    }
  }
  for (FieldDecor& d : fieldDecor) {
    if (d.active == 0 || d.texture != decorTextures[1]) continue;
    DrawFlatPatch(decorPlaneModels[1], d, d.texture, 2000, {0.0f, 0.5f, 0.0f, 0.5f});
    d.phase += 1;
  }
  // The rails at z 9600 and 16000, where the trains run.
  const ObjectHandle m = floorPlaneModel;
  for (int i = 0; i < 32; ++i) {
    const float x = static_cast<float>(i * 2000 - 9600);
    for (float z : {9600.0f, 16000.0f}) {
      PlaceModel(m, {x, 0, z}, {1000, 0, 1000}, {0, HALF_PI_F, 0});
      BlendMaterial(m, Kit::BLEND_ADD, 255);
      NearestFilter(m);
      GameKit::SetModelTextureImage(m, 0, railTexture, SEMI_TRANSPARENT);
      GameKit::SetMaterialEmissiveColor(m, 0, {0.5f, 0.2f, 0.1f, 1.0f});
      GameKit::DrawModel(m);
    }
  }
  DrawArenaEffects(2);
}

// The barriers are drawn with the effects so their lights sit among them.
void DrawStage2CrossingBarriers() {
  GameKit::SetDrawTint(255, 255, 255);
  for (int slot = 14; slot <= 17; ++slot) {
    const StageProp& p = stageProps[slot];
    if (p.active == 0) continue;
    PlaceModel(p.model, p.pos, p.scale, p.rot);
    GameKit::SetMaterialBlendMode(p.model, 0, Kit::BLEND_ALPHA);
    GameKit::SetModelEmissiveScale(p.model, WHITE);
    GameKit::DrawModel(p.model);
  }
}

// The weeds stand upright and are drawn after the target markers.
void DrawStage2WeedPatches() {
  for (FieldDecor& d : fieldDecor) {
    if (d.active == 0 || d.texture != decorTextures[0]) continue;
    DrawUprightDecor(decorPlaneModels[0], d, d.texture, 500, HALF_PI_F,
                     {0.2f, 0.5f, 0.0f, 1.0f});
  }
}

// Stage 3: a sky picture standing far in front of the camera, the sand-coloured ground and
// its patches, and the fog.
void DrawStage3Scenery() {
  if (frameCounter == 0) groundTint = {0.7f, 0.6f, 0.2f};

  const ObjectHandle m = floorPlaneModel;
  const Vector3 skyAt = {static_cast<float>(cameraPos.x + std::cos(cameraYaw) * 25600), 0,
                         static_cast<float>(cameraPos.z + std::sin(cameraYaw) * 25600)};
  PlaceModel(m, skyAt, {42000, 0, 42000}, {HALF_PI_F, static_cast<float>(-cameraYaw - HALF_PI_D), 0});
  BlendMaterial(m, Kit::BLEND_ADD, 255);
  NearestFilter(m);
  GameKit::SetModelOpacity(m, 1.0f);
  GameKit::SetModelTextureImage(m, 0, backdropImage, SEMI_TRANSPARENT);
  GameKit::SetMaterialEmissiveColor(m, 0, WHITE);
  GameKit::DrawModel(m);

  DrawGroundPlane(Kit::BLEND_ALPHA, {groundTint.r, groundTint.g, groundTint.b, 1.0f});

  for (int i = 0; i < 3; ++i) NearestFilter(decorPlaneModels[i]);
  // Index 4, the weed tufts, is drawn with the snow.
  for (const FieldDecor& d : fieldDecor) {
    if (d.active == 0 || d.texture < 0 || d.texture >= 4) continue;
    DrawFlatPatch(decorPlaneModels[0], d, decorTextures[d.texture], 2000, WHITE);
  }
  DrawArenaEffects(3);
  RunStage3FogSchedule();
}
