// The melee chain, its trails and the lunge, driven through the real play frame.
#include <cmath>
#include <vector>

#include "action/combat.h"
#include "heroine_fixture.h"

namespace {

using Melee = HeroineTest;

// Starts a chain (press on frame 0, released on frame 1) and presses again on the frame
// whose melee frame is `pressAt`; returns the step after that frame.
int StepAfterPressAt(HeroineTest& t, int pressAt) {
  t.Frame(kRodKey);
  t.Frame(0);
  while (meleeFrame < pressAt) t.Frame(0);
  t.Frame(kRodKey);
  return meleeStep;
}

TEST_F(Melee, APressContinuesTheChainFromTheThirteenthToTheFortyFourthFrame) {
  const struct {
    int pressAt;
    int step;
  } cases[] = {{12, 2}, {13, 3}, {44, 3}, {45, 2}};
  for (const auto& c : cases) {
    ResetPlay();
    EXPECT_EQ(StepAfterPressAt(*this, c.pressAt), c.step) << "press at frame " << c.pressAt;
  }
}

TEST_F(Melee, AStepNotContinuedEndsAtItsFrame46EvenWithTheButtonHeld) {
  Frame(kRodKey);
  EXPECT_EQ(meleeStep, 1);
  EXPECT_EQ(playerMotion, MOTION_ATTACK1);
  int frame = 1;
  for (; meleeStep != 0 && frame < 100; ++frame) {
    Frame(kRodKey);
    if (frame == 13) {
      EXPECT_EQ(playerMotion, MOTION_ATTACK1_WAIT);
    }
  }
  EXPECT_EQ(frame, 47) << "ended on the frame whose melee frame was 46";
  EXPECT_EQ(meleeStep, 0);
}

TEST_F(Melee, FourStrikeChainStrikesOnEachStepsNinthFrameAndTheFinisherRisesAndLands) {
  // Each step's strike is taken by the combat pass on the step's ninth frame.
  std::vector<std::pair<int, int>> strikes;  // frame, step
  int frame = 0;
  combat = [&] {
    if (meleeStep >= 1 && meleeFrame == 9) strikes.emplace_back(frame, meleeStep);
  };
  std::vector<float> finisherHeights;
  for (frame = 0; frame < 120; ++frame) {
    const bool press = frame == 0 || frame == 13 || frame == 26 || frame == 39;
    Frame(press ? kRodKey : 0);
    if (meleeStep == MELEE_FINISHER) finisherHeights.push_back(playerPos.y);
    if (frame == 13) {
      EXPECT_EQ(playerMotion, MOTION_ATTACK2);
    }
    if (frame == 26) {
      EXPECT_EQ(playerMotion, MOTION_ATTACK3);
    }
    if (frame == 39) {
      EXPECT_EQ(playerMotion, MOTION_ATTACK4);
    }
    if (frame > 39 && meleeStep == 0) break;
  }
  const std::vector<std::pair<int, int>> expected = {{9, 2}, {22, 4}, {35, 6}, {48, 7}};
  EXPECT_EQ(strikes, expected);
  // The finisher lifts her 100 - 2t a frame against gravity (fall count 12 from its
  // first frame): she peaks at 944 on its 19th frame, lands on its 39th and the chain ends
  // on its 40th.
  ASSERT_EQ(finisherHeights.size(), 40u);
  EXPECT_EQ(finisherHeights[1], 296.0f);
  EXPECT_EQ(finisherHeights[19], 944.0f);
  EXPECT_EQ(finisherHeights[39], 200.0f);
  EXPECT_EQ(frame, 39 + 40);
  EXPECT_EQ(meleeStep, 0);
}

TEST_F(Melee, EachStepStrikesOnceThroughTheCombatPassThreeTimesHarderAtLowHp) {
  const struct {
    float hp;
    std::vector<float> losses;  // the unit's HP lost at each strike
  } cases[] = {{100, {10, 10, 5, 10}}, {10, {30, 30, 15, 30}}};
  for (const auto& c : cases) {
    ResetPlay();
    playerHp = c.hp;
    EnemyUnit& unit = PlaceUnit(0, 0, playerPos, 2);
    unit.hp = 1000;
    std::vector<float> losses;
    std::vector<int> kinds;
    combat = [&] {
      // The unit keeps just ahead of her, where the swing lands.
      unit.pos = Vector3{static_cast<float>(playerPos.x + 200 * std::cos(playerHeading)), playerPos.y,
                         static_cast<float>(playerPos.z + 200 * std::sin(playerHeading))};
      const float before = unit.hp;
      UpdateCombat();
      if (unit.hp != before) {
        losses.push_back(before - unit.hp);
        kinds.push_back(unit.knockbackKind);
      }
    };
    for (int frame = 0; frame < 80; ++frame) {
      const bool press = frame == 0 || frame == 13 || frame == 26 || frame == 39;
      Frame(press ? kRodKey : 0);
    }
    EXPECT_EQ(losses, c.losses) << "at HP " << c.hp;
    EXPECT_EQ(kinds, (std::vector<int>{1, 1, 2, 3})) << "at HP " << c.hp;
  }
}

TEST_F(Melee, SwingSpeedAndTheSlowedFallInTheAir) {
  Frame(kRodKey);
  EXPECT_EQ(playerSpeed, 80.0f - 2.5f);
  Frame(0);
  EXPECT_FLOAT_EQ(playerSpeed, static_cast<float>(80.0 / 1.5) - 2.5f);
  // In the air a swing falls at three quarters of the usual rate.
  ResetPlay();
  playerPos.y = 1000;
  fallCounter = 8;
  Frame(kRodKey);
  EXPECT_EQ(playerPos.y, 1000.0f - 16 + 10);
}

TEST_F(Melee, DashAndJumpCancelTheChain) {
  Frame(kRodKey);
  Frame(kDashKey);
  EXPECT_EQ(meleeStep, 0);
  ResetPlay();
  Frame(kRodKey);
  Frame(kJumpKey);
  EXPECT_EQ(meleeStep, 0);
  EXPECT_EQ(jumpState, 1);
}

TEST_F(Melee, TheLungePullsTowardTheLockedUnitFartherThan400) {
  // The unit stands far ahead so that she never passes it; the pull is its distance as the
  // enemy update last measured it, a twelfth on each of the step's first 12 frames.
  const struct {
    const char* what;
    int lockState;
    float distance;
    int unitState;
    float pull;
  } cases[] = {
      {"locked at 1200", 3, 1200, 2, 100},
      {"graded but not locked", 2, 1200, 2, 0},
      {"locked at 400", 3, 400, 2, 0},
      {"locked at 401", 3, 401, 2, 401.0f / 12},
      {"dead", 3, 1200, 0, 0},
  };
  auto run = [&] {
    std::vector<float> moved;
    for (int k = 0; k < 20; ++k) {
      const float z = playerPos.z;
      Frame(k == 0 ? kRodKey : 0);
      moved.push_back(playerPos.z - z);
    }
    return moved;
  };
  ResetPlay();
  const std::vector<float> plain = run();
  for (const auto& c : cases) {
    ResetPlay();
    EnemyUnit& unit = PlaceUnit(0, 5, Vector3{12800, 200, 100000}, c.lockState);
    unit.state = c.unitState;
    unit.playerDistance = c.distance;
    const std::vector<float> moved = run();
    for (int k = 0; k < 20; ++k) {
      EXPECT_NEAR(moved[k] - plain[k], k <= 11 ? c.pull : 0.0f, 0.01) << c.what << ", frame " << k;
    }
    EXPECT_NEAR(playerPos.x, 12800, 0.01) << c.what;
  }
}

TEST_F(Melee, EachSwingLeavesATrailThatFadesAndFreesItsArc) {
  Frame(kRodKey);
  EXPECT_EQ(slashArcs[0].active, 1);
  EXPECT_EQ(slashArcs[0].points[0].active, 1);
  for (int k = 1; k < 15; ++k) Frame(kRodKey);
  int points = 0;
  for (const SlashArcPoint& p : slashArcs[0].points) points += p.active;
  EXPECT_EQ(points, 15) << "one point a frame during the step's first 15 frames";
  // Each point lives 15 frames; the arc is freed once the last has gone.
  for (int k = 0; k < 16; ++k) Frame(kRodKey);
  EXPECT_EQ(slashArcs[0].active, 0);
}

}  // namespace
