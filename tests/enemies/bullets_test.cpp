// Enemy bullets: volleys fired by units, arming ranges, waiting volleys and their release,
// homing, lobs and their floor, spirals, expiry and the reclaim of groups.
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/bullets.h"
#include "tests/enemies/enemy_fixture.h"
#include "tests/support/random_script.h"

using namespace enemy_test;
using TestRandom::ScriptedRandom;

namespace {

class Bullets : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    playerPos = Vector3{12800, 200, 12800};
  }
  // A volley created between frames, its bullets headed by `yaw` plus j × step.
  int Volley(int pattern, int count, Vector3 origin, float yaw = 0, float step = 0, float pitch = 0) {
    const int b = StartBulletGroup(pattern, count, 50, origin);
    for (int j = 0; j < count; ++j) {
      bulletGroups[b].bullets[j].yaw = yaw + j * step;
      bulletGroups[b].bullets[j].pitch = pitch;
    }
    return b;
  }
  Bullet& B(int group, int bullet) { return bulletGroups[group].bullets[bullet]; }
  // A unit to fire from.
  EnemyUnit& Shooter(Vector3 pos, float yaw, float pitch) {
    enemyGroups[0].active = 1;
    enemyGroups[0].pattern = 3;
    EnemyUnit& unit = enemyGroups[0].units[0];
    unit.state = 2;
    unit.pos = pos;
    unit.yaw = yaw;
    unit.pitch = pitch;
    return unit;
  }
};

