// Boss 1, the bouncing roller, on stage 1's real play frame with a seeded generator: its
// entrance, the timelines of its roll, pause, daze and charge, chase, time-up and defeat,
// the state cascade within one frame, its hit points, and a long fight against the scripted
// heroine checked frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "enemies/field_objects.h"
#include "stages/boss1.h"
#include "stages/boss_framework.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/stage_state.h"
#include "tests/stages/boss_fight_fixture.h"

namespace {

using boss_fight::BossFightTest;
using boss_fight::FightEnd;
using boss_fight::FightEndName;
using boss_fight::FightOptions;
using boss_fight::FightReport;

constexpr double kPi = 3.1415926353;
constexpr int kBossFrame = 10000;
constexpr int kRingPattern = 103;
constexpr int kPadShot = 5;

// The heading from the roller toward the heroine.
double FacingHeroine(const Vector3& from) { return -(std::atan2(from.z - playerPos.z, from.x - playerPos.x) + kPi); }

int GroupsOfPattern(int pattern) {
  int n = 0;
  for (const EnemyGroup& g : enemyGroups) n += g.active == 1 && g.pattern == pattern;
  return n;
}

const FieldObjectGroup* FieldGroupOfPattern(int pattern) {
  for (const FieldObjectGroup& g : fieldObjectGroups) {
    if (g.active == 1 && g.pattern == pattern) return &g;
  }
  return nullptr;
}

int LiveRings() {
  int n = 0;
  for (const RingEffect& r : ringEffects) n += r.kind != 0;
  return n;
}

class Boss1Test : public BossFightTest {
 protected:
  void SetUp() override {
    BossFightTest::SetUp();
    calls_ = StartFight(0, 21);
  }
  int Frame() { return PlayFightFrame(calls_); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  }
  // The arrival and the 300 frames of the entrance: the frame that hands the fight over runs
  // the roll's first frame too.
  void ThroughEntrance() {
    Frames(301);
    ASSERT_EQ(boss_.state, 2);
  }
  // The roller put into a state on its next handler call: both clocks at `t`.
  void Put(int state, int t, float hp, Vector3 pos) {
    boss_.state = state;
    boss_.stateTimer = t;
    boss_.hitTimer = t;
    boss_.hp = hp;
    boss_.pos = pos;
  }

