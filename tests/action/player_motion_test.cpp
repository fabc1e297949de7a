// The heroine's motion driven through the real play frame with action bits, frame by frame.
#include <cmath>
#include <vector>

#include "action/frame_timers.h"
#include "heroine_fixture.h"

namespace {

using PlayerMotion = HeroineTest;

// Height after frame n of a held jump taken off on frame 1: 50 a frame up, gravity 2 x
// the frames since take-off down.
float HeldJumpHeight(int n) { return static_cast<float>(200 + 50 * n - n * (n - 1)); }

TEST_F(PlayerMotion, HeldJumpPeaksAtEightHundredFiftyAndLandsOnItsFiftyFirstFrame) {
  Frame(kJumpKey);  // take-off frame
  EXPECT_EQ(jumpState, 1);
  EXPECT_EQ(playerPos.y, 250.0f);
  float peak = 0;
  for (int k = 1; k <= 50; ++k) {
    Frame(kJumpKey);
    ASSERT_EQ(playerPos.y, HeldJumpHeight(k + 1)) << "frame " << k;
    ASSERT_EQ(jumpState, 1);
    peak = std::max(peak, playerPos.y);
  }
  EXPECT_EQ(peak, 850.0f);
  EXPECT_EQ(playerPos.y, 200.0f) << "on frame 50 she touches the floor without landing";
  EXPECT_EQ(jumpState, 1);
  Frame(kJumpKey);  // frame 51: 250 up, 102 down would take her below the floor
  EXPECT_EQ(playerPos.y, 200.0f);
  EXPECT_EQ(jumpState, 0);
  EXPECT_EQ(fallCounter, 1) << "landing restarts the count (then the timer pass adds 1)";

  // JUMP still held: ignored for the next 10 frames, the take-off comes on the 11th.
  for (int k = 1; k <= 10; ++k) {
    Frame(kJumpKey);
    ASSERT_EQ(jumpState, 0) << k;
    ASSERT_EQ(playerPos.y, 200.0f);
  }
  Frame(kJumpKey);
  EXPECT_EQ(jumpState, 1);
  EXPECT_EQ(playerPos.y, 250.0f);
}

TEST_F(PlayerMotion, EarlyReleaseRisesThirtyAFrameAndLandsSooner) {
  for (int k = 0; k < 5; ++k) Frame(kJumpKey);
  EXPECT_EQ(playerPos.y, 430.0f);
  // Released: 30 a frame up against the same gravity.
  const float expected[] = {450, 468, 484, 498, 510, 520, 528};
  for (float y : expected) {
    Frame(0);
    ASSERT_EQ(playerPos.y, y);
    ASSERT_EQ(jumpState, 2);
  }
  int frame = 12;
  while (jumpState != 0 && frame < 100) {
    Frame(0);
    ++frame;
  }
  EXPECT_EQ(frame, 34) << "lands on frame 33 after the take-off";
}

TEST_F(PlayerMotion, SecondJumpRestartsGravityOnlyOnceAndCancelsTheChain) {
  for (int k = 0; k < 5; ++k) Frame(kJumpKey);
  for (int k = 0; k < 5; ++k) Frame(0);
  EXPECT_EQ(playerPos.y, 510.0f);
  meleeStep = 2;  // a swing begun in the air
  meleeFrame = 5;
  Frame(kJumpKey);
  EXPECT_EQ(jumpState, 3);
  EXPECT_EQ(meleeStep, 0) << "the second jump drops the melee chain";
  EXPECT_EQ(playerPos.y, 560.0f) << "full rise, no gravity on its first frame";
  Frame(kJumpKey);
  EXPECT_EQ(playerPos.y, 608.0f);
  Frame(0);
  EXPECT_EQ(jumpState, 4);
  EXPECT_EQ(playerPos.y, 608.0f + 30 - 4);
  Frame(kJumpKey);
  EXPECT_EQ(jumpState, 4) << "no third jump";
  EXPECT_EQ(playerPos.y, 634.0f + 30 - 6);
}

TEST_F(PlayerMotion, JumpDuringTheFinisherDoesNothing) {
  meleeStep = MELEE_FINISHER;
  meleeFrame = 3;
  playerPos.y = 600;
  Frame(kJumpKey | kRodKey);
  EXPECT_EQ(jumpState, 0);
  EXPECT_EQ(meleeStep, MELEE_FINISHER);
}

TEST_F(PlayerMotion, DashTapCostsTwentyFiveAndCoversItsDistanceFrameByFrame) {
  std::vector<float> moved;
  float z = playerPos.z;
  Frame(kDashKey);
  EXPECT_EQ(dashState, 1);
  EXPECT_EQ(playerStamina, 75.0f);
  EXPECT_EQ(SoundStarts(6), 1) << "the dash sound";
  moved.push_back(playerPos.z - z);
  for (int k = 1; k <= 20; ++k) {
    z = playerPos.z;
    Frame(0);
    moved.push_back(playerPos.z - z);
    if (k == 1) {
      EXPECT_EQ(dashState, 3) << "released: the stop after a burst";
    }
  }
  // The burst: 180 less the 2.5 decay. Released: 60, less 0.75 and 2.5 a frame; after 16
  // frames of the stop it ends and only the decay remains.
  const std::vector<float> expected = {177.5f, 56.75f, 53.5f,  50.25f, 47.0f,  43.75f, 40.5f,
                                       37.25f, 34.0f,  30.75f, 27.5f,  24.25f, 21.0f,  17.75f,
                                       14.5f,  11.25f, 8.0f,   5.5f,   3.0f,   0.0f,   0.0f};
  EXPECT_EQ(moved, expected);
  EXPECT_EQ(playerPos.z, 6400.0f + 704.0f);
  EXPECT_EQ(playerPos.x, 12800.0f) << "straight along her heading";
  EXPECT_EQ(dashState, 0);
  // Stamina comes back one a frame once the dash state has been 0 for more than 60 frames
  // (it became 0 on frame 17).
  while (frameCounter < 1000 + 78) Frame(0);
  EXPECT_EQ(playerStamina, 75.0f);
  Frame(0);
  EXPECT_EQ(playerStamina, 76.0f);
  Frame(0);
  EXPECT_EQ(playerStamina, 77.0f);
}

TEST_F(PlayerMotion, DashNeedsMoreThanTwentyStaminaAndTakesTheKeysDirection) {
  playerStamina = 20;
  Frame(kDashKey);
  EXPECT_EQ(dashState, 0);
  EXPECT_EQ(playerStamina, 21.0f) << "not spent; recovering as usual";
  ResetPlay();
  Frame(kDashKey | kLeftKey);
  EXPECT_EQ(dashState, 1);
  EXPECT_EQ(playerHeading, kHalfPi + kHalfPi) << "LEFT: a quarter turn left of the view";
  // With two keys the later rule wins; the ring stands across the dash's direction.
  ResetPlay();
  Frame(kDashKey | kLeftKey | kBackKey);
  const RingEffect& ring = ringEffects[0];
  EXPECT_EQ(ring.kind, 1);
  EXPECT_EQ(ring.frame, 1) << "a ring starts at frame 1 like every other";
  EXPECT_FLOAT_EQ(ring.yaw, static_cast<float>(-2.356194476475));
  EXPECT_FLOAT_EQ(ring.pitch, static_cast<float>(kHalfPi));
  EXPECT_EQ(ring.size, 600.0f);
  // The burst's fine steering then takes the diagonal's off-centre test: one small step.
  EXPECT_NEAR(playerHeading, kHalfPi + 2.356194476475 - 0.0157079631765, 1e-9);
}

TEST_F(PlayerMotion, AFullRingPoolDropsTheDashRingButNotItsSound) {
  for (RingEffect& ring : ringEffects) ring.kind = 2;
  Frame(kDashKey);
  EXPECT_EQ(dashState, 1);
  EXPECT_EQ(SoundStarts(6), 1);
  for (const RingEffect& ring : ringEffects) ASSERT_EQ(ring.kind, 2);
}

TEST_F(PlayerMotion, HeldDashBurstsThenSustainsAndStopsWhenStaminaRunsOut) {
  Frame(kDashKey);
  for (int k = 1; k < 24; ++k) Frame(kDashKey);
  EXPECT_EQ(dashState, 1);
  Frame(kDashKey);
  EXPECT_EQ(dashState, 2) << "after 24 frames held";
  EXPECT_EQ(dashStateAge, 1);
  EXPECT_EQ(playerSpeed, 100.0f - 2.5f);
  Frame(kDashKey);
  EXPECT_EQ(playerSpeed, 103.0f - 2.5f);
  int frames = 0;
  while (dashState == 2 && frames < 1000) {
    Frame(kDashKey);
    ++frames;
  }
  EXPECT_EQ(dashState, 4) << "out of stamina";
  EXPECT_EQ(playerStamina, 0.0f);
}

struct TurnCase {
  const char* what;
  int keys;
  uint8_t autoAim;
  double settled;  // heading relative to the camera once settled
};

TEST_F(PlayerMotion, TurnsTowardTheInputAndSnapsOnceClose) {
  // Automatic aim eases a third of the way each frame, then snaps within 0.2513 rad.
  Frame(kRightKey);
  EXPECT_EQ(playerSpeed, 40.0f - 2.5f);
  EXPECT_EQ(playerMotion, MOTION_WALK);
  double remaining = kHalfPi;
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(playerHeading - cameraYaw, -kHalfPi + remaining * 2 / 3, 1e-6) << k;
    remaining = remaining * 2 / 3;
    Frame(kRightKey);
  }
  EXPECT_EQ(playerHeading, cameraYaw - kHalfPi) << "snapped on the sixth frame";