TEST_F(Bullets, FireFunctionsCreateTheirVolleyAtTheUnit) {
  ScriptedRandom draws({}, 0);  // every spread at its lowest edge
  const Vector3 at{4000, 900, 5000};
  Shooter(at, 0.4f, 0.2f);
  struct Row {
    void (*fire)(int, int);
    int pattern, bullets;
    float hitRadius;
    bool yaw;
    double yaw0, yawStep;
    bool pitch;
    double pitch0;
  };
  const double deg = kPi / 180;
  const Row rows[] = {
      {FireAimedShot, 1, 1, 50, false, 0, 0, false, 0},
      {FireStraightShot, 2, 1, 50, true, 0.4, 0, false, 0},
      {FireRing32, 3, 32, 50, true, 0.4, 2.0 / 32 * kPi, false, 0},
      {FireRandomBurst16, 7, 16, 150, true, 0, 0, true, 0.2 - 90 * deg},
      {FireSpread8, 9, 8, 50, true, 0.4 - 15 * deg, 0, true, 0.2 - 15 * deg},
      {FireSlowAimedShot, 22, 1, 50, false, 0, 0, false, 0},
      {FireMirroredFan3, 12, 3, 50, true, -0.1 - 0.4, 0.1, true, 0.2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    std::memset(bulletGroups, 0, sizeof(bulletGroups));
    row.fire(0, 0);
    const BulletGroup& group = bulletGroups[0];
    ASSERT_EQ(group.active, 1);
    EXPECT_EQ(group.pattern, row.pattern);
    EXPECT_EQ(group.bulletCount, row.bullets);
    EXPECT_FLOAT_EQ(group.hitRadius, row.hitRadius);
    EXPECT_EQ(group.age, 0);
    EXPECT_FLOAT_EQ(group.origin.x, at.x);
    EXPECT_FLOAT_EQ(group.origin.y, at.y);
    for (int j = 0; j < row.bullets; ++j) {
      EXPECT_EQ(group.bullets[j].state, 0);
      if (row.yaw) {
        EXPECT_NEAR(group.bullets[j].yaw, row.yaw0 + j * row.yawStep, 1e-5) << j;
      }
      if (row.pitch) {
        EXPECT_NEAR(group.bullets[j].pitch, row.pitch0, 1e-5) << j;
      }
    }
  }
  // FireStraightShot copies the unit's yaw exactly (a mirror of the unit's heading in z).
  std::memset(bulletGroups, 0, sizeof(bulletGroups));
  Shooter(at, 0.123456f, 0);
  FireStraightShot(0, 0);
  EXPECT_EQ(bulletGroups[0].bullets[0].yaw, 0.123456f);
}

TEST_F(Bullets, AFullTableLosesTheVolleySilently) {
  for (BulletGroup& group : bulletGroups) group.active = 1;
  Shooter(Vector3{4000, 900, 5000}, 0, 0);
  EXPECT_EQ(StartBulletGroup(4, 32, 50, Vector3{0, 0, 0}), -1);
  FireRing32(0, 0);
  for (const BulletGroup& group : bulletGroups) EXPECT_EQ(group.bulletCount, 0);
}

TEST_F(Bullets, AVolleyOutsideItsRangeArmsNothingAndIsFreedInItsFirstFrame) {
  struct Row {
    int pattern;
    float distance;
    bool arms;
  };
  const Row rows[] = {{1, 300, false},  {1, 10000, false}, {1, 9999, true},   {4, 401, true},
                      {7, 19999, true}, {7, 20000, false}, {7, 0, true},      {15, 500, false},
                      {15, 15000, true}, {21, 201, true},  {21, 200, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "pattern " << row.pattern << " at " << row.distance);
    ResetTables();
    PlayedSounds().clear();
    const int b = Volley(row.pattern, 4, Vector3{playerPos.x - row.distance, 500, playerPos.z});
    Frame();
    EXPECT_EQ(bulletGroups[b].active, row.arms ? 1 : 0);
    EXPECT_EQ(CountSound(29), 1);  // every new volley sounds once
    Frame();
    EXPECT_EQ(CountSound(29), 1);
  }
  // Pattern 17 has no step: nothing is armed and the group goes at once.
  ResetTables();
  const int b = Volley(17, 4, Vector3{10000, 500, 12800});
  Frame();
  EXPECT_EQ(bulletGroups[b].active, 0);
}

TEST_F(Bullets, WaitingVolleysAreReleasedOnTheirSchedule) {
  // Pattern 1: one aimed bullet waits at the origin and leaves at group age 15.
  const Vector3 o{8800, 1200, 12800};
  const int aimed = Volley(1, 1, o);
  Frame();
  EXPECT_EQ(B(aimed, 0).state, 1);
  EXPECT_NEAR(B(aimed, 0).yaw, 0, 1e-6);
  EXPECT_NEAR(B(aimed, 0).pitch, std::atan2(200 - 1200, 4000), 1e-6);
  EXPECT_FLOAT_EQ(B(aimed, 0).speed, 120);
  Frames(14);  // group ages 1..14
  EXPECT_EQ(B(aimed, 0).state, 1);
  EXPECT_FLOAT_EQ(B(aimed, 0).pos.x, o.x);
  Frame();  // age 15
  EXPECT_EQ(B(aimed, 0).state, 2);
  // A full horizontal step along the yaw, the climb on top of it.
  EXPECT_NEAR(B(aimed, 0).pos.x, o.x + 120, 0.01);
  EXPECT_NEAR(B(aimed, 0).pos.y, o.y + 120 * std::sin(std::atan2(-1000.0, 4000.0)), 0.01);

  // Pattern 3: a ring armed 500 out along each preset yaw, all released at age 30.
  ResetTables();
  const int ring = Volley(3, 32, o, 0, float(2 * kPi / 32));
  Frame();
  EXPECT_EQ(BulletsInState(bulletGroups[ring], 1), 32);
  EXPECT_NEAR(B(ring, 8).pos.x, o.x + 500 * std::cos(B(ring, 8).yaw), 0.01);
  EXPECT_NEAR(B(ring, 8).pos.z, o.z + 500 * std::sin(B(ring, 8).yaw), 0.01);
  EXPECT_FLOAT_EQ(B(ring, 8).speed, 60);
  Frames(29);
  EXPECT_EQ(BulletsInState(bulletGroups[ring], 1), 32);
  Frame();
  EXPECT_EQ(BulletsInState(bulletGroups[ring], 2), 32);

  // Pattern 13: a stream of five from the same point 500 toward the player, one bullet at
  // each of the group ages 15, 20, 25, 30 and 35.
  ResetTables();
  const int stream = Volley(13, 5, o);
  std::vector<int> releases;
  for (int frame = 0; frame < 45; ++frame) {
    const int age = bulletGroups[stream].age;
    const int before = BulletsInState(bulletGroups[stream], 2);
    Frame();
    if (BulletsInState(bulletGroups[stream], 2) > before) releases.push_back(age);
    if (frame == 0) {
      for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR(B(stream, j).pos.x, o.x + 500, 0.01);
        EXPECT_NEAR(B(stream, j).pos.z, o.z, 0.01);
      }
    }
  }
  EXPECT_EQ(releases, (std::vector<int>{15, 20, 25, 30, 35}));
}

