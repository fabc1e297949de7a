// Field objects by kind over their lives: what each kind follows, how it moves, when it
// hurts, grows and ends, the sounds it plays and the groups it takes with it.
#include <algorithm>
#include <cmath>

#include "state/pi.h"
#include "tests/enemies/field_object_fixture.h"

using namespace field_test;

namespace {
constexpr Vector3 O = {12800, 10, 12800};
}  // namespace

TEST_F(FieldObjectTest, EveryKindRemembersWhereItStoodAndPlatformsTurnByAHundredthPerFrame) {
  int blocks = StartFieldObjectGroup(11, 1, O);
  int flat = StartFieldObjectGroup(1, 1, O);   // kind 5: phase turns
  int yawed = StartFieldObjectGroup(2, 1, O);  // kind 4: yaw turns
  int both = StartFieldObjectGroup(3, 1, O);   // kind 6: both turn
  AdvanceFieldTimers();
  Frames(100);
  EXPECT_NEAR(Obj(flat, 0).phase, 1.0f, 1e-4f);
  EXPECT_EQ(Obj(flat, 0).yaw, 0.0f);
  EXPECT_NEAR(Obj(yawed, 0).yaw, 1.0f, 1e-4f);
  EXPECT_EQ(Obj(yawed, 0).phase, 0.0f);
  EXPECT_NEAR(Obj(both, 0).yaw, 1.0f, 1e-4f);
  EXPECT_NEAR(Obj(both, 0).phase, 1.0f, 1e-4f);
  // A block stands still; its previous position is copied every frame.
  Obj(blocks, 0).pos.x = 500.0f;
  Frame();
  EXPECT_EQ(Obj(blocks, 0).prevPos.x, 500.0f);
  EXPECT_EQ(Obj(blocks, 0).pos.x, 500.0f);
  EXPECT_EQ(Obj(blocks, 0).age, 101);
}

TEST_F(FieldObjectTest, BoxesRideTheBossPartsAndPropsTheyBelongTo) {
  struct Rider {
    int pattern, count, object;
    Vector3 (*expected)();
  } riders[] = {
      // The hands: 1200 along the part's yaw (the enemies' sign), 500 above it.
      {101, 1, 0,
       [] {
         const BossPart& p = bossParts[1];
         return Vector3{float(p.pos.x + 1200 * std::cos(p.yaw)), p.pos.y + 500,
                        float(p.pos.z - 1200 * std::sin(p.yaw))};
       }},
      {102, 1, 0,
       [] {
         const BossPart& p = bossParts[5];
         return Vector3{float(p.pos.x + 1200 * std::cos(p.yaw)), p.pos.y + 500,
                        float(p.pos.z - 1200 * std::sin(p.yaw))};
       }},
      {103, 1, 0, [] { return stageProps[0].pos; }},
      {104, 1, 0, [] { return stageProps[1].pos; }},
      {106, 4, 3, [] { return bossParts[3].pos; }},
      {111, 1, 0, [] { return bossParts[8].pos; }},
      {113, 4, 3, [] { return bossParts[3].pos; }},
  };
  for (const Rider& r : riders) {
    SCOPED_TRACE(r.pattern);
    ResetWorld();
    stageProps[0].pos = {41600, 0, 9600};
    stageProps[1].pos = {-16000, 0, 16000};
    int g = StartAndFill(r.pattern, r.count, O);
    // Everything it rides moves; it follows even a part or prop that is not active.
    for (int n = 0; n < BOSS_PART_COUNT; ++n) {
      bossParts[n].pos.x += 777.0f;
      bossParts[n].yaw += 0.3;
      bossParts[n].active = 0;
    }
    stageProps[0].pos.z += 320.0f;
    stageProps[1].pos.x += 50.0f;
    const Vector3 before = Obj(g, r.object).pos;
    FinishFrame();
    const Vector3 want = r.expected();
    EXPECT_NEAR(Obj(g, r.object).pos.x, want.x, 0.01f);
    EXPECT_NEAR(Obj(g, r.object).pos.y, want.y, 0.01f);
    EXPECT_NEAR(Obj(g, r.object).pos.z, want.z, 0.01f);
    EXPECT_EQ(Obj(g, r.object).prevPos.x, before.x);
    EXPECT_EQ(Obj(g, r.object).active, 1);
  }
  // The hands take the yaw of their part.
  ResetWorld();
  int hand = StartAndFill(101, 1, O);
  bossParts[1].yaw = 0.7;
  FinishFrame();
  EXPECT_FLOAT_EQ(Obj(hand, 0).yaw, 0.7f);
}

