// Enemy drawing: the animation clock and the shake (no picture needed), then a rendered
// frame of the placeholder enemies: every model kind shows, a unit that hurts on contact
// glows red, an entering unit is drawn faded, a dying one not at all; and the bullets'
// glowing capsules.
#include <gtest/gtest.h>

#include <string>

#include "enemies/bullets.h"
#include "enemies/enemy_drawing.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/test_driver.h"
#include "state/asset_tables.h"
#include "tests/enemies/enemy_fixture.h"
#include "tests/support/placeholder_fixture.h"
#include "tests/support/placeholder_kit_test.h"

using namespace enemy_test;

namespace {

class EnemyDrawingClock : public EnemyTest {
 protected:
  EnemyUnit& Unit(int group, int kind, float animTime) {
    EnemyGroup& g = enemyGroups[group];
    g.active = 1;
    g.modelKind = kind;
    EnemyUnit& unit = g.units[0];
    unit.state = 2;
    unit.size = 1;
    unit.animTime = animTime;
    unit.pos = Vector3{1000, 300, 1000};
    return unit;
  }
};

TEST_F(EnemyDrawingClock, TheAnimationClockStepsByKindAndWrapsBeforeItIsApplied) {
  struct Row {
    int kind;
    float length, start, after;
  };
  const Row rows[] = {
      {0, 40, 10, 11},       // one a frame
      {8, 40, 10, 10.99f},   // kind 8: 0.99
      {10, 40, 10, 10.25f},  // kind 10: 0.25
      {1, 40, 40, 1},        // reached the length: wraps to 0, then steps
      {2, 0, 5, 1},          // no length (nothing attached): held at 0
      {3, -1, 5, 1},         // a failed attach reports -1: held at 0
      {4, NAN, 5, 1},        // nor does a NaN length let the clock run away
  };
  for (int i = 0; i < int(std::size(rows)); ++i) {
    enemyAnimLength[rows[i].kind] = rows[i].length;
    Unit(i, rows[i].kind, rows[i].start);
  }
  DrawEnemies();
  for (int i = 0; i < int(std::size(rows)); ++i) {
    EXPECT_FLOAT_EQ(enemyGroups[i].units[0].animTime, rows[i].after) << "kind " << rows[i].kind;
  }
}

TEST_F(EnemyDrawingClock, DyingUnitsKeepTheirClockAndAShakeLeavesThePositionAlone) {
  enemyAnimLength[0] = 40;
  EnemyUnit& dying = Unit(0, 0, 3);
  dying.state = 0;
  dying.dying = 1;
  EnemyUnit& shaken = Unit(1, 0, 3);
  shaken.knockbackKind = 2;
  DrawEnemies();
  EXPECT_FLOAT_EQ(dying.animTime, 3);
  EXPECT_FLOAT_EQ(shaken.animTime, 4);
  EXPECT_FLOAT_EQ(shaken.pos.x, 1000);
  EXPECT_FLOAT_EQ(shaken.pos.y, 300);
}

// ---- Rendered ----

struct Rgb {
  int r, g, b;
  int Sum() const { return r + g + b; }
};

class EnemyPicture : public PlaceholderKitTest {
 protected:
  void SetUp() override {
    PlaceholderKitTest::SetUp();
    std::memset(enemyGroups, 0, sizeof(enemyGroups));
    std::memset(bulletGroups, 0, sizeof(bulletGroups));
    std::memset(groundRings, 0, sizeof(groundRings));
    ASSERT_TRUE(PlaceholderFixture::LoadPlaceholderEnemyModels());
    Kit::SelectRenderTarget(-2);
    Kit::SetCameraFieldOfView(1.0f);
    Kit::SetCameraClipRange(10.0f, 50000.0f);
    Kit::SetCameraLookAt(kEye, kTarget);
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
  }
  void TearDown() override {
    for (ObjectHandle& m : enemyModels) m = -1;
    enemyTextures[0] = -1;
    PlaceholderKitTest::TearDown();
  }

  // One unit in its own group of the given model kind.
  EnemyUnit& Unit(int group, int kind, Vector3 pos) {
    EnemyGroup& g = enemyGroups[group];
    g.active = 1;
    g.pattern = 3;
    g.modelKind = kind;
    EnemyUnit& unit = g.units[0];
    unit.state = 2;
    unit.type = 1;
    unit.size = 6;  // drawn at 300
    unit.pos = pos;
    return unit;
  }

  Rgb PixelAt(const std::vector<uint8_t>& rgba, int width, Vector3 world) {
    const Vector3 s = Kit::ProjectWorldToScreen(world);
    if (s.x < 0 || s.y < 0 || s.x >= width || s.y >= int(rgba.size() / 4 / width)) {
      ADD_FAILURE() << "off the picture";
      return Rgb{-1, -1, -1};
    }
    const size_t i = (size_t(int(s.y)) * width + size_t(int(s.x))) * 4;
    return Rgb{rgba[i], rgba[i + 1], rgba[i + 2]};
  }

