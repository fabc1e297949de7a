// One of each effect kind drawn through the real kit on the placeholder data set: the
// presented picture is not empty where each should be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>
#include <filesystem>
#include <string>

#include "action/debris_items.h"
#include "action/effects.h"
#include "archive/file_access.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "services/game_kit.h"
#include "stages/common_assets.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"
#include "platform/image_codec.h"
#include "tools/lib/image_files.h"
#include "tests/support/placeholder_fixture.h"
#include "play_fixture.h"  // ZeroTable

namespace fs = std::filesystem;

namespace {

// Each test runs with the placeholder data set folder as the working directory and the kit started
// on the offscreen video driver; TearDown restores the old folder.
class EffectsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string data = PlaceholderFixture::DataSetFolder();
    ASSERT_FALSE(data.empty()) << "the placeholder data set could not be made";
    // Saved before the folder changes so TearDown can return to it even when a later assertion in
    // SetUp fails.
    oldDir_ = fs::current_path();
    fs::current_path(data);
    // The video driver is always forced (overwrite 1), while an audio driver already chosen in the
    // environment is kept (overwrite 0).
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    GameKit::RestoreDefaultOps();
    ::EnableArchives(1);
    ::SetArchiveFileExtension("dat");
    Kit::TestDriver::Enable();
    Kit::SetScreenMode(1280, 720, 32, 60);
    // started_ is set only after a successful start, so TearDown never shuts down a kit that
    // failed to initialise.
    ASSERT_EQ(Kit::InitializeKit(), 0);
    started_ = true;
    Kit::SelectRenderTarget(-2);
  }
  void TearDown() override {
    if (started_) Kit::ShutdownKit();
    Kit::TestDriver::Disable();
    fs::current_path(oldDir_);
  }

  fs::path oldDir_;
  // Guards ShutdownKit in TearDown.
  bool started_ = false;
};

// Whether any pixel within `radius` of (x, y) of the presented picture is lit (the
// picture read once, not once per pixel).
bool LitNear(int x, int y, int radius) {
  // Returns false when the presented picture cannot be read, so every check on it then fails
  // rather than passing.
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!Kit::TestDriver::ReadPresentedPicture(rgba, w, h)) return false;
  // Scans a square of side 2 x radius + 1, clipped to the picture: radius 12 looks at up to 25 x
  // 25 = 625 pixels.
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      // Pixels are 4 bytes each, stored row by row; the row index is widened before the multiply.
      const uint8_t* c = &rgba[(static_cast<size_t>(py) * w + px) * 4];
      // A pixel counts as lit when R + G + B exceeds 60, so faint noise on the black clear colour
      // does not count.
      if (c[0] + c[1] + c[2] > 60) return true;
    }
  }
  return false;
}

