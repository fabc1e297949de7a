// Spawn schedules: each stage's fixed script of waves. A row fires when frameCounter
// equals its frame; the wave spawner places the units of an opened group over the
// following frames.
#include "stages/spawn_schedules.h"

#include "enemies/enemy_groups.h"
#include "stages/results_screen.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace {

constexpr SpawnRow Wave(int32_t frame, int32_t pattern, int32_t units, float x, float y, float z) {
  return {frame, SPAWN_WAVE, pattern, units, {x, y, z}};
}
constexpr SpawnRow Mark(int32_t frame, SpawnAction action) { return {frame, action, 0, 0, {0, 0, 0}}; }

// Stage 1: 27 waves, 212 units.
constexpr SpawnRow kStage1[] = {
    Wave(300, 1, 8, 12800, 800, 12800),
    Wave(600, 1, 8, 12800, 800, 19200),
    Wave(1200, 4, 8, 20000, 1500, 20000),
    Wave(1300, 4, 8, 20000, 1500, 16000),
    Wave(1400, 4, 16, 20000, 1500, 12800),
    Wave(2000, 3, 6, 12800, 1500, 12800),
    Wave(2500, 3, 6, 10000, 1500, 12800),
    Wave(3000, 2, 8, 11200, 800, 6400),
    Wave(3060, 2, 8, 11200, 800, 19200),
    Wave(3500, 4, 8, 9600, 1500, 16000),
    Wave(3600, 4, 8, 9600, 1500, 9600),
    Wave(3700, 4, 8, 16000, 1500, 9600),
    Wave(3800, 4, 8, 16000, 1500, 16000),
    Wave(5000, 5, 6, 12800, 1500, 12800),
    Wave(5250, 5, 6, 12800, 1500, 12800),
    Wave(5500, 5, 6, 12800, 1500, 12800),
    Wave(5750, 5, 6, 12800, 800, 12800),
    Wave(6500, 1, 6, 19200, 300, 19200),
    Wave(6600, 1, 6, 6400, 300, 6400),
    Wave(6700, 1, 6, 19200, 300, 6400),
    Wave(6800, 1, 6, 6400, 300, 19200),
    Wave(7500, 1, 16, 12800, 500, 12800),
    Wave(8000, 4, 6, 12800, 1500, 19200),
    Wave(8100, 4, 6, 12800, 1500, 6400),
    Wave(8200, 4, 6, 6400, 1500, 12800),
    Wave(8300, 4, 6, 19200, 1500, 12800),
    Wave(9000, 5, 16, 12800, 1500, 12800),
    Mark(9940, SPAWN_CLEAR),
};

// Stage 2: 42 waves, 209 units; train 1 starts four times and train 2 three times.
constexpr SpawnRow kStage2[] = {
    Wave(300, 12, 1, 12800, 100, 12800),
    Wave(400, 12, 2, 12800, 100, 16000),
    Wave(500, 12, 4, 11200, 100, 19200),
    Wave(600, 12, 6, 9600, 100, 9600),
    Wave(700, 12, 8, 6400, 100, 9600),
    Mark(1000, SPAWN_TRAIN_1),
    Wave(1100, 15, 1, 6400, 100, 8000),
    Wave(1500, 12, 1, 6400, 100, 9600),
    Wave(1700, 12, 2, 9600, 100, 11200),
    Wave(1900, 12, 4, 12800, 100, 12800),
    Wave(2100, 12, 6, 16000, 100, 14400),
    Wave(2300, 12, 8, 19200, 100, 16000),
    Wave(2400, 11, 8, 22400, 800, 16000),
    Mark(2500, SPAWN_TRAIN_2),
    Wave(2600, 15, 2, 19200, 100, 19200),
    Wave(2800, 16, 6, 9600, 100, 19200),
    Wave(3000, 11, 6, 9600, 100, 12800),
    Wave(3200, 15, 2, 9600, 100, 16000),
    Wave(3400, 12, 8, 9600, 100, 9600),
    Wave(3600, 15, 2, 9600, 100, 6400),
    Wave(3800, 16, 8, 12800, 100, 12800),
    Mark(4000, SPAWN_TRAIN_1),
    Wave(4200, 12, 8, 12800, 100, 12800),
    Wave(4500, 15, 2, 6400, 100, 6400),
    Wave(4600, 15, 2, 6400, 100, 19200),
    Wave(4700, 15, 2, 19200, 100, 19200),
    Wave(4800, 15, 2, 19200, 100, 6400),
    Wave(5000, 11, 6, 12800, 100, 6400),
    Wave(5100, 11, 6, 19200, 100, 12800),
    Wave(5200, 11, 6, 12800, 100, 19200),
    Wave(5300, 11, 6, 6400, 100, 12800),
    Mark(5500, SPAWN_TRAIN_2),
    Wave(6000, 16, 8, 12800, 100, 12800),
    Wave(6500, 15, 1, 19200, 100, 6400),
    Wave(6600, 15, 1, 6400, 100, 6400),
    Wave(6700, 15, 1, 19200, 100, 19200),
    Wave(6800, 15, 1, 6400, 100, 19200),
    Mark(7000, SPAWN_TRAIN_1),
    Wave(7500, 11, 8, 19200, 100, 6400),
    Wave(7600, 11, 8, 6400, 100, 6400),
    Wave(7700, 11, 8, 19200, 100, 19200),
    Wave(7800, 11, 8, 6400, 100, 19200),
    Wave(7900, 12, 8, 12800, 100, 6400),
    Mark(8000, SPAWN_TRAIN_2),
    Wave(8200, 16, 8, 12800, 100, 9600),
    Wave(8300, 15, 4, 6400, 100, 6400),
    Wave(8400, 15, 4, 19200, 100, 6400),
    Mark(8500, SPAWN_TRAIN_1),
    Wave(9000, 11, 16, 12800, 100, 6400),
    Mark(10440, SPAWN_CLEAR),
};

