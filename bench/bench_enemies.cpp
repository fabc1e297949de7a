// Full enemy and bullet tables, one play frame's worth of their work: 128 groups of 32
// behaving units (every behaviour type) and 512 volleys of 128 flying bullets. Reports the
// CPU time per frame of the updates (wave spawning, the enemy update, the bullet pattern
// pass) and of the draw submission (the enemies' model draws, the bullets' moves and
// capsules), drawn offscreen with the placeholder enemy model.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "enemies/bullets.h"
#include "enemies/enemy_drawing.h"
#include "enemies/enemy_groups.h"
#include "enemies/enemy_update.h"
#include "platform/drawing.h"
#include "platform/model_backend.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/system.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "tests/support/placeholder_fixture.h"

namespace {

constexpr int BEHAVIOUR_TYPES[] = {1,  2,  4,  5,  11, 12, 13, 21, 22, 23, 24, 31, 32, 33,
                                   41, 42, 43, 44, 51, 53, 54, 55, 56, 61, 62, 63, 64};

EnemyGroup savedGroups[ENEMY_GROUP_COUNT];
BulletGroup savedBullets[BULLET_GROUP_COUNT];

void Setup() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  std::string previousFolder;
  if (!PlaceholderFixture::OpenKitInDataSet(previousFolder)) std::abort();
  Kit::SeedRandom(7);
  if (!PlaceholderFixture::LoadPlaceholderEnemyModels()) std::abort();
  Kit::SelectRenderTarget(-2);
  Kit::SetCameraFieldOfView(1.0f);
  Kit::SetCameraClipRange(10, 40000);
  Kit::SetCameraLookAt({12800, 6000, -4000}, {12800, 0, 12800});
  playerPos = Vector3{12800, 200, 12800};
  meleeFrame = 100;

  // Every group full of behaving units, a type per group; hit points high enough that
  // nothing dies during a frame.
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    EnemyGroup& group = enemyGroups[g];
    group.active = 1;
    group.pattern = 3;
    group.age = 1000;
    group.unitCount = ENEMY_UNIT_COUNT;
    group.modelKind = g % 12;
    group.origin = Vector3{float(1000 + 180 * g), 800, 12800};
    for (int s = 0; s < ENEMY_UNIT_COUNT; ++s) {
      EnemyUnit& unit = group.units[s];
      unit.state = 2;
      unit.type = BEHAVIOUR_TYPES[g % std::size(BEHAVIOUR_TYPES)];
      unit.age = 150 + 7 * s;
      unit.timer = s;
      unit.hp = unit.maxHp = unit.previousHp = 1e9f;
      unit.speed = 10;
      unit.size = 2;
      unit.radius = 20;
      unit.pos = Vector3{float(Kit::RandomUpTo(25600)), float(300 + Kit::RandomUpTo(1500)), float(Kit::RandomUpTo(25600))};
      unit.spawnPos = unit.previousPos = unit.pos;
    }
  }
  // Every bullet group full of flying bullets that stay in the arena for the frame.
  for (int b = 0; b < BULLET_GROUP_COUNT; ++b) {
    BulletGroup& group = bulletGroups[b];
    group.active = 1;
    group.pattern = 9;
    group.age = 50;
    group.bulletCount = BULLET_COUNT;
    group.hitRadius = 50;
    for (int i = 0; i < BULLET_COUNT; ++i) {
      Bullet& bullet = group.bullets[i];
      bullet.state = 2;
      bullet.age = 40;
      bullet.speed = 60;
      bullet.yaw = float(i * 0.05);
      bullet.pos = Vector3{float(Kit::RandomUpTo(25600)), float(200 + Kit::RandomUpTo(2000)), float(Kit::RandomUpTo(25600))};
      bullet.previousPos = bullet.pos;
    }
  }
  std::memcpy(savedGroups, enemyGroups, sizeof(enemyGroups));
  std::memcpy(savedBullets, bulletGroups, sizeof(bulletGroups));
  // One frame first: device buffers are made and the driver compiles its shader variants.
  DrawEnemies();
  MoveDrawAndReclaimBullets();
  glFinish();
}

void Restore(benchmark::State& state) {
  state.PauseTiming();
  std::memcpy(enemyGroups, savedGroups, sizeof(enemyGroups));
  std::memcpy(bulletGroups, savedBullets, sizeof(bulletGroups));
  glFinish();
  Kit::ClearRenderTarget();
  state.ResumeTiming();
}

// Wave spawning and the enemy update over 4096 behaving units (their shots fill bullet
// groups as they come due).
void BM_EnemyUpdateFullTable(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    Restore(state);
    SpawnWaveEnemies();
    UpdateEnemies();
  }
}
BENCHMARK(BM_EnemyUpdateFullTable)->Unit(benchmark::kMillisecond);

// The bullet pattern pass over 65536 flying bullets.
void BM_BulletPatternsFullTable(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    Restore(state);
    UpdateBulletGroups();
  }
}
BENCHMARK(BM_BulletPatternsFullTable)->Unit(benchmark::kMillisecond);

// Draw submission of 4096 enemy units (CPU time; the GPU finishes outside the timing).
void BM_EnemyDrawFullTable(benchmark::State& state) {
  Setup();
  const long long before = Kit::ModelMeshDrawCount();
  for (auto _ : state) {
    Restore(state);
    DrawEnemies();
  }
  state.counters["mesh_draws_per_frame"] =
      double(Kit::ModelMeshDrawCount() - before) / double(state.iterations());
}
BENCHMARK(BM_EnemyDrawFullTable)->Unit(benchmark::kMillisecond);

// Moving, drawing (two capsules each), expiring and reclaiming 65536 flying bullets.
void BM_BulletMoveDrawFullTable(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    Restore(state);
    MoveDrawAndReclaimBullets();
  }
}
BENCHMARK(BM_BulletMoveDrawFullTable)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Kit::IsKitInitialized()) Kit::ShutdownKit();
  return 0;
}
