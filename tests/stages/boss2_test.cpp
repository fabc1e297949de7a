// Boss 2, the giant with two arms, frame by frame off the GL: its spawn and entrance, the
// skeleton that hangs head and arms on the body, each move's timeline, the states passed in
// one frame, the hits it takes, its defeat with the orbit camera, and its time-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "action/camera.h"
#include "action/combat.h"
#include "action/frame_timers.h"
#include "action/player_hit.h"
#include "enemies/enemy_groups.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/test_driver.h"
#include "stages/boss2.h"
#include "stages/boss2_attacks.h"
#include "stages/boss2_internal.h"
#include "stages/boss_framework.h"
#include "stages/common_assets.h"
#include "stages/stage_assets.h"
#include "stages/stage_setup.h"
#include "state/boss_states.h"
#include "state/effect_pools.h"
#include "state/player_state.h"
#include "tests/stages/boss_fight_fixture.h"
#include "tests/stages/stage_fixture.h"
#include "tests/support/placeholder_fixture.h"

using namespace stage_test;

namespace {

constexpr double kHalfPi = 1.57079631765;
constexpr double kPi = 3.1415926353;
constexpr double kFullTurn = 6.2831852706;
constexpr double kBodyTurnStep = 0.003926990706349915;
constexpr int kBossFrame = 10500;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double Length(const Vector3& a, const Vector3& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// What one boss frame left behind: the state timer its handlers saw, the sound it
// requested and the emitters, minions and field objects it started.
struct FrameLog {
  int t = 0;
  int stateBefore = 0;
  int state = 0;
  int sound = 0;
  std::vector<EnemyGroup> groups;
  std::vector<FieldObjectGroup> objects;

  int Count(int pattern) const {
    int n = 0;
    for (const EnemyGroup& g : groups) n += g.pattern == pattern;
    return n;
  }
};

class Boss2Test : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ZeroTable(bossParts);
    ZeroTable(rayTargets);
    stageIndex = 1;
    boss().bossFrame = kBossFrame;
    playerState = PLAYER_NORMAL;
    playerStateAge = 1000;
    dashState = 0;
    playerHp = 100;
    soundRequest = 0;
  }

  static BossRecord& boss() { return bossRecords[1]; }
  static BossPart& part(int i) { return bossParts[i]; }

  // One play frame of the boss: its two steps and the full timer pass. The groups it
  // started are taken out of the tables into the log, so long runs never fill them.
  FrameLog Frame() {
    FrameLog log;
    SpawnAndDrawBoss2();
    log.t = boss().stateTimer;
    log.stateBefore = boss().state;
    UpdateBoss2();
    log.state = boss().state;
    log.sound = soundRequest;
    for (EnemyGroup& g : enemyGroups) {
      if (g.active == 1) log.groups.push_back(g);
    }
    for (FieldObjectGroup& g : fieldObjectGroups) {
      if (g.active == 1) log.objects.push_back(g);
    }
    ZeroTable(enemyGroups);
    ZeroTable(fieldObjectGroups);
    AdvanceFrameTimers();
    return log;
  }

  // The boss on the field at the end of its entrance frame count, fighting in state 2.
  void Fight() {
    frameCounter = kBossFrame;
    while (boss().state != BOSS2_RIGHT_SLAM) {
      Frame();
      ASSERT_LT(frameCounter, kBossFrame + 400);
    }
  }

  // A boss spawned afresh and brought through its entrance.
  void FightAnew() {
    ZeroTable(bossParts);
    ZeroTable(bossRecords);
    boss().bossFrame = kBossFrame;
    Fight();
  }

  // The boss put into a state as its handlers enter it.
  static void Enter(int state, int t, float speed) {
    boss().state = state;
    boss().stateTimer = t;
    boss().hitTimer = 0;
    boss().speed = speed;
  }

  // The heroine straight ahead of the body, close enough that it neither turns nor walks.
  static void PlayerAheadOfBody(float ahead = 6000) {
    const BossPart& b = part(BOSS2_BODY);
    playerPos = {float(b.pos.x + std::cos(b.yaw) * ahead), 200, float(b.pos.z - std::sin(b.yaw) * ahead)};
  }

  std::vector<FrameLog> RunUntil(bool (*done)(const FrameLog&), int maxFrames) {
    std::vector<FrameLog> logs;
    for (int i = 0; i < maxFrames; ++i) {
      logs.push_back(Frame());
      if (done(logs.back())) break;
    }
    return logs;
  }
};

// ---------------------------------------------------------------------------------------
// Spawn and entrance

TEST_F(Boss2Test, SpawnsOnItsFrameWithItsPartsAndHandPlatforms) {
  boss().knockbackKind = 3;
  part(9).active = 1;
  part(9).pos = {1, 2, 3};
  part(9).age = 77;
  part(10).age = 55;
  frameCounter = kBossFrame - 1;
  SpawnAndDrawBoss2();
  EXPECT_EQ(boss().active, 0) << "not before its frame";
  frameCounter = kBossFrame;
  SpawnAndDrawBoss2();
  ASSERT_EQ(boss().active, 1);
  EXPECT_EQ(boss().state, BOSS_ENTRANCE_STATE);
  EXPECT_EQ(boss().cameraMode, 1);
  EXPECT_EQ(boss().hp, 2000);
  EXPECT_EQ(boss().knockbackKind, 0);
  EXPECT_EQ(boss().speed, 5);
  EXPECT_EQ(boss().radius, 1500);
  EXPECT_FLOAT_EQ(boss().pitch, -0.39269909f);
  EXPECT_DOUBLE_EQ(boss().yaw, kHalfPi);
  EXPECT_EQ(musicSlot, 6);

  struct Expected {
    int index;
    int active;
    float scale;
    Vector3 pos;
  };
  const float up = float(3300 * std::cos(kPi / 4)), back = float(25600 - 3300 * std::sin(kPi / 4));
  const Expected parts[] = {
      {BOSS2_BODY, 1, 10, {12800, -5000, 25600}},
      {BOSS2_RIGHT_HAND, 1, 3.5f, {8000, -200, 23200}},
      {BOSS2_RIGHT_FOREARM, 1, 3, {8000, -200, 23200}},
      {BOSS2_RIGHT_ELBOW, 0, 3, {0, 0, 0}},
      {BOSS2_RIGHT_UPPER_ARM, 1, 3, {10800, -5000 + up, back}},
      {BOSS2_LEFT_HAND, 1, 3.5f, {17600, -200, 23200}},
      {BOSS2_LEFT_FOREARM, 1, 3, {17600, -200, 23200}},
      {BOSS2_LEFT_ELBOW, 0, 3, {0, 0, 0}},
      {BOSS2_LEFT_UPPER_ARM, 1, 3, {10800, -5000 + up, back}},
  };
  for (const Expected& e : parts) {
    SCOPED_TRACE(e.index);
    const BossPart& p = part(e.index);
    EXPECT_EQ(p.active, e.active);
    EXPECT_FLOAT_EQ(p.scale, e.scale);
    EXPECT_NEAR(p.pos.x, e.pos.x, 0.01);
    EXPECT_NEAR(p.pos.y, e.pos.y, 0.01);
    EXPECT_NEAR(p.pos.z, e.pos.z, 0.01);
    EXPECT_EQ(p.hitRadius, -5000) << "never hit, never pushing";
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(p.restPos.x, p.pos.x);
    EXPECT_EQ(p.restPos.z, p.pos.z);
  }
  EXPECT_DOUBLE_EQ(part(BOSS2_BODY).yaw, kHalfPi);
  EXPECT_FLOAT_EQ(part(BOSS2_BODY).pitch, -0.78539819f);
  EXPECT_DOUBLE_EQ(part(BOSS2_LEFT_HAND).yaw, kHalfPi);
  EXPECT_EQ(part(9).age, 0) << "a further active part starts over at its place";
  EXPECT_EQ(part(9).restPos.z, 3);
  EXPECT_EQ(part(10).age, 55) << "inactive ones are left alone";

  // The platforms that ride on the hands.
  int platforms = 0;
  for (const FieldObjectGroup& g : fieldObjectGroups) {
    if (g.active != 1) continue;
    ++platforms;
    EXPECT_EQ(g.count, 1);
    const BossPart& hand = part(g.pattern == 101 ? BOSS2_RIGHT_HAND : BOSS2_LEFT_HAND);
    EXPECT_TRUE(g.pattern == 101 || g.pattern == 102) << g.pattern;
    EXPECT_EQ(g.origin.x, hand.pos.x);
    EXPECT_EQ(g.origin.z, hand.pos.z);
  }
  EXPECT_EQ(platforms, 2);

  // Once on the field it does not spawn again on a later pass of the frame.
  boss().state = BOSS2_HEAD_DROP;
  SpawnAndDrawBoss2();
  EXPECT_EQ(boss().state, BOSS2_HEAD_DROP);
}

