// 10,000 rotated, alpha-blended sprites a frame drawn to the offscreen screen target.
// The frames-per-second counter is the figure to watch.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>

#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/kit_modules.h"
#include "platform/system.h"
#include "tools/lib/image_files.h"

namespace {

// Each run starts the kit and shuts it down at the end, so both argument sets begin with a fresh
// kit. With an overwrite flag of 0, setenv keeps any driver already set in the environment.
// range(0) is the number of sprites a frame and range(1) the side of the disc.
void BM_RotatedAlphaSprites(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::SetScreenMode(1280, 720, 32, 60);
  if (Kit::InitializeKit() != 0) {
    state.SkipWithError("the kit did not start");
    return;
  }
  Kit::ObjectHandle sprite = Kit::CreateImageFromRgba(TestImages::SoftDisc(static_cast<int>(state.range(1))));
  Kit::SetTextureFilter(1);
  const int count = static_cast<int>(state.range(0));
  int frame = 0;
  for (auto _ : state) {
    Kit::SetClearColor(10, 20, 30);
    Kit::ClearRenderTarget();
    Kit::SetBlendMode(Kit::BLEND_ALPHA, 192);
    for (int i = 0; i < count; ++i) {
      // Positions shift with the frame. For example, sprite 100 on frame 0 sits at (3700 % 1280,
      // 5300 % 720) = (1140, 260), and i % 5 picks a scale from 1.0 to 2.0 in steps of 0.25.
      int x = (i * 37 + frame * 3) % 1280;
      int y = (i * 53 + frame) % 720;
      Kit::DrawImageRotated(x, y, 1.0 + (i % 5) * 0.25, i * 0.01 + frame * 0.02, sprite, 1);
    }
    Kit::PresentFrame();
    // Waiting for the GL here makes each iteration's wall time include the rendering as well as
    // the submission.
    glFinish();
    ++frame;
  }
  // kIsRate divides the count by the elapsed time, which gives frames per second and sprites per
  // second.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["sprites_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
  Kit::ShutdownKit();
}

// The title screen's bloom chain on 1280x720 targets: bright clip, downscale by 4, blur.
void BM_TitleBloomFilters(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::SetScreenMode(1280, 720, 32, 60);
  if (Kit::InitializeKit() != 0) {
    state.SkipWithError("the kit did not start");
    return;
  }
  // There are two full-size targets for the scene and its bright parts, and two quarter-size ones
  // (1280/4 by 720/4 = 320x180) for the downscale and the blur.
  Kit::ObjectHandle scene = Kit::CreateRenderTarget(1280, 720);
  Kit::ObjectHandle bright = Kit::CreateRenderTarget(1280, 720);
  Kit::ObjectHandle small = Kit::CreateRenderTarget(320, 180);
  Kit::ObjectHandle blur = Kit::CreateRenderTarget(320, 180);
  Kit::ObjectHandle sprite = Kit::CreateImageFromRgba(TestImages::SoftDisc(32));
  for (auto _ : state) {
    Kit::SelectRenderTarget(scene);
    Kit::ClearRenderTarget();
    Kit::SetBlendMode(Kit::BLEND_ADD, 255);
    for (int i = 0; i < 200; ++i) Kit::DrawImageRotated((i * 97) % 1280, (i * 41) % 720, 3.0, i, sprite, 1);
    // The filters run in this order, each reading the target the previous one wrote: scene to
    // bright, bright to small, small to blur.
    Kit::FilterImageInto(scene, bright, Kit::IMAGE_FILTER_BRIGHT_CLIP, Kit::IMAGE_COMPARE_GREATER, 230, 1, 0, 255);
    Kit::FilterImageInto(bright, small, Kit::IMAGE_FILTER_DOWNSCALE, 4);
    Kit::FilterImageInto(small, blur, Kit::IMAGE_FILTER_GAUSSIAN, 8, 20000);
    Kit::SelectRenderTarget(-2);
    // The scene is drawn first, then the blur is stretched from 320x180 back to 1280x720 over it.
    Kit::DrawImage(0, 0, scene, 0);
    Kit::DrawImageStretched(0, 0, 1280, 720, blur, 0);
    Kit::PresentFrame();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Kit::ShutdownKit();
}

}  // namespace

BENCHMARK(BM_TitleBloomFilters)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: sprites a frame, sprite side in pixels (drawn at scales 1 to 2).
BENCHMARK(BM_RotatedAlphaSprites)->Args({10000, 32})->Args({10000, 16})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