TEST_F(FieldObjectTest, ARaisedPartBlockHurtsOnlyWhileItsPartIsHighAndEndsWithThePart) {
  int g = StartAndFill(108, 2, O);
  struct Step {
    float rise;
    int harmful;
  } steps[] = {{0, 0}, {199, 0}, {199.5f, 1}, {2000, 1}, {-50, 0}};
  for (const Step& s : steps) {
    bossParts[1].pos.y = bossParts[1].restPos.y + s.rise;
    FinishFrame();
    EXPECT_EQ(Obj(g, 1).harmful, s.harmful) << s.rise;
    EXPECT_FLOAT_EQ(Obj(g, 1).pos.y, bossParts[1].pos.y);
    SpawnFieldObjectPatterns();
  }
  bossParts[0].active = 0;
  bossParts[1].active = 0;
  FinishFrame();
  EXPECT_EQ(Obj(g, 0).active, 0);
  EXPECT_EQ(Obj(g, 1).active, 0);
  SpawnFieldObjectPatterns();
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
}

TEST_F(FieldObjectTest, WormSegmentsStopFlyingShotsStrictlyInsideTheirBox) {
  int g = StartAndFill(106, 1, O);
  const Vector3 c = bossParts[0].pos;  // (0, 100, 20000), box 1750 on each side
  struct ShotCase {
    Vector3D at;
    int sparkState;
    int stays;
  } shots[] = {
      {{c.x + 800.0, c.y, c.z}, 0, 0},            // inside
      {{c.x, c.y - 874.0, c.z + 874.0}, 0, 0},    // inside, near a corner
      {{c.x + 875.0, c.y, c.z}, 0, 1},            // on the face: not strictly inside
      {{c.x, c.y, c.z - 900.0}, 0, 1},            // outside
      {{c.x, c.y, c.z}, 2, 1},                    // its spark is busy
  };
  for (int s = 0; s < 5; ++s) {
    const int slot = 60 + s;  // across the two guns
    playerShots[slot].active = 1;
    playerShots[slot].position = shots[s].at;
    hitSparks[slot].state = shots[s].sparkState;
  }
  FinishFrame();
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(playerShots[60 + s].active, shots[s].stays) << s;
    // A stopped shot leaves an impact (a ring of size 0) where it was.
    const Vector3 at = {float(shots[s].at.x), float(shots[s].at.y), float(shots[s].at.z)};
    EXPECT_EQ(RingsAt(at, 0.0f), 1 - shots[s].stays) << s;
  }
  EXPECT_EQ(Obj(g, 0).active, 1);
}

TEST_F(FieldObjectTest, TheBossRingOpensAndClosesWithItsPartsMotion) {
  BossPart& hub = bossParts[0];  // at (0, 100, 20000), yaw 0
  hub.animLength[1] = 60.0f;
  hub.animLength[3] = 80.0f;
  bossRecords[0].pos.y = 1000.0f;
  int g = StartAndFill(109, 8, O);
  Obj(g, 2).yaw = 1.0f;
  Obj(g, 2).phase = 1.0f;

  // Motion 1: the radius grows with the motion's time, t / L x 750.
  hub.modelSlot = 1;
  hub.animTime = 30.0f;
  FinishFrame();
  EXPECT_EQ(Obj(g, 2).yaw, 0.0f);
  EXPECT_EQ(Obj(g, 2).phase, 0.0f);
  EXPECT_NEAR(Obj(g, 0).pos.x, 375.0f, 0.01f);  // spoke 0 along +x, hanging 375 below
  EXPECT_NEAR(Obj(g, 0).pos.y, 100.0f - 375.0f, 0.01f);
  EXPECT_NEAR(Obj(g, 0).pos.z, 20000.0f, 0.01f);
  EXPECT_NEAR(Obj(g, 2).pos.x, 0.0f, 0.01f);  // spoke 2 a quarter turn on, level with the hub
  EXPECT_NEAR(Obj(g, 2).pos.y, 100.0f, 0.01f);
  EXPECT_NEAR(Obj(g, 2).pos.z, 20000.0f - 375.0f, 0.01f);

  // Motion 3: the radius shrinks as the motion runs, the boxes grow to 1500 tall, and each
  // frame they are lifted a tenth of the way toward 200 above the boss.
  hub.modelSlot = 3;
  hub.animTime = 20.0f;
  for (int f = 0; f < 40; ++f) Frame();
  EXPECT_NEAR(Obj(g, 2).pos.z, 20000.0f - 562.5f, 0.01f);
  EXPECT_FLOAT_EQ(Obj(g, 2).size.y, 1500.0f);
  EXPECT_FLOAT_EQ(Obj(g, 2).size.x, 1000.0f + 26 * 30.0f);
  EXPECT_NEAR(Obj(g, 2).pos.y, 100.0f + (1200.0f - 100.0f) / 10.0f, 0.01f);

  // Back in motion 1 the boxes shrink again to 200 tall.
  hub.modelSlot = 1;
  for (int f = 0; f < 40; ++f) Frame();
  EXPECT_FLOAT_EQ(Obj(g, 2).size.y, 200.0f);
  EXPECT_FLOAT_EQ(Obj(g, 2).size.x, 1000.0f);

  // Any other motion: radius 0; a time past the length clamps at 750.
  hub.modelSlot = 0;
  Frame();
  EXPECT_NEAR(Obj(g, 5).pos.x, 0.0f, 0.01f);
  EXPECT_NEAR(Obj(g, 5).pos.z, 20000.0f, 0.01f);
  hub.modelSlot = 1;
  hub.animTime = 500.0f;
  Frame();
  EXPECT_NEAR(Obj(g, 0).pos.x, 750.0f, 0.01f);
}