  BossRecord& boss_ = bossRecords[0];
  StageCalls calls_{};
};

// The roller comes on frame 10000 above the arena centre, faces the heroine, hangs there
// through the 300 frames of its entrance with her hands masked, and on the hand-over frame
// starts its roll at once: the roll's handler runs in the frame that entered it.
TEST_F(Boss1Test, ArrivesHangsThroughItsEntranceAndRollsOnTheHandOverFrame) {
  ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  EXPECT_EQ(boss_.active, 1);
  EXPECT_EQ(boss_.state, 1);
  EXPECT_EQ(boss_.cameraMode, 1);
  EXPECT_FLOAT_EQ(boss_.pos.x, 12800);
  EXPECT_FLOAT_EQ(boss_.pos.y, 5000);
  EXPECT_FLOAT_EQ(boss_.pos.z, 12800);
  EXPECT_NEAR(boss_.yaw, FacingHeroine(boss_.pos), 1e-6);
  EXPECT_FLOAT_EQ(boss_.scale, 10);
  EXPECT_FLOAT_EQ(boss_.speed, 10);
  EXPECT_FLOAT_EQ(boss_.radius, 1500);
  EXPECT_FLOAT_EQ(boss_.hp, 2000);
  EXPECT_FLOAT_EQ(boss_.maxHp, 2000);
  EXPECT_EQ(musicSlot, 6);
  EXPECT_EQ(Starts(15), 1);

  HoldPadButton(kPadShot);
  for (int t = 1; t < 300; ++t) {
    ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
    ASSERT_EQ(boss_.state, 1) << t;
    ASSERT_EQ(actionBits, 0) << "her hands are masked during the entrance";
    ASSERT_FLOAT_EQ(boss_.pos.y, 5000);
    ASSERT_FLOAT_EQ(boss_.pitch, 0);
  }
  HoldPadButton(-1);
  const double yaw = boss_.yaw;
  ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  EXPECT_EQ(boss_.state, 2);
  EXPECT_EQ(boss_.cameraMode, 0);
  EXPECT_EQ(GroupsOfPattern(100), 1) << "the radar unit";
  EXPECT_FLOAT_EQ(boss_.pos.y, 5100) << "launched by the roll in the same frame";
  EXPECT_NEAR(boss_.pitch, kPi / 30, 1e-6);
  EXPECT_NEAR(boss_.pos.x, 12800 + std::cos(-yaw) * 10, 1e-3);
  EXPECT_NEAR(boss_.pos.z, 12800 + std::sin(-yaw) * 10, 1e-3);
}

// The roll: while above the landing height the launch of 100 loses 1.5 per frame of the
// bounce clock; every landing resets the clock, re-aims at the heroine, hurts on contact for
// that frame only, and comes with a ring, a shake and the thud. After 601 frames it pauses
// where it is, hangs still, fires one bullet ring at 30 and rolls on after 100.
TEST_F(Boss1Test, RollBouncesAtTheHeroineThenPausesToFireARing) {
  ThroughEntrance();
  int landings = 0, rollFrames = 1;
  while (boss_.state == 2) {
    const Vector3 before = boss_.pos;
    const int h = boss_.hitTimer;
    const int thuds = Starts(14), rings = LiveRings();
    ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
    if (boss_.state != 2) break;
    ++rollFrames;
    // Heights are not clamped: a boss that ends a frame below the landing height does not fall
    // in the next, it lands at once.
    const double fallen = before.y > 210 ? before.y - h * 10 * 0.05 : before.y;
    ASSERT_NEAR(std::hypot(boss_.pos.x - before.x, boss_.pos.z - before.z), 10, 1e-2);
    if (fallen < 210) {
      ++landings;
      EXPECT_EQ(boss_.hitTimer, 1) << "reset at the landing, then counted";
      EXPECT_NEAR(boss_.pos.y, fallen + 100, 0.05);
      EXPECT_EQ(boss_.contactDamage, 1);
      EXPECT_NEAR(boss_.yaw, FacingHeroine(before), 0.01);
      EXPECT_EQ(Starts(14), thuds + 1);
      EXPECT_GT(LiveRings(), rings);
      EXPECT_EQ(shakeActive, 1);
    } else {
      ASSERT_NEAR(boss_.pos.y, fallen + 100 - h * 10 * 0.1, 0.05) << "h " << h;
      ASSERT_EQ(boss_.contactDamage, 0);
    }
  }
  EXPECT_EQ(rollFrames, 601);
  EXPECT_GE(landings, 2);
  ASSERT_EQ(boss_.state, 3);

  const Vector3 hover = boss_.pos;
  const float pitch = boss_.pitch;
  const int ringsBefore = GroupsOfPattern(kRingPattern);
  int ringAt = -1;
  while (boss_.state == 3) {
    const int t = boss_.stateTimer;
    const int groups = GroupsOfPattern(kRingPattern);
    ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
    if (GroupsOfPattern(kRingPattern) > groups) {
      EXPECT_EQ(ringAt, -1) << "one ring only";
      ringAt = t;
    }
    if (boss_.state == 3) {
      ASSERT_EQ(boss_.pos.y, hover.y);
      ASSERT_EQ(boss_.pos.x, hover.x);
      ASSERT_EQ(boss_.pitch, pitch);
    } else {
      EXPECT_EQ(t, 101);
    }
  }
  EXPECT_EQ(ringAt, 30);
  EXPECT_EQ(ringsBefore, 0);
  EXPECT_EQ(boss_.state, 2);
}

// Wounded below 1500, the roller drops to the floor and dozes under its stars, turning toward
// the heroine at pi/200 a frame through frame 299; at 300 the stars go, the danger zones are
// laid along its heading and it charges, faster by 1.5 each frame, hurting only once over 45
// and 30 frames on; the wall stops it with a ring and starts a new daze with new stars.
TEST_F(Boss1Test, DazeTurnsThenTheChargeRunsIntoAWallAndStartsAgain) {
  ThroughEntrance();
  Frames(40);
  boss_.hp = 1499;
  ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  ASSERT_EQ(boss_.state, 4);
  EXPECT_FLOAT_EQ(boss_.speed, 0);
  EXPECT_EQ(boss_.stateTimer, 1);

  int floorHits = 0;
  bool starsSeen = false;
  while (boss_.stateTimer < 300) {
    const int t = boss_.stateTimer;
    const double yaw = boss_.yaw;
    const double d = std::remainder(FacingHeroine(boss_.pos) - yaw, 2 * kPi);
    const float y = boss_.pos.y;
    ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
    if (t == 1) {
      const FieldObjectGroup* stars = FieldGroupOfPattern(FIELD_PATTERN_DAZED_STARS);
      ASSERT_NE(stars, nullptr);
      starsSeen = true;
    }
    const double turn = boss_.yaw - yaw;
    ASSERT_NEAR(std::fabs(turn), d == 0 ? 0 : kPi / 200, 1e-9) << t;
    if (d != 0) {
      ASSERT_GT(turn * d, 0) << "toward the heroine";
    }
    ASSERT_FLOAT_EQ(boss_.speed, 0);
    ASSERT_EQ(boss_.contactDamage, 0);
    if (y > 210 && boss_.pos.y == 210.0f) ++floorHits;
    ASSERT_GE(boss_.pos.y, 210);
  }
  EXPECT_TRUE(starsSeen);
  EXPECT_EQ(floorHits, 1);

  // t = 300: no turn, the stars out, the zones along the heading, the warning sound.
  const double yaw = boss_.yaw;
  const int warnings = Starts(18);
  ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  EXPECT_EQ(boss_.yaw, yaw);
  const FieldObjectGroup* stars = FieldGroupOfPattern(FIELD_PATTERN_DAZED_STARS);
  if (stars != nullptr) {
    for (const FieldObject& o : stars->objects) EXPECT_EQ(o.active, 0);
  }
  const FieldObjectGroup* zones = FieldGroupOfPattern(FIELD_PATTERN_DANGER_ZONES);
  ASSERT_NE(zones, nullptr);
  EXPECT_EQ(zones->count, 32);
  EXPECT_FLOAT_EQ(zones->origin.y, 10);
  EXPECT_EQ(Starts(18), warnings + 1);
  EXPECT_FLOAT_EQ(boss_.speed, 0);

  // The charge until a wall.
  float speed = 0;
  int ringGroups = GroupsOfPattern(kRingPattern);
  while (boss_.speed > 0 || boss_.stateTimer > 300) {
    const int h = boss_.hitTimer;
    const int thuds = Starts(14);
    ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
    if (boss_.stateTimer == 1) {
      // The wall: the coordinate on it, stopped, a ring fired, the thud.
      const bool onWall = boss_.pos.x == 0 || boss_.pos.x == 25600 || boss_.pos.z == 0 || boss_.pos.z == 25600;
      EXPECT_TRUE(onWall) << boss_.pos.x << " " << boss_.pos.z;
      EXPECT_FLOAT_EQ(boss_.speed, 0);
      EXPECT_EQ(GroupsOfPattern(kRingPattern), ringGroups + 1);
      EXPECT_GE(Starts(14), thuds + 1);
      break;
    }
    speed += 1.5f;
    ASSERT_FLOAT_EQ(boss_.speed, speed);
    ASSERT_EQ(boss_.contactDamage, (speed - 1.5f > 45 && h > 30) ? 1 : 0) << speed;
    ringGroups = GroupsOfPattern(kRingPattern);
  }
  ASSERT_EQ(boss_.state, 4);
  ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  const FieldObjectGroup* newStars = FieldGroupOfPattern(FIELD_PATTERN_DAZED_STARS);
  ASSERT_NE(newStars, nullptr) << "a new daze under new stars";
}

// The dazed roller drops without a bounce: it lands on the floor once, with a ring and a
// shake but no thud, whether it falls from the air or the roll left it below the floor.
TEST_F(Boss1Test, TheDazedRollerLandsOnTheFloorOnce) {
  struct Case {
    const char* what;
    float y;
    int landingFrame;  // the handler call that lands it, -1 for none
  };
  const Case cases[] = {
      {"from the air", 3000, 106},
      {"below the floor", 150, 0},
      {"on the floor", 210, -1},
  };
  ThroughEntrance();
  for (const Case& c : cases) {
    Put(4, 0, 1400, {12800, c.y, 12800});
    boss_.speed = 0;
    int landedAt = -1;
    for (int t = 0; t < 120; ++t) {
      const int rings = LiveRings(), thuds = Starts(14);
      UpdateBoss1();
      if (LiveRings() > rings) {
        EXPECT_EQ(landedAt, -1) << c.what << ": once";
        landedAt = t;
        EXPECT_EQ(Starts(14), thuds) << c.what << ": no thud";
        EXPECT_EQ(shakeActive, 1);
      }
      ASSERT_GE(boss_.pos.y, 210) << c.what << " " << t;
      ++boss_.stateTimer;
      ++boss_.hitTimer;
    }
    EXPECT_EQ(landedAt, c.landingFrame) << c.what;
    EXPECT_FLOAT_EQ(boss_.pos.y, 210) << c.what;
    for (RingEffect& r : ringEffects) r.kind = 0;
  }
}

// Each wall the charge crosses stops it on the wall with a ring and the thud; a corner counts
// as two walls.
TEST_F(Boss1Test, EachWallCrossedStopsTheChargeWithARing) {
  struct Case {
    const char* wall;
    Vector3 pos;
    double yaw;  // heading out of the arena
    float x, z;  // where it stops
    int walls;
  };
  const Case cases[] = {
      {"far z", {12800, 210, 25590}, -kPi / 2, 12800, 25600, 1},
      {"near z", {12800, 210, 10}, kPi / 2, 12800, 0, 1},
      {"far x", {25590, 210, 12800}, 0, 25600, 12800, 1},
      {"near x", {10, 210, 12800}, kPi, 0, 12800, 1},
      {"corner", {25590, 210, 25590}, -kPi / 4, 25600, 25600, 2},
  };
  ThroughEntrance();
  for (const Case& c : cases) {
    for (EnemyGroup& g : enemyGroups) g.active = 0;
    Put(4, 400, 1400, c.pos);
    boss_.yaw = c.yaw;
    boss_.speed = 60;
    const int thuds = Starts(14);
    UpdateBoss1();
    EXPECT_FLOAT_EQ(boss_.pos.x, c.x) << c.wall;
    EXPECT_FLOAT_EQ(boss_.pos.z, c.z) << c.wall;
    EXPECT_FLOAT_EQ(boss_.speed, 0) << c.wall;
    EXPECT_EQ(boss_.stateTimer, 0) << c.wall;
    EXPECT_EQ(GroupsOfPattern(kRingPattern), c.walls) << c.wall;
    EXPECT_EQ(Starts(14), thuds + c.walls) << c.wall;
  }
}

// The chase bounces harder (the launch loses 2 a frame) and fires a ring on every frame
// whose clock is a multiple of 30, 0 included.
TEST_F(Boss1Test, ChaseBouncesHarderAndFiresARingEveryThirtyFrames) {
  ThroughEntrance();
  Put(7, 0, 400, {12800, 3000, 12800});
  boss_.speed = 10;
  std::vector<int> ringFrames;
  for (int t = 0; t <= 90; ++t) {
    for (EnemyGroup& g : enemyGroups) g.active = 0;
    const float y = boss_.pos.y;
    boss_.stateTimer = t;
    boss_.hitTimer = t;
    UpdateBoss1();
    if (GroupsOfPattern(kRingPattern) > 0) ringFrames.push_back(t);
    const double fallen = y - t * 10 * 0.1;
    if (fallen >= 210) {
      ASSERT_NEAR(boss_.pos.y, fallen + 100 - t * 10 * 0.1, 0.05) << t;
    }
  }
  EXPECT_EQ(ringFrames, (std::vector<int>{0, 30, 60, 90}));
}

// The states are tested in ascending order against the state the handler before left, so
// one frame can pass several of them; a move to a lower state waits for the next frame.
TEST_F(Boss1Test, OneFramePassesEveryHigherStateItsHandlersLeadTo) {
  struct Case {
    const char* what;
    int state, t;
    float hp;
    int endState;
    float endSpeed;
    int endCameraMode;
    bool ringFired;  // the chase ran at its clock 0
  };
  const Case cases[] = {
      {"entrance ends, roll runs", 1, 300, 2000, 2, 10, 0, false},
      {"roll wounded", 2, 10, 1499, 4, 0, 0, false},
      {"roll badly wounded", 2, 10, 499, 7, 10, 0, true},
      {"roll finished off", 2, 10, -1, 8, 0, 2, false},  // the defeat clears the ring
      {"pause badly wounded", 3, 10, 499, 7, 10, 0, true},
      {"daze finished off", 4, 10, -1, 8, 0, 2, false},
      {"chase finished off", 7, 10, -1, 8, 0, 2, false},
      {"roll to pause", 2, 601, 2000, 3, 10, 0, false},
      {"pause back to roll, next frame", 3, 101, 2000, 2, 10, 0, false},
  };
  ThroughEntrance();
  for (const Case& c : cases) {
    for (EnemyGroup& g : enemyGroups) g.active = 0;
    bulletGroups[3].active = 1;
    Put(c.state, c.t, c.hp, {12800, 3000, 12800});
    boss_.speed = 10;
    boss_.cameraMode = c.state == 1 ? 1 : 0;
    UpdateBoss1();
    EXPECT_EQ(boss_.state, c.endState) << c.what;
    EXPECT_FLOAT_EQ(boss_.speed, c.endSpeed) << c.what;
    EXPECT_EQ(boss_.cameraMode, c.endCameraMode) << c.what;
    EXPECT_EQ(GroupsOfPattern(kRingPattern) > 0, c.ringFired) << c.what;
    if (c.endState == 8) {
      EXPECT_EQ(bulletGroups[3].active, 0) << c.what << ": the combat tables cleared";
      EXPECT_EQ(boss_.stateTimer, 0);
    }
    if (c.endState == 2) {
      // Only the entrance's hand-over runs the roll in the same frame.
      EXPECT_EQ(boss_.pos.y != 3000, c.state == 1) << c.what;
    }
    boss_.active = 1;
  }
}

// Out of hit points in the chase: the defeat sequence starts in the same frame with the
// death orbit, the boss stays where it died, the rays strike at 50, 100 and 150, the roar
// comes at 180, and after 300 frames it is gone and the stage is cleared.
TEST_F(Boss1Test, DefeatOrbitsTheCameraAndClearsTheStage) {
  ThroughEntrance();
  Frames(20);
  boss_.state = 7;
  boss_.hp = -0.5f;
  const int rays = Starts(22), roars = Starts(28), falls = Starts(12);
  ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  ASSERT_EQ(boss_.state, 8);
  EXPECT_EQ(boss_.cameraMode, 2);
  EXPECT_EQ(Starts(12), falls + 1);
  const Vector3 at = boss_.pos;
  int result = STAGE_FRAME_GO_ON;
  while (result == STAGE_FRAME_GO_ON) {
    const int t = boss_.stateTimer;
    result = Frame();
    if (result != STAGE_FRAME_GO_ON) break;
    ASSERT_EQ(boss_.pos.x, at.x);
    ASSERT_EQ(boss_.pos.y, at.y);
    // The orbit: 6400 out from the boss, rising 10 a frame from 1500.
    ASSERT_NEAR(std::hypot(cameraPos.x - at.x, cameraPos.z - at.z), 6400, 2) << t;
    ASSERT_NEAR(cameraPos.y, t * 10 + 1500, 300) << t;
  }
  EXPECT_EQ(result, STAGE_CLEARED);
  EXPECT_EQ(boss_.active, 0);
  EXPECT_EQ(stageCleared, 1);
  EXPECT_EQ(Starts(22), rays + 3);
  EXPECT_EQ(Starts(28), roars + 1);
  EXPECT_EQ(Starts(17), 1);
  EXPECT_EQ(bossTime, frameCounter - kBossFrame);
}

// At frame 50000 any state turns into the time-up: the roller bounces on, and from 50501 the
// defeat sequence runs from its clock 1, so the death orbit never starts.
TEST_F(Boss1Test, TimeUpBouncesOnThenTheDefeatRunsWithoutTheOrbit) {
  ThroughEntrance();
  Put(4, 400, 1200, {12800, 210, 12800});
  boss_.speed = 30;
  frameCounter = 49998;
  Frames(2);
  ASSERT_EQ(boss_.state, 4);
  Frames(1);
  ASSERT_EQ(boss_.state, 9);
  const float y = boss_.pos.y;
  Frames(5);
  EXPECT_NE(boss_.pos.y, y) << "bouncing";
  while (frameCounter < 50501) ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  const int falls = Starts(12);
  ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
  EXPECT_EQ(boss_.state, 8);
  EXPECT_EQ(boss_.stateTimer, 1);
  EXPECT_EQ(Starts(12), falls + 1);
  int result = STAGE_FRAME_GO_ON;
  while (result == STAGE_FRAME_GO_ON) {
    ASSERT_NE(boss_.cameraMode, 2);
    result = Frame();
  }
  EXPECT_EQ(result, STAGE_CLEARED);
  EXPECT_EQ(frameCounter, 50802);
}

// A combo's finishing blow sets the bounce clock to 0: a roller in the air is thrown up again
// from where it is, and a charging one waits another 30 frames before it hurts.
TEST_F(Boss1Test, AFinishingBlowRelaunchesTheBounceAndDelaysTheChargesHurt) {
  struct Case {
    int state;
    float hp;  // enough to stay in the state
  };
  const Case cases[] = {{2, 2000}, {7, 400}, {9, 400}};
  ThroughEntrance();
  for (const Case& c : cases) {
    Put(c.state, 150, c.hp, {12800, 3000, 12800});
    boss_.hitTimer = 0;  // the finisher
    boss_.speed = 10;
    frameCounter = 20000;
    UpdateBoss1();
    EXPECT_NEAR(boss_.pos.y, 3100, 0.01) << c.state;
  }
  Put(4, 400, 1200, {12800, 210, 12800});
  boss_.speed = 60;
  boss_.hitTimer = 0;
  for (int h = 0; h <= 32; ++h) {
    boss_.hitTimer = h;
    boss_.pos = {12800, 210, 12800};
    UpdateBoss1();
    ASSERT_EQ(boss_.contactDamage, h > 30 ? 1 : 0) << h;
  }
}

// Headings that are not finite or too large for a turn to change (a broken record, or the
// heroine's position) end the turn toward her instead of hanging the frame.
TEST_F(Boss1Test, HeadingsBeyondWrappingEndTheTurn) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double yaw;
    float heroineX;
  };
  const Case cases[] = {
      {"infinite yaw", kInf, 12800}, {"negative infinite yaw", -kInf, 12800},
      {"NaN yaw", kNaN, 12800},      {"heroine nowhere", 0, static_cast<float>(kNaN)},
      {"huge yaw", 1e300, 12800},
  };
  ThroughEntrance();
  const Vector3 heroine = playerPos;
  for (const Case& c : cases) {
    Put(4, 100, 1200, {12800, 210, 12800});
    boss_.yaw = c.yaw;
    playerPos.x = c.heroineX;
    UpdateBoss1();
    EXPECT_EQ(boss_.state, 4) << c.what;
    if (std::isfinite(c.yaw)) {
      EXPECT_EQ(boss_.yaw, c.yaw) << c.what << ": no turn to see";
    }
  }
  playerPos = heroine;
}

