// Every effect, debris and item pool full, one frame of them: the update alone (the kit
// calls answered by empty stand-ins) and the whole frame submitted to the real kit on the
// offscreen screen (the CPU time of the main thread until every batch is drawn out to the
// GL; the present and the GL finish are outside the timing). draw_calls is the frame's GL
// draw calls as the kit counts them. The frame's argument keeps drawing off the GL (0: the
// kit's own work alone) or on it (1: with the GL driver's share, which on the offscreen
// driver includes the software vertex work of every draw).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "action/debris_items.h"
#include "action/effects.h"
#include "action/play_kit.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/kit_modules.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "services/kit_adapter.h"
#include "stages/common_assets.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"
#include "tests/support/placeholder_fixture.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A copy of every pool the frame walks, taken when they are full and put back before each
// frame so every frame sees the same full tables.
struct Pools {
  ScorePopup popups[SCORE_POPUP_COUNT];
  FireSparks fire[FIRE_SPARKS_COUNT];
  HeartParticles hearts[HEART_PARTICLES_COUNT];
  SmokePuff smoke[SMOKE_PUFF_COUNT];
  SparkleBurst sparkles[SPARKLE_BURST_COUNT];
  RingEffect rings[RING_EFFECT_COUNT];
  LightningBolt bolts[LIGHTNING_BOLT_COUNT];
  ExpandingRing expanding[EXPANDING_RING_COUNT];
  GroundRing ground[GROUND_RING_COUNT];
  RayTarget rays[RAY_TARGET_COUNT];
  DebrisBurst debris[DEBRIS_BURST_COUNT];
  ItemDrop drops[ITEM_DROP_COUNT];
};

template <typename T, size_t N>
void Copy(T (&to)[N], const T (&from)[N]) {
  std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(to));
}

// Calls f(copy, table) for every pool.
template <typename F>
void EachPool(Pools& p, F f) {
  f(p.popups, scorePopups);
  f(p.fire, fireSparks);
  f(p.hearts, heartParticles);
  f(p.smoke, smokePuffs);
  f(p.sparkles, sparkleBursts);
  f(p.rings, ringEffects);
  f(p.bolts, lightningBolts);
  f(p.expanding, expandingRings);
  f(p.ground, groundRings);
  f(p.rays, rayTargets);
  f(p.debris, debrisBursts);
  f(p.drops, itemDrops);
}

void Save(Pools& p) {
  EachPool(p, [](auto& copy, auto& table) { Copy(copy, table); });
}

void Restore(Pools& p) {
  EachPool(p, [](auto& copy, auto& table) { Copy(table, copy); });
}

// A place in the arena ahead of the camera.
Vector3 Somewhere() {
  return Vector3{static_cast<float>(Kit::RandomUpTo(25600)), static_cast<float>(200 + Kit::RandomUpTo(3000)),
                 static_cast<float>(6400 + Kit::RandomUpTo(19200))};
}

// Every record of every pool live, in the middle of its life.
void FillPools() {
  Kit::SeedRandom(1);
  const float upright = -GAME_PI / 2;
  for (ScorePopup& p : scorePopups) p = ScorePopup{1, 5, 1000, 0, Somewhere(), Vector3{}};
  for (FireSparks& f : fireSparks) {
    f = FireSparks{1, 10, 3, Somewhere(), {}};
    for (Particle& p : f.particles) p = Particle{2, 100, 0, 0, 300, 100, f.origin};
  }
  for (HeartParticles& h : heartParticles) {
    h = HeartParticles{1, 10, 7, Somewhere(), {}};
    for (Particle& p : h.particles) p = Particle{1, 200, 1, 0, 100, 100, h.origin};
  }
  for (SmokePuff& s : smokePuffs) {
    s.type = 3;
    s.age = 10;
    for (Particle& p : s.particles) p = Particle{1, 20, 1, 0, 80, 100, Somewhere()};
  }
  for (SparkleBurst& b : sparkleBursts) {
    b = SparkleBurst{2, 30, 4, 50, {}};
    for (int k = 0; k < SPARKLE_PARTICLES_USED; ++k) {
      b.particles[k] = SparkleParticle{1, 5 * k + 20, 0, 50, Vector3{200, 100, 200}};
    }
  }
  for (RingEffect& r : ringEffects) {
    r.kind = 1;
    r.frame = 5;
    r.yaw = 0;
    r.pitch = upright;
    r.size = 600;
    r.position = Somewhere();
    r.colour = FloatColor{1, 0.5f, 0, 1};
    for (RingSpark& s : r.sparks) s = RingSpark{1, 50, 1, 1, 30, r.position};
  }
  for (LightningBolt& b : lightningBolts) b = LightningBolt{1, 1, 3, 2, 0, upright, 800, Somewhere()};
  for (ExpandingRing& e : expandingRings) e = ExpandingRing{1, 0, 20, 500, upright, 0, Somewhere()};
  for (GroundRing& g : groundRings) g = GroundRing{1, 3, 0, upright, 800, Somewhere()};
  for (RayTarget& t : rayTargets) t = RayTarget{1, 1, 1, Somewhere()};
  for (DebrisBurst& d : debrisBursts) {
    d.active = 1;
    d.age = 10;
    d.origin = Somewhere();
    for (DebrisPiece& p : d.pieces) p = DebrisPiece{1, 15, 1, 1, 2, d.origin};
  }
  for (ItemDrop& d : itemDrops) {
    d.active = 1;
    d.age = 5;
    d.origin = Somewhere();
    for (Item& item : d.items) {
      item.active = 1;
      item.bounces = 0;
      item.age = 3;
      item.speed = 8;
      item.yaw = 1;
      item.pitch = 0.5f;
      item.scale = 1;
      item.position = Vector3{d.origin.x, d.origin.y + 100, d.origin.z};
      for (ItemSparkle& s : item.sparkles) s = ItemSparkle{1, 10, 2, 1, 90, item.position};
    }
  }
}