// The body climbs 20 a frame from -5000 to 1000 while the camera circles it, and neither
// body nor head turns or tilts to the heroine off to its side; on the 301st frame the fight starts
// with the body back at 20 and the radar unit, and the first slam's handler already runs.
TEST_F(Boss2Test, EntranceRaisesTheBodyWithoutTurningAndHandsOver) {
  playerPos = {2000, 200, 9000};
  frameCounter = kBossFrame;
  for (int n = 1; n <= 300; ++n) {
    const FrameLog log = Frame();
    ASSERT_EQ(log.state, BOSS_ENTRANCE_STATE);
    ASSERT_FLOAT_EQ(part(BOSS2_BODY).pos.y, -5000 + 20 * n);
    ASSERT_DOUBLE_EQ(part(BOSS2_BODY).yaw, kHalfPi) << n;
    ASSERT_DOUBLE_EQ(boss().yaw, kHalfPi) << n;
    ASSERT_FLOAT_EQ(boss().pitch, -0.39269909f) << "nor tilts to her";
    // The head rides the swaying body.
    const Vector3 seat = Boss2PointOnBodyAxis(part(BOSS2_BODY), 500);
    ASSERT_FLOAT_EQ(boss().pos.y, seat.y);
    ASSERT_EQ(boss().cameraMode, 1);
  }
  EXPECT_FLOAT_EQ(part(BOSS2_BODY).pos.y, 1000);
  const FrameLog last = Frame();
  EXPECT_EQ(last.t, 300);
  EXPECT_EQ(last.state, BOSS2_RIGHT_SLAM);
  EXPECT_EQ(boss().cameraMode, 0);
  EXPECT_EQ(last.Count(ENEMY_PATTERN_BOSS_RADAR), 1);
  EXPECT_FLOAT_EQ(part(BOSS2_BODY).pos.y, 20);
  // Two skeleton steps in that frame, the entrance's and the slam's, each turning the body.
  EXPECT_NEAR(part(BOSS2_BODY).yaw, kHalfPi + 2 * kBodyTurnStep, 1e-12);
  EXPECT_EQ(boss().stateTimer, 1);
}

// ---------------------------------------------------------------------------------------
// The skeleton step

TEST_F(Boss2Test, BodySwaysTurnsAndWalksHeadFollowsWithinHalfARadian) {
  Fight();
  // Sway: -0.5 at frame 90 of its period, -1.0 at 270.
  PlayerAheadOfBody();
  for (const auto& [frame, pitch] : std::vector<std::pair<int, double>>{{90, -0.5}, {270, -1.0}, {360, -0.75}}) {
    frameCounter = frame;
    UpdateBoss2Skeleton();
    EXPECT_NEAR(part(BOSS2_BODY).pitch, pitch, 1e-6) << frame;
  }

  // The heroine far off to the body's left: the body turns pi/800 a frame, the head pi/400
  // until it leads the body by half a radian, and both walk toward her.
  BossPart& b = part(BOSS2_BODY);
  b.yaw = kHalfPi;
  boss().yaw = kHalfPi;
  boss().speed = 5;
  playerPos = {b.pos.x + 30000, 200, b.pos.z - 1000};
  const Vector3 start = b.pos;
  double lead = 0;
  for (int n = 1; n <= 200; ++n) {
    const double bodyBefore = b.yaw;
    const Vector3 before = b.pos;
    UpdateBoss2Skeleton();
    ASSERT_NEAR(b.yaw - bodyBefore, -kBodyTurnStep, 1e-12);
    // Forward along the turned yaw.
    ASSERT_NEAR(b.pos.x - before.x, std::cos(b.yaw) * 5, 1e-2);
    ASSERT_NEAR(b.pos.z - before.z, -std::sin(b.yaw) * 5, 1e-2);
    lead = std::max(lead, b.yaw - boss().yaw);
  }
  // Half a radian, give or take the angle between her bearings from head and body.
  EXPECT_GT(lead, 0.35) << "the head turned ahead of the body";
  EXPECT_LT(lead, 0.65);
  EXPECT_GT(Length(start, b.pos), 900);

  // Close to her the body stands.
  PlayerAheadOfBody(4000);
  const Vector3 standing = b.pos;
  UpdateBoss2Skeleton();
  EXPECT_EQ(b.pos.x, standing.x);
  EXPECT_EQ(b.pos.z, standing.z);

  // The head keeps its pitch while she is more than 45 degrees above it.
  boss().pitch = 0.3f;
  playerPos.y = boss().pos.y + 50000;
  UpdateBoss2Skeleton();
  EXPECT_FLOAT_EQ(boss().pitch, 0.3f);
  playerPos.y = boss().pos.y + 100;
  UpdateBoss2Skeleton();
  EXPECT_NEAR(boss().pitch, std::atan2(100.0, Boss2HorizontalPlayerDistance(boss().pos)), 1e-3);
}

