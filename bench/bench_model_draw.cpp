// 200 animated skinned model instances a frame, drawn offscreen: the whole frame (time
// set, animation evaluation, frame and bone matrices, drawing, GPU finish), and the CPU
// part alone (everything but drawing) to show where the time goes.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "model/animation.h"
#include "model/model.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/model_backend.h"
#include "platform/scene.h"
#include "platform/system.h"
#include "tools/lib/model_writer.h"

namespace {

constexpr int INSTANCES = 200;
// A character-sized skinned mesh: 2000 triangles on 24 bones, 60 keys per bone.
constexpr int TRIANGLES = 2000;
constexpr int BONES = 24;
constexpr int KEYS = 60;

struct Scene {
  std::vector<Kit::ObjectHandle> models;
  std::vector<int> slots;
  float total = 0;
};

Scene& Setup() {
  static Scene scene;
  static bool ready = false;
  if (ready) return scene;
  ready = true;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::SetScreenMode(1280, 720, 32, 60);
  if (Kit::InitializeKit() != 0) std::abort();
  std::filesystem::path path = std::filesystem::temp_directory_path() / "bench_model_draw.mv1";
  std::vector<uint8_t> bytes = ModelWriter::WriteModelFile(ModelWriter::MakeSkinnedModel(TRIANGLES, BONES, 1, KEYS));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Kit::ObjectHandle first = Kit::LoadModelFile(path.string().c_str());
  if (first < 0) std::abort();
  scene.models.push_back(first);
  for (int i = 1; i < INSTANCES; ++i) scene.models.push_back(Kit::DuplicateModel(first));
  for (int i = 0; i < INSTANCES; ++i) {
    Kit::ObjectHandle h = scene.models[i];
    scene.slots.push_back(Kit::AttachAnimation(h, 0, first, 0));
    // The test strip is 1001 units long and 1 high: squeeze it into a 600 x 60 tile, laid
    // out 10 across and 20 down so that the instances fill the view once.
    Kit::SetModelScale(h, {0.6f, 60, 1});
    Kit::SetModelPosition(h, {static_cast<float>((i % 10) * 700 - 3500), static_cast<float>((i / 10) * 200 - 2000), 2000});
    Kit::SetMaterialEmissiveColor(h, 0, {0.2f, 0.6f, 0.2f, 1});
  }
  scene.total = Kit::GetAttachedAnimTotalTime(first, 0);
  Kit::SetCameraFieldOfView(1.0471976f);
  Kit::SetCameraClipRange(10, 20000);
  Kit::SetCameraLookAt({0, 0, -1500}, {0, 0, 2000});
  Kit::EnableLighting(1);
  Kit::EnableDepthTest3D(1);
  Kit::EnableDepthWrite3D(1);
  // One frame first: device buffers are made and the driver compiles its shader variants.
  for (Kit::ObjectHandle h : scene.models) Kit::DrawModel(h);
  glFinish();
  return scene;
}

void Animate(Scene& s, float t) {
  for (int i = 0; i < INSTANCES; ++i) {
    float time = t + 0.37f * i;
    while (time > s.total) time -= s.total;
    Kit::SetAttachedAnimTime(s.models[i], s.slots[i], time);
  }
}

void BM_Frame200SkinnedModels(benchmark::State& state) {
  Scene& s = Setup();
  float t = 0;
  long long drawsBefore = Kit::ModelMeshDrawCount();
  for (auto _ : state) {
    Kit::ClearRenderTarget();
    Animate(s, t);
    for (Kit::ObjectHandle h : s.models) Kit::DrawModel(h);
    glFinish();
    t += 0.5f;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["mesh_draws_per_frame"] =
      static_cast<double>(Kit::ModelMeshDrawCount() - drawsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Frame200SkinnedModels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time setting, key evaluation and the frame and bone matrices of 200 instances, no GL.
void BM_Animate200SkinnedModels(benchmark::State& state) {
  Scene& s = Setup();
  float t = 0;
  for (auto _ : state) {
    Animate(s, t);
    for (Kit::ObjectHandle h : s.models) Kit::UpdateFrameMatrices(*Kit::FindModel(h));
    t += 0.5f;
  }
}
BENCHMARK(BM_Animate200SkinnedModels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drawing alone: matrices already current, so this is the draw lists and the GL calls.
void BM_DrawOnly200SkinnedModels(benchmark::State& state) {
  Scene& s = Setup();
  Animate(s, 1.0f);
  for (Kit::ObjectHandle h : s.models) Kit::UpdateFrameMatrices(*Kit::FindModel(h));
  for (auto _ : state) {
    Kit::ClearRenderTarget();
    for (Kit::ObjectHandle h : s.models) Kit::DrawModel(h);
    glFinish();
  }
}
BENCHMARK(BM_DrawOnly200SkinnedModels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Kit::IsKitInitialized()) Kit::ShutdownKit();
  return 0;
}
