// Enemy behaviours by type: each type runs from a hand-placed start for up to a few hundred
// frames and is held to the numbers of its behaviour (one table row per type); the worms,
// the ring formation and the thrown object's strike have tests of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "enemies/enemy_behaviours.h"
#include "state/field_objects.h"
#include "tests/enemies/enemy_fixture.h"
#include "tests/support/random_script.h"

using namespace enemy_test;

namespace {

constexpr double kDeg = kPi / 180;
const Vector3 kOrigin{9000, 1000, 12800};  // 3800 short of the player along x

// A volley started by the unit: the unit's age in that frame and the bullet pattern.
struct Shot {
  int age;
  int pattern;
  bool operator==(const Shot& o) const { return age == o.age && pattern == o.pattern; }
};
std::ostream& operator<<(std::ostream& os, const Shot& s) { return os << "{" << s.age << ", " << s.pattern << "}"; }
using Shots = std::vector<Shot>;

// What a run of frames showed.
struct FrameLog {
  explicit FrameLog(EnemyUnit& u) : unit(u) {}
  EnemyUnit& unit;
  Shots shots;
  std::vector<float> heights;  // y after each frame
  std::vector<int> rings;      // unit ages at which a ring effect appeared
  std::vector<int> hurtAges;   // unit ages of the frames that left contact damage on
  int explosions = 0;
  int fieldGroupsStarted = 0;
};

struct Case {
  const char* name;
  int type;
  std::function<void(EnemyUnit&)> setup;
  int frames;
  std::function<void(FrameLog&)> check;
  std::function<void(EnemyUnit&, int frame)> during = nullptr;  // after each frame
};

float Horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

int LiveExpandingRings() {
  int n = 0;
  for (const ExpandingRing& ring : expandingRings) n += ring.kind != 0 ? 1 : 0;
  return n;
}

int ActiveFieldGroups() {
  int n = 0;
  for (const FieldObjectGroup& group : fieldObjectGroups) n += group.active != 0 ? 1 : 0;
  return n;
}

class Behaviours : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    std::memset(fieldObjectGroups, 0, sizeof(fieldObjectGroups));
  }

  // Group 0 holds the unit in `slot`, active, at age 0.
  EnemyUnit& Place(int type, Vector3 pos, int slot = 0) { return PlaceUnit(0, slot, type, pos, 2, kOrigin); }

  // A play frame that notes what the enemy update made.
  void Step(FrameLog& run) {
    const int age = run.unit.age;
    const int ringsBefore = LiveRingEffects();
    const int explosionsBefore = LiveExpandingRings();
    const int fieldBefore = ActiveFieldGroups();
    SpawnWaveEnemies();
    UpdateEnemies();
    for (const BulletGroup& group : bulletGroups) {
      if (group.active == 1 && group.age == 0) run.shots.push_back({age, group.pattern});
    }
    if (LiveRingEffects() > ringsBefore) run.rings.push_back(age);
    run.explosions += LiveExpandingRings() - explosionsBefore;
    run.fieldGroupsStarted += ActiveFieldGroups() - fieldBefore;
    if (run.unit.contactDamage == 1) run.hurtAges.push_back(age);
    UpdateBulletGroups();
    MoveDrawAndReclaimBullets();
    AdvanceFrameTimers();
    run.heights.push_back(run.unit.pos.y);
  }
};

