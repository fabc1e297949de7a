// The life cycle the three bosses share: the spawn on the boss's frame, the drawing of its
// model, the entrance, the time-up and the defeat sequence that clears the stage.
#pragma once

#include "state/shared_types.h"

// What sets one boss apart within the shared life cycle.
struct BossStyle {
  Vector3 spawnPos;
  float scale;  // rewritten every frame; the model is drawn at scale x 50
  float pitch;
  bool facesPlayerAtSpawn;  // else spawnYaw
  double spawnYaw;
  float speed;
  float radius;
  float animAdvance;  // animation time per drawn frame
  double modelYawOffset;
  int defeatState;
  int timeUpState;
  int timeUpSound;          // also heard when the hit points run out
  bool timeUpClearsCombat;  // boss 1 clears the combat tables as it enters its defeat
};

// Boss 1 (the roller), boss 2 (the giant) and boss 3 (the worm).
extern const BossStyle BOSS_STYLES[3];

constexpr int BOSS_ENTRANCE_FRAMES = 300;
constexpr int BOSS_TIME_UP_FRAME = 50000;
constexpr int BOSS_TIME_UP_DEFEAT_FRAME = 50501;

// The current stage's boss record.
struct BossRecord& CurrentBossRecord();

// Spawns the boss when frameCounter reaches its frame and it is not on the field; true
// when it spawned this frame (the boss's own values are then to be set by its caller).
bool SpawnBossOnItsFrame(const BossStyle& style);
// Draws the boss's current motion model and advances its animation.
void DrawBossModel(const BossStyle& style);
// The end of every spawn-and-draw step: the fixed scale back, the forced time-up at frame
// 50000, then the frame's sound request.
void FinishBossDrawStep(const BossStyle& style);

// State handlers the update steps dispatch to.
void RunBossEntrance();
void RunBossDefeatSequence();
void RunBossTimeUp(const BossStyle& style);
// Into the defeat state with its clocks and speed at 0 and the boss's defeat sound.
void EnterBossDefeatState(const BossStyle& style);
// The end of every update step: the x-z distance to the heroine.
void MeasureBossPlayerDistance();

// Starts the first free enemy group with the pattern and unit count and no origin (the
// units place themselves at the boss). A full table drops the request.
void StartBossEnemyGroup(int pattern, int unitCount);