  // Manual aim turns 0.2513 rad a frame and snaps on the seventh.
  ResetPlay();
  autoAim = 0;
  for (int k = 1; k <= 6; ++k) {
    Frame(kRightKey);
    EXPECT_NEAR(playerHeading, kHalfPi - 0.251327410824 * k, 1e-12) << k;
    EXPECT_EQ(playerMotion, MOTION_SHOT_RIGHT) << "manual aim always strafes";
  }
  Frame(kRightKey);
  EXPECT_EQ(playerHeading, cameraYaw - kHalfPi);
}

TEST_F(PlayerMotion, SettledHeadingsByKeysAndAimMode) {
  const TurnCase cases[] = {
      {"front, automatic", kFrontKey, 1, 0.0},
      {"back, automatic", kBackKey, 1, -kGamePi},
      {"left, manual", kLeftKey, 0, kHalfPi},
      // The diagonal snap followed by the RIGHT block's step: one step short of -3 pi / 4.
      {"right+back, manual", kRightKey | kBackKey, 0, -2.356194476475 + 0.251327410824},
      // The diagonal snap followed by the LEFT block's pending turn: 5 pi / 16.
      {"left+front, automatic", kLeftKey | kFrontKey, 1, 5 * kGamePi / 16},
  };
  for (const TurnCase& c : cases) {
    ResetPlay();
    playerHeading = kHalfPi + 0.5;  // a little left of the view
    autoAim = c.autoAim;
    for (int k = 0; k < 60; ++k) Frame(c.keys);
    double relative = playerHeading - cameraYaw;
    while (relative > kGamePi + 1e-9) relative -= 6.2831852706;
    EXPECT_NEAR(relative, c.settled, 1e-4) << c.what;
  }
}

