// The tutorial scene drawn by the real kit from the placeholder data set, loaded by the
// tutorial's own loader: the meadow, the pulsing walls and the heroine, and over them a
// hint picture beside the talk.
#include <gtest/gtest.h>

#include <vector>

#include "action/player_motion.h"
#include "stages/tutorial_setup.h"
#include "stages/tutorial_tasks.h"
#include "state/tutorial_state.h"
#include "tests/stages/scenery_render_fixture.h"

using namespace stage_test;

namespace {

// Changed pixels inside and outside a rectangle, as shares of each area.
struct Change {
  double inside;
  double outside;
};
Change ChangeAround(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1, int y1, int x2, int y2) {
  int in = 0, out = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const size_t i = (static_cast<size_t>(y) * 1280 + x) * 4;
      const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
      if (d <= 24) continue;
      (x >= x1 && x < x2 && y >= y1 && y < y2 ? in : out) += 1;
    }
  }
  const double area = static_cast<double>(x2 - x1) * (y2 - y1);
  return {in / area, out / (1280.0 * 720.0 - area)};
}

TEST_F(SceneryRenderTest, TutorialSceneWithAHintPicture) {
  LoadTutorialAssets();
  ResetTutorialState();
  ASSERT_GE(tutorialHintImages[2], 0) << "the items hint is loaded";

  // A talk frame of block 60 without the hint, then with it (fully faded in, eased up).
  auto drawScene = [&](bool hint) {
    StartFrame();
    DrawTutorialScenery();
    PlacePlayerModel();
    for (SpriteSlot& slot : spriteSlots) slot.active = 0;
    spriteSlots[2] = SpriteSlot{60, hint ? 1 : 0, -1, 640, 259};
    DrawTutorialHints();
    return Present();
  };
  frameCounter = 450;
  const std::vector<uint8_t> without = drawScene(false);
  EXPECT_GT(LitPixels(without), 1280 * 720 / 20) << "the meadow, walls and grid cover a good part of the screen";
  const std::vector<uint8_t> with = drawScene(true);
  // The hint is 512 by 256, centred at (640, 259).
  const Change change = ChangeAround(without, with, 384, 131, 896, 387);
  EXPECT_GT(change.inside, 0.3) << "the hint picture shows where it stands";
  EXPECT_LT(change.outside, change.inside / 5) << "and not elsewhere";
}

}  // namespace
