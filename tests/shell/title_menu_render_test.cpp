// The title menu drawn by the real kit on the placeholder data set: each item plate shows
// its picture where the arc puts it, with the cursor on the first item and after a move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/input.h"
#include "platform/kit_math.h"
#include "platform/scene.h"
#include "platform/test_driver.h"
#include "services/game_kit.h"
#include "shell/screens.h"
#include "stages/common_assets.h"
#include "state/asset_tables.h"
#include "state/saved_records.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "tests/support/placeholder_kit_test.h"

namespace {

constexpr double kPi = 3.1415926353;

struct Picture {
  Kit::RgbaImage image;
  // The pixel's colour, or nothing off the picture.
  bool At(int x, int y, int rgb[3]) const {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
    const uint8_t* p = image.Pixel(x, y);
    for (int c = 0; c < 3; ++c) rgb[c] = p[c];
    return true;
  }
};

// The back buffer just before and just after one plate was drawn: what changed between the
// two is that plate alone.
struct PlateShot {
  int item = -1;
  int frame = 0;
  Picture before, after;
};

struct Watch {
  std::vector<int> frames;  // the menu frames whose plates are caught
  Kit::ObjectHandle grab = -1;
  std::vector<PlateShot> shots;
} watch;

Picture GrabScreen() {
  Picture p;
  EXPECT_EQ(Kit::CopyScreenToImage(0, 0, 1280, 720, watch.grab), 0);
  EXPECT_TRUE(Kit::ReadImagePixels(watch.grab, p.image));
  return p;
}

int (*drawModel)(Kit::ObjectHandle) = nullptr;
int DrawModelCaught(Kit::ObjectHandle model) {
  int item = -1;
  for (int i = 0; i < TITLE_MENU_ITEM_COUNT; ++i) {
    if (titleMenuPlanes[i].model == model) item = i;
  }
  if (item < 0 || std::find(watch.frames.begin(), watch.frames.end(), frameCounter) == watch.frames.end()) {
    return drawModel(model);
  }
  PlateShot shot;
  shot.item = item;
  shot.frame = frameCounter;
  shot.before = GrabScreen();
  const int result = drawModel(model);
  shot.after = GrabScreen();
  watch.shots.push_back(std::move(shot));
  return result;
}

// Where a point of an item's picture (u, v from its top left) lands on the screen once the
// arc has settled with the cursor on `cursor`: the plate is a unit square in the x-z plane,
// scaled by 100, tilted toward the viewer, turned a little by its place in the drawing order
// and rolled by its place on the arc, seen by the screen's own camera.
Kit::Vector3 ScreenPointOfItem(int item, int cursor, float u, float v) {
  const int d = item - cursor;  // also its place in the drawing order, counting from the cursor
  const double theta = static_cast<double>(static_cast<float>(d) * -0.1f) * kPi;
  const Kit::Vector3 centre{static_cast<float>(640.0 + 350.0 * std::cos(theta)),
                            static_cast<float>(480.0 + 350.0 * std::sin(theta)),
                            static_cast<float>(200.0 * std::sin(theta))};
  const double roll = -static_cast<double>(static_cast<float>(d) * 0.1f) * kPi;
  const float yaw = static_cast<float>(static_cast<double>(static_cast<float>(d) * -0.01f) * kPi);
  const Kit::Matrix4x4 world = Kit::MultiplyMatrices(
      Kit::MultiplyMatrices(Kit::MakeScalingMatrix({100, 100, 100}),
                            Kit::MakeRotationXyzMatrix(-1.036725640296936f, yaw, static_cast<float>(roll / 3.0))),
      Kit::MakeTranslationMatrix(centre));
  return GameKit::ProjectWorldToScreen(Kit::TransformPointByMatrix({u - 0.5f, 0.0f, 0.5f - v}, world));
}

class TitleMenuRender : public PlaceholderKitTest {
 protected:
  void SetUp() override {
    PlaceholderKitTest::SetUp();
    if (HasFatalFailure()) return;
    LoadCommonAssets();
    frameCounter = 0;
    ResetRunState();
    SetupTitleScene();
    saveData.trophyFlags[0] = 0;
    watch = Watch{};
    watch.grab = GameKit::CreateBlankImage(1280, 720);
    drawModel = GameKit::DefaultOps().DrawModel;
    GameKit::CurrentOps().DrawModel = DrawModelCaught;
  }
  void TearDown() override {
    GameKit::RestoreDefaultOps();
    Kit::TestDriver::SetFrameCallback(nullptr);
    watch = Watch{};
    PlaceholderKitTest::TearDown();
  }
};

TEST_F(TitleMenuRender, PlatesShowTheirPicturesWhereTheArcPutsThem) {
  // Frame 60: the arc has settled on the first item. Down on frame 61, settled again on the
  // second item by frame 126; Esc leaves.
  constexpr int kFirst = 60, kMove = 61, kSecond = 126;
  watch.frames = {kFirst, kSecond};
  Kit::TestDriver::SetFrameCallback([](int64_t) {
    if (frameCounter == kMove) Kit::TestDriver::TapKey(KEY_DOWN, 20);
    if (frameCounter == kSecond + 1) Kit::TestDriver::TapKey(KEY_ESCAPE, 20);
  });
  ASSERT_EQ(RunTitleMenu(), TITLE_ITEM_QUIT);
  GameKit::SelectRenderTarget(-2);  // the screen's camera, for ScreenPointOfItem

  // The trophy item is locked: its plate is not drawn and leaves its place empty.
  ASSERT_EQ(watch.shots.size(), 8u);
  for (const PlateShot& shot : watch.shots) {
    const int cursor = shot.frame == kFirst ? 0 : 1;
    SCOPED_TRACE(testing::Message() << "item " << shot.item << ", cursor " << cursor);
    EXPECT_NE(shot.item, TITLE_ITEM_TROPHY);

    // What the plate changed lies inside the square the arc puts it in, and fills it.
    int left = 1280, right = -1, top = 720, bottom = -1;
    for (int y = 0; y < 720; ++y) {
      for (int x = 0; x < 1280; ++x) {
        int a[3], b[3];
        shot.before.At(x, y, a);
        shot.after.At(x, y, b);
        if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    ASSERT_GE(right, 0) << "the plate is not drawn";
    float wantLeft = 1e9f, wantRight = -1e9f, wantTop = 1e9f, wantBottom = -1e9f;
    for (float u : {0.0f, 1.0f}) {
      for (float v : {0.0f, 1.0f}) {
        const Kit::Vector3 corner = ScreenPointOfItem(shot.item, cursor, u, v);
        wantLeft = std::min(wantLeft, corner.x), wantRight = std::max(wantRight, corner.x);
        wantTop = std::min(wantTop, corner.y), wantBottom = std::max(wantBottom, corner.y);
      }
    }
    EXPECT_NEAR(left, wantLeft, 3);
    EXPECT_NEAR(right, wantRight, 3);
    EXPECT_NEAR(top, wantTop, 3);
    EXPECT_NEAR(bottom, std::min(wantBottom, 719.0f), 3);
    if (shot.item == cursor) {
      // The chosen item sits at (990, 480, 0) of the world: (990, 240) on the screen.
      EXPECT_NEAR((left + right) / 2.0, 990, 4);
      EXPECT_NEAR((top + bottom) / 2.0, 240, 4);
    }

    // It shows its own picture: plain patches of the picture's card, added on top of what
    // was there at the plate's opacity.
    Kit::RgbaImage picture;
    ASSERT_TRUE(Kit::ReadImagePixels(titleMenuImages[shot.item], picture));
    for (auto [u, v] : {std::pair{0.25f, 0.12f}, std::pair{0.5f, 0.12f}, std::pair{0.75f, 0.12f},
                        std::pair{0.25f, 0.88f}, std::pair{0.75f, 0.88f}}) {
      const Kit::Vector3 at = ScreenPointOfItem(shot.item, cursor, u, v);
      int was[3], now[3];
      if (!shot.before.At(static_cast<int>(at.x), static_cast<int>(at.y), was)) continue;
      shot.after.At(static_cast<int>(at.x), static_cast<int>(at.y), now);
      const uint8_t* texel = picture.Pixel(static_cast<int>(u * static_cast<float>(picture.width)),
                                           static_cast<int>(v * static_cast<float>(picture.height)));
      for (int c = 0; c < 3; ++c) {
        const int want = std::min(255, was[c] + static_cast<int>(std::lround(0.9 * texel[c])));
        EXPECT_NEAR(now[c], want, 10) << "channel " << c << " at " << u << ", " << v;
      }
    }
  }
}

}  // namespace
