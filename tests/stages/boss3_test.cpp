// Boss 3, the burrowing worm, over scripted frames: the head trail's ring arithmetic, the
// spawn and entrance, the standing body, each move, each timeline's frames, the state
// machine with its cascade through several states in one frame, hits by part and the
// death with its orbit camera.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "action/camera.h"
#include "action/combat.h"
#include "action/frame_timers.h"
#include "enemies/enemy_groups.h"
#include "enemies/field_objects.h"
#include "stages/common_assets.h"
#include "services/kit_adapter.h"
#include "services/sound_manager.h"
#include "stages/boss3.h"
#include "stages/boss_framework.h"
#include "stages/stage_assets.h"
#include "stages/stage_setup.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "state/effect_pools.h"
#include "tests/stages/boss_fight_fixture.h"
#include "tests/stages/stage_fixture.h"
#include "tests/support/placeholder_kit_test.h"

using namespace stage_test;

namespace {

constexpr double kPi = 3.1415926353;
constexpr double kHalfPi = 1.57079631765;

// A worm's frame as the tests see it: the state and timer it began with, the sounds heard,
// the enemy and field-object groups started.
struct FrameEvents {
  int state = 0;
  int t = 0;
  std::vector<int> sounds;
  std::vector<int> enemyPatterns;
  std::vector<int> fieldPatterns;
  bool Heard(int id) const {
    for (int s : sounds) {
      if (s == id) return true;
    }
    return false;
  }
  int Started(int pattern) const {
    int n = 0;
    for (int p : enemyPatterns) n += p == pattern;
    for (int p : fieldPatterns) n += p == pattern;
    return n;
  }
};

class Boss3Test : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ZeroTable(bossParts);
    ZeroTable(boss3HeadTrail);
    ZeroTable(lightningBolts);
    ZeroTable(playerShots);
    stageIndex = 2;
    bossRecords[2].bossFrame = 10000;
    playerPos = {12800, 0, 6400};
    playerHp = 100;
    soundRequest = 0;
    // Every sound id gets a handle of its own, so the log says which sound played.
    for (int id = 1; id < SOUND_EFFECT_COUNT; ++id) {
      soundHandles[id] = ShellKit::LoadSoundFile(("se" + std::to_string(id)).c_str(), 1, 0);
    }
  }

  BossRecord& Boss() { return bossRecords[2]; }

  // The spawn frame.
  void Spawn() {
    frameCounter = Boss().bossFrame;
    DrawBoss3();
  }

  // The worm spawned and through its entrance, standing in state 2 at timer 0.
  void SpawnStanding() {
    Spawn();
    AdvanceFrameTimers();
    while (Boss().state == 1) Step();
  }

  // One play frame of the boss: its update, the frame's sound, the groups its emitters
  // started (gone again by the next frame, as emitters are; the radar unit stays), the
  // frame timers.
  FrameEvents Step() {
    FrameEvents e;
    e.state = Boss().state;
    e.t = Boss().stateTimer;
    const size_t heard = FakeShellKit::Get().soundLog.size();
    UpdateBoss3();
    PlayRequestedSound();
    const std::vector<std::string>& log = FakeShellKit::Get().soundLog;
    for (size_t i = heard; i < log.size(); ++i) {
      int id = 0;
      if (std::sscanf(log[i].c_str(), "start se%d", &id) == 1) e.sounds.push_back(id);
    }
    for (EnemyGroup& group : enemyGroups) {
      if (group.active != 1 || group.age != 0) continue;
      e.enemyPatterns.push_back(group.pattern);
      if (group.pattern != ENEMY_PATTERN_BOSS_RADAR) group.active = 0;
    }
    for (FieldObjectGroup& group : fieldObjectGroups) {
      if (group.active == 1 && group.age == 0) e.fieldPatterns.push_back(group.pattern);
    }
    AdvanceFrameTimers();
    return e;
  }

  // Puts the standing worm into a fighting state at timer 0.
  void Enter(int state, int slot = 2, float speed = 60) { EnterBoss3State(state, slot, speed, 0); }

  // Frames until the state changes or `frames` have run; every frame's events.
  std::vector<FrameEvents> RunState(int frames) {
    std::vector<FrameEvents> all;
    const int state = Boss().state;
    for (int i = 0; i < frames && Boss().state == state && Boss().active == 1; ++i) all.push_back(Step());
    return all;
  }

  // The timers of the frames that started the pattern, or heard the sound.
  static std::vector<int> FramesStarting(const std::vector<FrameEvents>& frames, int pattern) {
    std::vector<int> ts;
    for (const FrameEvents& e : frames) {
      for (int n = e.Started(pattern); n > 0; --n) ts.push_back(e.t);
    }
    return ts;
  }
  static std::vector<int> FramesHearing(const std::vector<FrameEvents>& frames, int sound) {
    std::vector<int> ts;
    for (const FrameEvents& e : frames) {
      if (e.Heard(sound)) ts.push_back(e.t);
    }
    return ts;
  }
  static std::vector<int> Every(int first, int last, int step) {
    std::vector<int> ts;
    for (int t = first; t <= last; t += step) ts.push_back(t);
    return ts;
  }
  static int RadarGroups() {
    int n = 0;
    for (const EnemyGroup& group : enemyGroups) n += group.active != 0 && group.pattern == ENEMY_PATTERN_BOSS_RADAR;
    return n;
  }
};

// ---------------------------------------------------------------------------------------
// The head trail as a pure unit.