TEST_F(FieldObjectTest, TheBossRingTakesRadiusZeroFromAMotionOfNoLength) {
  // A motion whose length is 0 (or less) would divide by zero; 0 / 0 gives a NaN that the
  // clamp lets through, so the ring would vanish from every test. It stands at the hub.
  BossPart& hub = bossParts[0];
  int g = StartAndFill(109, 8, O);
  struct Case {
    int slot;
    float length, time;
  } cases[] = {{1, 0.0f, 0.0f}, {1, 0.0f, 5.0f}, {1, -3.0f, 2.0f}, {3, 0.0f, 0.0f}, {3, -1.0f, 4.0f}};
  for (const Case& c : cases) {
    hub.modelSlot = c.slot;
    hub.animLength[c.slot] = c.length;
    hub.animTime = c.time;
    Frame();
    for (int i = 0; i < 8; ++i) {
      const FieldObject& o = Obj(g, i);
      ASSERT_TRUE(std::isfinite(o.pos.x) && std::isfinite(o.pos.y) && std::isfinite(o.pos.z))
          << "slot " << c.slot << " length " << c.length << " object " << i;
      EXPECT_NEAR(o.pos.x, hub.pos.x, 0.01f);
      EXPECT_NEAR(o.pos.z, hub.pos.z, 0.01f);
    }
  }
}

TEST_F(FieldObjectTest, TheRingsSixthSpokeStopsShotsOnlyWhileTheRingCloses) {
  BossPart& hub = bossParts[0];
  hub.animLength[1] = 60.0f;
  hub.animLength[3] = 60.0f;
  hub.animTime = 60.0f;  // motion 3 at its end: radius 0, every box at the hub
  int g = StartAndFill(109, 8, O);
  auto shoot = [&] {
    playerShots[3].active = 1;
    playerShots[3].position = {Obj(g, 6).pos.x, Obj(g, 6).pos.y, Obj(g, 6).pos.z};
  };
  hub.modelSlot = 1;
  FinishFrame();
  shoot();
  Frame();
  EXPECT_EQ(playerShots[3].active, 1);
  hub.modelSlot = 3;
  Frame();
  shoot();
  Frame();
  EXPECT_EQ(playerShots[3].active, 0);
}

