// 10,000 rotated, alpha-blended sprites a frame drawn to the offscreen screen target.
// The frames-per-second counter is the figure to watch.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/kit_modules.h"
#include "platform/system.h"

namespace {

Kit::RgbaImage SpritePicture() {
  // A soft disc: alpha falls off towards the edge.
  Kit::RgbaImage p;
  p.width = p.height = 32;
  p.pixels.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      float dx = x - 15.5f, dy = y - 15.5f;
      float d = (dx * dx + dy * dy) / (16.0f * 16.0f);
      uint8_t* q = p.Pixel(x, y);
      q[0] = static_cast<uint8_t>(128 + x * 4);
      q[1] = static_cast<uint8_t>(255 - y * 4);
      q[2] = 200;
      q[3] = static_cast<uint8_t>(d >= 1.0f ? 0 : (1.0f - d) * 255);
    }
  }
  return p;
}

void BM_RotatedAlphaSprites(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::SetScreenMode(1280, 720, 32, 60);
  if (Kit::InitializeKit() != 0) {
    state.SkipWithError("the kit did not start");
    return;
  }
  Kit::ObjectHandle sprite = Kit::CreateImageFromRgba(SpritePicture());
  Kit::SetTextureFilter(1);
  const int count = static_cast<int>(state.range(0));
  int frame = 0;
  for (auto _ : state) {
    Kit::SetClearColor(10, 20, 30);
    Kit::ClearRenderTarget();
    Kit::SetBlendMode(Kit::BLEND_ALPHA, 192);
    for (int i = 0; i < count; ++i) {
      int x = (i * 37 + frame * 3) % 1280;
      int y = (i * 53 + frame) % 720;
      Kit::DrawImageRotated(x, y, getenv("SPRITE_SCALE") ? atof(getenv("SPRITE_SCALE")) : 1.0 + (i % 5) * 0.25, i * 0.01 + frame * 0.02, sprite, 1);
    }
    Kit::PresentFrame();
    glFinish();
    ++frame;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["sprites_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
  Kit::ShutdownKit();
}

}  // namespace

BENCHMARK(BM_RotatedAlphaSprites)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
