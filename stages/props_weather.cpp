// Stage props and weather. The trains run along the two railway lines when the spawn
// schedule starts them and park again at their start point; the snow of stage 3 thickens
// at frame 5000 and again when the boss comes.
#include "services/game_kit.h"
#include "stages/props_weather.h"

#include <cmath>

#include "enemies/field_objects.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "services/sound_manager.h"
#include "stages/scenery.h"
#include "state/asset_tables.h"
#include "state/field_objects.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr FloatColor WHITE = {1, 1, 1, 1};

// Train rails: train 1 runs from x 41600 down to -16000 on z 9600, train 2 the other way on
// z 16000, 50 units a frame.
constexpr int TRAIN_1 = 0;
constexpr int TRAIN_2 = 1;
constexpr float TRAIN_EAST_END = 41600;
constexpr float TRAIN_WEST_END = -16000;
constexpr float TRAIN_SPEED = 50;

constexpr int FIRST_GRAVE = 2;
constexpr int FIRST_BARRIER = 14;
constexpr int LAST_BARRIER = 17;
constexpr int FIRST_CACTUS = 2;
constexpr int LAST_CACTUS = 9;

struct GroundSpot {
  float x, y, z;
};

constexpr GroundSpot kGraves[12] = {
    {6400, 0, 22400}, {19200, 0, 3200},  {19200, 0, 22400}, {6400, 0, 6400},
    {6400, 0, 19200}, {19200, 0, 6400},  {19200, 0, 19200}, {9600, 0, 6400},
    {9600, 0, 19200}, {16000, 0, 6400},  {16000, 0, 19200}, {6400, 0, 3200},
};

constexpr GroundSpot kBarriers[4] = {{3200, 0, 8000}, {3200, 0, 17600}, {22400, 0, 8000}, {22400, 0, 17600}};

// The first four cacti stand on the raised ground.
constexpr GroundSpot kCacti[8] = {
    {9600, 700, 19200}, {16000, 700, 6400}, {16000, 700, 19200}, {6400, 700, 9600},
    {6400, 0, 16000},   {19200, 0, 9600},   {19200, 0, 16000},   {9600, 0, 6400},
};

// A small tilt about Z, its side drawn at random: -tilt for 0, +tilt for 1.
float RandomTilt(float tilt) { return Kit::RandomUpTo(1) == 0 ? -tilt : tilt; }

// A grave or cactus: upright at its spot, turned a random quarter turn, tilted a little,
// with a collision group standing on it. The tilt's side is drawn before the turn.
void PlaceStandingProp(int slot, ObjectHandle model, GroundSpot at) {
  StageProp& p = stageProps[slot];
  p.active = 1;
  p.model = model;
  p.pos = {at.x, at.y, at.z};
  p.scale = {200, 200, 200};
  const float tilt = RandomTilt(0.05f);
  p.rot = {0, static_cast<float>(Kit::RandomUpTo(3) * 0.5 * GAME_PI_D), tilt};
  StartFieldObjectGroup(FIELD_PATTERN_POST, 1, p.pos);
}

// A parked train with the collision group that rides on it.
void ParkTrain(int slot, float x, float z, int pattern) {
  StageProp& t = stageProps[slot];
  t.active = 0;
  t.model = propModels[0];
  t.age = 0;
  t.pos = {x, 0, z};
  t.scale = {1000, 1000, 1000};
  t.rot = {0, HALF_PI_F, 0};
  StartFieldObjectGroup(pattern, 1, t.pos);
}

// Draws a prop where it stands, alpha-blended at full glow.
void DrawProp(const StageProp& p) {
  GameKit::SetModelPosition(p.model, p.pos);
  GameKit::SetModelScale(p.model, p.scale);
  GameKit::SetModelRotationXYZ(p.model, p.rot);
  GameKit::SetMaterialBlendMode(p.model, 0, Kit::BLEND_ALPHA);
  GameKit::SetModelEmissiveScale(p.model, WHITE);
  GameKit::DrawModel(p.model);
}

