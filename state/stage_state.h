// The current stage's boss, its moving parts, the scenery props and ground decorations,
// the stage flags and the talk state.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr int BOSS_RECORD_COUNT = 12;
constexpr int BOSS_MOTION_COUNT = 16;
constexpr int BOSS_PART_COUNT = 32;
constexpr int BOSS_PART_MOTION_COUNT = 8;
constexpr int STAGE_PROP_COUNT = 64;
constexpr int FIELD_DECOR_COUNT = 192;
constexpr int SPRITE_SLOT_COUNT = 9;
constexpr int TALK_TEXT_SIZE = 100;
constexpr int SNOW_FLAKE_COUNT = 2048;
constexpr int BOSS3_HEAD_TRAIL_COUNT = 300;
constexpr int RUN_STAGE_COUNT = 7;

struct BossRecord {
  uint8_t active;
  uint8_t contactDamage;
  int32_t stateTimer;
  int32_t state;
  int32_t modelSlot;
  int32_t hitTimer;
  int32_t knockbackKind;
  int32_t bossFrame;  // frameCounter at which the boss spawns
  int32_t cameraMode;
  int32_t partCounter;
  ObjectHandle models[BOSS_MOTION_COUNT];
  ObjectHandle animSources[BOSS_MOTION_COUNT];
  int32_t animIndex[BOSS_MOTION_COUNT];
  float scale;
  float pitch;
  float speed;
  float playerDistance;
  float hp;
  float maxHp;
  float animTime;
  float animLength[BOSS_MOTION_COUNT];
  float radius;
  double yaw;
  Vector3 pos;
};

struct BossPart {
  int32_t active;
  ObjectHandle model;
  int32_t age;
  int32_t modelSlot;
  ObjectHandle motionModels[BOSS_PART_MOTION_COUNT];
  ObjectHandle animSources[BOSS_PART_MOTION_COUNT];
  int32_t animIndex[BOSS_PART_MOTION_COUNT];
  float pitch;
  float scale;
  float hp;
  float animTime;
  float animLength[BOSS_PART_MOTION_COUNT];
  double yaw;
  double hitRadius;
  Vector3 pos;
  Vector3 restPos;
};

struct StageProp {
  uint8_t active;
  ObjectHandle model;
  int32_t age;
  Vector3 pos;
  Vector3 scale;
  Vector3 rot;
};

struct FieldDecor {
  int32_t active;
  int32_t phase;
  int32_t variant;
  int32_t kind;
  int32_t texture;
  float yaw;
  Vector3 pos;
};

struct TalkPortrait {
  int32_t mode;  // 0 listening, 1 speaking, 2 slid out of view
  int32_t face;
  int32_t x, y;
};

struct SpriteSlot {
  int32_t age;
  int32_t active;
  ObjectHandle image;
  int32_t x, y;
};

// A falling snow flake of stage 3.
struct SnowFlake {
  int32_t active;
  int32_t texture;  // 0 or 1, index into snowTextures
  int32_t age;
  float speed;  // fall per frame
  float size;
  float angle;
  Vector3 pos;
};

// Red, green and blue as floats 0..1.
struct ColourRgb {
  float r, g, b;
};

extern BossRecord bossRecords[BOSS_RECORD_COUNT];
extern BossPart bossParts[BOSS_PART_COUNT];
extern StageProp stageProps[STAGE_PROP_COUNT];
extern FieldDecor fieldDecor[FIELD_DECOR_COUNT];
extern SnowFlake snowFlakes[SNOW_FLAKE_COUNT];
// Boss 3's head positions of the recent frames, written backwards round the ring.
extern Vector3 boss3HeadTrail[BOSS3_HEAD_TRAIL_COUNT];
// The stage-3 ground colour, changed by the fog schedule.
extern ColourRgb groundTint;

// The run's results per stage (the story resets them when stage 1 begins).
extern int32_t runStageScore[RUN_STAGE_COUNT];
extern int32_t runStageRank[RUN_STAGE_COUNT];  // 0 S .. 4 D
extern int32_t runStageEliminatedAll[RUN_STAGE_COUNT];
extern int32_t runStageNoDamage[RUN_STAGE_COUNT];

extern uint8_t stageCleared;  // set when the boss's death sequence ends

extern uint8_t talkActive;
extern int32_t talkLine;
extern char talkText[TALK_TEXT_SIZE];
extern int32_t talkAdvanceAge;
extern int32_t talkBoxWidth;
extern TalkPortrait leftPortrait;
extern TalkPortrait rightPortrait;
extern SpriteSlot spriteSlots[SPRITE_SLOT_COUNT];