TEST_F(FieldObjectTest, AnOrbWobblesAlongItsAimAndEndsWithItsGroupAfterFiveHundredFrames) {
  int g = StartAndFill(110, 1, O);
  FieldObject& orb = Obj(g, 0);
  const float yaw = orb.yaw, phase = orb.phase;
  // Group age 1 in the fill frame.
  const double h = phase + 1 / 30.0 * PI_D;
  const Vector3 want = {float(O.x + 100 * std::cos(double(yaw)) + 50 * std::sin(h)),
                        float(O.y - 50 * std::sin(h)),
                        float(O.z + 100 * std::sin(double(yaw)) + 50 * std::cos(h))};
  FinishFrame();
  EXPECT_NEAR(orb.pos.x, want.x, 0.01f);
  EXPECT_NEAR(orb.pos.y, want.y, 0.01f);
  EXPECT_NEAR(orb.pos.z, want.z, 0.01f);
  // It flies toward where the heroine was when it started (from the boss): +z here. The
  // wobble turns once every 60 frames, so after 120 moves it has cancelled out.
  Frames(119);
  EXPECT_NEAR(orb.pos.x, O.x, 1.0f);
  EXPECT_NEAR(orb.pos.y, O.y, 1.0f);
  EXPECT_NEAR(orb.pos.z, O.z + 12000.0f, 1.0f);
  while (fieldObjectGroups[g].age < 500) Frame();
  SpawnFieldObjectPatterns();
  UpdateFieldObjects();  // group age 500: still flying
  EXPECT_EQ(orb.active, 1);
  AdvanceFieldTimers();
  SpawnFieldObjectPatterns();
  UpdateFieldObjects();  // 501: gone with its group
  EXPECT_EQ(orb.active, 0);
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
}

TEST_F(FieldObjectTest, ABombFlashSoundsWhenFilledAndRemovesItsGroupThirtyFramesLater) {
  int g = StartAndFill(112, 1, O);
  FinishFrame();
  EXPECT_EQ(Starts("se21"), 1);
  int frames = 1;
  while (fieldObjectGroups[g].active == 1) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 31);
  EXPECT_EQ(Obj(g, 0).active, 0);
  EXPECT_FLOAT_EQ(Obj(g, 0).pos.y, 256000.0f);
  EXPECT_EQ(Starts("se21"), 1);
}

TEST_F(FieldObjectTest, AKindThatEndsItsGroupStopsTheOtherObjectsOfTheGroup) {
  int g = StartAndFill(112, 2, O);
  Frames(31);
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
  // Object 1 was never updated after its group went: still active, left where it was.
  EXPECT_EQ(Obj(g, 1).active, 1);
  EXPECT_FLOAT_EQ(Obj(g, 1).pos.y, O.y);
}

TEST_F(FieldObjectTest, BobbingPillarsEaseTowardTheirWaveAndCirclingPillarsOrbitTheArenaCentre) {
  int bob = StartAndFill(114, 2, O);
  FinishFrame();  // age 0: a tenth of the way to 5000 + 3750 sin(i pi)
  EXPECT_NEAR(Obj(bob, 0).pos.y, 10 + (5000 - 10) / 10.0f, 0.01f);
  EXPECT_NEAR(Obj(bob, 1).pos.y, 10 + (5000 - 10) / 10.0f, 0.05f);
  // At age 90, object 0's wave is at its top (8750); object 1's half a turn on, at the bottom.
  Frames(89);
  const float before = Obj(bob, 0).pos.y;
  FinishFrame();
  EXPECT_NEAR(Obj(bob, 0).pos.y, before + (8750 - before) / 10.0f, 0.05f);
  EXPECT_EQ(Obj(bob, 0).pos.x, O.x + 9600.0f);

  std::memset(fieldObjectGroups, 0, sizeof fieldObjectGroups);
  int circle = StartAndFill(115, 2, {3000, 10, 3000});
  for (int f = 0; f < 300; ++f) {
    SpawnFieldObjectPatterns();
    // The target moves slowly, so the pillar trails it by a little.
    const double c = Obj(circle, 1).age / 540.0 + 1;
    UpdateFieldObjects();
    if (f == 299) {
      EXPECT_NEAR(Obj(circle, 1).pos.x, 12800 + 9600 * std::cos(c * PI_D), 600.0);
      EXPECT_NEAR(Obj(circle, 1).pos.z, 12800 + 9600 * std::sin(c * PI_D), 600.0);
      EXPECT_FLOAT_EQ(Obj(circle, 1).yaw, float(-c * PI_D));
    }
    AdvanceFieldTimers();
  }
  // The two stay on opposite sides of the centre.
  EXPECT_NEAR(Obj(circle, 0).pos.x + Obj(circle, 1).pos.x, 25600.0f, 1.0f);
  EXPECT_NEAR(Obj(circle, 0).pos.z + Obj(circle, 1).pos.z, 25600.0f, 1.0f);
}

