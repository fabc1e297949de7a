// Lock-on grading on hand-built unit tables, the remembered lock and its flash, and the
// pictures the target markers choose.
#include <gtest/gtest.h>

#include <cmath>

#include "action/lock_on.h"
#include "platform/drawing.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "tests/action/action_fixture.h"

using ActionTest::PlaceUnit;

namespace {

class LockOnTest : public ::testing::Test {
 protected:
  void SetUp() override { ActionTest::ResetPlayState(); }

  // A living unit seen at a screen point with a given distance to the player.
  static EnemyUnit& Seen(int g, int u, float sx, float sy, float sz, float distance) {
    EnemyUnit& unit = PlaceUnit(g, u, Vector3{0, 200, 0});
    unit.screenPos = Vector3{sx, sy, sz};
    unit.playerDistance = distance;
    return unit;
  }
};

TEST_F(LockOnTest, OneUnitIsGradedByScreenPositionDepthAndDistance) {
  struct Case {
    const char* what;
    float sx, sy, sz, distance;
    int lockState;
  } cases[] = {
      {"centre, near", 640, 360, 0.5f, 1500, 3},
      {"centre, just inside lock range", 640, 360, 0.5f, 1999.9f, 3},
      {"centre, at the lock range", 640, 360, 0.5f, 2000, 2},
      {"centre, in sight", 640, 360, 0.5f, 6399, 2},
      {"centre, at the sight range", 640, 360, 0.5f, 6400, 1},
      {"left edge of the rectangle", 320, 360, 0.5f, 1500, 0},
      {"just inside the left edge", 320.5f, 360, 0.5f, 1500, 3},
      {"right edge", 960, 360, 0.5f, 1500, 0},
      {"top edge", 640, 144, 0.5f, 1500, 0},
      {"bottom edge", 640, 576, 0.5f, 1500, 0},
      {"depth 1 (beyond the far clip)", 640, 360, 1.0f, 1500, 0},
      {"depth just below 1", 640, 360, 0.999f, 1500, 3},
      {"small negative depth truncates to 0", 640, 360, -0.5f, 1500, 3},
      {"behind the camera", 640, 360, -1.0f, 1500, 0},
      {"wild depth", 640, 360, 3.0e38f, 1500, 0},
      {"NaN depth", 640, 360, std::nanf(""), 1500, 0},
  };
  for (const Case& c : cases) {
    ActionTest::ResetPlayState();
    EnemyUnit& unit = Seen(0, 0, c.sx, c.sy, c.sz, c.distance);
    UpdateLockOn();
    EXPECT_EQ(unit.lockState, c.lockState) << c.what;
  }
}

TEST_F(LockOnTest, OnlyTheNearestVisibleUnitIsGradedAndAHiddenNearerOneDoesNotCount) {
  EnemyUnit& hidden = Seen(0, 0, 100, 360, 0.5f, 500);     // off to the side, nearest of all
  EnemyUnit& behind = Seen(0, 1, 640, 360, 1.5f, 600);     // behind the camera
  EnemyUnit& farther = Seen(1, 0, 700, 300, 0.5f, 1800);
  EnemyUnit& nearest = Seen(2, 5, 600, 400, 0.5f, 1700);
  UpdateLockOn();
  EXPECT_EQ(hidden.lockState, 0);
  EXPECT_EQ(behind.lockState, 0);
  EXPECT_EQ(farther.lockState, 1);
  EXPECT_EQ(nearest.lockState, 3);
  EXPECT_EQ(lockedGroup, 2);
  EXPECT_EQ(lockedUnit, 5);
}

TEST_F(LockOnTest, EqualDistancesGradeOneUnitPerGroupAndTheLastGroupIsRemembered) {
  EnemyUnit& a0 = Seen(3, 0, 600, 360, 0.5f, 1200);
  EnemyUnit& a1 = Seen(3, 1, 610, 360, 0.5f, 1200);  // same group, later slot: not graded
  EnemyUnit& b = Seen(7, 2, 700, 360, 0.5f, 1200);
  EnemyUnit& c = Seen(9, 0, 650, 360, 0.5f, 1200.001f);  // a hair farther: not equal
  UpdateLockOn();
  EXPECT_EQ(a0.lockState, 3);
  EXPECT_EQ(a1.lockState, 1);
  EXPECT_EQ(b.lockState, 3);
  EXPECT_EQ(c.lockState, 1);
  EXPECT_EQ(lockedGroup, 7);
  EXPECT_EQ(lockedUnit, 2);
}

TEST_F(LockOnTest, GradingMatchesTheExactDistanceEvenForAnEarlierUnitOffScreen) {
  // The grading pass looks for the distance, not for visibility: a unit off screen at
  // exactly the nearest visible distance, earlier in the same group, takes the grade.
  EnemyUnit& offScreen = Seen(0, 0, 50, 50, 0.5f, 1500);
  EnemyUnit& visible = Seen(0, 1, 640, 360, 0.5f, 1500);
  UpdateLockOn();
  EXPECT_EQ(offScreen.lockState, 3);
  EXPECT_EQ(visible.lockState, 1);
  EXPECT_EQ(lockedUnit, 0);
}

TEST_F(LockOnTest, DeadAndDyingUnitsKeepTheirGradeAndAreNotGraded) {
  EnemyUnit& dying = Seen(0, 0, 640, 360, 0.5f, 100);
  dying.state = 0;
  dying.dying = 1;
  dying.lockState = 3;
  EnemyUnit& living = Seen(0, 1, 640, 360, 0.5f, 1500);
  UpdateLockOn();
  EXPECT_EQ(dying.lockState, 3);
  EXPECT_EQ(living.lockState, 3);
  EXPECT_EQ(lockedUnit, 1);
}

TEST_F(LockOnTest, TheLockFlashRestartsOnlyWhenTheLockedUnitChanges) {
  EnemyUnit& first = Seen(4, 3, 640, 360, 0.5f, 1500);
  EnemyUnit& second = Seen(5, 0, 700, 360, 0.5f, 1800);
  UpdateLockOn();
  EXPECT_EQ(lockFlashAge, 0);
  EXPECT_EQ(lockedGroup, 4);

  lockFlashAge = 7;  // seven play frames later, same unit nearest
  UpdateLockOn();
  EXPECT_EQ(lockFlashAge, 7);

  second.playerDistance = 1400;  // the other unit comes nearer: the lock switches and flashes
  UpdateLockOn();
  EXPECT_EQ(lockFlashAge, 0);
  EXPECT_EQ(lockedGroup, 5);
  EXPECT_EQ(lockedUnit, 0);
  EXPECT_EQ(first.lockState, 1);
  EXPECT_EQ(second.lockState, 3);

  lockFlashAge = 3;
  second.playerDistance = 2500;  // nearest now in sight but out of lock range: lock dropped
  first.playerDistance = 3000;
  UpdateLockOn();
  EXPECT_EQ(second.lockState, 2);
  EXPECT_EQ(lockedGroup, NO_LOCKED_GROUP);
  EXPECT_EQ(lockedUnit, NO_LOCKED_UNIT);
  EXPECT_EQ(lockFlashAge, 3);

  // Nothing in sight: the remembered pair is left as it was.
  lockedGroup = 5;
  lockedUnit = 0;
  first.screenPos.z = second.screenPos.z = 2;
  UpdateLockOn();
  EXPECT_EQ(lockedGroup, 5);
  EXPECT_EQ(lockedUnit, 0);
}

class TargetMarkerTest : public LockOnTest {
 protected:
  void SetUp() override {
    LockOnTest::SetUp();
    ActionTest::GiveImagesFakeHandles();
  }
  ActionTest::OverlayRecorder recorder;
};

TEST_F(TargetMarkerTest, TheGradeChoosesThePictures) {
  struct Case {
    int lockState;
    std::vector<Kit::ObjectHandle> pictures;
    int frameTint[3];
  };
  const Case cases[] = {
      {0, {squareFrameImage}, {255, 0, 0}},
      {1, {squareFrameImage}, {0, 255, 255}},
      {2, {squareFrameImage, targetLockImage, vitalCircleImages[1]}, {0, 255, 255}},
      {3, {squareFrameImage, targetLockImage, targetLock2Image, vitalCircleImages[1]}, {0, 255, 255}},
  };
  for (const Case& c : cases) {
    ActionTest::ResetPlayState();
    recorder.Clear();
    EnemyUnit& unit = Seen(0, 0, 640.7f, 360.2f, 0.5f, 1000);
    unit.lockState = c.lockState;
    DrawTargetMarkers();
    EXPECT_EQ(recorder.Images(), c.pictures) << "lock state " << c.lockState;
    const ActionTest::Draw frame = recorder.DrawsOf(squareFrameImage).at(0);
    EXPECT_EQ(frame.tintR, c.frameTint[0]);
    EXPECT_EQ(frame.tintG, c.frameTint[1]);
    EXPECT_EQ(frame.tintB, c.frameTint[2]);
    EXPECT_EQ(frame.blendMode, Kit::BLEND_ADD);
    EXPECT_EQ(frame.blendStrength, 255 - 15);  // fades with distance
    EXPECT_EQ(frame.x, 640);
    EXPECT_EQ(frame.y, 360);
    // The readout and leader line come with the ring, for grade 2 as well as the lock.
    const bool readout = c.lockState >= 2;
    EXPECT_EQ(recorder.Texts().size(), readout ? 1u : 0u);
    if (readout) {
      EXPECT_EQ(recorder.Texts()[0], "DISTANCE: 1000.000000");
    }
  }
}

TEST_F(TargetMarkerTest, OnlyLivingUnitsInFrontOfTheCameraGetMarkers) {
  Seen(0, 0, 640, 360, 1.2f, 1000);               // behind the far clip
  EnemyUnit& dying = Seen(0, 1, 640, 360, 0.5f, 1000);
  dying.dying = 1;
  Seen(0, 2, 5000, -300, 0.2f, 1000);             // far off screen but in front: still marked
  DrawTargetMarkers();
  ASSERT_EQ(recorder.Images().size(), 1u);
  EXPECT_EQ(recorder.Draws()[0].x, 5000);
}

TEST_F(TargetMarkerTest, TheLockedReticleFlashesLargeForTenFrames) {
  struct Case {
    int flashAge;
    double scale;
    int strength;
  } cases[] = {{0, 1.75, 2550}, {9, 0.85, 255}, {10, 0.75, 255}, {50, 0.75, 255}};
  for (const Case& c : cases) {
    ActionTest::ResetPlayState();
    recorder.Clear();
    EnemyUnit& unit = Seen(0, 0, 640, 360, 0.5f, 1000);
    unit.lockState = 3;
    unit.age = 18;
    lockFlashAge = c.flashAge;
    DrawTargetMarkers();
    const ActionTest::Draw reticle = recorder.DrawsOf(targetLock2Image).at(0);
    EXPECT_NEAR(reticle.scale, c.scale, 1e-9) << c.flashAge;
    EXPECT_EQ(reticle.blendStrength, c.strength) << c.flashAge;
    EXPECT_DOUBLE_EQ(reticle.angle, -1.0);  // turns back with the unit's age
    EXPECT_DOUBLE_EQ(recorder.DrawsOf(targetLockImage).at(0).angle, 1.0);
  }
}

TEST_F(TargetMarkerTest, TheHpRingShowsTheShareOfHealthAndIsEmptyWithoutAMaximum) {
  struct Case {
    float hp, maxHp;
    double percent;
    int tint[3];
  } cases[] = {
      {100, 100, 100, {127, 960, 256}},  // green (the kit clamps)
      {50, 100, 50, {191, 448, 64}},      // yellow
      {10, 100, 10, {242, 38, -89}},      // red
      {40, 0, 0, {255, -64, -128}},       // a unit linked to a boss part: empty, not infinite
      {0, 0, 0, {255, -64, -128}},        // 0/0 would be NaN
  };
  for (const Case& c : cases) {
    ActionTest::ResetPlayState();
    recorder.Clear();
    EnemyUnit& unit = Seen(0, 0, 640, 360, 0.5f, 1000);
    unit.lockState = 2;
    unit.hp = c.hp;
    unit.maxHp = c.maxHp;
    DrawTargetMarkers();
    const ActionTest::Draw ring = recorder.DrawsOf(vitalCircleImages[1]).at(0);
    EXPECT_NEAR(ring.percent, c.percent, 1e-5) << c.hp << "/" << c.maxHp;
    EXPECT_FALSE(std::isnan(ring.percent));
    EXPECT_EQ(ring.tintR, c.tint[0]);
    EXPECT_EQ(ring.tintG, c.tint[1]);
    EXPECT_EQ(ring.tintB, c.tint[2]);
  }
}

}  // namespace