// One frame of the pools in the order of a stage frame.
void RunFrame() {
  UpdateDrawItemSparkles();
  UpdateDebrisAndItems();
  DrawGroundRings();
  DrawBossLightningRays();
  UpdateDrawEffects();
}

// The kit once for the whole program, on the placeholder data set.
bool StartKit() {
  static int started = -1;
  if (started >= 0) return started == 1;
  started = 0;
  const std::string data = PlaceholderFixture::DataSetFolder();
  if (data.empty()) return false;
  std::filesystem::current_path(data);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  ShellKit::EnableArchives(1);
  ShellKit::SetArchiveFileExtension("dat");
  Kit::SetScreenMode(1280, 720, 32, 60);
  if (Kit::InitializeKit() != 0) return false;
  Kit::SelectRenderTarget(-2);
  LoadCommonStageAssets();
  sparkleImage = Kit::LoadImageFile("Vyk/img/kirakira.png", 0);
  effectPlaneModels[0] = Kit::LoadModelFile("Vyk/3D_models/Floor/floor_003.mv1");
  effectPlaneModels[1] = Kit::LoadModelFile("Vyk/3D_models/Floor/floor_003.mv1");
  colourWhite = Kit::MakePackedColor(255, 255, 255);
  cameraPos = Vector3{12800, 700, 5400};
  playerPos = Vector3{12800, 200, 6400};
  Kit::SetCameraClipRange(200, 51200);
  Kit::SetCameraLookAt(cameraPos, Vector3{12800, 700, 12800});
  started = 1;
  return true;
}

// Empty stand-ins for the kit: what is left is the update of every record.
int NoBlend(int, int) { return 0; }
int NoTint(int, int, int) { return 0; }
int NoImage(int, int, Kit::ObjectHandle, int) { return 0; }
int NoRotated(int, int, double, double, Kit::ObjectHandle, int) { return 0; }
int NoText(int, int, uint32_t, const char*) { return 0; }
int NoSwitch(int) { return 0; }
Vector3 Project(Vector3 p) { return p; }
int NoBillboard(Vector3, float, float, float, float, Kit::ObjectHandle, int) { return 0; }
int NoQuad(Vector3, float, float, float, float, float, float, float, float, Kit::ObjectHandle, int) { return 0; }
int NoTriangle(Vector3, Vector3, Vector3, uint32_t, int) { return 0; }
int NoVector(Kit::ObjectHandle, Vector3) { return 0; }
int NoMaterial(Kit::ObjectHandle, int, int) { return 0; }
int NoColour(Kit::ObjectHandle, FloatColor) { return 0; }
int NoOpacity(Kit::ObjectHandle, float) { return 0; }
int NoTexture(Kit::ObjectHandle, int, Kit::ObjectHandle, int) { return 0; }
int NoModel(Kit::ObjectHandle) { return 0; }

const PlayKit::Ops kNoKit = {NoBlend,  NoTint,     NoImage,   NoRotated,  NoText,     NoSwitch,  NoSwitch,
                             Project,  NoBillboard, NoQuad,   NoTriangle, NoVector,   NoVector,  NoVector,
                             NoMaterial, NoMaterial, NoColour, NoOpacity, NoTexture, NoModel};

void BM_FullPoolsUpdate(benchmark::State& state) {
  auto saved = std::make_unique<Pools>();
  FillPools();
  Save(*saved);
  PlayKit::CurrentOps() = kNoKit;
  double ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Restore(*saved);
    state.ResumeTiming();
    const double t0 = ThreadCpuMs();
    RunFrame();
    ms += ThreadCpuMs() - t0;
  }
  PlayKit::RestoreDefaultOps();
  state.counters["update_cpu_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullPoolsUpdate)->Unit(benchmark::kMillisecond);

void BM_FullPoolsFrameOnTheKit(benchmark::State& state) {
  if (!StartKit()) {
    state.SkipWithError("the kit or the placeholder data did not start");
    return;
  }
  auto saved = std::make_unique<Pools>();
  FillPools();
  Save(*saved);
  PlayKit::RestoreDefaultOps();
  const bool toGl = state.range(0) != 0;
  // One frame first: device buffers are made and the driver compiles its shader variants.
  RunFrame();
  Kit::PresentFrame();
  glFinish();
  Kit::TestDriver::SetDrawingSuppressed(!toGl);
  double ms = 0;
  long long drawCalls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Restore(*saved);
    Kit::ClearRenderTarget();
    state.ResumeTiming();
    const double t0 = ThreadCpuMs();
    RunFrame();
    Kit::FlushGraphicsBatch();
    ms += ThreadCpuMs() - t0;
    state.PauseTiming();
    Kit::PresentFrame();
    glFinish();
    drawCalls += Kit::CountDrawCallsLastFrame();
    state.ResumeTiming();
  }
  state.counters["frame_cpu_ms"] = ms / static_cast<double>(state.iterations());
  Kit::TestDriver::SetDrawingSuppressed(false);
  state.counters["draw_calls"] = static_cast<double>(drawCalls) / static_cast<double>(state.iterations());
}
// Arguments: 0 drawing kept off the GL, 1 on it.
BENCHMARK(BM_FullPoolsFrameOnTheKit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The kit's threads end with the kit, before the program does.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Kit::ShutdownKit();
  return 0;
}