TEST_F(PlayerMotion, MotionsWhileShooting) {
  Frame(kShotKey);
  EXPECT_EQ(playerMotion, MOTION_SHOT) << "standing";
  Frame(kShotKey | kFrontKey);
  EXPECT_EQ(playerMotion, MOTION_WALK) << "moving forward";
  Frame(kShotKey | kBackKey);
  EXPECT_EQ(playerMotion, MOTION_WALK) << "nothing in sight: she runs";
  PlaceUnit(3, 4, Vector3{12800, 200, 9000}, 2);
  Frame(kShotKey | kBackKey);
  EXPECT_EQ(playerMotion, MOTION_SHOT_BACK) << "a unit in sight: she backs off shooting";
  Frame(kShotKey | kLeftKey);
  EXPECT_EQ(playerMotion, MOTION_SHOT_LEFT);
}

TEST_F(PlayerMotion, StateThreeOrMoreAndTheBossCameraMaskEveryAction) {
  const int all = 0x3FFF;
  struct Case {
    int state, cameraMode;
    bool masked;
  } cases[] = {{0, 0, false}, {1, 0, false}, {5, 0, true}, {7, 0, true}, {0, 1, true}, {0, 2, true}, {0, 3, false}};
  for (const Case& c : cases) {
    ResetPlay();
    playerState = c.state;
    bossRecords[0].cameraMode = c.cameraMode;
    actionBits = all;
    UpdatePlayer();
    EXPECT_EQ(actionBits == 0, c.masked) << c.state << " " << c.cameraMode;
    EXPECT_EQ(jumpState != 0, !c.masked) << c.state << " " << c.cameraMode;
  }
}

