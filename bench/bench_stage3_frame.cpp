// Frames of the game's scenes played by a seeded pad script on the placeholder data set
// and drawn offscreen (Mesa's software renderer): stage 3 with its boss on the field (the
// heaviest scene of the game), and one benchmark per scene, the title with its menu, the
// tutorial, stages 1 and 2 with their waves under way and each stage with its boss.
//
// Stage3BossFrame/drawing:0|1: every pass starts stage 3 afresh with the same seed, plays
// with drawing kept off the GL until the boss has been on the field for a while, then
// measures a fixed stretch of play frames. Per frame:
//   Time         wall time of the whole frame, glFinish included when drawing: with drawing
//                off the game's update and the draw routines' own work, sending nothing to
//                the GL; with drawing on the renderer's work too (Mesa's worker threads)
//   thread_ms    CPU time of the game's thread in the frame: with drawing off the update
//                plus our draw submission; with drawing on also the GL driver's work on our
//                thread (state, vertex processing and binning; llvmpipe rasterises on its
//                own threads)
//   draw_calls   GL draw calls of the frame (Kit::CountDrawCallsLastFrame)
// Both passes play the same frames (same seed, same script).
//
// SceneFrame/scene:n/profile:0|1: scene n played the same way (the title and the tutorial
// through their own screen loops, timed from one frame's start to the next with the GL
// finished at each). Time is the median frame, thread_ms the median CPU time of the game's
// thread in a frame (the update, our submission and the GL driver's work there; llvmpipe
// rasterises on its own threads) and cpu_ms that of the whole program, the renderer's
// threads included: the work of a frame, which a busy machine inflates far less than the
// wall time. With profile:1 every draw is waited for on
// its own and counted by kind (Kit::TestDriver::SetDrawProfiling): per kind the counters
// give <kind>_layers, the fragments that reached the picture in 1280x720 screens, and
// <kind>_ms, the time less the cost of waiting for each draw on its own (wait_ms a draw,
// measured in the same run), <kind>_draws and, where the GL counts them, <kind>_shaded, the
// fragment shader runs in screens (fragments hidden by the depth test or discarded
// included). The profiled frame is slower than a plain one, so these read as shares.
//
// FullScreenLayer: the calibration, a 1280x720 picture drawn with alpha blending over the
// whole screen 16 times per frame: the time of one full-screen layer on this machine, so
// that a frame's time divided by it reads as full-screen layers, a figure that holds
// across machines. FullScreenLayer3D/depth_test:0|1 is the same layer drawn as a billboard
// in the 3D scene.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/drawing.h"
#include "platform/kit_modules.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "services/key_bindings.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "shell/screens.h"
#include "stages/common_assets.h"
#include "stages/stage_loop.h"
#include "stages/tutorial.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/placeholder_fixture.h"

namespace {

constexpr uint32_t kSeed = 20260;
constexpr int kFramesWithBossFirst = 120;  // the boss's entrance over before measuring
constexpr int kStretchFrames = 600;
constexpr int kSceneFrames = 300;
constexpr int kMaxLeadFrames = 20000;    // guard: the boss never came
constexpr double kScreenPixels = 1280.0 * 720.0;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}
// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() { return CpuMs(CLOCK_THREAD_CPUTIME_ID); }
// CPU time of the whole program (the renderer's threads too), in milliseconds.
double ProcessCpuMs() { return CpuMs(CLOCK_PROCESS_CPUTIME_ID); }

// The seeded player: every 15 frames a new stick direction, camera turn and set of held
// buttons (strike, shot, jump, dash), with shooting most of the time.
class PadScript {
 public:
  void Reset() { state_ = kSeed; }
  void Apply(int frame) {
    if (frame % 15 == 0) {
      pad_ = Kit::TestDriver::NeutralPadState();
      pad_.x = Axis();
      pad_.y = Axis();
      pad_.rx = Next() % 4 == 0 ? Axis() : 0;
      pad_.buttons[5] = Next() % 4 != 0 ? 0x80 : 0;  // shot
      pad_.buttons[1] = Next() % 3 == 0 ? 0x80 : 0;  // strike
      pad_.buttons[0] = Next() % 6 == 0 ? 0x80 : 0;  // jump
      pad_.buttons[4] = Next() % 8 == 0 ? 0x80 : 0;  // dash
    }
    Kit::TestDriver::SetPadState(1, pad_);
  }