TEST(Boss3Trail, PhaseRunsToThreeHundredThenRoundAgain) {
  struct Case {
    int t, k, writeIndex;
  };
  const Case cases[] = {{0, 0, -1},     {1, 1, 299},     {150, 150, 150}, {299, 299, 1},   {300, 300, 0},
                        {301, 1, 299},  {302, 2, 298},   {600, 300, 0},   {601, 1, 299},   {1999, 199, 101},
                        {2000, 200, 100}, {-3, -3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(Boss3TrailPhase(c.t), c.k);
    EXPECT_EQ(Boss3TrailWriteIndex(Boss3TrailPhase(c.t)), c.writeIndex);
  }
  EXPECT_EQ(Boss3TrailWriteIndex(301), -1) << "a phase beyond the ring writes nothing";
}

// Writing frame t's head at its index, the entry read back n frames later is that head,
// across every wrap of the ring, for the delays the body uses (12 per part, up to 192).
TEST(Boss3Trail, EntryNFramesBackHoldsTheHeadOfThatFrame) {
  int ring[BOSS3_HEAD_TRAIL_COUNT] = {};
  for (int t = 1; t <= 1300; ++t) {
    const int k = Boss3TrailPhase(t);
    const int w = Boss3TrailWriteIndex(k);
    ASSERT_GE(w, 0);
    ASSERT_LT(w, BOSS3_HEAD_TRAIL_COUNT);
    ring[w] = t;
    for (int n : {0, 12, 13, 100, 180, 192, 299}) {
      if (t - n < 1) continue;
      const int i = Boss3TrailIndex(k, n);
      ASSERT_GE(i, 0);
      ASSERT_LT(i, BOSS3_HEAD_TRAIL_COUNT);
      ASSERT_EQ(ring[i], t - n) << "t " << t << " n " << n;
    }
  }
  // Out-of-line phases still land inside the ring.
  for (int k : {-700, -1, 0, 301, 1000}) {
    EXPECT_GE(Boss3TrailIndex(k, 12), 0);
    EXPECT_LT(Boss3TrailIndex(k, 12), BOSS3_HEAD_TRAIL_COUNT);
  }
}

// ---------------------------------------------------------------------------------------
// Spawn, drawing step and entrance.

TEST_F(Boss3Test, SpawnsOnItsFrameWithRootDeepAndSegmentsAtTheHead) {
  bossParts[0].hitRadius = -5000;  // whatever the stage left there
  frameCounter = 9999;
  DrawBoss3();
  EXPECT_EQ(Boss().active, 0) << "not before its frame";
  Spawn();
  const BossRecord& boss = Boss();
  EXPECT_EQ(boss.active, 1);
  EXPECT_EQ(boss.state, 1);
  EXPECT_EQ(boss.cameraMode, 1);
  EXPECT_EQ(boss.hp, 2000);
  EXPECT_EQ(boss.pos.x, 12800);
  EXPECT_EQ(boss.pos.y, 0);
  EXPECT_EQ(boss.pos.z, 12800);
  EXPECT_EQ(boss.scale, 17.5f);
  EXPECT_EQ(boss.speed, 5);
  EXPECT_EQ(boss.radius, 1100);
  EXPECT_FLOAT_EQ(boss.pitch, 1.5707964f);
  EXPECT_DOUBLE_EQ(boss.yaw, kHalfPi);
  EXPECT_EQ(boss.knockbackKind, 0);
  EXPECT_EQ(musicSlot, 6);
  EXPECT_EQ(FakeShellKit::Get().soundLog.back(), "start se15");

  const BossPart& root = bossParts[0];
  EXPECT_EQ(root.active, 1);
  EXPECT_EQ(root.pos.y, -5000);
  EXPECT_DOUBLE_EQ(root.yaw, kHalfPi);
  EXPECT_FLOAT_EQ(root.pitch, -0.78539819f);
  EXPECT_EQ(root.scale, 6);
  EXPECT_EQ(root.hitRadius, -5000) << "the root's collision radius is left alone";
  for (int i = 1; i <= 15; ++i) {
    SCOPED_TRACE(i);
    const BossPart& s = bossParts[i];
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.pos.y, 0);
    EXPECT_EQ(s.pos.x, 12800);
    EXPECT_EQ(s.hitRadius, 1000);
    EXPECT_EQ(s.scale, 6);
    EXPECT_EQ(s.restPos.z, 12800);
  }
  EXPECT_EQ(bossParts[16].active, 0);
  EXPECT_EQ(fieldObjectGroups[0].pattern, FIELD_PATTERN_WORM_BODY);
  EXPECT_EQ(fieldObjectGroups[0].count, 16);
  EXPECT_EQ(fieldObjectGroups[0].origin.z, 12800);

  // On the same frame again, with the worm on the field, nothing respawns.
  bossParts[0].pos.y = 77;
  DrawBoss3();
  EXPECT_EQ(bossParts[0].pos.y, 77);
}

// The root climbs 20 a frame for 300 frames while neither root nor head turns; at its end
// the fight begins facing the heroine, with motion 1, the camera back and the radar unit.
TEST_F(Boss3Test, EntranceRaisesTheRootThenTheFightBegins) {
  Spawn();
  AdvanceFrameTimers();
  const double headYaw = Boss().yaw;
  for (int t = 1; t < 300; ++t) {
    Step();
    ASSERT_EQ(Boss().state, 1);
    ASSERT_FLOAT_EQ(bossParts[0].pos.y, -5000 + 20.0f * t);
    ASSERT_DOUBLE_EQ(Boss().yaw, headYaw);
    ASSERT_DOUBLE_EQ(bossParts[0].yaw, kHalfPi);
  }
  const FrameEvents last = Step();
  EXPECT_EQ(last.t, 300);
  EXPECT_EQ(Boss().state, 2);
  EXPECT_EQ(Boss().cameraMode, 0);
  EXPECT_EQ(Boss().modelSlot, 1);
  EXPECT_EQ(Boss().stateTimer, 1) << "0 at the change, then the frame timers";
  EXPECT_FLOAT_EQ(bossParts[0].pos.y, 20);
  EXPECT_EQ(Boss().contactDamage, 0);
  EXPECT_EQ(last.Started(ENEMY_PATTERN_BOSS_RADAR), 1);
  // The root faces her (the player is due south of it, toward smaller z).
  const double facing = -(std::atan2(bossParts[0].pos.z - playerPos.z, bossParts[0].pos.x - playerPos.x) + kPi);
  EXPECT_NEAR(std::remainder(bossParts[0].yaw - facing, 2 * kPi), 0, 0.005);
}

// ---------------------------------------------------------------------------------------
// The standing body.

TEST_F(Boss3Test, BodyStepHangsHeadAndSegmentsOnTheSwayingRoot) {
  SpawnStanding();
  frameCounter = 10110;  // the sway at its top: p = 0.25 - 0.75
  UpdateBoss3Body();
  const BossPart& root = bossParts[0];
  EXPECT_NEAR(root.pitch, -0.5, 1e-6);
  const double y0 = root.yaw, p = root.pitch;
  const Vector3& head = Boss().pos;
  EXPECT_NEAR(head.x, root.pos.x - std::cos(y0) * std::sin(p) * 5000, 0.01);
  EXPECT_NEAR(head.y, root.pos.y + std::cos(p) * 5000, 0.01);
  EXPECT_NEAR(head.z, root.pos.z + std::sin(y0) * std::sin(p) * 5000, 0.01);
  for (int i = 1; i <= 15; ++i) {
    SCOPED_TRACE(i);
    const BossPart& s = bossParts[i];
    EXPECT_NEAR(s.yaw, y0 + kPi, 1e-9);
    EXPECT_NEAR(s.pos.y, root.pos.y + (head.y - root.pos.y) * i / 16.0, 0.01);
    const double bend = std::sin(0.15625 * i * kPi);
    EXPECT_NEAR(s.pos.x, root.pos.x - std::cos(y0 + kPi) * bend * 1000 - std::sin(p) * std::cos(y0) * i * 150, 0.01);
  }
  // The top segment points at the head the far way round; the ones below alternate with the
  // S-curve: a segment whose cosine is positive points back.
  const BossPart& top = bossParts[15];
  EXPECT_GT(std::fabs(top.pitch), kHalfPi) << "a negated distance gives an angle past a right angle";
  EXPECT_LT(std::fabs(bossParts[5].pitch), kHalfPi) << "cos(0.15625 * 5 * pi) < 0: distance as it is";
  EXPECT_GT(std::fabs(bossParts[2].pitch), kHalfPi) << "cos(0.15625 * 2 * pi) > 0: distance negated";
}