TEST_F(PlayerMotion, CheeseHealsEvery121FramesWhileInStock) {
  playerHp = 95;
  Frame(Bit(ACTION_RECOVERY_CHEESE));
  EXPECT_EQ(playerHp, 195.0f) << "clamped later by the combat pass";
  EXPECT_EQ(cheeseStock, 2);
  EXPECT_EQ(SoundStarts(32), 1);
  for (int k = 0; k < 120; ++k) Frame(Bit(ACTION_RECOVERY_CHEESE));
  EXPECT_EQ(cheeseStock, 2) << "cooling down";
  Frame(Bit(ACTION_RECOVERY_CHEESE));
  EXPECT_EQ(cheeseStock, 1);
  cheeseStock = 0;
  cheeseCooldown = 500;
  playerHp = 50;
  Frame(Bit(ACTION_RECOVERY_CHEESE));
  EXPECT_EQ(playerHp, 50.0f);
}

TEST_F(PlayerMotion, FullItemGaugeGivesACheeseOrPoints) {
  itemGauge = 1001;
  Frame(0);
  EXPECT_EQ(cheeseStock, 4);
  EXPECT_EQ(itemGauge, 0);
  EXPECT_EQ(itemStockNotice.active, 1);
  EXPECT_EQ(itemStockNotice.x, 1280);
  EXPECT_EQ(SoundStarts(45), 1);
  itemGauge = 1000;
  Frame(0);
  EXPECT_EQ(cheeseStock, 4) << "1000 is not full yet";
  cheeseStock = 9;
  itemGauge = 1001;
  Frame(0);
  EXPECT_EQ(cheeseStock, 9);
  EXPECT_EQ(score, 50000);
  EXPECT_EQ(itemGauge, 0);
}

TEST_F(PlayerMotion, ArenaEdgesHoldHerInside) {
  playerPos = Vector3{12800, 200, 25500};
  for (int k = 0; k < 23; ++k) Frame(kFrontKey);
  EXPECT_EQ(playerPos.z, 25600.0f);
  EXPECT_EQ(edgeAxis, 0);
  // Pushed back from frame 3 on; the wall glows on the frames divisible by 10.
  int auras = 0;
  for (const RingEffect& ring : ringEffects) auras += ring.kind == 1 && ring.size == 600.0f && ring.pitch != 0.0f;
  EXPECT_EQ(auras, 2);
  playerPos.x = 40;
  for (int k = 0; k < 12; ++k) Frame(kLeftKey);
  EXPECT_EQ(playerPos.x, 0.0f);
  EXPECT_EQ(edgeAxis, 1);
}

TEST_F(PlayerMotion, TalkFramesFinishAFallWithoutInput) {
  playerPos.y = 600;
  playerVerticalSpeed = 0;
  platformRiseSpeed = 12;
  jumpState = 2;
  fallCounter = 4;
  actionBits = kJumpKey;
  int frames = 0;
  while (playerPos.y > 200 && frames < 100) {
    StepPlayerPhysics();
    AdvanceCutsceneTimers();
    ++frames;
  }
  EXPECT_EQ(playerPos.y, 200.0f);
  EXPECT_EQ(jumpState, 0);
  EXPECT_EQ(platformRiseSpeed, 12.0f) << "talk frames keep the platform's rise";
}

}  // namespace