 private:
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  int32_t Axis() { return static_cast<int32_t>(Next() % 3) * 1000 - 1000; }
  uint32_t state_ = kSeed;
  Kit::PadRawState pad_{};
};

PadScript script;
std::string previousFolder;  // where the program started, before the data set
int64_t pumpsAtFrameStart = -1;  // -1 outside the script's frames
// A screen loop measured from its frame callback (the title, the tutorial), else null.
void (*screenFrameHook)(int64_t pump) = nullptr;

// The kit open in the data set with the game's common assets, once for the program.
bool OpenGame() {
  static int opened = 0;
  if (opened != 0) return opened > 0;
  opened = -1;
  Kit::TestDriver::Enable();
  if (!PlaceholderFixture::OpenKitInDataSet(previousFolder)) return false;
  SetDefaultConfig();
  config.talkScenes = 0;
  config.aimMode = AIM_MODE_TOGGLE;
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  LoadCommonAssets();
  LoadSoundAssets();
  Kit::TestDriver::SetPadCount(1);
  // A menu of the stage (the retry menu after a fall) runs frames of its own: the script
  // plays stage frames only, so such a frame ends the run by closing the window.
  Kit::TestDriver::SetFrameCallback([](int64_t pump) {
    if (screenFrameHook) {
      screenFrameHook(pump);
      return;
    }
    if (pumpsAtFrameStart >= 0 && pump > pumpsAtFrameStart) Kit::TestDriver::RequestWindowClose();
  });
  opened = 1;
  return true;
}

// One play frame of the script; false when the stage left its play phase.
bool PlayFrame(const StageCalls& calls, int frame) {
  script.Apply(frame);
  pumpsAtFrameStart = Kit::TestDriver::PumpCount();
  const int result = RunStagePlayFrame(calls);
  pumpsAtFrameStart = -1;
  return result == STAGE_FRAME_GO_ON;
}

// The title's lights go when a person leaves it for the play (the scenes here leave it by
// Esc, which in the game ends the program): no stage or tutorial is lit by them.
void LeaveTitleLights() { Kit::DeleteAllExtraLights(); }

// Stage `stage` afresh with the seed, its assets loaded and set up, drawing kept off.
void StartStage(int stage, const StageCalls& calls) {
  LeaveTitleLights();
  Kit::TestDriver::SetDrawingSuppressed(true);
  ResetRunState();
  stageIndex = stage;
  Kit::SeedRandom(kSeed);
  script.Reset();
  ReleaseStageAssets();
  calls.loadAssets();
  calls.setUp();
  musicSlot = 5;
}

// Stage `stage` afresh, played with drawing off until the boss has been on the field for a
// while. The waves are left out on the way (a scripted player does not live through them
// to the boss; a person clears them), so the fight starts on a field as a person leaves
// it. Returns the number of frames played, or -1.
int EnterBossFight(int stage) {
  StageCalls calls = StageCallsOf(stage);
  calls.runSpawnSchedule = [] {};
  StartStage(stage, calls);
  int frame = 0;
  int withBoss = 0;
  while (withBoss < kFramesWithBossFirst) {
    if (frame >= kMaxLeadFrames || !PlayFrame(calls, frame)) {
      std::fprintf(stderr, "stage %d left its play on frame %d\n", stage + 1, frame);
      return -1;
    }
    frame += 1;
    if (bossRecords[stage].active) withBoss += 1;
  }
  return frame;
}

// Stage `stage` afresh with its waves, played with drawing off for `leadFrames` frames.
// Returns the number of frames played, or -1.
int EnterWaves(int stage, int leadFrames) {
  const StageCalls& calls = StageCallsOf(stage);
  StartStage(stage, calls);
  for (int frame = 0; frame < leadFrames; ++frame) {
    if (!PlayFrame(calls, frame)) {
      std::fprintf(stderr, "stage %d left its play on frame %d\n", stage + 1, frame);
      return -1;
    }
  }
  return leadFrames;
}