// Root and head turn toward her only outside the entrance; the head at twice the root's
// rate, and never leading the root's own turn by half a radian.
TEST_F(Boss3Test, RootAndHeadTurnTowardHerWithinTheirLimits) {
  struct Case {
    const char* name;
    int cameraMode;
    double rootYaw;  // relative to the root's heading to her
    double headYaw;  // relative to the head's heading to her
    double rootTurn, headTurn;
  };
  constexpr double kRoot = 0.003926990706349915, kHead = 0.00785398141269983;
  const Case cases[] = {
      {"both to the left of her", 0, -0.3, -0.3, +kRoot, +kHead},
      {"both to the right", 0, 0.3, 0.3, -kRoot, -kHead},
      {"inside the dead zone", 0, 0.005, 0.005, 0, 0},
      {"head already leads the root by half a radian", 0, -0.7, -0.1, +kRoot, 0},
      {"head already leads the other way", 0, 0.7, 0.1, -kRoot, 0},
      {"head just under the lead limit", 0, -0.45, -0.1, +kRoot, +kHead},
      {"during the entrance nothing turns", 1, -0.3, -0.3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnStanding();
    BossRecord& boss = Boss();
    boss.cameraMode = c.cameraMode;
    BossPart& root = bossParts[0];
    // The root's facing does not depend on its own yaw: set it relative to that.
    const double rootFacing = -(std::atan2(root.pos.z - playerPos.z, root.pos.x - playerPos.x) + kPi);
    root.yaw = std::remainder(rootFacing + c.rootYaw, 2 * kPi);
    const double rootBefore = root.yaw;
    // The head's place follows the root's new yaw; find it with a dry run of the step.
    UpdateBoss3Body();
    root.yaw = rootBefore;
    const double headFacing = -(std::atan2(boss.pos.z - playerPos.z, boss.pos.x - playerPos.x) + kPi);
    boss.yaw = std::remainder(headFacing + c.headYaw, 2 * kPi);
    const double headBefore = boss.yaw;
    UpdateBoss3Body();
    EXPECT_NEAR(root.yaw - rootBefore, c.rootTurn, 1e-12);
    EXPECT_NEAR(boss.yaw - headBefore, c.headTurn, 1e-3 * kHead);
    ZeroTable(bossRecords);
    ZeroTable(enemyGroups);
    ZeroTable(fieldObjectGroups);
    bossRecords[2].bossFrame = 10000;
  }
}

// The head looks at her height unless she is straight above or below, where it keeps its
// pitch (in every camera mode).
TEST_F(Boss3Test, HeadPitchFollowsHerHeightExceptStraightAboveOrBelow) {
  struct Case {
    float dx, dy;
    bool keeps;
  };
  const Case cases[] = {{3000, 3000, false}, {-2000, -500, false}, {0, 5000, true}, {0, -5000, true}};
  SpawnStanding();
  BossRecord& boss = Boss();
  boss.cameraMode = 1;  // nothing turns, so the head comes back to the same place
  frameCounter = 10030;
  UpdateBoss3Body();
  const Vector3 head = boss.pos;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    playerPos = {head.x + c.dx, head.y + c.dy, head.z};
    boss.pitch = 0.25f;
    UpdateBoss3Body();
    ASSERT_EQ(boss.pos.x, head.x);
    const float expected = c.keeps ? 0.25f : static_cast<float>(std::atan2(c.dy, std::fabs(c.dx)));
    EXPECT_NEAR(boss.pitch, expected, 1e-4);
  }
}

// Every loop that brings a yaw into [-pi, pi] ends on a NaN or an infinity, and finite yaws
// beside them are still wrapped.
TEST_F(Boss3Test, YawWrapEndsOnNonFiniteYaws) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  void (*const steps[])() = {UpdateBoss3Body, SpinBoss3Coil, SpinBoss3CoilWithBob, TurnBoss3ToPlayerUnderground,
                             TurnBoss3ToCentreUnderground, [] { MoveBoss3BurrowCharge(5); }};
  for (double value : bad) {
    for (auto step : steps) {
      SCOPED_TRACE(value);
      ZeroTable(bossRecords);
      ZeroTable(bossParts);
      bossRecords[2].bossFrame = 10000;
      Spawn();
      bossParts[3].yaw = value;
      bossParts[4].yaw = 7.0;
      Boss().yaw = value;
      step();  // returns: the test would hang otherwise
      EXPECT_FALSE(std::isfinite(Boss().yaw));
    }
    ZeroTable(bossRecords);
    ZeroTable(bossParts);
    bossRecords[2].bossFrame = 10000;
    Spawn();
    bossParts[3].yaw = value;
    bossParts[7].active = 0;
    bossParts[7].yaw = 7.0;
    bossParts[0].yaw = 7.0;
    SpinBoss3Coil();
    EXPECT_NEAR(bossParts[7].yaw, 7.0, 0) << "inactive parts keep their yaw";
  }
  // A finite yaw is wrapped by whole turns.
  Spawn();
  Boss().yaw = 7.0;
  UpdateBoss3Body();
  EXPECT_LT(std::fabs(Boss().yaw), kPi);
}

// ---------------------------------------------------------------------------------------
// The moves.

// The pull-back sinks the root by twice hitTimer, so it speeds up frame by frame; a finishing
// blow (hitTimer 0) drops it back to a crawl. The root backs away from her by 10.
TEST_F(Boss3Test, PullBackSinksFasterEachFrameUntilHitTimerResets) {
  SpawnStanding();
  BossRecord& boss = Boss();
  boss.contactDamage = 1;
  struct Frame {
    int hitTimer;
    float sink;
  };
  const Frame frames[] = {{0, 0}, {1, 2}, {2, 4}, {30, 60}, {0, 0}, {1, 2}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.hitTimer);
    boss.hitTimer = f.hitTimer;
    const Vector3 before = bossParts[0].pos;
    MoveBoss3PullBack();
    const Vector3 after = bossParts[0].pos;
    EXPECT_FLOAT_EQ(before.y - after.y, f.sink);
    EXPECT_NEAR(std::hypot(after.x - before.x, after.z - before.z), 10, 1e-3);
    EXPECT_GT(std::hypot(after.x - playerPos.x, after.z - playerPos.z),
              std::hypot(before.x - playerPos.x, before.z - playerPos.z))
        << "backs away from her";
  }
  EXPECT_EQ(boss.contactDamage, 0);
  // Each segment moves v across the ground toward the one below it, and v times the sine of
  // its slope up or down; the head likewise toward the top segment.
  boss.hitTimer = 50;
  const double v = 100;
  const Vector3 s5 = bossParts[5].pos;
  const Vector3 head = boss.pos;
  MoveBoss3PullBack();
  const Vector3 below = bossParts[4].pos;
  const Vector3 n5 = bossParts[5].pos;
  EXPECT_NEAR(std::hypot(n5.x - s5.x, n5.z - s5.z), v, 0.05);
  const double slope = std::atan2(below.y - s5.y, std::hypot(below.x - s5.x, below.z - s5.z));
  EXPECT_NEAR(n5.y - s5.y, std::sin(slope) * v, 0.05);
  EXPECT_LT(std::hypot(n5.x - below.x, n5.z - below.z), std::hypot(s5.x - below.x, s5.z - below.z));
  EXPECT_NEAR(std::hypot(boss.pos.x - head.x, boss.pos.z - head.z), v, 0.05);
  const Vector3 top = bossParts[15].pos;
  EXPECT_LT(std::hypot(boss.pos.x - top.x, boss.pos.z - top.z), std::hypot(head.x - top.x, head.z - top.z));
}

// The charge: the head rides a height wave in and out of the sand, turns toward her (more
// so in phase 3), and each part sits where the head was 12 frames per part ago.
TEST_F(Boss3Test, BurrowChargeFollowsTheHeadsTrail) {
  struct Case {
    int state;
    double turn;
  };
  const Case cases[] = {{3, 0.01570796282539966}, {7, 0.01570796282539966 + 0.00785398141269983}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    SpawnStanding();
    BossRecord& boss = Boss();
    boss.state = c.state;
    boss.speed = 60;
    for (int n = 0; n < BOSS3_HEAD_TRAIL_COUNT; ++n) boss3HeadTrail[n] = Vector3{float(n), 0, 0};
    boss.stateTimer = 250;
    const double facing = -(std::atan2(boss.pos.z - playerPos.z, boss.pos.x - playerPos.x) + kPi);
    boss.yaw = std::remainder(facing - 1.0, 2 * kPi);
    const int k = Boss3TrailPhase(250);
    const Vector3 before = boss.pos;
    const double yawBefore = boss.yaw;
    MoveBoss3BurrowCharge(k);
    EXPECT_NEAR(boss.yaw - yawBefore, c.turn, 1e-12);
    EXPECT_FLOAT_EQ(boss.pos.y, static_cast<float>(std::sin(250 / 60.0 * kPi) * 2000));
    EXPECT_NEAR(boss.pitch, kHalfPi - std::fabs(std::sin(250 / 120.0 * kPi) * kPi), 1e-6);
    EXPECT_NEAR(std::hypot(boss.pos.x - before.x, boss.pos.z - before.z), 60, 1e-2);
    for (int i = 0; i <= 15; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bossParts[i].pos.x, float((300 - k + 12 * (16 - i)) % 300));
    }
    // Part 15 faces the head, part 14 faces part 15.
    EXPECT_NEAR(bossParts[15].yaw,
                -std::atan2(boss.pos.z - bossParts[15].pos.z, boss.pos.x - bossParts[15].pos.x), 1e-9);
    ZeroTable(bossRecords);
    ZeroTable(enemyGroups);
    ZeroTable(fieldObjectGroups);
    bossRecords[2].bossFrame = 10000;
  }
}