// clang-format off
const Case kCases[] = {
  {"a chaser below 100 is lifted on its first active frame and fires at 600", 1,
   [](EnemyUnit& u) { u.pos.y = 40; u.speed = 2; },
   601,
   [](FrameLog& r) {
     EXPECT_FLOAT_EQ(r.heights[0], 100);
     EXPECT_NEAR(Horizontal(r.unit.pos, r.unit.spawnPos), 2 * 601, 1);
     EXPECT_EQ(r.shots, (Shots{{600, 1}}));
   }},
  {"a circler turns by 1/180 radian a frame", 2,
   [](EnemyUnit& u) { u.speed = 20; },
   360,
   [](FrameLog& r) {
     EXPECT_NEAR(r.unit.yaw, 359 / 180.0, 1e-4);
     // The chord of 360 steps of 20 turning by 1/180: 20 sin(1) / sin(1/360).
     EXPECT_NEAR(Horizontal(r.unit.pos, r.unit.spawnPos), 20 * std::sin(1.0) / std::sin(1 / 360.0), 2);
   }},
  {"a high turret eases up to 1500 and rings the player when its rate comes round", 4,
   [](EnemyUnit& u) { u.pos.y = 300; u.age = 400; },
   300,
   [](FrameLog& r) {
     EXPECT_NEAR(r.heights[0], 300 + 1200 / 60.0, 1e-3);
     EXPECT_NEAR(r.unit.pos.y, 1500, 30);
     // At 540 degrees the cosine is −1 and the rate is raised to every 5 frames.
     EXPECT_NE(std::find(r.shots.begin(), r.shots.end(), Shot{540, 3}), r.shots.end());
     for (const Shot& s : r.shots) {
       int k = int((std::cos(s.age * kDeg) + 1) * 100);
       if (k < 6) k = 5;
       EXPECT_EQ(s.age % k, 0) << s.age;
     }
   }},
  {"a big orbiter settles on a circle of 7200 around the player", 5,
   [](EnemyUnit& u) { u.speed = 0.005f; },
   600,
   [](FrameLog& r) { EXPECT_NEAR(Horizontal(r.unit.pos, playerPos), 7200, 400); }},
  {"a hopper hops 15 frames of every 100 by quarter turns and fires straight at 400", 11,
   [](EnemyUnit& u) { u.pos.y = 210; u.age = 90; u.speed = 30; },
   320,
   [](FrameLog& r) {
     // Ages 100..114, 200..214, 300..314 and 400..409 hop: 55 frames of 30 and 6 degrees.
     EXPECT_EQ(r.shots, (Shots{{400, 2}}));
     EXPECT_NEAR(r.unit.pitch, 55 * 6 * kDeg, 1e-3);
     EXPECT_NEAR(Horizontal(r.unit.pos, r.unit.spawnPos), 55 * 30, 0.5);
     EXPECT_EQ(r.rings, (std::vector<int>{115, 215, 315}));
   }},
  {"a charger hurts only in the frame it lands", 12,
   [](EnemyUnit& u) { u.pos.y = 700; u.age = 1; },
   200,
   [](FrameLog& r) {
     ASSERT_EQ(r.hurtAges.size(), 1u);
     // Falls by its timer each frame: 0 + 1 + … + 31 = 496 brings 700 below 210 in the
     // 32nd frame.
     EXPECT_EQ(r.hurtAges[0], 1 + 31);
     EXPECT_FLOAT_EQ(r.unit.pos.y, 210);
   }},
  {"a spinning block answers a hit with a spread, unless it answered within 10 frames", 13,
   [](EnemyUnit& u) { u.pos.y = 10; u.age = 20; u.timer = 20; },
   20,
   [](FrameLog& r) { EXPECT_EQ(r.shots, (Shots{{26, 9}})); },
   [](EnemyUnit& u, int frame) { if (frame == 5 || frame == 10) u.hp -= 1; }},
  {"a bouncer hops about 600 high and lands every 51 frames", 21,
   [](EnemyUnit& u) { u.pos.y = 209; u.speed = 5; u.age = 1; },
   300,
   [](FrameLog& r) {
     EXPECT_NEAR(*std::max_element(r.heights.begin(), r.heights.end()), 259 + 600, 5);
     EXPECT_EQ(r.rings.size(), 6u);
     EXPECT_EQ(r.unit.contactDamage, 1);
   }},
  {"a floater bobs and fires at 600", 22,
   [](EnemyUnit& u) { u.age = 300; u.speed = 10; },
   301,
   [](FrameLog& r) {
     EXPECT_EQ(r.shots, (Shots{{600, 1}}));
     EXPECT_NEAR(r.heights[0], 1000 + std::sin(300 * 0.05) * 10, 1e-2);
   }},
  {"a floater slides 1830 aside, round the player, in the first 60 frames of each 300", 23,
   [](EnemyUnit& u) { u.age = 600; },
   60,
   [](FrameLog& r) {
     // An arc of 1830 on a circle of 3800: a chord of 2 × 3800 × sin(1830 / 7600).
     EXPECT_NEAR(Horizontal(r.unit.pos, r.unit.spawnPos), 2 * 3800 * std::sin(1830 / 7600.0), 25);
     EXPECT_NEAR(r.unit.playerDistance, 3800, 60);
     EXPECT_EQ(r.shots, (Shots{{600, 1}}));
   }},
  {"a bouncer starts a fan of three waiting bullets at 600 and never hurts", 24,
   [](EnemyUnit& u) { u.pos.y = 209; u.age = 300; u.speed = 5; },
   301,
   [](FrameLog& r) {
     EXPECT_EQ(r.shots, (Shots{{600, 12}}));
     EXPECT_TRUE(r.hurtAges.empty());
   }},
  {"a surging roller's speed follows its timer and it hurts while faster than 45", 31,
   [](EnemyUnit& u) { u.pos.y = 210; },
   250,
   [](FrameLog& r) {
     EXPECT_NEAR(r.unit.speed, (std::sin(249 / 120.0) + 1) * 50, 1e-3);
     for (int age : r.hurtAges) EXPECT_GT((std::sin(age / 120.0) + 1) * 50, 45) << age;
     EXPECT_FALSE(r.hurtAges.empty());
   }},
  {"a chaser turns toward the player by 0.9 degrees a frame", 32,
   [](EnemyUnit& u) { u.pos.y = 210; u.speed = 10; u.yaw = 1.0f; },
   20,
   [](FrameLog& r) { EXPECT_NEAR(r.unit.yaw, 1.0 - 20 * 0.01570796282539966, 1e-4); }},
  {"a roller under fire grows by 0.2 in each hit frame", 33,
   [](EnemyUnit& u) { u.pos.y = 210; },
   10,
   [](FrameLog& r) {
     EXPECT_GT(r.unit.size, 2 + 3 * 0.2f);
     EXPECT_LT(r.unit.size, 2 + 3 * 0.2f + 10 * 30 * 0.0001f);
   },
   [](EnemyUnit& u, int frame) { if (frame < 3) u.hp -= 1; }},
  {"a growing roller stops at size 100 and radius 1000", 33,
   [](EnemyUnit& u) { u.pos.y = 210; u.size = 99.99f; u.radius = 999.99f; },
   10,
   [](FrameLog& r) {
     EXPECT_FLOAT_EQ(r.unit.size, 100);
     EXPECT_FLOAT_EQ(r.unit.radius, 1000);
   }},
  {"a leaper fires at 120 of each 300 and splashes as it crosses the ground", 41,
   [](EnemyUnit& u) { u.pos.y = 0.5f; },
   610,
   [](FrameLog& r) {
     EXPECT_EQ(r.shots, (Shots{{120, 1}, {420, 1}}));
     EXPECT_LE(*std::max_element(r.heights.begin(), r.heights.end()), 500);
     EXPECT_EQ(r.explosions, 4);  // down at about 200 and 500, up at about 302 and 602
   }},
  {"a far flyer closes in to its distance and stays between 210 and 2500", 42,
   [](EnemyUnit& u) { u.pos = Vector3{2000, 3000, 12800}; u.speed = 50; },
   460,
   [](FrameLog& r) {
     for (float y : r.heights) {
       EXPECT_GE(y, 210);
       EXPECT_LE(y, 2500);
     }
     EXPECT_NEAR(r.unit.playerDistance, 4800, 1200);
     EXPECT_EQ(r.shots, (Shots{{450, 1}}));
   }},
  {"a burst piece slows by 5 percent a frame", 43,
   [](EnemyUnit& u) { u.pos.y = 600; u.speed = 20; },
   40,
   [](FrameLog& r) { EXPECT_NEAR(r.unit.speed, 20 * std::pow(0.95, 40), 1e-3); }},
  {"a hoverer fires at 600, fades after 540 and leaves without dying after 600", 51,
   [](EnemyUnit& u) { u.speed = 20; u.age = 530; },
   72,
   [](FrameLog& r) {
     EXPECT_EQ(r.unit.state, 0);
     EXPECT_EQ(r.unit.dying, 0);
     EXPECT_NEAR(r.unit.size, 2 * std::pow(0.9, 61), 1e-4);
     EXPECT_EQ(r.shots, (Shots{{600, 1}}));
     EXPECT_EQ(score, 0);
   }},
  {"a falling bomb explodes where it passes 100 with a flash", 52,
   [](EnemyUnit& u) { u.pos = Vector3{3000, 401, 3000}; u.speed = 20; u.radius = 15; },
   60,
   [](FrameLog& r) {
     EXPECT_EQ(r.unit.state, 0);
     EXPECT_EQ(r.unit.dying, 0);
     EXPECT_EQ(r.rings.size(), 1u);
     EXPECT_EQ(r.fieldGroupsStarted, 1);
     EXPECT_EQ(fieldObjectGroups[0].pattern, 112);
     EXPECT_FLOAT_EQ(fieldObjectGroups[0].origin.y, 100);
   }},
  {"a hoverer lands after 160 and hops in place", 53,
   [](EnemyUnit& u) { u.age = 150; u.speed = 20; },
   300,
   [](FrameLog& r) {
     EXPECT_FLOAT_EQ(r.unit.speed, 5);
     EXPECT_EQ(r.unit.contactDamage, 1);
     // It lands 61 frames after 160 from its hover height; with no clamp it is still below
     // 210 after that frame's hop and lands again at 222; then every 50 frames.
     EXPECT_EQ(r.rings, (std::vector<int>{221, 222, 272, 322, 372, 422}));
   }},
  {"a lone worm with a wave swings 450 up and down and fires at 400", 54,
   [](EnemyUnit& u) { u.speed = 6; u.age = 200; },
   260,
   [](FrameLog& r) {
     // 30 × 22.5 degrees × sin(age / 60 × pi) a frame: half a wave is 11.78 × cot(pi / 120).
     const auto [low, high] = std::minmax_element(r.heights.begin(), r.heights.end());
     EXPECT_NEAR(*high - *low, 30 * 0.3926990794125 / std::tan(kPi / 120), 15);
     EXPECT_EQ(r.shots, (Shots{{400, 1}}));
     EXPECT_NEAR(Horizontal(r.unit.pos, r.unit.spawnPos), 6 * 260, 1);
   }},
  {"a big spinner holds the group origin at 500 and rings at 240", 55,
   [](EnemyUnit& u) { u.pos = Vector3{12000, 2000, 10000}; u.age = 100; },
   260,
   [](FrameLog& r) {
     EXPECT_NEAR(r.unit.pos.x, kOrigin.x, 5);
     EXPECT_NEAR(r.unit.pos.z, kOrigin.z, 5);
     EXPECT_EQ(r.shots, (Shots{{240, 3}}));
   }},
  {"a pulsing spinner bursts every 180 frames", 56,
   [](EnemyUnit& u) { u.pos.y = 500; },
   400,
   [](FrameLog& r) {
     EXPECT_EQ(r.shots, (Shots{{180, 7}, {360, 7}}));
     EXPECT_NEAR(r.unit.size, 5 - std::fabs(std::sin(399 / 15.0 * kPi)), 1e-4);
   }},
  {"a thrown object blasts on its schedule and ends with a dome at 500", 61,
   [](EnemyUnit& u) { u.age = 100; u.speed = 20; u.hp = 10000; },
   402,
   [](FrameLog& r) {
     // 180; 260, 280 … 380; every 5 frames from 385 to 500; then the dome.
     EXPECT_EQ(r.unit.state, 0);
     EXPECT_EQ(r.unit.dying, 0);
     EXPECT_EQ(CountSound(43), 1 + 7 + 24);
     EXPECT_EQ(r.fieldGroupsStarted, 1 + 7 + 24 + 1);
   }},
  {"a turret fires while the player is within 3600", 62,
   [](EnemyUnit& u) { u.pos = Vector3{12800 - 3000, 1000, 12800}; },
   250,
   [](FrameLog& r) { EXPECT_EQ(r.shots, (Shots{{0, 1}, {120, 1}, {240, 1}})); }},
  {"a lone worm of the third kind circles the player", 63,
   [](EnemyUnit& u) { u.speed = 50; u.age = 200; },
   400,
   [](FrameLog& r) {
     // Easing by 1/30 toward a point turning 1 degree a frame lags inside its 4800.
     EXPECT_GT(Horizontal(r.unit.pos, playerPos), 4000);
     EXPECT_LT(Horizontal(r.unit.pos, playerPos), 4800);
     EXPECT_EQ(r.shots, (Shots{{400, 22}}));
   }},
};
// clang-format on