// A bump at two rail joints every 60 frames.
float RailBump(int age) { return age % 60 == 0 || age % 60 == 15 ? 30.0f : 0.0f; }

// One frame of a running train; past the far end it parks at its start again.
void MoveTrain(StageProp& t, float start, float end, float direction) {
  if (t.active == 0) return;
  t.pos.x = start + direction * t.age * TRAIN_SPEED;
  t.pos.y = RailBump(t.age);
  if (direction < 0 ? t.pos.x < end : t.pos.x > end) {
    t.pos.x = start;
    t.age = 0;
    t.active = 0;
  }
}

void PlaySoundAt(int id, Vector3 where) {
  soundRequest = id;
  PlayRequestedSoundAt(where);
}

// While a train runs, its two barriers blink between their two lit pictures every 30 frames
// and the train and both barriers sound.
void SignalCrossing(const StageProp& train, int barrierA, int barrierB, int firstLit, int trainSound,
                    int soundA, int soundB) {
  if (train.active == 0) return;
  const ObjectHandle lit = crossingTextures[frameCounter % 60 < 30 ? firstLit : firstLit + 1];
  GameKit::SetModelTextureImage(stageProps[barrierA].model, 0, lit, 1);
  GameKit::SetModelTextureImage(stageProps[barrierB].model, 0, lit, 1);
  PlaySoundAt(trainSound, train.pos);
  PlaySoundAt(soundA, stageProps[barrierA].pos);
  PlaySoundAt(soundB, stageProps[barrierB].pos);
}

}  // namespace

// Stage 2: both trains parked, twelve graves and four crossing barriers with their lights off.
void ResetStage2Props() {
  ParkTrain(TRAIN_1, TRAIN_EAST_END, 9600, FIELD_PATTERN_TRAIN_1);
  ParkTrain(TRAIN_2, TRAIN_WEST_END, 16000, FIELD_PATTERN_TRAIN_2);
  for (int i = 0; i < 12; ++i) PlaceStandingProp(FIRST_GRAVE + i, propModels[3], kGraves[i]);
  for (int slot = FIRST_BARRIER; slot <= LAST_BARRIER; ++slot) {
    StageProp& b = stageProps[slot];
    const GroundSpot at = kBarriers[slot - FIRST_BARRIER];
    b.active = 1;
    // Barriers 14 and 16 share one model, 15 and 17 the other: each pair blinks together.
    b.model = propModels[slot % 2 == 0 ? 1 : 2];
    b.pos = {at.x, at.y, at.z};
    b.scale = {500, 500, 500};
    b.rot = {0, 0, RandomTilt(0.1f)};
    GameKit::SetModelTextureImage(b.model, 0, crossingTextures[0], 1);
  }
}

// Stage 3: the train slots only keep the parked positions; eight cacti stand in the sand.
void ResetStage3Props() {
  stageProps[TRAIN_1].pos = {TRAIN_EAST_END, 0, 9600};
  stageProps[TRAIN_2].pos = {TRAIN_WEST_END, 0, 16000};
  for (int i = 0; i < 8; ++i) PlaceStandingProp(FIRST_CACTUS + i, propModels[5], kCacti[i]);
}

// The spawn schedule starts a train by setting it active; its age is counted by the frame
// timers.
void UpdateStage2Trains() {
  StageProp& train1 = stageProps[TRAIN_1];
  StageProp& train2 = stageProps[TRAIN_2];
  MoveTrain(train1, TRAIN_EAST_END, TRAIN_WEST_END, -1.0f);
  MoveTrain(train2, TRAIN_WEST_END, TRAIN_EAST_END, 1.0f);

  for (int slot = FIRST_BARRIER; slot <= LAST_BARRIER; ++slot) {
    GameKit::SetModelTextureImage(stageProps[slot].model, 0, crossingTextures[0], 1);
  }
  SignalCrossing(train1, 14, 16, 1, 1, 3, 4);
  SignalCrossing(train2, 15, 17, 3, 2, 5, 6);

  // Trains and graves; the barriers are drawn by the stage's frame with the effects.
  GameKit::SetDrawTint(255, 255, 255);
  for (int slot = 0; slot < FIRST_BARRIER; ++slot) {
    if (stageProps[slot].active != 0) DrawProp(stageProps[slot]);
  }
}