void Stage3BossFrame(benchmark::State& state) {
  constexpr int kStage = 2;  // stage 3
  const bool drawing = state.range(0) != 0;
  if (!OpenGame()) {
    state.SkipWithError("the placeholder data set or the kit could not be had");
    return;
  }
  const StageCalls& calls = StageCallsOf(kStage);
  int frame = EnterBossFight(kStage);
  if (frame < 0) {
    state.SkipWithError("the heroine fell or the boss never came before the measured stretch");
    return;
  }
  Kit::TestDriver::SetDrawingSuppressed(!drawing);
  glFinish();
  double threadMs = 0, drawCalls = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuMs();
    if (!PlayFrame(calls, frame)) {
      state.SkipWithError("the stage left its play phase during the measured stretch");
      break;
    }
    if (drawing) glFinish();
    threadMs += ThreadCpuMs() - cpuStart;
    state.SetIterationTime(MsSince(start) / 1000.0);
    drawCalls += Kit::CountDrawCallsLastFrame();
    frame += 1;
  }
  const double frames = static_cast<double>(state.iterations());
  if (frames > 0) {
    state.counters["thread_ms"] = threadMs / frames;
    state.counters["draw_calls"] = drawCalls / frames;
    state.counters["boss_on_field"] = bossRecords[kStage].active;
  }
  Kit::TestDriver::SetDrawingSuppressed(false);
}

BENCHMARK(Stage3BossFrame)
    ->ArgName("drawing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kStretchFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- One benchmark per scene ----------------------------------------------------------

enum Scene : int {
  SCENE_TITLE_MENU = 0,
  SCENE_TUTORIAL = 1,
  SCENE_STAGE1_WAVES = 2,
  SCENE_STAGE2_WAVES = 3,
  SCENE_STAGE1_BOSS = 4,
  SCENE_STAGE2_BOSS = 5,
  SCENE_STAGE3_BOSS = 6,
  SCENE_COUNT = 7,
};
const char* const kSceneNames[SCENE_COUNT] = {"title menu",    "tutorial",     "stage 1 waves", "stage 2 waves",
                                              "stage 1 boss",  "stage 2 boss", "stage 3 boss"};
// Stages 1 and 2 with their waves: frames played before the measured ones, by when the
// schedule has sent several waves.
constexpr int kWaveLeadFrames[2] = {900, 900};
// Frames of the title and the tutorial before the measured ones (the fade-in over).
constexpr int kScreenLeadFrames = 90;
constexpr int kEscape = 0x01;

// The frames measured: each one's wall time from its start to the next one's, the GL
// finished at both ends.
struct FrameTimes {
  std::vector<double> ms;
  std::vector<double> threadMs;  // CPU time of the game's thread in each frame
  std::vector<double> cpuMs;     // CPU time of the program in each frame
  Clock::time_point last;
  double lastCpu = 0, lastProcessCpu = 0;
  bool started = false;
  void Mark() {
    glFinish();
    const Clock::time_point now = Clock::now();
    const double cpu = ThreadCpuMs(), processCpu = ProcessCpuMs();
    if (started) {
      ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      threadMs.push_back(cpu - lastCpu);
      cpuMs.push_back(processCpu - lastProcessCpu);
    }
    last = now;
    lastCpu = cpu;
    lastProcessCpu = processCpu;
    started = true;
  }
  static double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }
  double Median() const { return MedianOf(ms); }
  double ThreadMedian() const { return MedianOf(threadMs); }
  double CpuMedian() const { return MedianOf(cpuMs); }
};

FrameTimes times;
bool profiling = false;
int64_t firstMeasuredPump = 0;

// The frame callback of a screen loop: the lead frames, then the measured ones (the draw
// profile on for them when asked), then the window closes.
void MeasureScreenFrame(int64_t pump) {
  if (pump == firstMeasuredPump) {
    glFinish();
    Kit::TestDriver::SetDrawingSuppressed(false);
    if (profiling) {
      Kit::TestDriver::ResetDrawProfile();
      Kit::TestDriver::SetDrawProfiling(true);
    }
  }
  if (pump >= firstMeasuredPump) times.Mark();
  if (pump == firstMeasuredPump + kSceneFrames) {
    Kit::TestDriver::SetDrawProfiling(false);
    Kit::TestDriver::SetKey(kEscape, true);  // leaves the screen, as a person would
  }
}