// The trail move sinks the head by 100 a frame in place of the wave; both rumble every 15.
TEST_F(Boss3Test, BurrowTrailSinksTheHeadAndBothRumble) {
  SpawnStanding();
  BossRecord& boss = Boss();
  boss.state = 3;
  for (int t : {1000, 1001, 1014, 1015}) {
    SCOPED_TRACE(t);
    boss.stateTimer = t;
    soundRequest = 0;
    const float y = boss.pos.y;
    MoveBoss3BurrowTrail(Boss3TrailPhase(t));
    EXPECT_FLOAT_EQ(boss.pos.y, y - 100);
    EXPECT_EQ(soundRequest, t % 15 == 0 ? 21 : 0);
  }
  boss.stateTimer = 240;
  soundRequest = 0;
  MoveBoss3BurrowCharge(240);
  EXPECT_EQ(soundRequest, 21);
}

// Underground the worm turns fast toward her (or the centre) and moves only once the state is
// over 100 frames old; the whole body sits under the head.
TEST_F(Boss3Test, UndergroundTurnsMoveOnlyAfterTheirFirstHundredFrames) {
  struct Case {
    bool centre;
    int t;
    bool moves;
  };
  const Case cases[] = {{false, 100, false}, {false, 101, true}, {true, 50, false}, {true, 300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    SpawnStanding();
    BossRecord& boss = Boss();
    boss.speed = 60;
    boss.stateTimer = c.t;
    boss.pos = {4000, 0, 20000};
    playerPos = {20000, 0, 4000};
    boss.yaw = 0;
    const Vector3 before = boss.pos;
    if (c.centre) {
      TurnBoss3ToCentreUnderground();
    } else {
      TurnBoss3ToPlayerUnderground();
    }
    // Both targets lie ahead and to the right (smaller z): the yaw turns positive by pi/20.
    EXPECT_NEAR(boss.yaw, 0.1570796341056689, 1e-12);
    EXPECT_EQ(boss.pos.y, -5000);
    EXPECT_NEAR(std::hypot(boss.pos.x - before.x, boss.pos.z - before.z), c.moves ? 60 : 0, 1e-2);
    for (int i = 0; i <= 15; ++i) {
      EXPECT_EQ(bossParts[i].pos.x, boss.pos.x);
      EXPECT_EQ(bossParts[i].pos.z, boss.pos.z);
    }
    ZeroTable(bossRecords);
    ZeroTable(enemyGroups);
    ZeroTable(fieldObjectGroups);
    bossRecords[2].bossFrame = 10000;
    playerPos = {12800, 0, 6400};
  }
}

// The coil stands the segments in a column over the root: zero horizontal distances turn
// their pitches into right angles. It spins the head and eases head and root into place.
TEST_F(Boss3Test, CoilStandsTheBodyInASpinningColumn) {
  SpawnStanding();
  BossRecord& boss = Boss();
  boss.pos.y = -2000;
  bossParts[0].pos.y = -3000;
  boss.hitTimer = 40;
  const double yaw = boss.yaw;
  SpinBoss3Coil();
  EXPECT_FLOAT_EQ(boss.pitch, 1.5707964f);
  EXPECT_NEAR(boss.yaw, std::remainder(yaw + 0.07853981705283446, 2 * kPi), 1e-9);
  EXPECT_FLOAT_EQ(boss.pos.y, -2000 + 5100 / 30.0f);
  EXPECT_FLOAT_EQ(bossParts[0].pos.y, -3000 + 3100 / 30.0f);
  EXPECT_EQ(boss.hitTimer, 0);
  for (int i = 1; i <= 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bossParts[i].pos.x, bossParts[0].pos.x);
    EXPECT_EQ(bossParts[i].pos.z, bossParts[0].pos.z);
    EXPECT_NEAR(bossParts[i].yaw, i / 60.0 * kPi + bossParts[0].yaw, 1e-9);
    if (i < 15) {
      EXPECT_NEAR(std::fabs(bossParts[i].pitch), kHalfPi, 1e-6);
    }
  }
  // Near the ground the root's easing overshoots 0 and is held there; the head stops easing
  // at 3000.
  bossParts[0].pos.y = -1;
  boss.pos.y = 3000;
  SpinBoss3Coil();
  EXPECT_EQ(bossParts[0].pos.y, 0);
  EXPECT_EQ(boss.pos.y, 3000);
}

