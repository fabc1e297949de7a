// Full effect pools' worth of 3D primitives a frame, drawn to the offscreen screen target:
// 20,000 billboards, 2,000 free-corner quads and 1,000 capsules in a few state runs, with
// the blend strength and tint changing per particle as the effects do.
//
// BM_SubmitPrimitives times the submission alone (the kit calls and the hand-over of each
// run to the GL; the particles' update, present and the GPU's work are left out). Its argument keeps drawing off
// the GL (0: the kit's own work alone) or on it (1: with the GL driver's share; on the
// offscreen driver that includes the software vertex work). BM_WholePrimitiveFrame adds
// present and waits for the picture. The draw_calls counter is the GL draw calls a frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/kit_modules.h"
#include "platform/scene.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "tools/lib/image_files.h"

namespace {

constexpr int SPARKLES = 12000;  // item sparkles: one picture, strength fading per sparkle
constexpr int SPARKS = 4000;     // fire sparks: per-particle tint and strength
constexpr int BURSTS = 4000;     // sparkle bursts: one tint
constexpr int SMOKE = 2000;      // smoke quads: subtractive then additive
constexpr int CAPSULES = 1000;   // shots: two materials, one division

struct Pools;
void SubmitFrame(const Pools& p, int frame);

// A particle as the update pass leaves it: where it is, how big and how turned.
struct Particle {
  Kit::Vector3 position;
  float size;
  float angle;
};

struct Pools {
  Kit::ObjectHandle sparkleImage = -1, sparkImage = -1, burstImage = -1, smokeImage = -1;
  std::vector<Particle> sparkles, sparks, bursts, smoke, capsules;
};

// Particles spread over the play field in front of the camera.
std::vector<Particle> Spread(int count, float radius, float size, float sizeStep, float turn) {
  std::vector<Particle> out;
  for (int i = 0; i < count; ++i) {
    float a = i * 0.61803f;
    float r = radius * std::sqrt((i % 997) / 997.0f);
    out.push_back({{r * std::cos(a), 40.0f * std::sin(i * 0.37f) + (i % 7) * 30.0f, 1000 + r * std::sin(a)},
                   size + (i % 20) * sizeStep, i * turn});
  }
  return out;
}

const Pools& Setup() {
  static Pools p;
  static bool ready = false;
  if (ready) return p;
  ready = true;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::SetScreenMode(1280, 720, 32, 60);
  if (Kit::InitializeKit() != 0) std::abort();
  std::atexit([] { Kit::ShutdownKit(); });
  p.sparkleImage = Kit::CreateImageFromRgba(TestImages::SoftDisc(16));
  p.sparkImage = Kit::CreateImageFromRgba(TestImages::SoftDisc(32));
  p.burstImage = Kit::CreateImageFromRgba(TestImages::SoftDisc(24));
  p.smokeImage = Kit::CreateImageFromRgba(TestImages::SoftDisc(64));
  p.sparkles = Spread(SPARKLES, 3000, 24, 0, 0);  // item sparkles are not turned
  p.sparks = Spread(SPARKS, 2000, 20, 1, 0.05f);
  p.bursts = Spread(BURSTS, 1500, 10, 2, 0.1f);
  p.smoke = Spread(SMOKE, 2500, 15, 1, 0);
  p.capsules = Spread(CAPSULES, 2500, 15, 0, 0);
  Kit::SetCameraFieldOfView(1.0471976f);
  Kit::SetCameraClipRange(10, 20000);
  Kit::SetCameraLookAt({0, 300, -1500}, {0, 0, 1000});
  Kit::EnableLighting(1);
  Kit::EnableDefaultLight(1);
  // One frame first: the buffers grow and the driver compiles its shader variants.
  SubmitFrame(p, 0);
  Kit::PresentFrame();
  glFinish();
  return p;
}

// One frame of effect drawing, as the effect pools submit it; the particles drift with
// the frame so that no two frames are alike.
void SubmitFrame(const Pools& p, int frame) {
  const Kit::Vector3 drift{static_cast<float>(frame % 50), 0, 0};
  auto at = [&](const Particle& q) {
    return Kit::Vector3{q.position.x + drift.x, q.position.y, q.position.z};
  };
  // Shots first: lit capsules under two materials, depth written.
  Kit::EnableDepthTest3D(1);
  Kit::EnableDepthWrite3D(1);
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  Kit::SetDrawTint(255, 255, 255);
  const Kit::PrimitiveMaterial red{{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 1}, 0};
  const Kit::PrimitiveMaterial white{{0.8f, 0.8f, 0.8f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 0}, {0.3f, 0.3f, 0.3f, 1}, 0};
  for (int m = 0; m < 2; ++m) {
    Kit::SetPrimitiveMaterial(m == 0 ? red : white);
    for (int i = m; i < CAPSULES; i += 2) {
      Kit::Vector3 a = at(p.capsules[i]);
      Kit::Vector3 b{a.x + 40, a.y, a.z + 30};
      Kit::DrawCapsule(a, b, m == 0 ? 30.0f : 15.0f, 1, 0xFFFFFF, 0xFFFFFF, 1);
    }
  }
  // Effects: depth tested, not written, additive unless said otherwise; strength and
  // tint change from particle to particle.
  Kit::EnableDepthWrite3D(0);
  Kit::SetTextureFilter(1);
  Kit::SetDrawTint(128, 128, 128);
  for (int i = 0; i < SPARKLES; ++i) {
    const Particle& q = p.sparkles[i];
    Kit::SetBlendMode(Kit::BLEND_ADD, 128 - (i + frame) % 128);
    Kit::DrawBillboard(at(q), 0.5f, 0.5f, q.size, q.angle, p.sparkleImage, 1);
  }
  for (int i = 0; i < SPARKS; ++i) {
    const Particle& q = p.sparks[i];
    Kit::SetBlendMode(Kit::BLEND_ADD, 6 * (40 - (i + frame) % 40));
    Kit::SetDrawTint(255, 64 + (i % 3) * 64, 32);
    Kit::DrawBillboard(at(q), 0.5f, 0.5f, q.size, q.angle + frame * 0.05f, p.sparkImage, 1);
  }
  Kit::SetDrawTint(20, 255, 20);
  for (int i = 0; i < BURSTS; ++i) {
    const Particle& q = p.bursts[i];
    Kit::SetBlendMode(Kit::BLEND_ADD, 4 * (60 - (i + frame) % 60));
    Kit::DrawBillboard(at(q), 0.5f, 0.5f, q.size, q.angle, p.burstImage, 1);
  }
  for (int i = 0; i < SMOKE; ++i) {
    const Particle& q = p.smoke[i];
    bool subtract = i < SMOKE / 2;
    Kit::SetBlendMode(subtract ? Kit::BLEND_SUBTRACT : Kit::BLEND_ADD, 2 * (120 - (i + frame) % 120));
    Kit::SetDrawTint(64, 64, subtract ? 64 : 48);
    float w = q.size + 5, h = q.size;
    Kit::DrawBillboardQuad(at(q), -w, h, w, h, w, -h, -w, -h, p.smokeImage, 1);
  }
  Kit::FlushGraphicsBatch();
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_SubmitPrimitives(benchmark::State& state) {
  const Pools& p = Setup();
  bool toGl = state.range(0) != 0;
  Kit::TestDriver::SetDrawingSuppressed(!toGl);
  int frame = 0;
  double draws = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Kit::ClearRenderTarget();
    state.ResumeTiming();
    SubmitFrame(p, frame++);
    state.PauseTiming();
    Kit::PresentFrame();
    draws += Kit::CountDrawCallsLastFrame();
    glFinish();
    state.ResumeTiming();
  }
  Kit::TestDriver::SetDrawingSuppressed(false);
  state.counters["draw_calls"] = draws / static_cast<double>(state.iterations());
  state.counters["primitives"] = SPARKLES + SPARKS + BURSTS + SMOKE + CAPSULES;
}
// Arguments: 0 drawing kept off the GL, 1 on it.
BENCHMARK(BM_SubmitPrimitives)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WholePrimitiveFrame(benchmark::State& state) {
  const Pools& p = Setup();
  int frame = 0;
  double draws = 0, submitCpu = 0;
  for (auto _ : state) {
    Kit::ClearRenderTarget();
    double start = ThreadCpuSeconds();
    SubmitFrame(p, frame++);
    submitCpu += ThreadCpuSeconds() - start;
    Kit::PresentFrame();
    draws += Kit::CountDrawCallsLastFrame();
    glFinish();
  }
  double frames = static_cast<double>(state.iterations());
  state.counters["draw_calls"] = draws / frames;
  state.counters["submit_cpu_ms"] = submitCpu * 1000 / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholePrimitiveFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