void DrawStage3Props() {
  GameKit::SetDrawTint(255, 255, 255);
  for (int slot = FIRST_CACTUS; slot <= LAST_CACTUS; ++slot) {
    if (stageProps[slot].active != 0) DrawProp(stageProps[slot]);
  }
}

// A flake starts 3200 above the player somewhere in a 25600-square round her. The draws are
// made in this order: picture, x, z, angle, size.
void SpawnSnowFlake() {
  for (SnowFlake& f : snowFlakes) {
    if (f.active != 0) continue;
    f.active = 1;
    f.age = 0;
    f.texture = Kit::RandomUpTo(1);
    f.pos.x = static_cast<float>(Kit::RandomUpTo(25600) + playerPos.x - 12800);
    f.pos.y = playerPos.y + 3200;
    f.pos.z = static_cast<float>(Kit::RandomUpTo(25600) + playerPos.z - 12800);
    f.angle = static_cast<float>(Kit::RandomUpTo(360) / 180.0 * GAME_PI_D);
    f.speed = 10;
    f.size = static_cast<float>(Kit::RandomUpTo(10) / 5.0);
    return;
  }
}

// Weed tufts, then the snow: more flakes and a stronger wind from frame 5000 and again once
// the boss is due.
void UpdateDrawStage3Snow() {
  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(0);

  for (FieldDecor& d : fieldDecor) {
    if (d.active == 0 || d.texture != 4) continue;
    DrawUprightDecor(decorPlaneModels[4], d, decorTextures[4], 250, HALF_PI_F,
                     {groundTint.r, groundTint.g, groundTint.b, 1.0f});
  }

  const int bossFrame = bossRecords[stageIndex].bossFrame;
  const int newFlakes = frameCounter < 5000 ? 4 : frameCounter < bossFrame ? 8 : 16;
  for (int i = 0; i < newFlakes; ++i) SpawnSnowFlake();

  for (SnowFlake& f : snowFlakes) {
    if (f.active == 0) continue;
    if (frameCounter > 5000) {
      f.speed = 30;
      f.pos.x += 5;
      f.pos.z += 5;
    }
    if (frameCounter > bossFrame) {
      f.speed = 60;
      f.pos.x += 15;
      f.pos.z += 15;
    }
  }

  // Each flake sways on a 240-frame circle while it falls and swells and shrinks its size.
  for (SnowFlake& f : snowFlakes) {
    if (f.active == 0) continue;
    const int t = f.age;
    f.pos.x += static_cast<float>(std::sin(t * GAME_PI_D / 120) * f.speed);
    f.pos.y -= f.speed;
    f.pos.z += static_cast<float>(std::cos(t * GAME_PI_D / 120) * f.speed);
    f.size += static_cast<float>(std::sin(t * GAME_PI_D / 60));
    f.age += 1;
    if (f.age > 180 && f.pos.y < 0) f.active = 0;
  }

  GameKit::SetDrawTint(255, 255, 255);
  GameKit::SetBlendMode(Kit::BLEND_ADD, 255);
  for (const SnowFlake& f : snowFlakes) {
    if (f.active == 0) continue;
    GameKit::DrawBillboard(f.pos, 0.5f, 0.5f, f.size, f.angle, snowTextures[f.texture], 1);
  }

  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(1);
}

// The stars' groups retire by themselves once their objects are gone.
void ClearDazedStars() {
  for (FieldObjectGroup& g : fieldObjectGroups) {
    if (g.active == 0 || g.pattern != FIELD_PATTERN_DAZED_STARS) continue;
    for (FieldObject& o : g.objects) o.active = 0;
  }
}