// The bobbing coil fires random bursts every 20 frames (every 30 in the final state) with
// the lobbing sound, holds the root at the ground and rides the head on a wave.
TEST_F(Boss3Test, BobbingCoilFiresRandomBurstsOnItsBeat) {
  struct Case {
    int state, t;
    bool fires;
  };
  const Case cases[] = {{4, 600, true}, {4, 610, false}, {7, 1720, true}, {8, 570, true}, {8, 580, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    SpawnStanding();
    BossRecord& boss = Boss();
    boss.state = c.state;
    boss.stateTimer = c.t;
    boss.pos.y = 1000;
    bossParts[0].pos.y = -300;
    soundRequest = 0;
    SpinBoss3CoilWithBob();
    EXPECT_EQ(bossParts[0].pos.y, 0);
    EXPECT_FLOAT_EQ(boss.pos.y, static_cast<float>(1000 + std::sin(c.t / 20.0 * kPi) * 100));
    int bursts = 0;
    for (const EnemyGroup& group : enemyGroups) {
      if (group.active != 1 || group.pattern != 107) continue;
      ++bursts;
      EXPECT_EQ(group.origin.y, boss.pos.y);
      EXPECT_FLOAT_EQ(group.yaw, static_cast<float>(boss.yaw));
      EXPECT_FLOAT_EQ(group.pitch, boss.pitch);
    }
    EXPECT_EQ(bursts, c.fires ? 1 : 0);
    EXPECT_EQ(soundRequest, c.fires ? 27 : 0);
    ZeroTable(bossRecords);
    ZeroTable(enemyGroups);
    ZeroTable(fieldObjectGroups);
    bossRecords[2].bossFrame = 10000;
  }
}

// A sand blast keyed to a: the lightning and its sound at a, the bullet ring with the ring
// effect and its sound at a + 20, nothing outside those frames.
TEST_F(Boss3Test, SandBlastStrikesThenBurstsTwentyFramesLater) {
  SpawnStanding();
  BossRecord& boss = Boss();
  std::map<int, std::vector<int>> heard;
  std::map<int, int> rings;
  int strikes = 0;
  for (int t = 495; t <= 545; ++t) {
    boss.stateTimer = t;
    const size_t before = FakeShellKit::Get().soundLog.size();
    int bolts = 0;
    for (const LightningBolt& bolt : lightningBolts) bolts += bolt.active != 0;
    TriggerBoss3SandBlast(500);
    int boltsAfter = 0;
    for (const LightningBolt& bolt : lightningBolts) boltsAfter += bolt.active != 0;
    if (boltsAfter > bolts) {
      ++strikes;
      EXPECT_EQ(t, 500);
    }
    for (size_t i = before; i < FakeShellKit::Get().soundLog.size(); ++i) heard[t].push_back(std::stoi(
        FakeShellKit::Get().soundLog[i].substr(8)));
    for (EnemyGroup& group : enemyGroups) {
      if (group.active == 1 && group.pattern == 110) {
        rings[t] += 1;
        EXPECT_EQ(group.origin.x, boss.pos.x);
        EXPECT_FLOAT_EQ(group.yaw, static_cast<float>(boss.yaw));
        group.active = 0;
      }
    }
  }
  EXPECT_EQ(strikes, 1);
  EXPECT_EQ(heard, (std::map<int, std::vector<int>>{{500, {25}}, {520, {26}}}));
  EXPECT_EQ(rings, (std::map<int, int>{{520, 1}}));
  EXPECT_EQ(soundRequest, 0) << "both sounds were played at once";
}

// Clearing the radar unit touches only groups of pattern 100, every unit in them included.
TEST_F(Boss3Test, ClearingPattern100GroupsLeavesOtherGroupsAlone) {
  struct Group {
    int active, pattern;
  };
  const Group groups[] = {{1, 100}, {1, 27}, {0, 100}, {2, 100}, {1, 111}};
  for (int g = 0; g < 5; ++g) {
    enemyGroups[g].active = groups[g].active;
    enemyGroups[g].pattern = groups[g].pattern;
    enemyGroups[g].age = 9;
    enemyGroups[g].units[0].state = 2;
    enemyGroups[g].units[0].knockbackKind = 3;
    enemyGroups[g].units[1].state = 0;
    enemyGroups[g].units[1].dying = 1;
    enemyGroups[g].units[0].hp = 55;
  }
  ClearPattern100Groups();
  const bool cleared[] = {true, false, false, true, false};
  for (int g = 0; g < 5; ++g) {
    SCOPED_TRACE(g);
    const EnemyGroup& group = enemyGroups[g];
    EXPECT_EQ(group.active, cleared[g] ? 0 : groups[g].active);
    EXPECT_EQ(group.age, cleared[g] ? 0 : 9);
    EXPECT_EQ(group.units[0].state, cleared[g] ? 0 : 2);
    EXPECT_EQ(group.units[0].knockbackKind, cleared[g] ? 0 : 3);
    EXPECT_EQ(group.units[1].dying, cleared[g] ? 0 : 1) << "a dying unit goes with its group, leaving no debris";
    EXPECT_EQ(group.units[0].hp, 55) << "nothing else changes";
    EXPECT_EQ(group.pattern, groups[g].pattern);
  }
}

// Each starter takes the first free group of its table with its pattern at the head.
TEST_F(Boss3Test, EmitterStartersPlaceTheirGroupsAtTheHead) {
  SpawnStanding();
  ZeroTable(enemyGroups);
  ZeroTable(fieldObjectGroups);
  BossRecord& boss = Boss();
  boss.pos = {7000, 1234, 9000};
  boss.yaw = 0.75;
  boss.pitch = 0.5f;
  enemyGroups[0].active = 1;  // taken
  SpawnBoss3RandomBurst();
  SpawnBoss3LobbedRing();
  SpawnBoss3DangerZones();
  EXPECT_EQ(enemyGroups[1].pattern, 107);
  EXPECT_EQ(enemyGroups[1].unitCount, 1);
  EXPECT_EQ(enemyGroups[1].origin.y, 1234);
  EXPECT_FLOAT_EQ(enemyGroups[1].yaw, 0.75f);
  EXPECT_FLOAT_EQ(enemyGroups[1].pitch, 0.5f);
  EXPECT_EQ(enemyGroups[2].pattern, 111);
  EXPECT_EQ(enemyGroups[2].origin.x, 7000);
  EXPECT_FLOAT_EQ(enemyGroups[2].yaw, 0.75f);
  EXPECT_EQ(fieldObjectGroups[0].pattern, FIELD_PATTERN_DANGER_ZONES);
  EXPECT_EQ(fieldObjectGroups[0].count, 1);
  EXPECT_EQ(fieldObjectGroups[0].origin.y, 10);
  EXPECT_EQ(fieldObjectGroups[0].origin.z, 9000);
  EXPECT_FLOAT_EQ(fieldObjectGroups[0].objects[0].yaw, -0.75f);
  // Full tables drop the requests.
  for (EnemyGroup& group : enemyGroups) group.active = 1;
  for (FieldObjectGroup& group : fieldObjectGroups) group.active = 1;
  SpawnBoss3RandomBurst();
  SpawnBoss3DangerZones();
  EXPECT_EQ(enemyGroups[ENEMY_GROUP_COUNT - 1].pattern, 0);
}

// ---------------------------------------------------------------------------------------
// The state machine.

// The standing states: lobbed volleys on their beat, then out by time or by hit points.
TEST_F(Boss3Test, StandingStatesVolleyThenLeaveByTimeOrHealth) {
  SpawnStanding();
  std::vector<FrameEvents> frames = RunState(400);
  EXPECT_EQ(FramesStarting(frames, 111), Every(80, 280, 20));
  EXPECT_EQ(FramesHearing(frames, 27), Every(80, 280, 20));
  EXPECT_EQ(frames.back().t, 360);
  EXPECT_EQ(Boss().state, 3);
  EXPECT_EQ(Boss().modelSlot, 2);
  EXPECT_EQ(Boss().speed, 60);
  EXPECT_TRUE(frames.back().Heard(24));

  // State 5 volleys from 80 on, to the frame it leaves, and goes back to state 4.
  Enter(5);
  AdvanceFrameTimers();
  frames = RunState(400);
  EXPECT_EQ(FramesStarting(frames, 111), Every(80, 360, 20));
  EXPECT_EQ(Boss().state, 4);
  EXPECT_EQ(Boss().modelSlot, 2);
}

// Every transition of the table: from a state at a timer, with hit points, the state it is
// in after one frame, its motion and speed, and the sound heard.
TEST_F(Boss3Test, TransitionsSetMotionSpeedAndSound) {
  struct Case {
    int state, t;
    float hp;
    int next, slot;
    float speed;
    int sound;  // 0: no 24 or 14 heard
  };
  const Case cases[] = {
      {2, 360, 2000, 3, 2, 60, 24},  {2, 100, 1499, 4, 3, 60, 24}, {3, 2000, 2000, 2, 1, 40, 0},
      {3, 500, 1499, 4, 3, 60, 24},  {4, 1300, 1200, 5, 2, 60, 24}, {4, 10, 999, 6, 3, 60, 24},
      {5, 360, 1200, 4, 2, 60, 24},  {5, 100, 999, 6, 3, 60, 24},  {6, 1000, 900, 7, 3, 60, 24},
      {6, 500, -50, 6, 3, 33, 0},    {7, 700, 199, 8, 3, 33, 24},  {8, 560, -1, 20, 3, 0, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " at " << c.t);
    ZeroTable(bossRecords);
    ZeroTable(enemyGroups);
    ZeroTable(fieldObjectGroups);
    bossRecords[2].bossFrame = 10000;
    SpawnStanding();
    BossRecord& boss = Boss();
    EnterBoss3State(c.state, 3, 33, 0);
    boss.stateTimer = c.t;
    boss.hp = c.hp;
    const FrameEvents e = Step();
    EXPECT_EQ(boss.state, c.next);
    EXPECT_EQ(boss.modelSlot, c.slot);
    EXPECT_EQ(boss.speed, c.speed);
    if (c.next != c.state) {
      EXPECT_EQ(boss.hitTimer, 1) << "0 at the change, then the frame timers";
    }
    if (c.sound != 0) {
      EXPECT_TRUE(e.Heard(c.sound));
    } else {
      EXPECT_FALSE(e.Heard(24) || e.Heard(14));
    }
  }
}

// Handlers run in ascending state order, so one frame can pass several states: a worm whose
// hit points ran out while dazed goes, at the dazed timeline's end, through phase 3 and the
// final timeline into its defeat, whose first frame already turns the death orbit on.
TEST_F(Boss3Test, OneFrameCascadesThroughSeveralStates) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(4);
  AdvanceFrameTimers();
  boss.hp = -10;
  Step();
  EXPECT_EQ(boss.state, 6) << "phase 2 hands over to the daze, which has no health exit";
  EXPECT_EQ(boss.stateTimer, 1);
  while (boss.stateTimer < 1000) Step();
  ASSERT_EQ(boss.state, 6);
  enemyGroups[5] = EnemyGroup{};
  enemyGroups[5].active = 1;
  enemyGroups[5].pattern = 27;
  const FrameEvents e = Step();
  EXPECT_EQ(e.state, 6);
  EXPECT_EQ(boss.state, 20);
  EXPECT_EQ(boss.cameraMode, 2) << "the defeat's first frame ran in the same frame";
  EXPECT_EQ(enemyGroups[5].active, 0) << "and cleared the combat tables";
  EXPECT_TRUE(e.Heard(14));

  // A move to a lower state waits for the next frame: from 3 back to 2 at t = 2000 the
  // standing handler does not run (its body step would have moved the head).
  ZeroTable(bossRecords);
  bossRecords[2].bossFrame = 10000;
  SpawnStanding();
  Enter(3);
  boss.stateTimer = 2000;
  boss.pos = {1, 2, 3};
  Step();
  EXPECT_EQ(boss.state, 2);
  EXPECT_EQ(boss.pos.x, 1);
}