// In reach and level with its root a hand bends its arm into two 4000-long bones, the right
// elbow out to the right and the left to the left. Out of reach, or too far above or below,
// the bones stay finite: a level arm lies fully stretched toward its hand.
TEST_F(Boss2Test, ArmSolveBendsInReachAndStretchesOutOfReach) {
  Fight();
  PlayerAheadOfBody();
  UpdateBoss2Skeleton();
  struct Case {
    const char* name;
    double ahead, side, up;  // from the arm root, along the body's facing, outward, upward
    bool inReach;
  };
  const Case cases[] = {
      {"in reach, level", 6000, 0, 0, true},
      {"in reach, out to the side", 3000, 4000, 0, true},
      {"far ahead, level", 12000, 0, 0, false},
      {"far out, level", 5000, 9000, 0, false},
      {"high above", 1000, 0, 9000, false},
      {"deep below and far", 14000, 3000, -20000, false},
  };
  struct Arm {
    int hand, forearm, elbow, upper;
    double outward;  // sign of the outward side against the body's right
  };
  const Arm arms[] = {{1, 2, 3, 4, +1}, {5, 6, 7, 8, -1}};
  for (const Case& c : cases) {
    for (const Arm& arm : arms) {
      SCOPED_TRACE(std::string(c.name) + (arm.hand == 1 ? " right" : " left"));
      const double y0 = part(BOSS2_BODY).yaw;
      const Vector3 root = part(arm.upper).pos;
      // Facing (cos y0, -sin y0); the body's right is (-sin y0, -cos y0).
      const double fx = std::cos(y0), fz = -std::sin(y0), rx = -std::sin(y0), rz = -std::cos(y0);
      const double side = c.side * arm.outward;
      part(arm.hand).pos = {float(root.x + fx * c.ahead + rx * side), float(root.y + c.up),
                            float(root.z + fz * c.ahead + rz * side)};
      const Vector3 hand = part(arm.hand).pos;
      UpdateBoss2Skeleton();
      ASSERT_EQ(part(arm.upper).pos.x, root.x) << "the root stands still in these frames";
      const Vector3 elbow = part(arm.elbow).pos;
      for (const int i : {arm.forearm, arm.elbow, arm.upper}) {
        EXPECT_TRUE(Finite(part(i).pos)) << i;
        EXPECT_TRUE(std::isfinite(part(i).yaw)) << i;
        EXPECT_TRUE(std::isfinite(part(i).pitch)) << i;
      }
      if (c.up == 0) {
        EXPECT_NEAR(Length(root, elbow), 4000, 1.0);
        if (c.inReach) {
          EXPECT_NEAR(Length(hand, elbow), 4000, 1.0);
          // The elbow sits out to its own side of the line from root to hand.
          const double hx = hand.x - root.x, hz = hand.z - root.z;
          const double ex = elbow.x - root.x, ez = elbow.z - root.z;
          const double cross = hx * ez - hz * ex;
          const double rightCross = hx * rz - hz * rx;
          EXPECT_GT(cross * rightCross * arm.outward, 0);
        } else {
          // Stretched: the elbow on the straight line to the hand, the forearm pointing back.
          const double k = 4000 / Length(root, hand);
          EXPECT_NEAR(elbow.x, root.x + (hand.x - root.x) * k, 2.0);
          EXPECT_NEAR(elbow.z, root.z + (hand.z - root.z) * k, 2.0);
          const double back = std::atan2(elbow.x - hand.x, elbow.z - hand.z) - kHalfPi;
          EXPECT_NEAR(part(arm.forearm).yaw, back, 1e-4);
        }
      }
      EXPECT_EQ(part(arm.forearm).pos.y, hand.y) << "the forearm hangs from the hand";
    }
  }
}

// A hand drifts back a 300th of the way to its rest point, 7500 from the body at pi/5 to its
// side, when it is out of reach or when its upper arm's yaw falls below the body's.
TEST_F(Boss2Test, AHandDriftsBackWhenOutOfReachOrItsUpperArmTurnsBelowTheBody) {
  Fight();
  BossPart& b = part(BOSS2_BODY);
  struct Case {
    const char* name;
    double bodyYaw;
    double ahead, side;  // from the right arm root
    bool drifts;
  };
  const Case cases[] = {
      // Facing +x, a hand straight ahead bends the elbow ahead and to the right: the upper
      // arm's yaw stays above 0.
      {"in reach, elbow ahead", 0.0, 6000, 0, false},
      {"in reach, elbow behind", 0.0, -3000, 2000, true},
      {"out of reach", 0.0, 9000, 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.yaw = c.bodyYaw;
    PlayerAheadOfBody();
    UpdateBoss2Skeleton();
    const Vector3 root = part(BOSS2_RIGHT_UPPER_ARM).pos;
    const double fx = std::cos(b.yaw), fz = -std::sin(b.yaw), rx = -std::sin(b.yaw), rz = -std::cos(b.yaw);
    BossPart& hand = part(BOSS2_RIGHT_HAND);
    hand.pos = {float(root.x + fx * c.ahead + rx * c.side), root.y, float(root.z + fz * c.ahead + rz * c.side)};
    const Vector3 before = hand.pos;
    UpdateBoss2Skeleton();
    ASSERT_EQ(b.yaw, c.bodyYaw);
    const double restX = b.pos.x + std::cos(b.yaw + 0.6283185364226757) * 7500;
    const double restZ = b.pos.z - std::sin(b.yaw + 0.6283185364226757) * 7500;
    if (c.drifts) {
      EXPECT_NEAR(hand.pos.x, before.x - (before.x - restX) / 300, 0.01);
      EXPECT_NEAR(hand.pos.z, before.z - (before.z - restZ) / 300, 0.01);
    } else {
      EXPECT_EQ(hand.pos.x, before.x);
      EXPECT_EQ(hand.pos.z, before.z);
    }
    EXPECT_EQ(hand.pos.y, before.y);
  }
}

// Whole turns bring an angle into [-pi, pi]; an angle no turn can bring there ends the loop
// as it came, and the skeleton step with such a yaw still returns.
TEST_F(Boss2Test, AngleWrapEndsOnEveryInput) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double in, out;
  };
  const Case cases[] = {
      {0.5, 0.5},
      {kPi, kPi},
      {-kPi, -kPi},
      {4.0, 4.0 - kFullTurn},
      {-10.0, -10.0 + 2 * kFullTurn},
      {3 * kFullTurn + 0.25, 0.25},
  };
  for (const Case& c : cases) EXPECT_NEAR(EnemyMotion::WrapAngle(c.in), c.out, 1e-9) << c.in;
  EXPECT_TRUE(std::isnan(EnemyMotion::WrapAngle(nan)));
  EXPECT_EQ(EnemyMotion::WrapAngle(inf), inf);
  EXPECT_EQ(EnemyMotion::WrapAngle(-inf), -inf);
  for (const double huge : {1e17, -1e17, 1e300}) {
    const double w = EnemyMotion::WrapAngle(huge);
    EXPECT_GE(w, -kPi) << huge;
    EXPECT_LE(w, kPi) << huge;
  }

  Fight();
  for (const double bad : {nan, inf, 1e300}) {
    boss().yaw = bad;
    part(BOSS2_RIGHT_HAND).yaw = bad;
    UpdateBoss2Skeleton();
    Enter(BOSS2_HEAD_DAZED, 10, 0);
    UpdateBoss2();
    Enter(BOSS2_RIGHT_SLAM, 300, 5);
    UpdateBoss2();
  }
  SUCCEED() << "every step returned";
}

// ---------------------------------------------------------------------------------------
// Move timelines