TEST_F(Bullets, HomingBulletsSlowDownCoastThenBendTowardThePlayer) {
  const Vector3 o{12800 - 3000, 200, 12800};
  // Headed away from the player, so the bend shows.
  const int b = Volley(6, 1, o, float(kPi / 2));
  Frames(30);  // bullet ages 0..29, the arming frame included
  EXPECT_NEAR(B(b, 0).speed, 120 * std::pow(0.92, 30), 1e-3);
  const float coast = B(b, 0).speed;
  Frames(151);  // ages 30..180
  EXPECT_FLOAT_EQ(B(b, 0).speed, coast);
  EXPECT_NEAR(B(b, 0).yaw, kPi / 2, 1e-6);
  Frames(59);  // ages 181..239: 4.5 degrees a frame toward the player, speed + 1
  EXPECT_NEAR(B(b, 0).speed, coast + 59, 1e-3);
  const double toPlayer = std::atan2(playerPos.z - B(b, 0).pos.z, playerPos.x - B(b, 0).pos.x);
  EXPECT_LT(std::fabs(std::remainder(B(b, 0).yaw - toPlayer, 2 * kPi)), 0.2);
  const float yawAfter = B(b, 0).yaw;
  Frames(10);
  EXPECT_FLOAT_EQ(B(b, 0).yaw, yawAfter);
  EXPECT_NEAR(B(b, 0).speed, coast + 59, 1e-3);
}

TEST_F(Bullets, LobsBendDownAndBurnOnTheFloorUntilTheyAreThreeHundredFramesOld) {
  const Vector3 o{10000, 600, 12800};
  const int b = Volley(7, 1, o, 0, 0, 0.3f);
  Frame();
  EXPECT_FLOAT_EQ(B(b, 0).previousPos.y, 1100);  // starts 500 above its origin
  EXPECT_FLOAT_EQ(B(b, 0).speed, 30);
  float lowest = 1e9f;
  int rested = -1;
  const int rings = LiveRingEffects();
  for (int frame = 1; frame < 320 && B(b, 0).state == 2; ++frame) {
    Frame();
    lowest = std::min(lowest, B(b, 0).pos.y);
    if (rested < 0 && B(b, 0).speed == 0) {
      rested = B(b, 0).age;
      EXPECT_FLOAT_EQ(B(b, 0).pos.y, 100);
    }
  }
  EXPECT_GT(rested, 0);
  EXPECT_GT(lowest, 100 - 30);  // at most one move below the floor before it is put back
  EXPECT_EQ(B(b, 0).state, 0);
  EXPECT_EQ(B(b, 0).age, 301);  // removed at 301 without an impact
  EXPECT_EQ(LiveRingEffects(), rings);
  EXPECT_EQ(bulletGroups[b].active, 0);
}

// Kept as it stands: the floor is tested before the move, so a fast lob that passes the
// floor in one move goes below the ground and expires with an impact instead of resting.
TEST_F(Bullets, ALobThatPassesTheFloorInOneMoveExpiresWithAnImpact) {
  struct Row {
    float height;
    bool rests;
  };
  for (const Row& row : {Row{150, true}, Row{110, false}}) {
    SCOPED_TRACE(row.height);
    ResetTables();
    const int b = Volley(11, 1, Vector3{10000, row.height, 12800}, 0, 0, float(-kPi / 2));
    const int rings = LiveRingEffects();
    Frames(3);
    if (row.rests) {
      EXPECT_EQ(B(b, 0).state, 2);
      EXPECT_FLOAT_EQ(B(b, 0).pos.y, 100);
      EXPECT_EQ(LiveRingEffects(), rings);
    } else {
      EXPECT_EQ(B(b, 0).state, 0);
      EXPECT_EQ(LiveRingEffects(), rings + 1);
    }
  }
}

TEST_F(Bullets, SpiralsCurlForSixtyFramesThenFlyStraight) {
  const int b = Volley(20, 32, Vector3{10000, 500, 12800}, 0, float(2 * kPi / 32));
  Frames(60);
  EXPECT_NEAR(B(b, 0).yaw, 60 * 0.06283185130159864, 1e-4);
  EXPECT_FLOAT_EQ(B(b, 0).pitch, 0);
  EXPECT_FLOAT_EQ(B(b, 0).speed, 60);
  const float yaw = B(b, 5).yaw;
  Frames(20);
  EXPECT_FLOAT_EQ(B(b, 5).yaw, yaw);
}