TEST_F(Behaviours, EachTypeHoldsToItsNumbers) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ": " << c.name);
    ResetTables();
    std::memset(fieldObjectGroups, 0, sizeof(fieldObjectGroups));
    PlayedSounds().clear();
    TestRandom::ScriptedRandom draws({}, 0);
    EnemyUnit& unit = Place(c.type, kOrigin);
    c.setup(unit);
    unit.spawnPos = unit.previousPos = unit.pos;
    FrameLog run{unit};
    for (int i = 0; i < c.frames; ++i) {
      Step(run);
      if (c.during) c.during(unit, i);
    }
    c.check(run);
  }
}

TEST_F(Behaviours, WormsFollowTheNearestLiveUnitBeforeThem) {
  // Four worm pieces in a row along x, heading away from the player.
  for (int s = 0; s < 4; ++s) {
    EnemyUnit& unit = Place(44, Vector3{6000.0f - 200 * s, 210, 6000}, s);
    unit.speed = 25;
  }
  EnemyUnit* units = enemyGroups[0].units;
  FrameLog run{units[0]};
  for (int i = 0; i < 200; ++i) Step(run);
  // Each piece trails its predecessor by the spacing of 200 and the lag of easing by 1/3
  // toward a point moving 25 a frame (2 × 25).
  for (int s = 1; s < 4; ++s) EXPECT_NEAR(Horizontal(units[s].pos, units[s - 1].pos), 250, 25) << s;
  // The head dies: slot 1 leads; slot 2 dies too: slot 3 follows slot 1.
  units[0].state = 0;
  units[2].state = 0;
  const float before = Horizontal(units[1].pos, playerPos);
  for (int i = 0; i < 60; ++i) Step(run);
  EXPECT_LT(Horizontal(units[1].pos, playerPos), before - 1000);  // the new head chases
  EXPECT_NEAR(Horizontal(units[3].pos, units[1].pos), 250, 25);
  EXPECT_EQ(units[1].contactDamage, 1);
}

