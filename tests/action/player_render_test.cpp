// The heroine's drawing on the kit with the placeholder data set: her motion model, floor
// shadow and recovery ring, the shots, the slash arcs and the hit sparks each land where
// they belong on the picture.
#include <gtest/gtest.h>

#include "model/animation.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/test_driver.h"
#include "heroine_fixture.h"
#include "tools/lib/image_files.h"
#include "tests/support/placeholder_kit_test.h"

namespace {

struct Rgb {
  int r, g, b;
};

class PlayerRender : public PlaceholderKitTest {
 protected:
  void SetUp() override {
    PlaceholderKitTest::SetUp();
    if (HasFatalFailure()) return;
    HeroineTest::ResetPlay();

    // The player's model and its motions as the stage loaders and the reset leave them.
    playerModel = Kit::LoadModelFile("Vyk/3D_models/Player/tirw_02h_animation_05.mv1");
    ASSERT_NE(playerModel, -1);
    for (int i = 0; i < PLAYER_MOTION_COUNT; ++i) playerMotionModels[i] = Kit::DuplicateModel(playerModel);
    for (int i = 0; i < PLAYER_MOTION_FILE_COUNT; ++i) {
      playerAnimSources[i] = Kit::LoadModelFile(PlayerMotionFilePath(i).c_str());
      ASSERT_NE(playerAnimSources[i], -1) << PlayerMotionFilePath(i);
      playerMotionAttach[i] = Kit::AttachAnimation(playerMotionModels[i], 0, playerAnimSources[i], 0);
      playerMotionLength[i] = Kit::GetAttachedAnimTotalTime(playerMotionModels[i], playerMotionAttach[i]);
    }
    floorPlaneModel = Kit::LoadModelFile("Vyk/3D_models/Floor/floor_003.mv1");
    recoverRingModel = Kit::LoadModelFile("Vyk/3D_models/Object/recover.mv1");
    ASSERT_NE(floorPlaneModel, -1);
    ASSERT_NE(recoverRingModel, -1);
    shadowImage = Kit::CreateImageFromRgba(TestImages::Solid(64, 64, 255, 255, 255));
    bulletImage = Kit::CreateImageFromRgba(TestImages::Solid(16, 16, 255, 255, 255));
    ResetCameraBehindPlayer();
  }
  static void Clear(int grey) {
    Kit::SetClearColor(grey, grey, grey);
    Kit::ClearRenderTarget();
  }
  // The presented pixel where a world point lands.
  static Rgb Pixel(Vector3 world) {
    const Vector3 at = Kit::ProjectWorldToScreen(world);
    const uint32_t p = Kit::TestDriver::PresentedPixel(static_cast<int>(at.x), static_cast<int>(at.y));
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }
};

TEST_F(PlayerRender, HerModelStandsOnItsShadowAndTheRecoveryRingGlowsGreen) {
  Clear(100);
  PlacePlayerModel();
  Kit::PresentFrame();
  const Rgb body = Pixel(Vector3{12800, 210, 6400});
  EXPECT_TRUE(body.r != 100 || body.g != 100 || body.b != 100) << "her model is drawn";
  const Rgb shadow = Pixel(Vector3{12860, 1, 6400});
  EXPECT_LT(shadow.r, 100) << "the shadow darkens the floor beside her";
  const Rgb away = Pixel(Vector3{13400, 1, 6400});
  EXPECT_EQ(away.r, 100) << "and only there";

  // Just after a cheese the ring shows around her (its first material glows green; on the
  // placeholder octahedron that is the upper left face toward the camera).
  Clear(0);
  cheeseCooldown = 10;
  UpdatePlayer();
  Kit::PresentFrame();
  const Rgb ring = Pixel(Vector3{12760, 290, 6400});
  EXPECT_GT(ring.g, 40);
  EXPECT_GT(ring.g, ring.r);
}

TEST_F(PlayerRender, ShotsArcsAndSparksShowInTheirColours) {
  Kit::SetRandomSource([](int maxValue, void*) { return maxValue / 2; }, nullptr);
  Clear(0);
  // A shot flying ahead on the left, a slash arc on the right, a spark above.
  PlayerShot& shot = playerShots[3];
  shot.active = 1;
  shot.age = 2;
  shot.previousPosition = Vector3D{12400, 400, 7600};
  shot.position = Vector3D{12400, 400, 7900};
  SlashArc& arc = slashArcs[0];
  arc.active = 1;
  for (int i = 0; i < 2; ++i) {
    arc.points[i].active = 1;
    arc.points[i].width = 30;
    arc.points[i].position = Vector3{13100.0f + 200.0f * i, 400, 7800};
  }
  playerShots[70].position = Vector3D{12920, 900, 7800};
  hitSparks[70].state = 1;  // hit this frame: starts at its shot, moves 120 away

  DrawPlayerShots();
  UpdateSlashArcs();
  UpdateDrawHitSparks();
  Kit::PresentFrame();
  Kit::SetRandomSource(nullptr, nullptr);

  const Rgb shotPixel = Pixel(Vector3{12400, 400, 7750});
  EXPECT_GT(shotPixel.r, 100);
  EXPECT_LT(shotPixel.b, 40) << "the shot glows orange";
  const Rgb arcPixel = Pixel(Vector3{13200, 400, 7800});
  EXPECT_GT(arcPixel.b, 100);
  EXPECT_LT(arcPixel.r, 40) << "the trail glows blue";
  const HitSpark& spark = hitSparks[70];
  const Rgb sparkPixel = Pixel(Vector3{static_cast<float>(spark.position.x), static_cast<float>(spark.position.y),
                                       static_cast<float>(spark.position.z)});
  EXPECT_GT(sparkPixel.r + sparkPixel.g + sparkPixel.b, 300) << "the spark shines white";
  const Rgb between = Pixel(Vector3{12800, 400, 7800});
  EXPECT_EQ(between.r + between.g + between.b, 0);
}

}  // namespace