// The title with its menu or the tutorial through its own screen loop.
bool PlayScreen(Scene scene) {
  Kit::TestDriver::SetKey(kEscape, false);
  Kit::TestDriver::SetDrawingSuppressed(true);
  ResetRunState();
  Kit::SeedRandom(kSeed);
  frameCounter = 0;
  if (scene == SCENE_TITLE_MENU) SetupTitleScene();
  if (scene == SCENE_TUTORIAL) LeaveTitleLights();
  firstMeasuredPump = Kit::TestDriver::PumpCount() + kScreenLeadFrames;
  screenFrameHook = MeasureScreenFrame;
  const int result = scene == SCENE_TITLE_MENU ? RunTitleMenu() : RunTutorial();
  screenFrameHook = nullptr;
  Kit::TestDriver::SetKey(kEscape, false);
  Kit::TestDriver::SetDrawingSuppressed(false);
  Kit::TestDriver::SetDrawProfiling(false);
  if (scene == SCENE_TUTORIAL && result != SCENE_QUIT) std::fprintf(stderr, "the tutorial ended with %d\n", result);
  return times.ms.size() >= static_cast<size_t>(kSceneFrames);
}

// A stage scene: the lead with drawing off, then the measured frames drawn.
bool PlayStage(Scene scene) {
  const bool waves = scene == SCENE_STAGE1_WAVES || scene == SCENE_STAGE2_WAVES;
  const int stage = waves ? scene - SCENE_STAGE1_WAVES : scene - SCENE_STAGE1_BOSS;
  int frame = waves ? EnterWaves(stage, kWaveLeadFrames[stage]) : EnterBossFight(stage);
  if (frame < 0) return false;
  const StageCalls& calls = StageCallsOf(stage);
  Kit::TestDriver::SetDrawingSuppressed(false);
  if (profiling) {
    Kit::TestDriver::ResetDrawProfile();
    Kit::TestDriver::SetDrawProfiling(true);
  }
  times.Mark();
  for (int i = 0; i < kSceneFrames; ++i, ++frame) {
    if (!PlayFrame(calls, frame)) break;
    times.Mark();
  }
  Kit::TestDriver::SetDrawProfiling(false);
  return times.ms.size() >= static_cast<size_t>(kSceneFrames);
}