TEST_F(Behaviours, ARingFormationSpreadsOverItsLiveUnitsAndClosesGaps) {
  // Five live units hold ((2r / 5) + 0.5) pi around the player, 3600 out, r counting the
  // live units up to and including each; placed there, they stay.
  auto target = [](int r, int n) {
    const double a = (2.0 * r / n + 0.5) * kPi;
    return Vector3{float(playerPos.x + 3600 * std::cos(a)), playerPos.y, float(playerPos.z + 3600 * std::sin(a))};
  };
  for (int s = 0; s < 5; ++s) {
    EnemyUnit& unit = Place(64, target(s + 1, 5), s);
    unit.speed = 31;  // the easing divisor, falling by 0.2 to 30
  }
  enemyGroups[0].unitCount = 5;
  EnemyUnit* units = enemyGroups[0].units;
  FrameLog run{units[0]};
  for (int i = 0; i < 10; ++i) Step(run);
  for (int s = 0; s < 5; ++s) {
    EXPECT_NEAR(units[s].pos.x, target(s + 1, 5).x, 1) << s;
    EXPECT_NEAR(units[s].pos.z, target(s + 1, 5).z, 1) << s;
  }
  EXPECT_NEAR(units[0].speed, 29.8, 0.3);
  // One dies: the other four ease to quarter turns before the ring starts swaying at 360.
  units[1].state = 0;
  for (int i = 0; i < 140; ++i) Step(run);
  const int live[] = {0, 2, 3, 4};
  for (int r = 0; r < 4; ++r) {
    EXPECT_NEAR(units[live[r]].pos.x, target(r + 1, 4).x, 60) << live[r];
    EXPECT_NEAR(units[live[r]].pos.z, target(r + 1, 4).z, 60) << live[r];
  }
}

