// Boss 1 at rest, drawn by the real kit from the placeholder data set as stage 1's own loader
// and set-up leave it: on its arrival frame it shows where the camera looks, and its
// squash under a shot is undone by the next draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/test_driver.h"
#include "stages/boss1.h"
#include "stages/common_assets.h"
#include "stages/stage_assets.h"
#include "stages/stage_setup.h"
#include "state/shared_state.h"
#include "state/stage_state.h"
#include "tests/stages/stage_fixture.h"
#include "tests/support/placeholder_fixture.h"

using namespace stage_test;

namespace {

class Boss1RenderTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    FakeShellKit::Uninstall();  // the real kit draws here
    Kit::TestDriver::Enable();
    ASSERT_TRUE(PlaceholderFixture::OpenKitInDataSet(oldDir_)) << "the placeholder data set or the kit";
    opened_ = true;
  }
  void TearDown() override {
    if (opened_) {
      ReleaseStageAssets();
      PlaceholderFixture::CloseKitInDataSet(oldDir_);
    }
    Kit::TestDriver::Disable();
    FakeShellKit::Install();  // StageTest's TearDown takes it out again
    StageTest::TearDown();
  }

  // A black frame with the camera at `eye` looking at the boss's spawn point.
  static void StartFrame(const Vector3& eye) {
    Kit::SelectRenderTarget(-2);
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
    Kit::SetCameraClipRange(200, 51200);
    Kit::SetCameraLookAt(eye, Vector3{12800, 5000, 12800});
    Kit::EnableLighting(1);
    Kit::EnableDefaultLight(1);
    Kit::SetDefaultLightDirection({0, -1, 1});
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(1);
  }
  static std::vector<uint8_t> Present() {
    Kit::PresentFrame();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
    return rgba;
  }

  std::string oldDir_;
  bool opened_ = false;
};

struct LitArea {
  int pixels = 0;
  double centreX = 0, centreY = 0;
};

// The pixels that are not black and their centre.
LitArea Lit(const std::vector<uint8_t>& rgba) {
  LitArea a;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if ((rgba[i] | rgba[i + 1] | rgba[i + 2]) <= 8) continue;
    ++a.pixels;
    a.centreX += static_cast<double>((i / 4) % 1280);
    a.centreY += static_cast<double>((i / 4) / 1280);
  }
  if (a.pixels > 0) {
    a.centreX /= a.pixels;
    a.centreY /= a.pixels;
  }
  return a;
}

TEST_F(Boss1RenderTest, TheRollerAtRestShowsWhereTheCameraLooks) {
  stageIndex = 0;
  LoadStage1Assets();
  InitStage1();
  BossRecord& boss = bossRecords[0];
  ASSERT_GE(boss.models[0], 0) << "the roller's model";
  playerPos = {12800, 200, 6400};
  const Vector3 eye{12800, 5800, 9000};

  // Before its frame nothing is drawn.
  frameCounter = boss.bossFrame - 1;
  StartFrame(eye);
  SpawnAndDrawBoss1();
  EXPECT_EQ(Lit(Present()).pixels, 0);

  frameCounter = boss.bossFrame;
  StartFrame(eye);
  SpawnAndDrawBoss1();
  ASSERT_EQ(boss.active, 1);
  const LitArea rest = Lit(Present());
  EXPECT_GT(rest.pixels, 1280 * 720 / 100) << "a big body";
  EXPECT_NEAR(rest.centreX, 640, 80) << "centred where the camera looks";
  EXPECT_NEAR(rest.centreY, 360, 80);

  // A shot's squash is drawn smaller for that frame only.
  boss.scale *= 0.95f;
  StartFrame(eye);
  SpawnAndDrawBoss1();
  const LitArea squashed = Lit(Present());
  EXPECT_LT(squashed.pixels, rest.pixels);
  EXPECT_FLOAT_EQ(boss.scale, 10);
}

}  // namespace
