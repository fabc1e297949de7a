// The enemy waves of each stage, keyed on frameCounter, with the stage-2 train starts and
// the clearing of the field before the boss.
#pragma once
#include <cstdint>
#include <span>

#include "state/shared_types.h"

// What a schedule row does on its frame.
enum SpawnAction : int32_t {
  SPAWN_WAVE = 0,     // open one enemy group
  SPAWN_TRAIN_1 = 1,  // start stage 2's first train
  SPAWN_TRAIN_2 = 2,  // start stage 2's second train
  SPAWN_CLEAR = 3,    // empty every enemy, bullet and shot table before the boss
};

struct SpawnRow {
  int32_t frame;
  SpawnAction action;
  int32_t pattern;
  int32_t units;
  Vector3 origin;
};

// The frame of each stage's last wave, given to the eliminated-all check.
constexpr int STAGE1_LAST_WAVE_FRAME = 9000;
constexpr int STAGE2_LAST_WAVE_FRAME = 9000;
constexpr int STAGE3_LAST_WAVE_FRAME = 7560;

// Once per play frame, after the wave spawner and the enemy update.
void RunStage1SpawnSchedule();
void RunStage2SpawnSchedule();
void RunStage3SpawnSchedule();

// The rows of a stage's schedule (stage 0, 1 or 2), in frame order; empty for others.
std::span<const SpawnRow> StageSpawnSchedule(int stage);
