// The whole HUD drawn by the kit over a known state: each part lands where it belongs on the
// 1280x720 picture.
#include <gtest/gtest.h>

#include "action/hud.h"
#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/test_driver.h"
#include "state/asset_tables.h"
#include "state/player_state.h"
#include "state/stage_state.h"
#include "tests/action/action_fixture.h"
#include "tests/platform/kit_fixture.h"
#include "tools/lib/image_files.h"

namespace {

class HudRenderTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ActionTest::ResetPlayState();
    // Only the pictures under test are loaded; every other slot is a missing picture,
    // which draws nothing.
    for (ObjectHandle& h : hudImages) h = -1;
    for (ObjectHandle& h : effectImages) h = -1;
    for (ObjectHandle* h : {&hitsImage, &siteImage, &getReadyImage, &getStartImage, &warningImage, &gaugeImage,
                            &fieldMeshImage, &backCircleImage, &cheeseImage, &floorTextureImage, &fieldRedImage,
                            &radarCameraImage}) {
      *h = -1;
    }
    floorPlaneModel = -1;
  }
  void TearDown() override {
    Kit::ReleaseAllImages();
    KitTest::TearDown();
  }

  static ObjectHandle Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const ObjectHandle image = Kit::CreateImageFromRgba(TestImages::Solid(w, h, r, g, b));
    EXPECT_NE(image, -1);
    return image;
  }
  static int Brightness(int x, int y) {
    const uint32_t p = Kit::TestDriver::PresentedPixel(x, y);
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
  }
  static bool Lit(int x, int y) { return Brightness(x, y) > 60; }
};

TEST_F(HudRenderTest, EachPartOfTheHudIsDrawnInItsPlace) {
  hudImages[13] = Solid(150, 180, 200, 100, 50);  // bust at full health
  hudImages[11] = Solid(16, 16, 255, 255, 255);   // player marker
  hudImages[3] = Solid(40, 80, 255, 255, 255);    // digits used below: cheese stock 3, combo 12
  hudImages[1] = Solid(40, 80, 255, 255, 255);
  hudImages[2] = Solid(40, 80, 255, 255, 255);
  gaugeImage = Solid(256, 16, 255, 255, 255);
  hitsImage = Solid(60, 30, 255, 255, 255);
  cheeseImage = Solid(40, 40, 255, 255, 0);
  fieldMeshImage = Solid(256, 256, 0, 120, 120);
  fieldRedImage = Solid(8, 8, 255, 0, 0);

  playerStamina = 100;
  cheeseStock = 3;
  itemGauge = 500;
  comboCount = 12;
  comboDisplayAge = 0;
  playerPos = Vector3{12800, 200, 6400};  // radar point (1130, 213)
  ActionTest::PlaceUnit(0, 0, Vector3{20000, 200, 20000});  // radar point (1202, 77)
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.cameraMode = 0;
  boss.hp = 100;
  boss.maxHp = 200;
  playerHp = 60;

  Kit::SetClearColor(0, 0, 0);
  Kit::ClearRenderTarget();
  DrawArenaWallsAndHud();
  DrawRadarAndScore();
  Kit::PresentFrame();

  // The bust in the top-left corner, exactly its colour (alpha 255, white tint).
  EXPECT_EQ(Kit::TestDriver::PresentedPixel(5, 5) & 0xFFFFFF, 0xC86432u);
  // HP bar: 120 of its 200 pixels at y 208; stamina full at y 225.
  EXPECT_GT((Kit::TestDriver::PresentedPixel(100, 212) >> 8) & 0xFF, 150u);  // green part
  EXPECT_LT((Kit::TestDriver::PresentedPixel(150, 212) >> 8) & 0xFF, 30u);   // red background
  EXPECT_TRUE(Lit(190, 229));
  EXPECT_FALSE(Lit(100, 240));
  // The cheese centred at (50, 650), the stock digit from (100, 650), the gauge half full.
  EXPECT_TRUE(Lit(50, 650));
  EXPECT_FALSE(Lit(25, 630));
  EXPECT_TRUE(Lit(110, 660));
  EXPECT_TRUE(Lit(30, 685));
  EXPECT_FALSE(Lit(80, 685));
  // Combo 12: ones from x 760, tens from 740, no hundreds; "hits" to the right from (800, 280).
  EXPECT_TRUE(Lit(790, 250));
  EXPECT_TRUE(Lit(745, 250));
  EXPECT_FALSE(Lit(725, 250));
  EXPECT_TRUE(Lit(830, 295));
  EXPECT_FALSE(Lit(830, 270));
  // Radar: the map from (1002, 20), the player marker and the unit's dot on it.
  EXPECT_TRUE(Lit(1240, 40));
  EXPECT_FALSE(Lit(995, 40));
  EXPECT_GT(Brightness(1130, 213), Brightness(1240, 40));
  const uint32_t dot = Kit::TestDriver::PresentedPixel(1202, 77);
  EXPECT_GT((dot >> 16) & 0xFF, (dot >> 8) & 0xFF);  // red over the cyan map
  // Boss HP bar half full between x 334 and 946.
  EXPECT_TRUE(Lit(500, 665));
  EXPECT_FALSE(Lit(700, 665));
  EXPECT_TRUE(Lit(332, 665));  // its outline
  // The score line at the bottom left.
  bool scoreText = false;
  for (int y = 700; y < 720 && !scoreText; ++y) {
    for (int x = 0; x < 120 && !scoreText; ++x) scoreText = Lit(x, y);
  }
  EXPECT_TRUE(scoreText);
  // The middle of the screen stays clear (no sight before it is loaded, no banners at frame 1000).
  EXPECT_FALSE(Lit(640, 360));
}

}  // namespace
