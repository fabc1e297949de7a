// The camera through the real play frame: the chase and its limits, the opening descent,
// the yaw wrap, the shake, and the boss and talk orbits.
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "action/angles.h"
#include "platform/services.h"
#include "heroine_fixture.h"

namespace {

constexpr double kYawStep = 0.047123888476198986;
constexpr double kPitchStep = 0.03141592565079932;

using Camera = HeroineTest;

TEST_F(Camera, ChaseStandsBehindAndAboveTheHeroine) {
  Frame(0);
  EXPECT_NEAR(cameraPos.x, 12800, 1e-3);
  EXPECT_FLOAT_EQ(cameraPos.y, 700);
  EXPECT_FLOAT_EQ(cameraPos.z, 5400);
  EXPECT_EQ(savedCameraYaw, cameraYaw);
  // Turned a quarter to the right and pitched up: closer and lower.
  cameraYaw = 0;
  cameraPitch = 0.5;
  Frame(0);
  EXPECT_NEAR(cameraPos.x, 12800 - 500, 1e-2);
  EXPECT_NEAR(cameraPos.y, 700 - 750 * std::sin(0.5), 1e-3);
  EXPECT_NEAR(cameraPos.z, 6400, 1e-2);
}

TEST_F(Camera, TurnActionsMoveYawAndPitchWithinTheirBounds) {
  Frame(Bit(ACTION_CAM_TURN_LEFT));
  EXPECT_DOUBLE_EQ(cameraYaw, kHalfPi + kYawStep);
  Frame(Bit(ACTION_CAM_TURN_RIGHT) | Bit(ACTION_CAM_TURN_LEFT));
  EXPECT_DOUBLE_EQ(cameraYaw, kHalfPi + kYawStep) << "both cancel";
  int steps = 0;
  for (; steps < 100; ++steps) {
    const double before = cameraPitch;
    Frame(Bit(ACTION_CAM_TURN_UP));
    if (cameraPitch == before) break;
  }
  EXPECT_EQ(steps, 21) << "the test comes before the step: one step beyond 0.628";
  EXPECT_NEAR(cameraPitch, 21 * kPitchStep, 1e-12);
  cameraPitch = 0;
  for (steps = 0; steps < 100; ++steps) {
    const double before = cameraPitch;
    Frame(Bit(ACTION_CAM_TURN_DOWN));
    if (cameraPitch == before) break;
  }
  EXPECT_EQ(steps, 6);
  EXPECT_NEAR(cameraPitch, -6 * kPitchStep, 1e-12);
}

TEST_F(Camera, YawGrowsPastPiWhileHeldAndWrapsOnTheFirstFrameLetGo) {
  for (int k = 0; k < 100; ++k) Frame(Bit(ACTION_CAM_TURN_LEFT));
  const double held = cameraYaw;
  EXPECT_GT(held, kGamePi);
  Frame(Bit(ACTION_CAM_TURN_UP));
  EXPECT_DOUBLE_EQ(cameraYaw, held - 6.2831852706);
  EXPECT_LE(cameraYaw, kGamePi);
}

// A yaw or heading so large that a whole turn no longer changes it (in double, or in the
// single precision the relative heading is kept in, from about 1.3e8 on) still comes into
// -pi..pi, and the frame ends; an infinite one is left as it is.
TEST_F(Camera, AnglesTooLargeForAWholeTurnStillWrapAndTheFrameEnds) {
  struct Case {
    double yaw, heading;
  };
  const Case cases[] = {{1e300, kHalfPi}, {-3e9, kHalfPi}, {0.0, 1.5e8}, {0.0, -4e9}, {2e17, -2e17}};
  for (const Case& c : cases) {
    cameraYaw = c.yaw;
    playerHeading = c.heading;
    Frame(0);
    EXPECT_GE(cameraYaw, -kGamePi) << c.yaw;
    EXPECT_LE(cameraYaw, kGamePi) << c.yaw;
    EXPECT_GE(relativeHeading, -kGamePi) << c.heading;
    EXPECT_LE(relativeHeading, kGamePi) << c.heading;
  }
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(WrapAngleSingle(inf), inf);
  EXPECT_EQ(WrapAngleSingle(-inf), -inf);
  EXPECT_TRUE(std::isnan(WrapAngleSingle(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(WrapAngle(static_cast<double>(inf)), static_cast<double>(inf));
}

TEST_F(Camera, OpeningDescentFromEighteenThousandAboveOverTheFirst180Frames) {
  const struct {
    int frame;
    float y;
  } cases[] = {
      {0, 18700},
      {90, 9700},
      {179, static_cast<float>(700.0f + 18000 * (1 - std::pow(std::sin(179 / 360.0f * kGamePi), 2)))},
      {180, 700}};
  for (const auto& c : cases) {
    frameCounter = c.frame;
    Frame(0);
    EXPECT_NEAR(cameraPos.y, c.y, 0.01) << c.frame;
  }
}

TEST_F(Camera, ShakeJittersForTenFramesThenRestoresThePitch) {
  // Hits start their shake in the combat pass, after this frame's camera.
  int frame = 0;
  std::vector<std::pair<int, float>> starts = {{0, 1.0f}, {20, 1.0f}, {23, 0.5f}};
  combat = [&] {
    for (const auto& [at, strength] : starts) {
      if (frame == at) StartCameraShake(strength);
    }
  };
  cameraPitch = 0.3;
  Frame(0);
  EXPECT_EQ(shakeSavedPitch, 0.3f);
  bool moved = false;
  for (frame = 1; frame <= 10; ++frame) {
    Frame(0);
    moved |= cameraPitch != static_cast<double>(0.3f);
    ASSERT_EQ(shakeActive, frame < 10 ? 1 : 0) << frame;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(cameraPitch, static_cast<double>(0.3f)) << "restored exactly on its tenth frame";

  // A shake started during a running one keeps the newer strength and restores the pitch
  // it found, shaken as it was.
  for (; frame <= 23; ++frame) Frame(0);
  const float shakenPitch = static_cast<float>(cameraPitch);
  EXPECT_NE(shakenPitch, 0.3f);
  EXPECT_EQ(shakeStrength, 0.5f);
  for (; frame <= 33; ++frame) {
    Frame(0);
    ASSERT_EQ(shakeActive, frame < 33 ? 1 : 0) << frame;
  }
  EXPECT_EQ(cameraPitch, static_cast<double>(shakenPitch));
}

TEST_F(Camera, ShakeStepsShrinkWithItsAge) {
  // With every draw at its maximum the jitter is (5 - 0.5t - (10 - t)) x 0.005 x pi.
  Kit::SetRandomSource([](int maxValue, void*) { return maxValue; }, nullptr);
  StartCameraShake(1.0f);
  shakeAge = 2;
  const double yaw = cameraYaw;
  ApplyCameraShake();
  EXPECT_NEAR(cameraYaw - yaw, (5 - 1.0 - 8) * 0.005 * kGamePi, 1e-7);
  Kit::SetRandomSource(nullptr, nullptr);
}

TEST_F(Camera, AShakeWhoseTenthFrameWentByUnseenEndsAtTheNextCameraFrame) {
  // Started just before the game was paused; the pause's frames advanced its age.
  cameraPitch = 0.2;
  StartCameraShake(1.0f);
  shakeAge = 40;
  const double yaw = cameraYaw;
  Frame(0);
  EXPECT_EQ(shakeActive, 0);
  EXPECT_EQ(cameraPitch, static_cast<double>(0.2f));
  EXPECT_EQ(cameraYaw, yaw) << "no jitter from a shake that is over";
}

TEST_F(Camera, BossEntranceOrbitsAndTheChaseComesBackWithItsYaw) {
  cameraYaw = 0.7;
  Frame(0);  // the last chase frame
  EXPECT_EQ(savedCameraYaw, 0.7);
  // The boss spawns: its entrance takes the camera.
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.cameraMode = 1;
  boss.stateTimer = 1;
  boss.pos = Vector3{12800, 500, 19200};
  Frame(0);
  EXPECT_NEAR(cameraYaw, kHalfPi + 0.003141592784517643, 1e-12) << "restarted on the timer's first frame";
  EXPECT_NEAR(cameraPos.y, 3600, 1e-3) << "as high as the radius";
  EXPECT_NEAR(cameraPos.z, 19200 - 3600, 0.1);
  for (int k = 0; k < 99; ++k) Frame(kFrontKey);
  EXPECT_NEAR(cameraYaw, kHalfPi + 100 * 0.003141592784517643, 1e-9);
  EXPECT_NEAR(std::hypot(cameraPos.x - 12800, cameraPos.z - 19200), 3600, 0.01);
  EXPECT_EQ(playerPos.z, 6400.0f) << "she cannot move while the boss makes its entrance";
  EXPECT_EQ(savedCameraYaw, 0.7) << "the orbit leaves the chase yaw alone";

  // The boss code ends the entrance and hands the chase camera back.
  boss.cameraMode = 0;
  RestoreCameraBehindPlayer();
  EXPECT_EQ(cameraYaw, 0.7);
  EXPECT_EQ(cameraPitch, 0.0);
  EXPECT_EQ(cameraPos.y, 700.0f);
  EXPECT_EQ(cameraPos.z, 5400.0f);
  Frame(0);
  EXPECT_NEAR(cameraPos.x, 12800 - 1000 * std::cos(0.7), 0.01) << "chasing again from that yaw";
}

TEST_F(Camera, BossDeathOrbitRisesWithItsTimerAndLooksAtTheBoss) {
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.cameraMode = 2;
  boss.stateTimer = 90;
  boss.yaw = 0;
  boss.pos = Vector3{10000, 0, 10000};
  Frame(kShotKey);
  const double a = 90 / 360.0 * kGamePi - kHalfPi;
  EXPECT_NEAR(cameraPos.x, 10000 + std::cos(a) * 6400, 0.01);
  EXPECT_FLOAT_EQ(cameraPos.y, 2400);
  EXPECT_NEAR(cameraPos.z, 10000 + std::sin(a) * 6400, 0.01);
  EXPECT_NEAR(cameraYaw, std::atan2(10000.0 - cameraPos.z, 10000.0 - cameraPos.x), 1e-6);
  EXPECT_EQ(playerShots[0].active, 0) << "no shot while the boss dies";
  // Mode 4 turns only; mode 3 leaves the camera as it was.
  const Vector3 eye = cameraPos;
  boss.cameraMode = 4;
  boss.pos = Vector3{0, 0, 0};
  Frame(0);
  EXPECT_EQ(cameraPos.x, eye.x);
  EXPECT_EQ(cameraPos.z, eye.z);
  EXPECT_NEAR(cameraYaw, std::atan2(-static_cast<double>(eye.z), -static_cast<double>(eye.x)), 1e-6);
  boss.cameraMode = 3;
  const double yaw = cameraYaw;
  Frame(Bit(ACTION_CAM_TURN_LEFT));
  EXPECT_EQ(cameraYaw, yaw);
  EXPECT_EQ(cameraPos.x, eye.x);
}

TEST_F(Camera, TalkOrbitCirclesTheArenaCentre) {
  cameraYaw = 0;
  OrbitCameraDuringIntroTalk();
  EXPECT_NEAR(cameraYaw, 0.0015707963922588215, 1e-15);
  EXPECT_NEAR(cameraPos.x, 12800 - 6400, 0.05);
  EXPECT_EQ(cameraPos.y, 3000.0f);
  ResetCameraBehindPlayer();
  EXPECT_EQ(cameraYaw, kHalfPi);
  EXPECT_EQ(cameraPos.z, 5400.0f);
}

}  // namespace
