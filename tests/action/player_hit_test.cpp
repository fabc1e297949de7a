// The hit and down states through the real play frame and the real combat pass: the frames of
// each sequence, with every action held and masked throughout.
#include <vector>

#include "action/combat.h"
#include "heroine_fixture.h"
#include "state/player_state.h"

namespace {

using PlayerHit = HeroineTest;

constexpr int kEveryAction = 0x3FFF;

// A knock-back hurt as the combat pass leaves it: blown along +x.
void KnockBack() {
  playerHeading = 0;
  playerVerticalSpeed = 50;
  playerSpeed = 200;
  fallCounter = 0;
  playerState = PLAYER_KNOCKBACK;
}

// A boss whose touch is deadly, 300 to her right (+x), as the boss code leaves it.
void DeadlyBossBeside() {
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.contactDamage = 1;
  boss.radius = 500;
  boss.playerDistance = 300;
  boss.pos = Vector3{playerPos.x + 300, playerPos.y, playerPos.z};
}

TEST_F(PlayerHit, KnockBackFliesLandsLiesAndGetsUpWithInputMaskedThroughout) {
  // The boss's body pushes her out by a 25th of its radius and knocks her back away from it
  // (along -x) with a hurt of 30; it then leaves.
  int frame = 0;
  DeadlyBossBeside();
  combat = [&] {
    UpdateCombat();
    bossRecords[0].active = 0;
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
      EXPECT_EQ(playerHp, 70.0f);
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
  // Pushed out 20, then she slid 200 less 2.5 a frame, while it lasted.
  EXPECT_FLOAT_EQ(12800 - playerPos.x, 20 + 7897.5f);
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
  // An enemy body's stagger of 20 takes her from 10 below 0: the combat pass puts her down.
  playerHp = 10;
  EnemyUnit& unit = ActionTest::PlaceUnit(0, 0, Vector3{12800, 200, 6700});
  unit.contactDamage = 1;
  combat = UpdateCombat;
  int frame = 0;
  for (; frame < 300; ++frame) {
    const bool goesOn = Frame(frame == 0 ? 0 : kEveryAction);
    ASSERT_EQ(actionBits, 0);
    if (frame == 0) {
      EXPECT_EQ(playerHp, 0.0f) << "clamped";
    }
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
  EnemyUnit& unit = ActionTest::PlaceUnit(0, 0, Vector3{12800, 200, 6700});
  unit.contactDamage = 1;
  combat = UpdateCombat;
  Frame(0);
  EXPECT_EQ(playerState, PLAYER_NORMAL);
  EXPECT_EQ(playerStateAge, 1);
  EXPECT_EQ(noDamageThisStage, 0);
  EXPECT_EQ(damageFlashAge, 1);
  EXPECT_EQ(playerHp, 80.0f);
  // Immune for the next 120 frames, hurt again on the 121st.
  for (int k = 0; k < 120; ++k) Frame(0);
  EXPECT_EQ(playerHp, 80.0f);
  Frame(0);
  EXPECT_EQ(playerHp, 60.0f);
}

}  // namespace