// Each slam: the frames of its skull shots, the frame it lands on (from a hand at rest on
// the ground, the heroine out of its path) and what it moves on to.
TEST_F(Boss2Test, HandSlamTimelines) {
  struct Case {
    int state;
    int startT;
    int knockbackKind;
    std::vector<int> shots;
    int liftTo;  // the hand's height at the slam start (from t = 0)
    int landsAt;
    int next;        // the state after the landing
    int hand;        // the hand that slams
    bool headDrop;   // a homing-bullet emitter with the landing
  };
  const Case cases[] = {
      {BOSS2_RIGHT_SLAM, 0, 0, {36, 42, 48, 54, 60}, 4800, 275, BOSS2_LEFT_SLAM, 1, false},
      {BOSS2_LEFT_SLAM, 0, 0, {36, 42, 48, 54, 60}, 4800, 275, BOSS2_RIGHT_SLAM, 5, false},
      {BOSS2_RIGHT_SLAM_PHASE2, 0, 0, {36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 102, 108, 114, 120}, 4800, 177,
       BOSS2_LEFT_SLAM_PHASE2, 1, false},
      {BOSS2_LEFT_SLAM_PHASE2, 0, 0, {36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96, 102, 108, 114, 120}, 4800, 177,
       BOSS2_RIGHT_SLAM_PHASE2, 5, false},
      {BOSS2_FINAL_PHASE, 0, 0, {36, 42, 48, 54, 60, 66, 72, 78}, 6000, 80, BOSS2_FINAL_PHASE, 1, true},
      {BOSS2_FINAL_PHASE, 0, 1, {}, 6000, 80, BOSS2_FINAL_PHASE, 5, true},
      // After a daze: phase 2 rises only a few frames, the final phase drops at once.
      {BOSS2_RIGHT_SLAM_PHASE2, 140, 0, {}, 0, 153, BOSS2_LEFT_SLAM_PHASE2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " from t " << c.startT << " count " << c.knockbackKind);
    FightAnew();
    PlayerAheadOfBody(-2000);  // behind the body: no hand steers to her
    Enter(c.state, c.startT, 0);
    boss().knockbackKind = c.knockbackKind;
    part(c.hand).pos.y = 0;
    std::vector<int> shots;
    float top = 0;
    int landedAt = -1;
    FrameLog landing;
    for (int i = 0; i < 400 && landedAt < 0; ++i) {
      const FrameLog log = Frame();
      if (log.Count(105) > 0) shots.push_back(log.t);
      top = std::max(top, part(c.hand).pos.y);
      if (log.Count(104) > 0) {
        landedAt = log.t;
        landing = log;
      } else {
        ASSERT_GE(part(c.hand).pos.y, 0) << log.t;
      }
    }
    EXPECT_EQ(shots, c.shots);
    EXPECT_EQ(landedAt, c.landsAt);
    if (c.startT == 0) {
      // Lifted that far, then a little further while the fall term overtakes the rise.
      EXPECT_GE(top, c.liftTo);
      EXPECT_LT(top, c.liftTo + 200);
    }
    EXPECT_EQ(landing.state, c.next);
    EXPECT_EQ(landing.Count(104), 1);
    EXPECT_EQ(landing.Count(106), c.headDrop ? 1 : 0);
    EXPECT_EQ(landing.sound, 14);
    EXPECT_EQ(part(c.hand).pos.y, 0);
    // The ring of bullets starts 1200 ahead of the landed hand, 200 up (give or take the
    // drift of the next slam's skeleton step in the same frame).
    const BossPart& h = part(c.hand);
    for (const EnemyGroup& g : landing.groups) {
      if (g.pattern != 104) continue;
      EXPECT_NEAR(g.origin.x, h.pos.x + std::cos(h.yaw) * 1200, 10);
      EXPECT_NEAR(g.origin.y, 200, 1e-3);
      EXPECT_NEAR(g.origin.z, h.pos.z - std::sin(h.yaw) * 1200, 10);
    }
    if (c.state == BOSS2_FINAL_PHASE) {
      EXPECT_EQ(boss().knockbackKind, c.knockbackKind + 1);
    }
  }
}