// ---------------------------------------------------------------------------------------
// The timelines.

// Phase 1: pull back, dive at 200, charge, sink on the trail, radar unit off at 1200, turn
// under the sand, zones at 1470, out and coiling at 1500 with the radar unit back, pull back
// at 1700, up again at 1900 and standing at 2000.
TEST_F(Boss3Test, PhaseOneTimeline) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(3);
  AdvanceFrameTimers();
  std::vector<FrameEvents> frames{};
  std::map<int, int> radar, contact;
  std::map<int, float> rootY;
  while (boss.state == 3) {
    const int t = boss.stateTimer;
    frames.push_back(Step());
    radar[t] = RadarGroups();
    contact[t] = boss.contactDamage;
    rootY[t] = bossParts[0].pos.y;
  }
  EXPECT_EQ(frames.back().t, 2000);
  EXPECT_EQ(boss.state, 2);
  EXPECT_EQ(boss.speed, 40);
  EXPECT_EQ(boss.modelSlot, 1);
  EXPECT_EQ(FramesStarting(frames, FIELD_PATTERN_DANGER_ZONES), std::vector<int>{1470});
  EXPECT_EQ(FramesStarting(frames, ENEMY_PATTERN_BOSS_RADAR), std::vector<int>{1500});
  EXPECT_EQ(FramesHearing(frames, 24), (std::vector<int>{1470, 1700, 1900}));
  EXPECT_EQ(FramesHearing(frames, 23), std::vector<int>{1500});
  std::vector<int> rumble = Every(240, 1290, 15);
  EXPECT_EQ(FramesHearing(frames, 21), rumble);
  EXPECT_EQ(radar[1199], 1);
  EXPECT_EQ(radar[1200], 0);
  EXPECT_EQ(radar[1499], 0);
  EXPECT_EQ(radar[1500], 1);
  EXPECT_EQ(contact[199], 0);
  EXPECT_EQ(contact[200], 1) << "from the dive on, touching the head hurts";
  EXPECT_EQ(contact[1699], 1);
  EXPECT_EQ(contact[1700], 0) << "until the next pull-back";
  EXPECT_NEAR(rootY[1900], -5000 + 5000 / 30.0, 1) << "re-emerged deep, then the first rise";
  EXPECT_NEAR(rootY[1999], -5000 * std::pow(29.0 / 30.0, 100), 1) << "a thirtieth of the way up each frame";
}

// The dive start resets the trail and every part's breathing, so parts whose trail entries
// are older than the dive sit at the arena corner.
TEST_F(Boss3Test, DiveResetsTrailAndScalesAndTheBodyWaitsAtTheCorner) {
  SpawnStanding();
  BossRecord& boss = Boss();
  bossParts[3].scale = 9;
  Enter(3);
  boss.stateTimer = 200;
  Step();
  for (int i = 0; i <= 15; ++i) EXPECT_EQ(bossParts[i].scale, 6);
  int reset = 0;
  for (const Vector3& p : boss3HeadTrail) reset += p.x == 0 && p.y == -1000 && p.z == 0;
  EXPECT_EQ(reset, BOSS3_HEAD_TRAIL_COUNT);
  while (boss.stateTimer < 250) Step();
  // 50 frames of trail written since the dive: part 15 (12 frames back) is on the head's path,
  // part 11 (60 frames back) still at the corner.
  EXPECT_NE(bossParts[15].pos.y, -1000);
  EXPECT_EQ(bossParts[11].pos.x, 0);
  EXPECT_EQ(bossParts[11].pos.y, -1000);
  EXPECT_EQ(bossParts[0].pos.y, -1000);
}

// Phase 2: radar unit off at the dive, zones at 370, out at 400 (head from -2000), a coil,
// sand blasts keyed to 520 and 920, bursts every 20 from 600 to 880, pull back at 1000, up
// at 1200, state 5 at 1300. Between 500 and 599 nothing moves the worm.
TEST_F(Boss3Test, PhaseTwoTimeline) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(4);
  AdvanceFrameTimers();
  std::vector<FrameEvents> frames{};
  std::map<int, Vector3> head;
  std::map<int, int> radar;
  while (boss.state == 4) {
    const int t = boss.stateTimer;
    frames.push_back(Step());
    head[t] = boss.pos;
    radar[t] = RadarGroups();
  }
  EXPECT_EQ(frames.back().t, 1300);
  EXPECT_EQ(boss.state, 5);
  EXPECT_EQ(boss.modelSlot, 2);
  EXPECT_EQ(radar[200], 0);
  EXPECT_EQ(radar[400], 1);
  EXPECT_FLOAT_EQ(head[400].y, -2000 + 5100 / 30.0f) << "out from -2000, then the coil's first easing";
  EXPECT_EQ(FramesStarting(frames, FIELD_PATTERN_DANGER_ZONES), std::vector<int>{370});
  EXPECT_EQ(FramesStarting(frames, 110), (std::vector<int>{540, 940}));
  EXPECT_EQ(FramesHearing(frames, 25), (std::vector<int>{520, 920}));
  EXPECT_EQ(FramesHearing(frames, 26), (std::vector<int>{540, 940}));
  EXPECT_EQ(FramesStarting(frames, 107), Every(600, 880, 20));
  EXPECT_EQ(FramesHearing(frames, 24), (std::vector<int>{370, 1000, 1200, 1300}));
  for (int t = 500; t < 600; ++t) {
    ASSERT_EQ(head[t].x, head[499].x);
    ASSERT_EQ(head[t].y, head[499].y);
  }
}