TEST_F(FieldObjectTest, RingWallsRiseAsTheHeroineNearsTheCentreAndBlockOnlyWhenDown) {
  int g = StartAndFill(116, 9, O);
  struct Case {
    float x, z;
    float rise;
    int blocking;
  } cases[] = {
      {12800 + 5000, 12800, 0, 1},     {12800, 12800 - 7000, 0, 1},   {12800 + 4999, 12800, 0.5f, 0},
      {12800 + 3000, 12800 + 100, 1000, 0}, {12800 - 1800, 12800 + 1800, 1600, 0}, {12800 + 1000, 12800, 3200, 0},
      {12800, 12800, 5200, 0},
  };
  for (const Case& c : cases) {
    playerPos.x = c.x;
    playerPos.z = c.z;
    Frame();
    for (int i = 0; i < 9; ++i) {
      EXPECT_FLOAT_EQ(Obj(g, i).pos.y, O.y + c.rise) << c.x << ", " << c.z << " object " << i;
      EXPECT_EQ(Obj(g, i).blocking, c.blocking);
    }
  }
}

TEST_F(FieldObjectTest, AGroundStrikeMarkerIsHarmlessUntilAgeHundredThenStrikesAndEnds) {
  int g = StartAndFill(117, 1, O);
  FieldObject& m = Obj(g, 0);
  for (int a = 0; a <= 110; ++a) {
    FinishFrame();
    SpawnFieldObjectPatterns();
    SCOPED_TRACE("age " + std::to_string(a));
    EXPECT_EQ(m.active, 1);
    EXPECT_EQ(m.harmful, a >= 100 ? 1 : 0);
    // 500 taller each frame from 100 to 104, then unchanged.
    EXPECT_FLOAT_EQ(m.size.y, a < 100 ? 0.0f : 500.0f * float(std::min(a, 104) - 99));
    EXPECT_EQ(Starts("se21"), a >= 100 ? 1 : 0);
  }
  UpdateFieldObjects();  // age 111
  EXPECT_EQ(m.active, 0);
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
  EXPECT_EQ(chains[0].active, 0) << "the ground strike starts no chain";
}

TEST_F(FieldObjectTest, StrikesWarnWithAnExpandingRingTenFramesBeforeTheyStrike) {
  struct Warning {
    int pattern, kind;
    float size;
  } strikes[] = {{117, 2, 2000.0f}, {120, 3, 1500.0f}};
  for (const Warning& w : strikes) {
    SCOPED_TRACE(w.pattern);
    ResetWorld();
    int g = StartAndFill(w.pattern, 1, O);
    for (int a = 0; a < 90; ++a) {
      FinishFrame();
      SpawnFieldObjectPatterns();
    }
    EXPECT_EQ(expandingRings[0].kind, 0);
    FinishFrame();  // age 90
    EXPECT_EQ(expandingRings[0].kind, w.kind);
    EXPECT_EQ(expandingRings[0].size, w.size);
    EXPECT_EQ(expandingRings[0].position.x, Obj(g, 0).pos.x);
    EXPECT_EQ(expandingRings[0].position.z, Obj(g, 0).pos.z);
    Frames(30);
    EXPECT_EQ(expandingRings[1].kind, 0) << "one warning only";
  }
}

TEST_F(FieldObjectTest, APillarStrikeGrowsAThousandAFrameFromAgeHundredToHundredTen) {
  int g = StartAndFill(120, 1, O);
  FieldObject& p = Obj(g, 0);
  for (int a = 0; a <= 110; ++a) {
    FinishFrame();
    SpawnFieldObjectPatterns();
    EXPECT_EQ(p.harmful, a >= 100 ? 1 : 0) << a;
    EXPECT_FLOAT_EQ(p.size.y, a < 100 ? 0.0f : 1000.0f * (a - 99)) << a;
  }
  EXPECT_FLOAT_EQ(p.size.y, 11000.0f);
  EXPECT_EQ(Starts("se21"), 1);
  UpdateFieldObjects();
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
}

TEST_F(FieldObjectTest, ABlastDomeSoundsAtAgeOneAndEndsAtTwoHundredSixty) {
  int g = StartAndFill(118, 1, O);
  int ended = -1;
  for (int a = 0; a <= 262 && ended < 0; ++a) {
    FinishFrame();
    if (a <= 1) {
      EXPECT_EQ(Starts("se42"), a);
    }
    if (!Obj(g, 0).active) ended = a;
    SpawnFieldObjectPatterns();
  }
  EXPECT_EQ(ended, 260);
  EXPECT_EQ(Starts("se42"), 1);
  // A ring every 30 frames below 200: ages 0, 30 ... 180.
  EXPECT_EQ(RingsAt(O, 4000.0f), 7);
  EXPECT_EQ(fieldObjectGroups[g].active, 0) << "retired by the fill pass after its end";
}