// Shots that reach the roller take 1.1 each and squash it for one frame.
TEST_F(Boss1Test, ShotsWearTheRollerDownAndSquashItForOneFrame) {
  ThroughEntrance();
  HoldPadButton(kPadShot);
  int hits = 0;
  for (int i = 0; i < 120; ++i) {
    Put(3, 5, boss_.hp, {12800, 400, 8600});  // hovering ahead of her
    const float hp = boss_.hp;
    ASSERT_EQ(Frame(), STAGE_FRAME_GO_ON);
    const double lost = hp - boss_.hp;
    if (lost > 0) {
      ++hits;
      const int shots = static_cast<int>(std::lround(lost / 1.1));
      ASSERT_NEAR(lost, shots * 1.1, 1e-3);
      ASSERT_NEAR(boss_.scale, 10 * std::pow(0.95, shots), 1e-3);
    } else {
      ASSERT_FLOAT_EQ(boss_.scale, 10);
    }
  }
  HoldPadButton(-1);
  EXPECT_GT(hits, 5);
  Frames(1);
  EXPECT_FLOAT_EQ(boss_.scale, 10);
}

// A whole fight against the scripted heroine, 20000 frames at most: every record stays
// finite with its indices in range, the roller passes through all its states, and the
// fight ends.
TEST_F(BossFightTest, Boss1FightAgainstTheScriptedHeroineEnds) {
  FightOptions options;
  options.stage = 0;
  options.seed = 2;
  options.frames = 20000;
  const FightReport report = RunBossFight(options);
  EXPECT_TRUE(report.faults.empty()) << report.faultyFrames << " faulty frames, first: " << report.faults.front();
  EXPECT_TRUE(report.end == FightEnd::kDefeated || report.end == FightEnd::kTimedOut) << FightEndName(report.end);
  EXPECT_EQ(report.arrivalFrame, kBossFrame);
  EXPECT_EQ(report.statesSeen, (std::vector<int>{1, 2, 3, 4, 7, 8})) << FightEndName(report.end);
  EXPECT_EQ(report.clearedFrame - report.defeatFrame, 301);
}

}  // namespace