// Dazed: out of the sand at 200, stars at 300, minions every ten frames from 310 to 690
// (39 of them), the worm lying still from 300 to 699, the stars put out at 700 and at the
// end, phase 3 at 1000.
TEST_F(Boss3Test, DazedTimelineCallsThirtyNineMinions) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(6, 3);
  AdvanceFrameTimers();
  std::vector<FrameEvents> frames{};
  std::map<int, Vector3> head;
  std::map<int, int> litStars;
  while (boss.state == 6) {
    const int t = boss.stateTimer;
    frames.push_back(Step());
    head[t] = boss.pos;
    for (FieldObjectGroup& group : fieldObjectGroups) {
      if (group.active != 1 || group.pattern != FIELD_PATTERN_DAZED_STARS) continue;
      if (t == 300) {
        EXPECT_FLOAT_EQ(group.objects[0].param, 250);
        EXPECT_EQ(group.origin.y, boss.pos.y);
        group.objects[0].active = 1;  // the stars as the field objects would light them
      }
      litStars[t] = group.objects[0].active;
      if (t == 800) group.objects[0].active = 1;
    }
  }
  EXPECT_EQ(frames.back().t, 1000);
  EXPECT_EQ(boss.state, 7);
  EXPECT_EQ(FramesStarting(frames, FIELD_PATTERN_DAZED_STARS), std::vector<int>{300});
  const std::vector<int> minions = FramesStarting(frames, 27);
  EXPECT_EQ(minions, Every(310, 690, 10));
  EXPECT_EQ(minions.size(), 39u) << "multiples of 10 from 301 to 699";
  EXPECT_EQ(litStars[699], 1);
  EXPECT_EQ(litStars[700], 0);
  EXPECT_EQ(litStars[1000], 0);
  EXPECT_EQ(FramesHearing(frames, 24), (std::vector<int>{200, 1000}));
  for (int t = 300; t < 700; ++t) {
    ASSERT_EQ(head[t].x, head[300].x);
    ASSERT_EQ(head[t].z, head[300].z);
  }
  EXPECT_NE(head[750].y, head[300].y) << "standing again from 700";
}

// Phase 3: volleys whenever the charging head is above the sand on a multiple of 10, three
// sand blasts from the coil, bursts every 20 in the bobbing coil, and round again at 2000
// without a re-emergence.
TEST_F(Boss3Test, PhaseThreeTimelineRepeats) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(7, 3);
  AdvanceFrameTimers();
  std::vector<FrameEvents> frames{};
  std::vector<int> lobsExpected;
  for (int i = 0; i < 2100; ++i) {
    const int t = boss.stateTimer;
    frames.push_back(Step());
    // The charging head's height wave: above the sand for the first half of every 120 frames.
    const bool headUp = std::sin(t / 60.0 * kPi) * 2000 > 0;
    if (i < 2000 && t >= 240 && t <= 999 && t % 10 == 0 && headUp) lobsExpected.push_back(t);
  }
  EXPECT_EQ(boss.state, 7);
  EXPECT_EQ(boss.stateTimer, 101);
  std::vector<FrameEvents> firstRound(frames.begin(), frames.begin() + 2000);
  EXPECT_EQ(firstRound.back().t, 2000);
  EXPECT_EQ(FramesStarting(firstRound, 111), lobsExpected);
  EXPECT_FALSE(lobsExpected.empty());
  EXPECT_EQ(FramesHearing(firstRound, 25), (std::vector<int>{1560, 1610, 1660}));
  EXPECT_EQ(FramesStarting(firstRound, 110), (std::vector<int>{1580, 1630, 1680}));
  EXPECT_EQ(FramesStarting(firstRound, 107), Every(1700, 1980, 20));
  EXPECT_EQ(FramesStarting(firstRound, ENEMY_PATTERN_BOSS_RADAR), std::vector<int>{1500});
  // Round again: the frames after 2000 run from 1 with the pull-back.
  EXPECT_EQ(frames[2000].t, 1);
}

// The final timeline: a dive to the centre, the coil, then the bobbing coil with blasts
// looping 541..810. The blast keyed to 520 shows only its burst at 540, on the first pass.
TEST_F(Boss3Test, FinalTimelineLoopsItsBobbingCoil) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(8, 3);
  AdvanceFrameTimers();
  boss.contactDamage = 0;
  std::vector<FrameEvents> frames{};
  std::map<int, int> contact;
  for (int i = 0; i < 810 + 270 + 5; ++i) {
    const int t = boss.stateTimer;
    frames.push_back(Step());
    if (t == 810 && i == 809) {
      EXPECT_EQ(boss.pos.y, 4000);
    }
    contact[i] = boss.contactDamage;
  }
  EXPECT_EQ(boss.state, 8);
  std::vector<int> bursts110 = FramesStarting(frames, 110);
  EXPECT_EQ(bursts110, (std::vector<int>{540, 640, 740, 640, 740}));
  EXPECT_EQ(FramesHearing(frames, 25), (std::vector<int>{620, 720, 620, 720}));
  std::vector<int> random = Every(540, 810, 30);
  for (int t : Every(570, 810, 30)) random.push_back(t);
  EXPECT_EQ(FramesStarting(frames, 107), random);
  EXPECT_EQ(frames[810].t, 541) << "after the jump back t runs on from 541";
  EXPECT_EQ(FramesStarting(frames, FIELD_PATTERN_DANGER_ZONES), std::vector<int>{370});
  EXPECT_EQ(contact[250], 1);
  EXPECT_EQ(contact[1000], 1) << "in the final timeline the head stays harmful";
}

// ---------------------------------------------------------------------------------------
// Hit points, damage by part and the death.

// A blow lands on the head within its radius, or on a segment, which shares the blow with
// the boss; the finisher also restarts the pull-back's clock.
TEST_F(Boss3Test, BlowsDamageTheBossThroughHeadAndSegments) {
  struct Case {
    const char* name;
    int target;  // -1 head, else a part index
    int step;
    float bossLoss, partLoss;
  };
  const Case cases[] = {
      {"first blow on the head", -1, 1, 10, 0},
      {"finisher on the head", -1, 7, 50, 0},
      {"blow on segment 8", 8, 1, 10, 10},
      {"finisher on segment 8", 8, 7, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZeroTable(bossRecords);
    ZeroTable(bossParts);
    bossRecords[2].bossFrame = 10000;
    SpawnStanding();
    BossRecord& boss = Boss();
    UpdateBoss3Body();
    boss.hitTimer = 77;
    const Vector3 target = c.target < 0 ? boss.pos : bossParts[c.target].pos;
    if (c.target < 0) {
      for (BossPart& part : bossParts) part.active = 0;  // the head alone
    } else {
      boss.pos = {target.x + 20000, target.y, target.z};  // the head out of reach
    }
    // She stands 200 behind the point she strikes, facing +x.
    playerPos = {target.x - 200, target.y, target.z};
    playerHeading = 0;
    meleeStep = c.step;
    meleeFrame = 9;
    const float hp = boss.hp;
    float partHp[BOSS_PART_COUNT];
    for (int i = 0; i < BOSS_PART_COUNT; ++i) partHp[i] = bossParts[i].hp;
    ResolveMeleeHits();
    EXPECT_FLOAT_EQ(hp - boss.hp, c.bossLoss);
    int struck = 0;
    for (int i = 0; i < BOSS_PART_COUNT; ++i) {
      if (bossParts[i].hp == partHp[i]) continue;
      ++struck;
      EXPECT_FLOAT_EQ(partHp[i] - bossParts[i].hp, c.partLoss);
      EXPECT_GE(i, 1) << "a segment, not the root";
    }
    EXPECT_EQ(struck, c.target < 0 ? 0 : 1);
    if (c.target < 0) {
      EXPECT_EQ(boss.hitTimer, c.step == 7 ? 0 : 77);
    }
  }
}

// Beaten in the final timeline: the defeat sequence orbits the camera with its timer,
// lightning at 50, 100 and 150, and at 301 the worm is gone and the stage cleared.
TEST_F(Boss3Test, DeathSequenceOrbitsTheCameraAndClearsTheStage) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(8, 3);
  boss.stateTimer = 600;
  boss.hp = -1;
  frameCounter = 20000;
  std::vector<FrameEvents> frames{};
  std::vector<Vector3> eyes;
  while (boss.active == 1) {
    UpdateGameplayCamera();
    eyes.push_back(cameraPos);
    frames.push_back(Step());
  }
  ASSERT_EQ(frames.front().state, 8);
  EXPECT_EQ(frames.size(), 302u) << "the final frame, then t = 1 to 301";
  EXPECT_EQ(stageCleared, 1);
  EXPECT_EQ(bossTime, frameCounter - 1 - 10000);
  EXPECT_EQ(FramesHearing(frames, 22), (std::vector<int>{50, 100, 150}));
  EXPECT_EQ(FramesHearing(frames, 28), std::vector<int>{180});
  EXPECT_EQ(FramesHearing(frames, 17), std::vector<int>{301});
  // The orbit rises 10 a frame from 1500 and keeps its distance round the head.
  for (size_t i = 2; i < eyes.size(); i += 50) {
    SCOPED_TRACE(i);
    const int t = frames[i].t;
    EXPECT_NEAR(eyes[i].y, t * 10 + 1500, 1);
    EXPECT_NEAR(std::hypot(eyes[i].x - boss.pos.x, eyes[i].z - boss.pos.z), 6400, 1);
  }
  // Gone for good: its frame is past.
  DrawBoss3();
  UpdateBoss3();
  EXPECT_EQ(boss.active, 0);
}