// A landing knocks her back only in its landing frame, only when she stands within 1000 of
// the impact point ahead of the hand, and not while dashing, within 120 frames of her last
// hit or already down. The heading points away from the hand itself.
TEST_F(Boss2Test, ALandingHandHitsTheHeroineUnderItsImpactPoint) {
  // The same landing frame is replayed with her in different places: a hand easing to its
  // rest point moves the same way wherever she stands outside its path.
  struct Player {
    int dash, stateAge, state;
  };
  const auto replay = [&](const Vector3& where, const Player& she) {
    playerPos = {12800, 200, 6400};
    FightAnew();
    frameCounter = 20000;
    Enter(BOSS2_RIGHT_SLAM_PHASE2, 170, 0);
    part(BOSS2_RIGHT_HAND).pos.y = 5;
    playerPos = where;
    dashState = she.dash;
    playerStateAge = she.stateAge;
    playerState = she.state;
    playerHp = 100;
    playerSpeed = 0;
    fallCounter = 40;
    return Frame();
  };
  // Off to the body's right, as the impact point will be, so that the body turns alike.
  const FrameLog probe = replay({2000, 200, 24000}, {1, 1000, PLAYER_NORMAL});
  ASSERT_EQ(probe.state, BOSS2_LEFT_SLAM_PHASE2) << "landed";
  // The landed hand and its impact point, from the ring of bullets that starts 200 above
  // the impact point; the next slam's skeleton step drifts the hand on in the same frame.
  ASSERT_EQ(probe.Count(104), 1);
  Vector3 impact{};
  for (const EnemyGroup& g : probe.groups) {
    if (g.pattern == 104) impact = {g.origin.x, 200, g.origin.z};
  }
  const double handYaw = part(BOSS2_RIGHT_HAND).yaw;
  const Vector3 landedAt{float(impact.x - std::cos(handYaw) * 1200), 0, float(impact.z + std::sin(handYaw) * 1200)};
  const Vector3 handAt = part(BOSS2_RIGHT_HAND).pos;

  struct Case {
    const char* name;
    Vector3 offset;
    int dash, stateAge, state;
    bool hit;
  };
  const Case cases[] = {
      {"under the impact point", {0, 0, 0}, 0, 1000, PLAYER_NORMAL, true},
      {"950 to the side", {0, 0, 950}, 0, 1000, PLAYER_NORMAL, true},
      {"1100 to the side", {0, 0, 1100}, 0, 1000, PLAYER_NORMAL, false},
      {"dashing", {0, 0, 0}, 1, 1000, PLAYER_NORMAL, false},
      {"hit 120 frames ago", {0, 0, 0}, 0, 120, PLAYER_NORMAL, false},
      {"knocked back long ago", {0, 0, 0}, 0, 121, PLAYER_GETTING_UP, true},
      {"down", {0, 0, 0}, 0, 1000, PLAYER_DOWN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 where{impact.x + c.offset.x, impact.y + c.offset.y, impact.z + c.offset.z};
    const FrameLog log = replay(where, {c.dash, c.stateAge, c.state});
    // The ease toward the rest point does not depend on where she stands.
    ASSERT_EQ(part(BOSS2_RIGHT_HAND).pos.x, handAt.x);
    ASSERT_EQ(part(BOSS2_RIGHT_HAND).pos.z, handAt.z);
    if (c.hit) {
      EXPECT_EQ(playerState, PLAYER_KNOCKBACK);
      EXPECT_EQ(playerHp, 70);
      EXPECT_EQ(playerSpeed, 200);
      EXPECT_EQ(playerVerticalSpeed, 50);
      EXPECT_EQ(fallCounter, 1) << "0, then the timer pass";
      EXPECT_EQ(log.sound, 16);
      EXPECT_FLOAT_EQ(shakeStrength, 0.5f);
      EXPECT_NEAR(playerHeading, std::atan2(where.z - landedAt.z, where.x - landedAt.x), 1e-3)
          << "away from the hand, not from the impact point";
    } else {
      EXPECT_EQ(playerHp, 100);
      EXPECT_EQ(playerState, c.state);
      EXPECT_EQ(log.sound, 14);
    }
  }
}

// Within 3000 of the point 7000 ahead of the body she draws a falling hand after her.
TEST_F(Boss2Test, AFallingHandSteersToTheHeroineInFrontOfTheBody) {
  Fight();
  PlayerAheadOfBody(7000);
  playerPos.x += 1500;
  Enter(BOSS2_RIGHT_SLAM, 241, 5);
  part(BOSS2_RIGHT_HAND).pos.y = 4000;
  const Vector3 before = part(BOSS2_RIGHT_HAND).pos;
  Frame();
  const Vector3 after = part(BOSS2_RIGHT_HAND).pos;
  // A twentieth of the way to her (give or take the skeleton's drift of a few units).
  EXPECT_NEAR(after.x, before.x - (before.x - playerPos.x) / 20, 10);
  EXPECT_NEAR(after.z, before.z - (before.z - playerPos.z) / 20, 10);
  EXPECT_FLOAT_EQ(after.y, before.y + 40 - 10) << "rise 40, fall (241 - 240) x 10";
}

// The head falls off the body ever faster, lands at 210 with ring, shake, minions and
// homing bullets, re-aims at her and hops at 7 times its speed; it lies dazed after 1000
// frames or once its hit points pass the threshold.
TEST_F(Boss2Test, HeadDropTimelines) {
  struct Case {
    int state;
    float speed;
    int minions;
    float exitHp;
    int exitState;
    float exitSpeed;
  };
  const Case cases[] = {
      {BOSS2_HEAD_DROP, 20, 2, 0, BOSS2_HEAD_DAZED, 0},
      {BOSS2_HEAD_DROP_PHASE2, 10, 1, 500, BOSS2_HEAD_DAZED_PHASE2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    FightAnew();
    playerPos = {12800, 200, 9000};
    Enter(c.state, 0, c.speed);
    const Vector3 bodyAt = part(BOSS2_BODY).pos;
    const double bodyYaw = part(BOSS2_BODY).yaw;
    std::vector<int> landings;
    int exitT = -1;
    for (int i = 0; i < 1100 && exitT < 0; ++i) {
      const float y = boss().pos.y;
      const float x = boss().pos.x;
      const FrameLog log = Frame();
      if (log.state != c.state) {
        exitT = log.t;
        break;
      }
      if (log.Count(14) > 0) {
        landings.push_back(log.t);
        EXPECT_EQ(log.Count(106), 1);
        EXPECT_EQ(log.sound, 14);
        for (const EnemyGroup& g : log.groups) {
          if (g.pattern == 14) {
            EXPECT_EQ(g.unitCount, c.minions);
          }
          if (g.pattern == 106) {
            EXPECT_EQ(g.origin.y, 10);
          }
        }
        EXPECT_EQ(boss().hitTimer, 1) << "restarted by the landing";
        EXPECT_NEAR(boss().yaw, Boss2YawTowardPlayer(boss().pos.x, boss().pos.z), 0.05) << "re-aimed";
      } else if (log.t <= 60) {
        // Before the hops it only falls: by hitTimer x 10 x g.
        EXPECT_LE(boss().pos.y, y);
        EXPECT_EQ(boss().pos.x, x);
      }
    }
    EXPECT_FALSE(landings.empty());
    EXPECT_EQ(exitT, 1001) << "the drop ends after 1000 frames";
    EXPECT_EQ(boss().state, c.exitState);
    EXPECT_EQ(boss().speed, c.exitSpeed);
    EXPECT_EQ(part(BOSS2_BODY).pos.x, bodyAt.x) << "the body stands while the head is off";
    EXPECT_EQ(part(BOSS2_BODY).yaw, bodyYaw);

    // Hit points below the threshold end it at once.
    Enter(c.state, 5, c.speed);
    boss().hp = c.exitHp - 1;
    const FrameLog out = Frame();
    EXPECT_EQ(out.state, c.exitState);
    boss().hp = 2000;
  }
}

// The hop: 7 x speed up, speed along the yaw, rolling forward 0.1047 a frame.
TEST_F(Boss2Test, AHoppingHeadRollsForwardAlongItsYaw) {
  Fight();
  Enter(BOSS2_HEAD_DROP, 100, 20);
  boss().pos = {12800, 5000, 20000};
  boss().yaw = 0.3;
  boss().pitch = 0;
  boss().hitTimer = 4;
  UpdateBoss2();
  EXPECT_NEAR(boss().pos.x, 12800 + std::cos(-0.3) * 20, 1e-2);
  EXPECT_NEAR(boss().pos.z, 20000 + std::sin(-0.3) * 20, 1e-2);
  EXPECT_NEAR(boss().pos.y, 5000 - 4 * 10 * 0.1 + 20 * 7 - 4 * 10 * 0.1, 1e-2);
  EXPECT_NEAR(boss().pitch, -0.10471975451, 1e-6);
}

// A phase-2 head that reaches the ground before t = 61 lands again in every frame until the
// hops begin, each time with its ring, minions and homing bullets.
TEST_F(Boss2Test, AnEarlyPhase2LandingRepeatsEveryFrameUntilTheHops) {
  Fight();
  Enter(BOSS2_HEAD_DROP_PHASE2, 0, 10);
  boss().pos.y = 231;  // 229, 225, 219, 211, then 201: landed at t = 5
  std::vector<int> landings;
  for (int i = 0; i < 70; ++i) {
    const FrameLog log = Frame();
    if (log.Count(14) > 0) landings.push_back(log.t);
  }
  ASSERT_FALSE(landings.empty());
  const int first = landings.front();
  EXPECT_LT(first, 10);
  std::vector<int> expected;
  for (int t = first; t <= 61; ++t) expected.push_back(t);
  ASSERT_GE(landings.size(), expected.size());
  EXPECT_EQ(std::vector<int>(landings.begin(), landings.begin() + expected.size()), expected);
  EXPECT_TRUE(landings.size() == expected.size() || landings[expected.size()] > 62) << "the hops break the run";
}

// The daze: stars at t = 1, the head easing a hundredth a frame back to its seat, turning to
// her until t = 200, minions every 10 frames from 210 to 400, and at 401 the next slams start
// at t = 140 in the same frame.
TEST_F(Boss2Test, DazeTimelines) {
  struct Case {
    int state, next;
    float nextSpeed;
    int timerAfter;  // after the frame's timer pass
  };
  const Case cases[] = {
      {BOSS2_HEAD_DAZED, BOSS2_RIGHT_SLAM_PHASE2, 0, 141},
      // The final phase's first slam lands in that same frame.
      {BOSS2_HEAD_DAZED_PHASE2, BOSS2_FINAL_PHASE, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    FightAnew();
    playerPos = {4000, 200, 12000};
    Enter(c.state, 0, 0);
    boss().pos = {12000, 210, 15000};
    boss().yaw = 0;
    std::vector<int> stars, minions;
    int turnedUntil = -1;
    FrameLog last;
    for (int i = 0; i < 450; ++i) {
      const Vector3 seat = Boss2PointOnBodyAxis(part(BOSS2_BODY), 500);
      const Vector3 head = boss().pos;
      const double yaw = boss().yaw;
      last = Frame();
      if (last.stateBefore != c.state) break;
      if (last.state != c.state) break;
      ASSERT_NEAR(boss().pos.x, head.x - (head.x - seat.x) / 100, 0.01);
      ASSERT_NEAR(boss().pos.y, head.y - (head.y - seat.y) / 100, 0.01);
      if (boss().yaw != yaw) turnedUntil = last.t;
      for (const FieldObjectGroup& g : last.objects) {
        if (g.pattern == 123) {
          stars.push_back(last.t);
          EXPECT_EQ(g.objects[0].param, 250);
        }
      }
      if (last.Count(13) > 0) {
        minions.push_back(last.t);
        for (const EnemyGroup& g : last.groups) {
          if (g.pattern == 13) {
            EXPECT_EQ(g.unitCount, 2);
          }
        }
      }
    }
    EXPECT_EQ(stars, std::vector<int>{1});
    EXPECT_EQ(turnedUntil, 199);
    std::vector<int> expectedMinions;
    for (int t = 210; t <= 400; t += 10) expectedMinions.push_back(t);
    EXPECT_EQ(minions, expectedMinions) << "20 minion groups";
    EXPECT_EQ(last.t, 401);
    EXPECT_EQ(last.state, c.next);
    EXPECT_EQ(boss().stateTimer, c.timerAfter) << "entered at 140";
    EXPECT_EQ(boss().speed, c.nextSpeed);
  }
}

// ---------------------------------------------------------------------------------------
// States passed within one frame

// Handlers run in ascending state order, each on the state the one before left, so one
// frame can pass several states; a move to a lower state waits for the next frame.
TEST_F(Boss2Test, OneFrameCanPassSeveralStates) {
  struct Case {
    const char* name;
    int state, t;
    float hp;
    int knockbackKind;
    float handY;  // the slamming hand's height (lands this frame when low)
    int after;
    int timerAfter;  // the state timer at the end of the frame, before the timer pass
  };
  const Case cases[] = {
      {"right lands, left starts", BOSS2_RIGHT_SLAM, 280, 2000, 0, 5, BOSS2_LEFT_SLAM, 0},
      {"left lands, right waits", BOSS2_LEFT_SLAM, 280, 2000, 0, 5, BOSS2_RIGHT_SLAM, 0},
      {"phase-1 slam hurt into the head drop", BOSS2_RIGHT_SLAM, 10, 1400, 0, 3000, BOSS2_HEAD_DROP, 0},
      {"beaten daze through 6, 8 and 9", BOSS2_HEAD_DAZED, 401, -10, 0, 3000, BOSS2_HEAD_DAZED_PHASE2, 0},
      {"lively daze into phase 2", BOSS2_HEAD_DAZED, 401, 1500, 0, 3000, BOSS2_RIGHT_SLAM_PHASE2, 140},
      {"beaten final daze into the defeat", BOSS2_HEAD_DAZED_PHASE2, 401, -10, 0, 3000, BOSS2_DEFEAT, 0},
      {"final right slam lands, left follows", BOSS2_FINAL_PHASE, 70, 2000, 2, 5, BOSS2_FINAL_PHASE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FightAnew();
    PlayerAheadOfBody(-2000);
    Enter(c.state, c.t, 0);
    boss().hp = c.hp;
    boss().knockbackKind = c.knockbackKind;
    part(BOSS2_RIGHT_HAND).pos.y = c.handY;
    part(BOSS2_LEFT_HAND).pos.y = c.handY;
    const double yaw = part(BOSS2_BODY).yaw;
    ZeroTable(enemyGroups);
    UpdateBoss2();
    EXPECT_EQ(boss().state, c.after);
    EXPECT_EQ(boss().stateTimer, c.timerAfter);
    if (c.after == BOSS2_LEFT_SLAM) {
      EXPECT_NEAR(std::fabs(part(BOSS2_BODY).yaw - yaw), 2 * kBodyTurnStep, 1e-9) << "two skeleton steps";
    }
    if (c.after == BOSS2_DEFEAT) {
      EXPECT_EQ(boss().cameraMode, 2) << "the defeat began in the same frame";
    }
    if (c.state == BOSS2_FINAL_PHASE) {
      EXPECT_EQ(boss().knockbackKind, 3);
      EXPECT_EQ(part(BOSS2_LEFT_HAND).pos.y, c.handY) << "the left hand does not move at t = 0";
    }
  }
}

// The final phase: ten slams alternating right and left, then skull shots every 45 frames
// until the timer passes 600 and the series starts again with the right hand.
TEST_F(Boss2Test, FinalPhaseSlamsTenTimesThenShootsThenStartsOver) {
  Fight();
  PlayerAheadOfBody(-2000);
  Enter(BOSS2_FINAL_PHASE, 0, 0);
  boss().knockbackKind = 0;
  std::vector<int> hands;
  std::vector<int> shotsAfterTen;
  bool restarted = false;
  for (int i = 0; i < 2000 && !restarted; ++i) {
    const int countBefore = boss().knockbackKind;
    const FrameLog log = Frame();
    for (const EnemyGroup& g : log.groups) {
      if (g.pattern != 104) continue;
      const double toRight = Length(g.origin, part(BOSS2_RIGHT_HAND).pos);
      const double toLeft = Length(g.origin, part(BOSS2_LEFT_HAND).pos);
      hands.push_back(toRight < toLeft ? 1 : 5);
    }
    if (countBefore >= 10 && log.Count(105) > 0) shotsAfterTen.push_back(log.t);
    if (countBefore >= 10 && boss().knockbackKind == 0) restarted = true;
  }
  const std::vector<int> expected = {1, 5, 1, 5, 1, 5, 1, 5, 1, 5};
  EXPECT_EQ(hands, expected);
  std::vector<int> every45;
  for (int t = 45; t <= 600; t += 45) every45.push_back(t);
  EXPECT_EQ(shotsAfterTen, every45);
  ASSERT_TRUE(restarted);
  EXPECT_EQ(boss().stateTimer, 1) << "back to 0 past 600, then the timer pass";
  // The next slam is the right hand's again.
  const FrameLog next = Frame();
  EXPECT_GT(part(BOSS2_RIGHT_HAND).pos.y, 0);
  EXPECT_EQ(part(BOSS2_LEFT_HAND).pos.y, 0);
  (void)next;
}

// On a phase change by damage the boss goes on with the next phase's speed, and only the
// left-hand slams call it out with sound 14.
TEST_F(Boss2Test, DamageMovesTheSlamsOnWithTheirSpeedAndSound) {
  struct Case {
    int state;
    float hp;
    int next;
    float speed;
    int sound;
  };
  const Case cases[] = {
      {BOSS2_RIGHT_SLAM, 1499, BOSS2_HEAD_DROP, 20, 0},
      {BOSS2_LEFT_SLAM, 1499, BOSS2_HEAD_DROP, 20, 14},
      {BOSS2_RIGHT_SLAM, 1500, BOSS2_RIGHT_SLAM, 0, 0},
      {BOSS2_RIGHT_SLAM_PHASE2, 999, BOSS2_HEAD_DROP_PHASE2, 10, 0},
      {BOSS2_LEFT_SLAM_PHASE2, 999, BOSS2_HEAD_DROP_PHASE2, 10, 14},
      {BOSS2_HEAD_DROP, 1, BOSS2_HEAD_DROP, 20, 0},
      {BOSS2_HEAD_DROP_PHASE2, 499, BOSS2_HEAD_DAZED_PHASE2, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " at " << c.hp);
    FightAnew();
    PlayerAheadOfBody(-2000);
    Enter(c.state, 10, c.state == BOSS2_HEAD_DROP ? 20 : 0);
    boss().pos.y = 3000;
    boss().hp = c.hp;
    soundRequest = 0;
    // Only the handler itself: the daze that follows a head drop would move on further.
    switch (c.state) {
      case BOSS2_RIGHT_SLAM: UpdateBoss2RightHandSlam(); break;
      case BOSS2_LEFT_SLAM: UpdateBoss2LeftHandSlam(); break;
      case BOSS2_RIGHT_SLAM_PHASE2: UpdateBoss2RightHandSlamPhase2(); break;
      case BOSS2_LEFT_SLAM_PHASE2: UpdateBoss2LeftHandSlamPhase2(); break;
      case BOSS2_HEAD_DROP: UpdateBoss2HeadDrop(); break;
      case BOSS2_HEAD_DROP_PHASE2: UpdateBoss2HeadDropPhase2(); break;
    }
    EXPECT_EQ(boss().state, c.next);
    EXPECT_EQ(boss().speed, c.speed);
    EXPECT_EQ(soundRequest, c.sound);
  }
}

// With every enemy group and field-object group in use the emitters, minions and stars are
// dropped and the moves go on: no record taken over, the daze and the slam end as always.
TEST_F(Boss2Test, FullTablesDropTheRequestsAndTheMovesGoOn) {
  Fight();
  PlayerAheadOfBody(-2000);
  const auto fill = [] {
    for (EnemyGroup& g : enemyGroups) {
      g.active = 1;
      g.pattern = 1;
    }
    for (FieldObjectGroup& g : fieldObjectGroups) {
      g.active = 1;
      g.pattern = 1;
    }
  };
  const auto untouched = [] {
    for (const EnemyGroup& g : enemyGroups) {
      if (g.pattern != 1) return false;
    }
    for (const FieldObjectGroup& g : fieldObjectGroups) {
      if (g.pattern != 1) return false;
    }
    return true;
  };
  // The daze's stars (t = 1) and minions (t = 210), a landing slam with its ring of bullets
  // and its homing burst, and a landing head.
  struct Step {
    int state, t;
    float handY, headY;
    int after;
  };
  const Step steps[] = {
      {BOSS2_HEAD_DAZED, 1, 0, 3000, BOSS2_HEAD_DAZED},
      {BOSS2_HEAD_DAZED, 210, 0, 3000, BOSS2_HEAD_DAZED},
      {BOSS2_HEAD_DAZED, 401, 0, 3000, BOSS2_RIGHT_SLAM_PHASE2},
      {BOSS2_FINAL_PHASE, 70, 5, 3000, BOSS2_FINAL_PHASE},
      {BOSS2_HEAD_DROP, 10, 0, 100, BOSS2_HEAD_DROP},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.state << " at " << step.t);
    fill();
    Enter(step.state, step.t, 20);
    boss().knockbackKind = 0;
    part(BOSS2_RIGHT_HAND).pos.y = step.handY;
    boss().pos.y = step.headY;
    UpdateBoss2();
    EXPECT_EQ(boss().state, step.after);
    EXPECT_TRUE(untouched());
  }
  EXPECT_EQ(boss().hitTimer, 0) << "the head landed";
}

// ---------------------------------------------------------------------------------------
// Hits, defeat and time-up

// Only the head is hit: a blow by the chain's step on the head, nothing on the body, the
// hands or the arm bones; a shot takes 1.1 and squashes it for one frame. In the final phase
// a blow rewrites the slam counter.
TEST_F(Boss2Test, OnlyTheHeadTakesDamage) {
  Fight();
  Enter(BOSS2_FINAL_PHASE, 50, 10);
  boss().knockbackKind = 8;
  struct Case {
    const char* name;
    int target;  // -1 the head, else a part
    int step;
    float damage;
    int counter;
  };
  const Case cases[] = {
      {"first blow on the head", -1, 1, 10, 1},
      {"sixth blow on the head", -1, 6, 30, 2},
      {"finisher on the head", -1, 7, 50, 3},
      {"finisher on the body", BOSS2_BODY, 7, 0, 8},
      {"finisher on the right hand", BOSS2_RIGHT_HAND, 7, 0, 8},
      {"finisher on the left forearm", BOSS2_LEFT_FOREARM, 7, 0, 8},
      {"finisher on the right upper arm", BOSS2_RIGHT_UPPER_ARM, 7, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boss().hp = 2000;
    boss().knockbackKind = 8;
    const Vector3 target = c.target < 0 ? boss().pos : part(c.target).pos;
    // She swings from 200 behind the target, facing it.
    playerHeading = 0;
    playerPos = {target.x - 200, target.y, target.z};
    playerHp = 100;
    meleeStep = c.step;
    meleeFrame = 9;
    ResolveMeleeHits();
    EXPECT_FLOAT_EQ(2000 - boss().hp, c.damage);
    EXPECT_EQ(boss().knockbackKind, c.counter);
    for (int i = 0; i < BOSS2_PART_COUNT; ++i) EXPECT_EQ(part(i).hp, 0) << i;
  }

  // A shot: 1.1 off and a 5 % squash, undone by the next draw step.
  boss().hp = 2000;
  ZeroTable(playerShots);
  ZeroTable(hitSparks);
  playerShots[0].active = 1;
  playerShots[0].position = {boss().pos.x, boss().pos.y, boss().pos.z};
  ResolvePlayerShotHits();
  EXPECT_FLOAT_EQ(boss().hp, 2000 - 1.1f);
  EXPECT_FLOAT_EQ(boss().scale, 9.5f);
  SpawnAndDrawBoss2();
  EXPECT_EQ(boss().scale, 10);
}

// Beaten in the final phase: sound 14, the defeat at once with the orbit camera, rays at 50,
// 100 and 150, the roar at 180, ten bursts, and past 300 the boss leaves and the stage is
// cleared. Body and arms stand frozen meanwhile, and the camera circles the head.
TEST_F(Boss2Test, DefeatSequenceWithTheOrbitCamera) {
  Fight();
  Enter(BOSS2_FINAL_PHASE, 100, 10);
  boss().knockbackKind = 10;
  boss().hp = -1;
  enemyGroups[7].active = 1;
  const FrameLog first = Frame();
  EXPECT_EQ(first.state, BOSS2_DEFEAT);
  EXPECT_EQ(boss().cameraMode, 2);
  EXPECT_TRUE(first.groups.empty()) << "the combat tables were cleared";
  BossPart frozen[BOSS2_PART_COUNT];
  std::copy(bossParts, bossParts + BOSS2_PART_COUNT, frozen);
  const Vector3 head = boss().pos;

  std::vector<int> rays;
  int roar = -1;
  int endedAt = -1;
  for (int i = 0; i < 400 && boss().active == 1; ++i) {
    const int t = boss().stateTimer;
    const FrameLog log = Frame();
    UpdateGameplayCamera();
    if (boss().active == 1) {
      // The eye circles 6400 out, rising 10 a frame from 1500, looking at the head.
      const double dx = cameraPos.x - head.x, dz = cameraPos.z - head.z;
      ASSERT_NEAR(std::sqrt(dx * dx + dz * dz), 6400, 1);
      ASSERT_NEAR(cameraPos.y, (t + 1) * 10 + 1500, 1e-3);
    }
    if (log.sound == 22) rays.push_back(t);
    if (log.sound == 28) roar = t;
    if (boss().active == 0) endedAt = t;
    for (int p = 0; p < BOSS2_PART_COUNT; ++p) {
      ASSERT_EQ(part(p).pos.x, frozen[p].pos.x);
      ASSERT_EQ(part(p).yaw, frozen[p].yaw);
    }
  }
  EXPECT_EQ(rays, (std::vector<int>{50, 100, 150}));
  EXPECT_EQ(roar, 180);
  EXPECT_EQ(endedAt, 301);
  EXPECT_EQ(stageCleared, 1);
  EXPECT_EQ(bossTime, frameCounter - 1 - kBossFrame);
  for (const RayTarget& r : rayTargets) EXPECT_EQ(r.active, 0);
  // Gone: neither drawn nor updated.
  const Vector3 gone = boss().pos;
  Frame();
  EXPECT_EQ(boss().pos.x, gone.x);
}

// Time-up at frame 50000, also over a defeat under way: the skeleton keeps moving, and from
// 50501 the defeat runs from t = 1 without the orbit camera.
TEST_F(Boss2Test, TimeUpKeepsTheSkeletonMovingAndEndsInTheDefeat) {
  Fight();
  Enter(BOSS2_DEFEAT, 120, 0);
  boss().cameraMode = 0;
  frameCounter = 50000;
  playerPos = {2000, 200, 2000};
  FrameLog log = Frame();
  EXPECT_EQ(log.stateBefore, BOSS2_TIME_UP) << "forced by the draw step";
  const double yaw = part(BOSS2_BODY).yaw;
  log = Frame();
  EXPECT_NE(part(BOSS2_BODY).yaw, yaw) << "the skeleton still turns";
  while (frameCounter < 50501) Frame();
  log = Frame();
  EXPECT_EQ(log.state, BOSS2_DEFEAT);
  EXPECT_EQ(log.sound, 14);
  EXPECT_EQ(boss().stateTimer, 1);
  EXPECT_EQ(boss().cameraMode, 0) << "no orbit after a time-up";
  while (boss().active == 1 && frameCounter < 51000) Frame();
  EXPECT_EQ(stageCleared, 1);
  EXPECT_EQ(bossTime, 50802 - kBossFrame) << "the defeat starts at 1 on frame 50502";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The whole fight through the real play frame

namespace {

using boss_fight::FightEnd;
using boss_fight::FightOptions;
using boss_fight::FightReport;
using Boss2Fight = boss_fight::BossFightTest;

// Boss 2's own records stay within what its code reads: a known state, its parts at their
// roles, its slam counter small.
void CheckBoss2Records(std::vector<std::string>& faults) {
  static const int kStates[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 20, 21};
  const BossRecord& b = bossRecords[1];
  if (std::find(std::begin(kStates), std::end(kStates), b.state) == std::end(kStates)) {
    faults.push_back("boss 2 state " + std::to_string(b.state));
  }
  if (b.knockbackKind < 0 || b.knockbackKind > 10) faults.push_back("slam counter " + std::to_string(b.knockbackKind));
  if (b.active == 1) {
    for (int i = 0; i < BOSS2_PART_COUNT; ++i) {
      const bool shown = i != BOSS2_RIGHT_ELBOW && i != BOSS2_LEFT_ELBOW;
      if ((bossParts[i].active == 1) != shown) faults.push_back("part " + std::to_string(i) + " active");
    }
  }
}

// The heroine's rod reaches the head only when it is low or she is high: while the head
// rides on the body and she stands under it, she jumps, jumps again at the top and swings
// on the way down, over and over. Elsewhere the harness's heroine plays on.
class JumpStriker {
 public:
  void operator()(int) {
    const BossRecord& b = bossRecords[1];
    const bool under = b.active == 1 && b.pos.y > 1500 && b.playerDistance < 1500 && playerState == 0;
    if (!under) {
      frame_ = 0;
      return;
    }
    Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
    const int f = frame_++ % kCycle;
    if ((f < 12) || (f >= 16 && f < 28)) pad.buttons[kPadJumpButton] = 0x80;
    if (f >= 28 && f % 7 < 3) pad.buttons[kPadRodButton] = 0x80;
    Kit::TestDriver::SetPadState(1, pad);
  }

 private:
  static constexpr int kCycle = 90;
  static constexpr int kPadJumpButton = 0;
  static constexpr int kPadRodButton = 1;
  int frame_ = 0;
};

// Seeded runs of up to 20,000 frames with the scripted heroine attacking the head: no
// record ever holds a value that is not finite or an index out of range, and the fight
// ends with the boss beaten and the stage cleared.
TEST_F(Boss2Fight, ASeededFightEndsCleanly) {
  for (const uint32_t seed : {21u, 2021u}) {
    SCOPED_TRACE(seed);
    FightOptions options;
    options.stage = 1;
    options.seed = seed;
    options.frames = 20000;
    options.extraChecks = CheckBoss2Records;
    options.beforeFrame = JumpStriker();
    const FightReport report = RunBossFight(options);
    EXPECT_EQ(report.faultyFrames, 0) << report.faults.front();
    EXPECT_TRUE(report.end == FightEnd::kDefeated || report.end == FightEnd::kTimedOut)
        << boss_fight::FightEndName(report.end) << " after " << report.framesRun << " frames, lowest hp "
        << report.lowestHp;
    // The whole fight was played: both phases, the final one and the defeat.
    for (const int state : {BOSS2_HEAD_DROP, BOSS2_HEAD_DROP_PHASE2, BOSS2_FINAL_PHASE, BOSS2_DEFEAT}) {
      EXPECT_NE(std::find(report.statesSeen.begin(), report.statesSeen.end(), state), report.statesSeen.end())
          << "never in state " << state;
    }
    std::printf("seed %u: %s after %d frames\n", seed, boss_fight::FightEndName(report.end), report.framesRun);
    RestartKit();
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Drawn by the real kit

namespace {

class Boss2RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kit::TestDriver::Enable();
    ASSERT_TRUE(PlaceholderFixture::OpenKitInDataSet(previousFolder_)) << "the placeholder data set or the kit";
    open_ = true;
    stageIndex = 1;
    LoadStage2Assets();
    SetUpStage2();
  }
  void TearDown() override {
    Kit::TestDriver::SetDrawingSuppressed(false);
    if (open_) {
      ReleaseStageAssets();
      PlaceholderFixture::CloseKitInDataSet(previousFolder_);
    }
    Kit::TestDriver::Disable();
  }

  // The boss's spawn-and-draw step alone on a black screen, seen from in front and above.
  std::vector<uint8_t> DrawBoss() {
    Kit::SelectRenderTarget(-2);
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
    Kit::EnableFog(0);
    Kit::SetCameraClipRange(200, 51200);
    const Vector3 body = bossParts[BOSS2_BODY].pos;
    Kit::SetCameraLookAt(Vector3{body.x, 6000, body.z - 16000}, Vector3{body.x, 1500, body.z - 3000});
    Kit::EnableLighting(1);
    Kit::EnableDefaultLight(1);
    Kit::SetDefaultLightDirection({0, -1, 1});
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(1);
    SpawnAndDrawBoss2();
    Kit::PresentFrame();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
    return rgba;
  }

  std::string previousFolder_;
  bool open_ = false;
  TestRandom::ScriptedRandom random_{{}, 0};
};

// The lit pixels of a picture in the square of 2 x radius + 1 pixels where `world` shows
// under the camera of the last drawing.
int LitAround(const std::vector<uint8_t>& rgba, const Vector3& world, int radius) {
  const Vector3 at = Kit::ProjectWorldToScreen(world);
  int lit = 0;
  for (int y = int(at.y) - radius; y <= int(at.y) + radius; ++y) {
    for (int x = int(at.x) - radius; x <= int(at.x) + radius; ++x) {
      if (x < 0 || y < 0 || x >= 1280 || y >= 720) continue;
      const uint8_t* p = &rgba[(size_t(y) * 1280 + x) * 4];
      lit += (p[0] | p[1] | p[2]) > 8 ? 1 : 0;
    }
  }
  return lit;
}

// Risen and at rest at the start of its first slam, the giant shows its head, body, hands
// and arm bones each where it stands; without its parts only the head shows, and once
// beaten nothing is drawn.
TEST_F(Boss2RenderTest, AtRestItShowsHeadBodyAndArms) {
  playerPos = {12800, 200, 12800};
  frameCounter = bossRecords[1].bossFrame;
  Kit::TestDriver::SetDrawingSuppressed(true);
  while (bossRecords[1].state != BOSS2_RIGHT_SLAM) {
    SpawnAndDrawBoss2();
    UpdateBoss2();
    AdvanceFrameTimers();
    ASSERT_LT(frameCounter, bossRecords[1].bossFrame + 400);
  }
  Kit::TestDriver::SetDrawingSuppressed(false);

  struct Place {
    const char* name;
    int part;  // -1 the head
  };
  const Place places[] = {{"head", -1},     {"body", BOSS2_BODY},      {"right hand", BOSS2_RIGHT_HAND},
                          {"left hand", BOSS2_LEFT_HAND}, {"right upper arm", BOSS2_RIGHT_UPPER_ARM},
                          {"left upper arm", BOSS2_LEFT_UPPER_ARM}};
  const auto where = [](const Place& p) { return p.part < 0 ? bossRecords[1].pos : bossParts[p.part].pos; };

  const std::vector<uint8_t> whole = DrawBoss();
  for (const Place& p : places) EXPECT_GT(LitAround(whole, where(p), 4), 40) << p.name;

  BossPart saved[BOSS2_PART_COUNT];
  std::copy(bossParts, bossParts + BOSS2_PART_COUNT, saved);
  for (int i = 0; i < BOSS2_PART_COUNT; ++i) bossParts[i].active = 0;
  const std::vector<uint8_t> headOnly = DrawBoss();
  std::copy(saved, saved + BOSS2_PART_COUNT, bossParts);
  EXPECT_GT(LitAround(headOnly, where(places[0]), 4), 40) << "the head";
  for (const Place& p : places) {
    if (p.part == BOSS2_RIGHT_HAND || p.part == BOSS2_LEFT_HAND) {
      EXPECT_EQ(LitAround(headOnly, where(p), 4), 0) << p.name;
    }
  }

  bossRecords[1].active = 0;
  const std::vector<uint8_t> gone = DrawBoss();
  for (const Place& p : places) EXPECT_EQ(LitAround(gone, where(p), 40), 0) << p.name;
}

}  // namespace
