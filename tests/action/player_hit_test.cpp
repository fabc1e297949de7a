// The hit and down states through the real play frame: what the combat pass leaves after a
// hurt, then the frames of each sequence with every action held and masked.
#include <vector>

#include "play_fixture.h"

namespace {

using PlayerHit = PlayTest;

constexpr int kEveryAction = 0x3FFF;

// A knock-back hurt as the combat pass leaves it, the source 1000 behind her.
void KnockBack() {
  playerHeading = std::atan2(0.0, 1.0);  // from the source toward her: along +x
  playerVerticalSpeed = 50;
  playerSpeed = 200;
  fallCounter = 0;
  playerState = PLAYER_KNOCKBACK;
}

TEST_F(PlayerHit, KnockBackFliesLandsLiesAndGetsUpWithInputMaskedThroughout) {
  int frame = 0;
  combat = [&] {
    if (frame == 0) KnockBack();
  };
  std::vector<int> motions;
  std::vector<int> states;
  for (frame = 0; frame <= 167; ++frame) {
    Frame(frame == 0 ? 0 : kEveryAction);
    if (frame > 0 && frame < 167) {
      ASSERT_EQ(actionBits, 0) << frame;
    }
    motions.push_back(playerMotion);
    states.push_back(playerState);
    ASSERT_EQ(dashState, 0) << frame;
    ASSERT_EQ(meleeStep, 0) << frame;
    if (frame == 0) {
      EXPECT_EQ(damageFlashAge, 1) << "restarted at 0 by the hurt";
      EXPECT_EQ(noDamageThisStage, 0);
    }
    if (frame == 48) {
      EXPECT_EQ(playerPos.y, 248.0f);
    }
    if (frame == 49) {
      EXPECT_EQ(playerPos.y, 200.0f);
    }
  }
  // Flying (blown off) while she is at 201 or above, lying from the frame she is down.
  EXPECT_EQ(motions[0], MOTION_DEAD) << "the hurt comes after this frame's move";
  for (int f = 1; f <= 48; ++f) {
    EXPECT_EQ(motions[f], MOTION_BLOWN_OFF) << f;
  }
  for (int f = 49; f <= 121; ++f) {
    EXPECT_EQ(motions[f], MOTION_DEAD) << f;
  }
  for (int f = 122; f <= 166; ++f) {
    EXPECT_EQ(motions[f], MOTION_STAND_UP) << f;
  }
  for (int f = 0; f <= 60; ++f) {
    EXPECT_EQ(states[f], PLAYER_FLYING_BACK) << f;
  }
  for (int f = 61; f <= 166; ++f) {
    EXPECT_EQ(states[f], PLAYER_GETTING_UP) << f;
  }
  EXPECT_EQ(states[167], PLAYER_NORMAL);
  // She slid 200 less 2.5 a frame, while it lasted.
  EXPECT_FLOAT_EQ(playerPos.x - 12800, 7897.5f);
  // Back in control: the actions take effect again.
  Frame(kEveryAction);
  EXPECT_EQ(actionBits, kEveryAction);
  EXPECT_EQ(dashState, 1);
}

TEST_F(PlayerHit, KnockBackOntoAHighPlatformStaysBlownOffFor120Frames) {
  KnockBack();
  for (int frame = 0; frame <= 125; ++frame) {
    Frame(0);
    playerPos.y = 600;  // standing on a platform, as the combat pass holds her there
    playerVerticalSpeed = 0;
    fallCounter = 0;
    if (frame <= 120) {
      ASSERT_EQ(playerMotion, MOTION_BLOWN_OFF) << frame;
    }
    if (frame == 121) {
      EXPECT_EQ(playerMotion, MOTION_DEAD);
      EXPECT_EQ(playerState, PLAYER_GETTING_UP) << "lay long enough already";
    }
  }
}

TEST_F(PlayerHit, DownSequenceEndsAfter186Frames) {
  playerState = PLAYER_DOWN;
  playerStateAge = 0;
  int frame = 0;
  for (; frame < 300; ++frame) {
    const bool goesOn = Frame(kEveryAction);
    ASSERT_EQ(actionBits, 0);
    if (frame <= 120) {
      ASSERT_EQ(playerMotion, MOTION_DYING) << frame;
    }
    if (frame == 121) {
      EXPECT_EQ(playerState, PLAYER_FADING_OUT);
      EXPECT_EQ(playerMotion, MOTION_DEAD);
      EXPECT_EQ(damageFlashAge, 1);
    }
    if (!goesOn) break;
  }
  EXPECT_EQ(frame, 121 + 65);
  EXPECT_EQ(playerState, PLAYER_FADING_OUT);
}

TEST_F(PlayerHit, StaggerEndsAtOnceAndStartsTheImmunityWindow) {
  combat = [] {
    if (playerState == PLAYER_NORMAL && playerStateAge > 120) playerState = PLAYER_STAGGER;
  };
  Frame(0);
  EXPECT_EQ(playerState, PLAYER_NORMAL);
  EXPECT_EQ(playerStateAge, 1);
  EXPECT_EQ(noDamageThisStage, 0);
  EXPECT_EQ(damageFlashAge, 1);
}

}  // namespace