// Time up at frame 50000 even mid-fight: "TIME UP" while the body stands on, then the defeat
// from 50501, which starts at t = 1 and so never turns the orbit on.
TEST_F(Boss3Test, TimeUpStandsTheWormThenDefeatsItWithoutTheOrbit) {
  SpawnStanding();
  BossRecord& boss = Boss();
  Enter(7, 3);
  frameCounter = 50000;
  DrawBoss3();
  EXPECT_EQ(boss.state, 21);
  Step();
  while (frameCounter < 50501) {
    DrawBoss3();
    Step();
  }
  EXPECT_EQ(boss.state, 21);
  Step();
  EXPECT_EQ(boss.state, 20);
  EXPECT_EQ(boss.stateTimer, 1);
  while (boss.active == 1) Step();
  EXPECT_EQ(boss.cameraMode, 0);
  EXPECT_EQ(stageCleared, 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The whole fight through the real play frame.

using boss_fight::BossFightTest;
using boss_fight::FightEnd;
using boss_fight::FightEndName;
using boss_fight::FightOptions;
using boss_fight::FightReport;

// The worm's own records next to the shared checks: the head trail and every part's scale.
void CheckWormRecords(std::vector<std::string>& faults) {
  for (int i = 0; i < BOSS3_HEAD_TRAIL_COUNT; ++i) {
    const Vector3& p = boss3HeadTrail[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      faults.push_back("boss3HeadTrail[" + std::to_string(i) + "] not finite");
    }
  }
  for (int i = 0; i <= 15; ++i) {
    if (!(bossParts[i].scale > 0) || !std::isfinite(bossParts[i].scale)) {
      faults.push_back("bossParts[" + std::to_string(i) + "].scale = " + std::to_string(bossParts[i].scale));
    }
  }
}

// 20,000 seeded play frames of the stage-3 boss against the scripted heroine: no record ever
// holds a value that is not finite, nothing is read out of range (the sanitizers watch), and
// the fight ends with the worm beaten, after passing through its phases.
TEST_F(BossFightTest, WormFightOfTwentyThousandFramesStaysSoundAndEnds) {
  FightOptions options;
  options.stage = 2;
  options.seed = 20261214;
  options.extraChecks = CheckWormRecords;
  const FightReport report = RunBossFight(options);
  EXPECT_TRUE(report.faults.empty()) << report.faultyFrames << " faulty frames, first: " << report.faults.front();
  EXPECT_TRUE(report.end == FightEnd::kDefeated || report.end == FightEnd::kTimedOut)
      << FightEndName(report.end) << " after " << report.framesRun << " frames, lowest hp " << report.lowestHp;
  std::string states;
  for (int s : report.statesSeen) states += std::to_string(s) + " ";
  EXPECT_GE(report.statesSeen.size(), 4u) << states;
  EXPECT_EQ(bossRecords[2].active, 0);
  for (int state : {2, 6, 7, 8, 20}) {
    EXPECT_NE(std::find(report.statesSeen.begin(), report.statesSeen.end(), state), report.statesSeen.end())
        << "state " << state << " never reached; seen: " << states;
  }
}

// ---------------------------------------------------------------------------------------
// The worm at rest as the real kit draws it from the placeholder data set.

class Boss3Picture : public PlaceholderKitTest {
 protected:
  void SetUp() override {
    PlaceholderKitTest::SetUp();
    if (HasFatalFailure()) return;
    loaded_ = true;
    Kit::SetScreenMode(1280, 720, 32, 60);
    LoadStage3Assets();
    SetUpStage3();
  }
  void TearDown() override {
    if (loaded_) ReleaseStageAssets();
    PlaceholderKitTest::TearDown();
  }

  // One frame of the boss's drawing step seen from in front of the arena centre.
  std::vector<uint8_t> Picture() {
    Kit::SelectRenderTarget(-2);
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
    Kit::SetCameraClipRange(200, 51200);
    Kit::SetCameraLookAt(Vector3{12800, 3000, -3000}, Vector3{12800, 2500, 12800});
    Kit::EnableLighting(1);
    Kit::EnableDefaultLight(1);
    Kit::SetDefaultLightDirection({0, -1, 1});
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(1);
    DrawBoss3();
    Kit::PresentFrame();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
    return rgba;
  }

  static int LitPixels(const std::vector<uint8_t>& rgba) {
    int n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += (rgba[i] | rgba[i + 1] | rgba[i + 2]) > 8 ? 1 : 0;
    return n;
  }
  static int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
      n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24 ? 1 : 0;
    }
    return n;
  }

  bool loaded_ = false;
};

// Spawned and through its entrance, the standing worm shows: its head, and its root and
// segments drawn with their own models beside it.
TEST_F(Boss3Picture, StandingWormShowsHeadAndBody) {
  BossRecord& boss = bossRecords[2];
  frameCounter = boss.bossFrame;
  DrawBoss3();
  ASSERT_EQ(boss.active, 1);
  AdvanceFrameTimers();
  for (int i = 0; i < 400; ++i) {
    UpdateBoss3();
    AdvanceFrameTimers();
  }
  ASSERT_EQ(boss.state, 2);
  const std::vector<uint8_t> whole = Picture();
  EXPECT_GT(LitPixels(whole), 1280 * 720 / 100) << "the worm covers a good part of the picture";

  for (int i = 1; i < BOSS_PART_COUNT; ++i) bossParts[i].active = 0;
  const std::vector<uint8_t> noSegments = Picture();
  EXPECT_GT(DifferentPixels(whole, noSegments), 1000) << "the segments are drawn";
  bossParts[0].active = 0;
  const std::vector<uint8_t> headOnly = Picture();
  EXPECT_GT(DifferentPixels(noSegments, headOnly), 100) << "the root is drawn";
  EXPECT_GT(LitPixels(headOnly), 100) << "the head is drawn";

  boss.active = 0;
  EXPECT_EQ(LitPixels(Picture()), 0) << "nothing once the worm is gone";
}