TEST_F(Behaviours, AThrownObjectBattedIntoTheBossStrikesIt) {
  BossRecord& boss = bossRecords[0];
  boss.active = 1;
  boss.state = 3;
  boss.hp = 400;
  boss.pos = Vector3{12000, 600, 12800};
  bossParts[2].active = 1;
  EnemyUnit& object = Place(61, Vector3{9000, 210, 12800});
  object.age = 170;
  object.hp = 10000;
  playerHeading = 0;  // batted toward +x, at the boss
  object.knockbackKind = 3;
  object.knockbackYaw = 0;
  FrameLog run{object};
  int frames = 0;
  while (object.state != 0 && frames < 20) {
    Step(run);
    ++frames;
  }
  EXPECT_LT(frames, 20);
  EXPECT_EQ(boss.state, 5);
  EXPECT_EQ(boss.modelSlot, 1);
  EXPECT_FLOAT_EQ(boss.hp, 350);
  EXPECT_EQ(bossParts[2].active, 0);
  EXPECT_EQ(object.dying, 0);
  // Its end is the dome blast, the last field-object group it started.
  int last = -1;
  for (int g = 0; g < FIELD_OBJECT_GROUP_COUNT; ++g) {
    if (fieldObjectGroups[g].active) last = g;
  }
  ASSERT_GE(last, 0);
  EXPECT_EQ(fieldObjectGroups[last].pattern, 118);
  // A boss in state 6 keeps it; above 6 it goes to 9.
  for (int state : {6, 7}) {
    ResetTables();
    bossRecords[0].active = 1;
    bossRecords[0].state = state;
    bossRecords[0].pos = Vector3{9000, 210, 12800};
    EnemyUnit& again = Place(61, Vector3{9000, 210, 12800});
    again.age = 200;
    again.hp = 10000;
    FrameLog r{again};
    Step(r);
    EXPECT_EQ(bossRecords[0].state, state == 6 ? 6 : 9);
    EXPECT_EQ(again.state, 0);
  }
}

}  // namespace