// What the draw profile adds to one draw by waiting for it on its own: the profiled time of
// a one-pixel draw, the median of many.
double ProfiledDrawWaitMs() {
  constexpr int kDraws = 101;
  std::vector<double> ms;
  Kit::SelectRenderTarget(-2);
  Kit::SetBlendMode(Kit::BLEND_NONE, 255);
  Kit::FlushGraphicsBatch();
  Kit::TestDriver::DrawKindFigures figures[Kit::TestDriver::DRAW_KIND_COUNT];
  Kit::TestDriver::SetDrawProfiling(true);
  for (int i = 0; i < kDraws; ++i) {
    Kit::TestDriver::ResetDrawProfile();
    Kit::DrawRectangle(0, 0, 1, 1, 0, 1);
    Kit::FlushGraphicsBatch();
    Kit::TestDriver::ReadDrawProfile(figures);
    ms.push_back(figures[Kit::TestDriver::DRAW_KIND_PICTURES].ms);
  }
  Kit::TestDriver::SetDrawProfiling(false);
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void SceneFrame(benchmark::State& state) {
  const Scene scene = static_cast<Scene>(state.range(0));
  profiling = state.range(1) != 0;
  if (!OpenGame()) {
    state.SkipWithError("the placeholder data set or the kit could not be had");
    return;
  }
  state.SetLabel(kSceneNames[scene]);
  double drawCalls = 0;
  for (auto _ : state) {
    times = FrameTimes{};
    const bool played = scene <= SCENE_TUTORIAL ? PlayScreen(scene) : PlayStage(scene);
    if (!played) {
      state.SkipWithError("the scene ended before its measured frames were played");
      return;
    }
    drawCalls = Kit::CountDrawCallsLastFrame();
    state.SetIterationTime(times.Median() / 1000.0);
  }
  state.counters["frames"] = static_cast<double>(times.ms.size());
  state.counters["thread_ms"] = times.ThreadMedian();
  state.counters["cpu_ms"] = times.CpuMedian();
  state.counters["draw_calls"] = drawCalls;
  if (profiling) {
    Kit::TestDriver::DrawKindFigures figures[Kit::TestDriver::DRAW_KIND_COUNT];
    Kit::TestDriver::ReadDrawProfile(figures);
    const double frames = static_cast<double>(times.ms.size());
    const double waitMs = ProfiledDrawWaitMs();
    state.counters["wait_ms"] = waitMs;
    for (int k = 0; k < Kit::TestDriver::DRAW_KIND_COUNT; ++k) {
      const std::string name = Kit::TestDriver::DrawKindName(k);
      state.counters[name + "_layers"] = static_cast<double>(figures[k].samples) / kScreenPixels / frames;
      state.counters[name + "_draws"] = static_cast<double>(figures[k].draws) / frames;
      // The time of the kind's draws less what waiting for each on its own costs.
      state.counters[name + "_ms"] = std::max(0.0, figures[k].ms - waitMs * static_cast<double>(figures[k].draws)) / frames;
      if (figures[k].invocations >= 0) {
        state.counters[name + "_shaded"] = static_cast<double>(figures[k].invocations) / kScreenPixels / frames;
      }
    }
  }
}

BENCHMARK(SceneFrame)
    ->ArgNames({"scene", "profile"})
    ->ArgsProduct({{SCENE_TITLE_MENU, SCENE_TUTORIAL, SCENE_STAGE1_WAVES, SCENE_STAGE2_WAVES, SCENE_STAGE1_BOSS,
                    SCENE_STAGE2_BOSS, SCENE_STAGE3_BOSS},
                   {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- The calibration ------------------------------------------------------------------

// Draws a full-screen layer kLayers times an iteration, as one frame: the time of a layer.
template <typename DrawLayer>
void TimeLayers(benchmark::State& state, DrawLayer drawLayer) {
  constexpr int kLayers = 16;
  glFinish();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kLayers; ++i) drawLayer(i);
    Kit::FlushGraphicsBatch();
    glFinish();
    state.SetIterationTime(MsSince(start) / 1000.0 / kLayers);
  }
  Kit::SetBlendMode(Kit::BLEND_NONE, 255);
}

void FullScreenLayer(benchmark::State& state) {
  if (!OpenGame()) {
    state.SkipWithError("the placeholder data set or the kit could not be had");
    return;
  }
  Kit::TestDriver::SetDrawingSuppressed(false);
  const ObjectHandle picture = Kit::CreateBlankImage(1280, 720, 1);
  Kit::SelectRenderTarget(-2);
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 128);
  TimeLayers(state, [&](int) { Kit::DrawImageStretched(0, 0, 1280, 720, picture, 1); });
  Kit::ReleaseHandle(picture);
}

BENCHMARK(FullScreenLayer)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same in the 3D scene: a billboard over the whole view, alpha-blended without depth
// writes, with the depth test off or on. What a layer of effects or scenery costs at the
// least, against the 2D figure above.
void FullScreenLayer3D(benchmark::State& state) {
  if (!OpenGame()) {
    state.SkipWithError("the placeholder data set or the kit could not be had");
    return;
  }
  Kit::TestDriver::SetDrawingSuppressed(false);
  const ObjectHandle picture = Kit::CreateBlankImage(256, 256, 1);
  Kit::SelectRenderTarget(-2);
  Kit::SetCameraFieldOfView(1.0f);
  Kit::SetCameraClipRange(10.0f, 10000.0f);
  Kit::SetCameraLookAt({0, 0, 0}, {0, 0, 1000});
  Kit::EnableDepthTest3D(static_cast<int>(state.range(0)));
  Kit::EnableDepthWrite3D(0);
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 128);
  TimeLayers(state, [&](int i) {
    Kit::DrawBillboard({0, 0, 1000.0f - static_cast<float>(i)}, 0.5f, 0.5f, 4000.0f, 0.0f, picture, 1);
  });
  Kit::ReleaseHandle(picture);
}
BENCHMARK(FullScreenLayer3D)
    ->ArgName("depth_test")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Kit::IsKitInitialized()) {
    ReleaseStageAssets();
    PlaceholderFixture::CloseKitInDataSet(previousFolder);
  }
  return 0;
}
