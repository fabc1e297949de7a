// Play frames of the placeholder data set as the game runs them, on the real kit: under the
// stages' lighting, which has no light in it, the heroine and the boss show their models'
// pictures at the pictures' own colours where they stand, and the pictures drawn over the
// play (the sight, the floor grid and walls, the vignette) and the sky behind it letter
// nothing large over the middle of the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "platform/image_codec.h"
#include "stages/stage_assets.h"
#include "stages/stage_loop.h"
#include "stages/stage_setup.h"
#include "stages/tutorial.h"
#include "stages/tutorial_setup.h"
#include "tests/stages/scenery_render_fixture.h"

using namespace stage_test;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
  int r, g, b;
};

// The colour most of a picture of the data set is painted in.
Rgb MainColour(const char* path) {
  Kit::RgbaImage picture;
  EXPECT_TRUE(Kit::DecodeImageFile(path, picture)) << path;
  std::map<std::tuple<int, int, int>, int> counts;
  for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
    counts[{picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]}] += 1;
  }
  std::tuple<int, int, int> main{0, 0, 0};
  int most = 0;
  for (const auto& [colour, n] : counts) {
    if (n > most) most = n, main = colour;
  }
  return {std::get<0>(main), std::get<1>(main), std::get<2>(main)};
}

// Pixels of the square of `radius` about the screen point of `world` that show `colour`.
int PixelsOfColourNear(const std::vector<uint8_t>& rgba, Vector3 world, int radius, Rgb colour) {
  const Vector3 at = Kit::ProjectWorldToScreen(world);
  int n = 0;
  for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y) {
    for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x) {
      if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
      n += std::abs(p[0] - colour.r) <= 24 && std::abs(p[1] - colour.g) <= 24 && std::abs(p[2] - colour.b) <= 24;
    }
  }
  return n;
}

// Share of the pixels of the screen's middle third (across and down) that differ between
// two pictures.
double ChangedShareOfTheMiddle(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const int x1 = kWidth / 3, y1 = kHeight / 3, x2 = kWidth * 2 / 3, y2 = kHeight * 2 / 3;
  return static_cast<double>(DifferentPixels(a, b, x1, y1, x2, y2)) / ((x2 - x1) * (y2 - y1));
}

// A play screen from its loader, and who must be seen in its play.
struct PlayCase {
  const char* name;
  void (*start)();  // the screen's loader and set-up, and its first play frame's counter
  int (*frame)();   // one play frame, as the screen runs it
  Vector3 (*subject)();
  const char* subjectPicture;  // the picture the subject's model wears
  int radius;                  // pixels: about half the subject's size on the screen
};

Vector3 HeroinePos() {
  return {static_cast<float>(playerPos.x), static_cast<float>(playerPos.y), static_cast<float>(playerPos.z)};
}

const PlayCase kCases[] = {
    {"the tutorial's heroine",
     [] {
       LoadTutorialAssets();
       ResetTutorialState();
       frameCounter = 300;
     },
     RunTutorialPlayFrame, HeroinePos, "Vyk/3D_models/Player/tirw_02h_animation_05_tex.png", 10},
    {"stage 1's boss on its arrival",
     [] {
       LoadStage1Assets();
       InitStage1();
       frameCounter = bossRecords[0].bossFrame;
     },
     [] { return RunStagePlayFrame(StageCallsOf(0)); }, [] { return bossRecords[0].pos; },
     "Vyk/3D_models/Boss/Boss01/Big_sphere_tex.png", 40},
};

// The sight is drawn from the second play frame on, and on the boss's second frame the
// arrival camera looks at it.
constexpr int kFrames = 2;

// The pictures the game draws over the play, and its sky.
ObjectHandle* const kOverlays[] = {&siteImage, &floorTextureImage, &effectImages[0], &effectImages[2],
                                   &backdropImage};

class PlaceholderPlayRender : public SceneryRenderTest {
 protected:
  // The case's screen from its start to its last play frame, into `rgba`; with
  // `turnOverlays`, the pictures drawn over the play turned upside down first.
  void Play(const PlayCase& c, bool turnOverlays, std::vector<uint8_t>& rgba) {
    ReleaseStageAssets();
    c.start();
    if (turnOverlays) {
      for (ObjectHandle* overlay : kOverlays) {
        Kit::RgbaImage picture;
        ASSERT_TRUE(Kit::ReadImagePixels(*overlay, picture));
        Kit::RotateImage180(picture);
        *overlay = Kit::CreateImageFromRgba(picture);
      }
    }
    Kit::SelectRenderTarget(-2);
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(c.frame(), STAGE_FRAME_GO_ON);
    int w = 0, h = 0;
    ASSERT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
  }
};

// Her picture's colour (or its) covers at least a tenth of the square about where she (or it)
// stands: lit by her materials alone, a dim material shows a dark shape. And the frame of a
// picture turned upside down lies where it lay, while its lettering moves (in a corner, to
// the opposite one; across the middle, it turns over in place): the middle of the screen
// changes with the pictures drawn over the play only where they letter over it.
TEST_F(PlaceholderPlayRender, HeroineAndBossShowTheirOwnColoursAndNoLargeLetteringCoversTheMiddle) {
  for (const PlayCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> played, turned;
    Play(c, false, played);
    if (HasFatalFailure()) return;
    const int shown = PixelsOfColourNear(played, c.subject(), c.radius, MainColour(c.subjectPicture));
    Play(c, true, turned);
    if (HasFatalFailure()) return;
    const int side = 2 * c.radius + 1;
    EXPECT_GT(shown, side * side / 10) << "pixels of the picture's colour about the place";
    EXPECT_LT(ChangedShareOfTheMiddle(played, turned), 0.02) << "lettering over the middle of the screen";
  }
}

}  // namespace