  // Mean brightness (r + g + b) over a 15-pixel square around the point.
  double BoxBrightness(const std::vector<uint8_t>& rgba, int width, Vector3 world) {
    const Vector3 s = Kit::ProjectWorldToScreen(world);
    const int height = int(rgba.size() / 4 / width);
    double sum = 0;
    int n = 0;
    for (int y = int(s.y) - 7; y <= int(s.y) + 7; ++y) {
      for (int x = int(s.x) - 7; x <= int(s.x) + 7; ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const size_t i = (size_t(y) * width + size_t(x)) * 4;
        sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        ++n;
      }
    }
    return n > 0 ? sum / n : 0;
  }

  static constexpr Vector3 kEye{8000, 1500, 3000};
  static constexpr Vector3 kTarget{8000, 500, 9000};
};

TEST_F(EnemyPicture, EveryModelKindShowsAndContactDamageGlowsRed) {
  // Sixteen kinds in a row, then a red unit, a faded entering one and a dying one.
  auto at = [](int i) { return Vector3{float(5000 + 400 * (i % 16)), float(500 + 500 * (i / 16)), 9000}; };
  for (int k = 0; k < ENEMY_MODEL_COUNT; ++k) Unit(k, k, at(k));
  EnemyUnit& hot = Unit(16, 1, at(16 + 3));
  hot.contactDamage = 1;
  EnemyUnit& entering = Unit(17, 2, at(16 + 7));
  entering.state = 1;
  entering.age = 0;
  EnemyUnit& settled = Unit(19, 5, at(16 + 14));
  settled.state = 1;
  settled.age = 100;
  EnemyUnit& dying = Unit(18, 3, at(16 + 11));
  dying.state = 0;
  dying.dying = 1;

  DrawEnemies();
  Kit::PresentFrame();
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  ASSERT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, width, height));

  for (int k = 0; k < ENEMY_MODEL_COUNT; ++k) {
    EXPECT_GT(BoxBrightness(rgba, width, at(k)), 60) << "kind " << k;
  }
  const Rgb plain = PixelAt(rgba, width, at(1));
  const Rgb red = PixelAt(rgba, width, at(16 + 3));
  EXPECT_GT(red.r, 150);
  EXPECT_GT((red.r - red.g) - (plain.r - plain.g), 60)
      << "red " << red.r << "," << red.g << "," << red.b << " plain " << plain.r << "," << plain.g << "," << plain.b;
  // The entering unit shows, at half opacity (the last setting left on the shared
  // instance of its kind); one at age 100 of its entry is fully opaque.
  EXPECT_GT(BoxBrightness(rgba, width, at(16 + 7)), 30);
  EXPECT_FLOAT_EQ(Kit::FindModel(enemyModels[2])->appearance.opacity, 0.5f);
  EXPECT_FLOAT_EQ(Kit::FindModel(enemyModels[5])->appearance.opacity, 1.0f);
  EXPECT_EQ(BoxBrightness(rgba, width, at(16 + 11)), 0);
}

TEST_F(EnemyPicture, FlyingBulletsAreRedGlowsAroundWhiteCores) {
  // Close up: the capsules are 30 and 20 across.
  Kit::SetCameraLookAt(Vector3{8000, 600, 8700}, Vector3{8000, 600, 9000});
  playerPos = Vector3{8000, 200, 20000};
  const int b = StartBulletGroup(9, 1, 50, Vector3{8000, 600, 9000});
  Bullet& bullet = bulletGroups[b].bullets[0];
  bullet.state = 2;
  bullet.speed = 0;
  bullet.pos = bullet.previousPos = Vector3{8000, 600, 9000};
  Bullet& waiting = bulletGroups[b].bullets[1];
  waiting.state = 1;
  waiting.pos = waiting.previousPos = Vector3{8100, 600, 9000};
  bulletGroups[b].bulletCount = 2;
  MoveDrawAndReclaimBullets();
  Kit::PresentFrame();
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  ASSERT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, width, height));
  const Rgb core = PixelAt(rgba, width, bullet.pos);
  EXPECT_GT(core.r, 200);
  EXPECT_GT(core.g, 200);
  // The rim of the outer capsule (25 out, beyond the core's 20) is red.
  const Rgb rim = PixelAt(rgba, width, Vector3{8025, 600, 9000});
  EXPECT_GT(rim.r, 150);
  EXPECT_LT(rim.g, 100);
  // A waiting bullet is not drawn.
  EXPECT_EQ(PixelAt(rgba, width, waiting.pos).Sum(), 0);
}

}  // namespace