TEST_F(Bullets, SpecialFlightsKeepTheirOwnRules) {
  // Pattern 10: always 180, turning toward a near player only while young.
  const int bolt = Volley(10, 1, Vector3{12800 - 3000, 900, 12800}, float(kPi / 2));
  Frame();
  EXPECT_FLOAT_EQ(B(bolt, 0).previousPos.y, 200);  // height 200 whatever the origin
  Frames(70);
  EXPECT_FLOAT_EQ(B(bolt, 0).speed, 180);
  const float yaw = B(bolt, 0).yaw;
  EXPECT_LT(yaw, kPi / 2);
  Frames(5);
  EXPECT_FLOAT_EQ(B(bolt, 0).yaw, yaw);

  // Pattern 16: climbs to straight up and is gone after 100 frames, without an impact.
  ResetTables();
  const int rise = Volley(16, 1, Vector3{10000, 500, 12800});
  const int rings = LiveRingEffects();
  Frames(60);
  EXPECT_NEAR(B(rise, 0).pitch, 53 * 0.03, 1e-4);  // stops climbing once past a right angle
  Frames(41);
  EXPECT_EQ(B(rise, 0).state, 2);
  Frame();
  EXPECT_EQ(B(rise, 0).state, 0);
  EXPECT_EQ(LiveRingEffects(), rings);

  // Pattern 22: a slow aimed shot that fades with an impact after 200 frames of flight.
  ResetTables();
  const int slow = Volley(22, 1, Vector3{12800 - 9000, 200, 12800});
  Frames(16);
  EXPECT_EQ(B(slow, 0).state, 2);
  EXPECT_FLOAT_EQ(B(slow, 0).speed, 30);
  const int before = LiveRingEffects();
  Frames(200);
  EXPECT_EQ(B(slow, 0).state, 2);
  Frame();
  EXPECT_EQ(B(slow, 0).state, 0);
  EXPECT_EQ(LiveRingEffects(), before + 1);
}

TEST_F(Bullets, OldFallenAndFarBulletsExpireWithAnImpactAndTheirGroupsAreReclaimed) {
  // Three groups of one flying bullet each; the middle one keeps flying.
  const int old = Volley(9, 1, Vector3{10000, 500, 12800});
  const int keep = Volley(9, 1, Vector3{10000, 500, 12800});
  const int low = Volley(9, 1, Vector3{10000, 500, 12800});
  const int far = Volley(9, 1, Vector3{10000, 500, 12800});
  Frame();
  for (int b : {old, keep, low, far}) ASSERT_EQ(B(b, 0).state, 2);
  B(old, 0).age = 901;
  B(low, 0).pos.y = -200;
  B(low, 0).pitch = 0;
  B(far, 0).playerDistance = 0;
  B(far, 0).pos = Vector3{12800 + 20001, 500, 12800};
  const int rings = LiveRingEffects();
  UpdateBulletGroups();
  MoveDrawAndReclaimBullets();
  EXPECT_EQ(B(old, 0).state, 0);
  EXPECT_EQ(B(old, 0).age, 0);
  EXPECT_EQ(B(low, 0).state, 0);
  EXPECT_EQ(B(far, 0).state, 0);
  EXPECT_EQ(B(keep, 0).state, 2);
  EXPECT_EQ(LiveRingEffects(), rings + 3);
  // Freed in the same pass, whatever the groups before them still hold.
  EXPECT_EQ(bulletGroups[old].active, 0);
  EXPECT_EQ(bulletGroups[keep].active, 1);
  EXPECT_EQ(bulletGroups[low].active, 0);
  EXPECT_EQ(bulletGroups[far].active, 0);
}

TEST_F(Bullets, FlyingBulletsMoveByTheirOwnHeadingSign) {
  const int b = Volley(9, 1, Vector3{10000, 500, 12800}, 0.5f, 0, 0.25f);
  Frame();
  const Bullet& bullet = B(b, 0);
  EXPECT_NEAR(bullet.pos.x, 10000 + 120 * std::cos(0.5), 1e-2);
  EXPECT_NEAR(bullet.pos.z, 12800 + 120 * std::sin(0.5), 1e-2);
  EXPECT_NEAR(bullet.pos.y, 500 + 120 * std::sin(0.25), 1e-2);
  EXPECT_FLOAT_EQ(bullet.previousPos.x, 10000);
}

}  // namespace
