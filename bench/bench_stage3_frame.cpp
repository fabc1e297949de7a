// Stage 3 with its boss on the field, the heaviest scene of the game, played by a seeded
// pad script on the placeholder data set and drawn offscreen (Mesa's software renderer).
// Every pass starts stage 3 afresh with the same seed, plays with drawing kept off the GL
// until the boss has been on the field for a while, then measures a fixed stretch of play
// frames. Per frame:
//   Time         wall time of the whole frame, glFinish included when drawing: with drawing
//                off the game's update and the draw routines' own work, sending nothing to
//                the GL; with drawing on the renderer's work too (Mesa's worker threads)
//   thread_ms    CPU time of the game's thread in the frame: with drawing off the update
//                plus our draw submission; with drawing on also the GL driver's work on our
//                thread (state, vertex processing and binning; llvmpipe rasterises on its
//                own threads)
//   draw_calls   GL draw calls of the frame (Kit::CountDrawCallsLastFrame)
// Both passes play the same frames (same seed, same script).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/drawing.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "services/key_bindings.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "stages/common_assets.h"
#include "stages/stage_loop.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/placeholder_fixture.h"

namespace {

constexpr uint32_t kSeed = 20260;
constexpr int kStage = 2;                // stage 3
constexpr int kFramesWithBossFirst = 120;  // the boss's entrance over before measuring
constexpr int kStretchFrames = 600;
constexpr int kMaxLeadFrames = 20000;    // guard: the boss never came

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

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

// Stage 3 afresh, played with drawing off until the boss has been on the field for a
// while. The waves are left out on the way (a scripted player does not live through them
// to the boss; a person clears them), so the fight starts on a field as a person leaves
// it. Returns the number of frames played, or -1.
int EnterBossFight(const StageCalls& stage) {
  StageCalls calls = stage;
  calls.runSpawnSchedule = [] {};
  Kit::TestDriver::SetDrawingSuppressed(true);
  ResetRunState();
  stageIndex = kStage;
  Kit::SeedRandom(kSeed);
  script.Reset();
  ReleaseStageAssets();
  calls.loadAssets();
  calls.setUp();
  musicSlot = 5;
  int frame = 0;
  int withBoss = 0;
  while (withBoss < kFramesWithBossFirst) {
    if (frame >= kMaxLeadFrames || !PlayFrame(calls, frame)) {
      std::fprintf(stderr, "stage 3 left its play on frame %d\n", frame);
      return -1;
    }
    frame += 1;
    if (bossRecords[kStage].active) withBoss += 1;
  }
  return frame;
}

void Stage3BossFrame(benchmark::State& state) {
  const bool drawing = state.range(0) != 0;
  if (!OpenGame()) {
    state.SkipWithError("the placeholder data set or the kit could not be had");
    return;
  }
  const StageCalls& calls = StageCallsOf(kStage);
  int frame = EnterBossFight(calls);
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
