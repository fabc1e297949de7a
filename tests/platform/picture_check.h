// Draw-call counts and picture comparisons shared by the batching tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/drawing.h"
#include "platform/kit_modules.h"
#include "platform/test_driver.h"

namespace picture_check {

// GL draws made by `draw` once everything it gathered is drawn out.
inline int DrawsOf(const std::function<void()>& draw) {
  Kit::FlushGraphicsBatch();
  int before = Kit::CountDrawCallsThisFrame();
  draw();
  Kit::FlushGraphicsBatch();
  return Kit::CountDrawCallsThisFrame() - before;
}

// Presents the frame; its draw calls go to `draws` and its picture is returned.
inline std::vector<uint8_t> PresentAndRead(int& draws) {
  Kit::PresentFrame();
  draws = Kit::CountDrawCallsLastFrame();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  EXPECT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
  return rgba;
}

// Pixels whose colour differs between two pictures, and pixels of `result` other than the
// clear colour (r, g, b).
struct Comparison {
  size_t differing = 0;
  size_t drawn = 0;
};
inline Comparison Compare(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& result, int r, int g,
                          int b) {
  Comparison c;
  EXPECT_EQ(reference.size(), result.size());
  for (size_t i = 0; i + 3 < result.size() && i + 3 < reference.size(); i += 4) {
    if (reference[i] != result[i] || reference[i + 1] != result[i + 1] || reference[i + 2] != result[i + 2]) {
      ++c.differing;
    }
    if (result[i] != r || result[i + 1] != g || result[i + 2] != b) ++c.drawn;
  }
  return c;
}

}  // namespace picture_check