// Stage 3: 27 waves, 212 units. Waves on consecutive frames each take a group of their own.
constexpr SpawnRow kStage3[] = {
    Wave(300, 21, 8, 12800, 800, 12800),
    Wave(330, 21, 8, 12800, 1200, 12800),
    Wave(360, 21, 8, 12800, 1600, 12800),
    Wave(400, 21, 8, 12800, 800, 22400),
    Wave(401, 21, 8, 3200, 800, 12800),
    Wave(402, 21, 8, 22400, 800, 12800),
    Wave(403, 21, 8, 12800, 800, 3200),
    Wave(1500, 22, 4, 12800, 800, 22400),
    Wave(1530, 22, 4, 12800, 800, 3200),
    Wave(2500, 23, 1, 12800, 800, 12800),
    Wave(3000, 21, 8, 12800, 2000, 12800),
    Wave(3030, 21, 8, 12800, 2000, 12800),
    Wave(3060, 21, 8, 12800, 2000, 12800),
    Wave(3100, 23, 1, 9600, 2000, 12800),
    Wave(3101, 23, 1, 16000, 2000, 12800),
    Wave(4000, 22, 8, 12800, 800, 12800),
    Wave(4500, 24, 32, 12800, 800, 12800),
    Wave(4560, 25, 32, 12800, 800, 12800),
    Wave(5000, 26, 1, 12800, 2000, 12800),
    Wave(6000, 21, 4, 12800, 800, 12800),
    Wave(6030, 21, 4, 12800, 800, 12800),
    Wave(6090, 21, 4, 12800, 800, 12800),
    Wave(7000, 23, 1, 6400, 2000, 19200),
    Wave(7501, 23, 1, 19200, 2000, 6400),
    Wave(7502, 23, 1, 6400, 2000, 6400),
    Wave(7503, 23, 1, 19200, 2000, 19200),
    Wave(7560, 25, 32, 12800, 800, 12800),
    Mark(9940, SPAWN_CLEAR),
};

// The lowest enemy group not in use, or -1 when all 128 are.
int FirstFreeEnemyGroup() {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    if (enemyGroups[g].active == 0) return g;
  }
  return -1;
}

// Opens the row's wave in group g. A full table drops the wave and its units go uncounted,
// as every full table drops a request.
void OpenWave(const SpawnRow& row, int g) {
  if (g < 0) return;
  EnemyGroup& group = enemyGroups[g];
  group.active = 1;
  group.pattern = row.pattern;
  group.age = 0;
  group.unitCount = row.units;
  group.origin = row.origin;
  spawnedEnemyTotal += row.units;
}

// One call of a schedule: the free group is looked up every frame, the row of this frame (if
// any) acts, and the eliminated-all check runs with the stage's last wave frame.
void RunSpawnSchedule(std::span<const SpawnRow> rows, int lastWaveFrame) {
  const int g = FirstFreeEnemyGroup();
  for (const SpawnRow& row : rows) {
    if (row.frame != frameCounter) continue;
    switch (row.action) {
      case SPAWN_WAVE: OpenWave(row, g); break;
      // A running train only keeps running; its prop's age goes on counting.
      case SPAWN_TRAIN_1: stageProps[0].active = 1; break;
      case SPAWN_TRAIN_2: stageProps[1].active = 1; break;
      case SPAWN_CLEAR: ClearCombatTables(); break;
    }
    break;
  }
  CheckEliminatedAll(lastWaveFrame);
}

}  // namespace

std::span<const SpawnRow> StageSpawnSchedule(int stage) {
  switch (stage) {
    case 0: return kStage1;
    case 1: return kStage2;
    case 2: return kStage3;
    default: return {};
  }
}

// Stage 1's waves.
void RunStage1SpawnSchedule() { RunSpawnSchedule(kStage1, STAGE1_LAST_WAVE_FRAME); }

// Stage 2's waves and train starts.
void RunStage2SpawnSchedule() { RunSpawnSchedule(kStage2, STAGE2_LAST_WAVE_FRAME); }

// Stage 3's waves.
void RunStage3SpawnSchedule() { RunSpawnSchedule(kStage3, STAGE3_LAST_WAVE_FRAME); }