TEST_F(FieldObjectTest, TimedKindsEndOnTheirOwnFrame) {
  struct Timed {
    int pattern;
    int lastLivingAge;
  } kinds[] = {{119, 9}, {121, 64}, {123, 700}, {124, 700}};
  for (const Timed& k : kinds) {
    SCOPED_TRACE(k.pattern);
    std::memset(fieldObjectGroups, 0, sizeof fieldObjectGroups);
    int g = k.pattern == 123 || k.pattern == 124 ? StartFieldObjectGroupSized(k.pattern, 1, O, 250.0f)
                                                  : StartFieldObjectGroup(k.pattern, 1, O);
    AdvanceFieldTimers();
    SpawnFieldObjectPatterns();
    int lastLiving = -1;
    for (int a = 0; a < 800 && Obj(g, 0).active; ++a) {
      UpdateFieldObjects();
      if (Obj(g, 0).active) lastLiving = a;
      AdvanceFieldTimers();
      SpawnFieldObjectPatterns();
    }
    EXPECT_EQ(lastLiving, k.lastLivingAge);
    EXPECT_EQ(fieldObjectGroups[g].active, 0);
  }
}

TEST_F(FieldObjectTest, DangerZonesOfALineEndOneAfterAnotherAndZonesOutsideTheArenaGoAtOnce) {
  // 32 zones 2400 apart along +z from z = 100: the first 11 inside the arena.
  int g = StartFieldObjectGroupFacing(122, 32, {12800, 10, 100}, float(PI_D / 2));
  AdvanceFieldTimers();
  SpawnFieldObjectPatterns();
  FinishFrame();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(Obj(g, i).active, Obj(g, i).pos.z <= 25600.0f ? 1 : 0) << i;
  EXPECT_EQ(Obj(g, 10).active, 1);
  EXPECT_EQ(Obj(g, 11).active, 0);
  // Zone i ends when its own clock (age - 2 i) passes 70.
  for (int a = 1; a <= 92; ++a) {
    Frame();
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(Obj(g, i).active, a - 2 * i <= 70 ? 1 : 0) << "age " << a << " zone " << i;
  }
  SpawnFieldObjectPatterns();
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
}

TEST_F(FieldObjectTest, DazedStarsSpinAndCallTheirPositionalSoundEveryFrame) {
  int g = StartAndFill(123, 1, O);
  for (int f = 0; f < 50; ++f) {
    FinishFrame();
    FakeGameKit::FinishSound(sound3dHandles[7]);
    SpawnFieldObjectPatterns();
  }
  EXPECT_EQ(Starts("3d7"), 50);
  EXPECT_NEAR(Obj(g, 0).yaw, 50 * 0.06283185f, 1e-4f);
  EXPECT_FLOAT_EQ(Obj(g, 0).pos.x, O.x) << "the object itself stays at its origin";
}

TEST_F(FieldObjectTest, TheOrbitRingTurnsTwoAndAHalfTimesAsFastDuringTheSeventhMeleeStep) {
  int g = StartFieldObjectGroupSized(124, 4, O, 300.0f);
  AdvanceFieldTimers();
  Frames(60);
  const float step = Obj(g, 0).yaw;
  Frame();
  EXPECT_NEAR(Obj(g, 0).yaw - step, 0.02 * PI_D, 1e-4);
  meleeStep = 7;
  const float fast = Obj(g, 0).yaw;
  Frame();
  EXPECT_NEAR(Obj(g, 0).yaw - fast, 0.05 * PI_D, 1e-4);
  // Object i sits a further 2 i / 4 turns on from object 0's new heading.
  EXPECT_NEAR(Obj(g, 2).yaw - Obj(g, 0).yaw, (1.0 + 0.05) * PI_D, 1e-4);
  meleeStep = 0;
  // Each eases toward its place 500 from the heroine.
  Frames(60);
  // (trailing a little inside the circle, since the places keep turning).
  for (int i = 0; i < 4; ++i) {
    const float dx = Obj(g, i).pos.x - playerPos.x, dz = Obj(g, i).pos.z - playerPos.z;
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 400.0f) << i;
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 500.0f) << i;
    EXPECT_NEAR(Obj(g, i).pos.y, playerPos.y, 1.0f);
  }
}