TEST_F(EffectsRender, OneOfEachKindShowsWhereItWasPlaced) {
  LoadCommonStageAssets();
  sparkleImage = Kit::LoadImageFile("Vyk/img/kirakira.png", 0);
  effectPlaneModels[0] = Kit::LoadModelFile("Vyk/3D_models/Floor/floor_003.mv1");
  effectPlaneModels[1] = Kit::LoadModelFile("Vyk/3D_models/Floor/floor_003.mv1");
  // A negative handle means the load failed; without these the draws below would have nothing to
  // show.
  ASSERT_GE(effectPlaneModels[0], 0);
  ASSERT_GE(bulletImage, 0);
  colourWhite = Kit::MakePackedColor(255, 255, 255);

  // Every pool is emptied so only the records placed below can light the picture.
  ZeroTable(scorePopups);
  ZeroTable(banners);
  ZeroTable(fireSparks);
  ZeroTable(heartParticles);
  ZeroTable(smokePuffs);
  ZeroTable(sparkleBursts);
  ZeroTable(ringEffects);
  ZeroTable(lightningBolts);
  ZeroTable(expandingRings);
  ZeroTable(groundRings);
  ZeroTable(rayTargets);
  ZeroTable(debrisBursts);
  ZeroTable(itemDrops);
  ZeroTable(bossRecords);
  eliminatedNotice = NotificationBanner{};
  itemStockNotice = NotificationBanner{};
  stageIndex = 0;
  frameCounter = 101;  // no sparkle is shed this frame
  playerPos = Vector3{0, 0, -20000};  // behind the camera: nothing homes in

  // The camera sits 5000 in front of the plane z = 0, well inside the clip range of 10 to 100000.
  Kit::SetCameraClipRange(10, 100000);
  Kit::SetCameraLookAt(Vector3{0, 0, -5000}, Vector3{0, 0, 0});

  // A grid of places in the plane z = 0, one per 3D kind.
  auto cell = [](int i) { return Vector3{-1800.0f + 1200.0f * (i % 4), 1000.0f - 1000.0f * (i / 4), 0}; };
  const float facing = -GAME_PI / 2;  // planes stood up toward the camera
  // The item sits in the row at height 0, where it lands on the floor (height 20).
  enum Kind { kFire, kHearts, kSmoke, kSparkles, kRing, kBolt, kItem, kGround, kRay, kDebris, kExpanding, kItemSparkle, kPopup };
  const char* const names[] = {"fire sparks", "hearts", "smoke", "sparkle burst", "ring", "lightning bolt",
                               "item", "ground ring", "ray", "debris", "expanding ring", "item sparkle",
                               "score popup"};

  // One large particle is reused for fire, hearts and smoke, with only its position changed.
  Particle big{1, 0, 0, 0, 300, 300, cell(kFire)};
  fireSparks[0].active = 1;
  fireSparks[0].age = 5;
  fireSparks[0].colourType = 3;
  fireSparks[0].particles[0] = big;
  heartParticles[0].active = 1;
  heartParticles[0].age = 5;
  heartParticles[0].colourType = 4;
  big.position = cell(kHearts);
  heartParticles[0].particles[0] = big;
  smokePuffs[0].type = 3;
  smokePuffs[0].age = 5;
  big.position = cell(kSmoke);
  smokePuffs[0].particles[0] = big;
  sparkleBursts[0].state = 2;
  // The burst draws its particles relative to the player and 2 higher, so the offset subtracts
  // playerPos and 2 to land on the cell.
  sparkleBursts[0].particles[0] = SparkleParticle{1, 30, 0, 400, Vector3{cell(kSparkles).x - playerPos.x,
                                                                         cell(kSparkles).y - playerPos.y - 2,
                                                                         cell(kSparkles).z - playerPos.z}};
  RingEffect& ring = ringEffects[0];
  ring.kind = 1;
  ring.frame = 5;
  ring.size = 800;
  ring.pitch = facing;
  ring.position = cell(kRing);
  ring.colour = FloatColor{1, 1, 1, 1};
  lightningBolts[0] = LightningBolt{1, 0, 3, 2, 0, facing, 800, cell(kBolt)};
  expandingRings[0] = ExpandingRing{1, 0, 20, 300, facing, 0, cell(kExpanding)};
  groundRings[0] = GroundRing{1, 3, 0, facing, 800, cell(kGround)};
  // The boss sits 300 left of the cell and the target 300 right, so the ray crosses the cell
  // centre.
  bossRecords[0].pos = Vector3{cell(kRay).x - 300, cell(kRay).y, 0};
  rayTargets[0] = RayTarget{1, 0, 0, Vector3{cell(kRay).x + 300, cell(kRay).y, 0}};
  debrisBursts[0].active = 1;
  for (DebrisPiece& piece : debrisBursts[0].pieces) piece = DebrisPiece{0, 0, 0, 0, 300, cell(kDebris)};
  ItemDrop& drop = itemDrops[0];
  drop.active = 1;
  drop.age = 5;
  drop.items[0].active = 1;
  drop.items[0].scale = 300;
  // Starts 10 above its cell; the update moves it, so the check below projects the item's new
  // position.
  drop.items[0].position = Vector3{cell(kItem).x, cell(kItem).y + 10, 0};
  // The sparkle sits in an inactive item, which still draws because sparkles outlive their item.
  drop.items[1].sparkles[0] = ItemSparkle{1, 10, 0, 0, 300, cell(kItemSparkle)};
  scorePopups[0] = ScorePopup{1, 5, 1230, 0, cell(kPopup), Vector3{}};
  eliminatedNotice = NotificationBanner{1, 40, 40, 100, cheeseGainImage, 1};
  banners[0] = NotificationBanner{1, 80, 660, 100, sparkleImage, 1};

  // Clear first, then update and draw each pool, and present once at the end, so a single picture
  // holds every kind.
  Kit::SetDrawTint(255, 255, 255);
  Kit::SetClearColor(0, 0, 0);
  Kit::ClearRenderTarget();
  UpdateDrawItemSparkles();
  UpdateDebrisAndItems();
  DrawGroundRings();
  frameCounter = 102;  // the rays show on even frames
  // The blend mode and tint are reset before the rays, since the earlier passes leave their own
  // settings behind.
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  Kit::SetDrawTint(255, 255, 255);
  DrawBossLightningRays();
  UpdateDrawEffects();
  Kit::PresentFrame();
  // EFFECTS_RENDER_DUMP=<file.png> keeps the picture for a look.
  if (const char* dump = std::getenv("EFFECTS_RENDER_DUMP")) {
    Kit::RgbaImage picture;
    if (Kit::TestDriver::ReadPresentedPicture(picture.pixels, picture.width, picture.height)) {
      const std::vector<uint8_t> png = TestImages::EncodePng(picture);
      if (FILE* f = std::fopen(dump, "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
      }
    }
  }

  // Each 3D kind is checked at its projected place; the popup and the two 2D notices are checked
  // below at screen offsets.
  for (int i = kFire; i <= kItemSparkle; ++i) {
    const Vector3 at = Kit::ProjectWorldToScreen(i == kItem ? drop.items[0].position : cell(i));
    EXPECT_TRUE(LitNear(static_cast<int>(at.x), static_cast<int>(at.y), 12)) << names[i];
  }
  // The popup's "+123" sits 25 right of and 25 + 6 above its point.
  const Vector3 popup = scorePopups[0].screenPos;
  // The probe sits 10 right of and 8 below the text's top-left corner, inside its first glyph.
  EXPECT_TRUE(LitNear(static_cast<int>(popup.x) + 25 + 10, static_cast<int>(popup.y) - 31 + 8, 10)) << names[kPopup];
  EXPECT_TRUE(LitNear(eliminatedNotice.x + 10, eliminatedNotice.y + 10, 8)) << "eliminated notice";
  EXPECT_TRUE(LitNear(banners[0].x, banners[0].y, 8)) << "banner";
  // Between the places nothing was drawn.
  EXPECT_FALSE(LitNear(640, 100, 5));
}

}  // namespace
