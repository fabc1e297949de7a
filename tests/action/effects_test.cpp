// The effect pools: spawners, the life of each record, what each frame draws, full tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "action/angle_sines.h"
#include "action/effects.h"
#include "play_fixture.h"

namespace {

using FakeGameKit::Call;

class Effects : public PlayTest {};

// Runs UpdateDrawEffects until `live` turns false (at most `limit` updates) and gives, per
// update, how many calls named `what` it made.
std::vector<size_t> RunLife(const std::function<bool()>& live, const std::string& what, int limit = 400,
                            const std::function<void()>& frame = UpdateDrawEffects) {
  std::vector<size_t> perUpdate;
  while (live() && static_cast<int>(perUpdate.size()) < limit) {
    FakeGameKit::ClearCalls();
    frame();
    perUpdate.push_back(FakeGameKit::Count(what));
  }
  return perUpdate;
}

// The updates (1-based) on which something was drawn.
std::vector<int> DrawnOn(const std::vector<size_t>& perUpdate) {
  std::vector<int> out;
  for (size_t i = 0; i < perUpdate.size(); ++i) {
    if (perUpdate[i] > 0) out.push_back(static_cast<int>(i + 1));
  }
  return out;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// ---- Life of each pool ----

struct LifeCase {
  const char* name;
  std::function<void()> spawn;
  std::function<bool()> live;
  const char* drawCall;
  size_t drawsPerUpdate;
  int firstDrawn, lastDrawn, updates;  // updates until the record is free again
  std::function<void()> frame = UpdateDrawEffects;
};

TEST_F(Effects, EachPoolLivesItsFramesAndIsFreedOnItsLast) {
  const std::vector<LifeCase> cases = {
      // A popup opened at age 0 draws on updates 2 to 61 (ages 1 to 60) and is then free.
      {"score popup",
       [] { scorePopups[0] = ScorePopup{1, 0, 1000, 0, Vector3{100, 200, 300}, Vector3{}}; },
       [] { return scorePopups[0].active != 0; }, "DrawFormattedText", 1, 2, 61, 61},
      {"fire sparks", [] { SpawnFireSparksAtEnemy(0, 0); }, [] { return fireSparks[0].active != 0; },
       "DrawBillboard", 4, 1, 41, 41},
      {"heart particles", [] { SpawnHeartParticlesAtBullet(0, 0, 7); }, [] { return heartParticles[0].active != 0; },
       "DrawBillboard", 2, 1, 81, 81},
      {"dust (type 1 smoke)", [] { SpawnDustLeft(); }, [] { return smokePuffs[0].type != 0; }, "DrawBillboardQuad",
       4, 1, 61, 61},
      {"point smoke (type 3)", [] { SpawnSmokeAroundPoint(100, 100, 1000); }, [] { return smokePuffs[0].type != 0; },
       "DrawBillboardQuad", 4, 1, 181, 181},
      {"ambient smoke of type 4", [] { SpawnAmbientSmokeNearBoss(4); }, [] { return smokePuffs[0].type != 0; },
       "DrawBillboardQuad", 4, 1, 241, 241},
      // Particle k starts 5k frames late; the last one (k = 15) ends on update 137.
      {"sparkle burst", [] { SpawnSparkleBurst(playerPos, 200, 50); }, [] { return sparkleBursts[0].state != 0; },
       "DrawBillboard", 0, 1, 137, 137},
      // A ring spawned at frame 1 draws its two planes on frames 1 to 14 and is freed after 15.
      {"ring", [] { SpawnRingAtPoint(Vector3{1, 2, 3}, 0, 0, 500); }, [] { return ringEffects[0].kind != 0; },
       "DrawModel", 2, 1, 14, 15},
      // The muzzle flash starts at frame 8: drawn 7 times, freed after frame 15.
      {"shot muzzle flash", [] { SpawnShotMuzzleFlash(1, 3); }, [] { return ringEffects[0].kind != 0; }, "DrawModel",
       2, 1, 7, 8},
      {"lightning bolt",
       [] {
         SpawnLightningStrike(Vector3{0, 0, 0});
         ringEffects[0].kind = 0;  // only the bolt sets pictures
       },
       [] { return lightningBolts[0].active != 0; }, "SetModelTextureImage", 0, 1, 12, 13},
      {"expanding ring",
       [] {
         SpawnWarningRing(Vector3{0, 0, 0}, 2, 500);
         ringEffects[0].kind = 0;
       },
       [] { return expandingRings[0].kind != 0; }, "DrawModel", 0, 1, 60, 61},
      {"eliminated notice",
       [] {
         eliminatedNotice.active = 1;
         eliminatedNotice.age = 0;
         eliminatedNotice.alpha = 1;
         eliminatedNotice.x = 1280;
       },
       [] { return eliminatedNotice.active != 0; }, "DrawImage", 1, 1, 301, 301},
      {"banner",
       [] {
         banners[4].active = 1;
         banners[4].alpha = 1;
       },
       [] { return banners[4].active != 0; }, "DrawImageRotated", 1, 1, 301, 301, DrawNotificationBanners},
      // Ground rings step their age on even frames only: 15 pictures over 29 frames, free
      // on the next even frame after age 15.
      {"ground ring", [] { SpawnEnemyEntryEffect(0, 0); }, [] { return groundRings[0].active != 0; }, "DrawModel", 2,
       1, 29, 31,
       [] {
         DrawGroundRings();
         frameCounter += 1;
       }},
  };
  for (const LifeCase& c : cases) {
    SetUp();
    frameCounter = 0;
    c.spawn();
    const std::vector<size_t> perUpdate = RunLife(c.live, c.drawCall, 400, c.frame);
    EXPECT_EQ(static_cast<int>(perUpdate.size()), c.updates) << c.name;
    const std::vector<int> drawn = DrawnOn(perUpdate);
    EXPECT_EQ(drawn, Range(c.firstDrawn, c.lastDrawn)) << c.name;
    if (c.drawsPerUpdate > 0 && !drawn.empty()) {
      // The planes and billboards of the record: the ring's sparks are billboards too,
      // so only the first drawn update is compared.
      EXPECT_EQ(perUpdate[c.firstDrawn - 1], c.drawsPerUpdate) << c.name;
    }
    TearDown();
  }
}

// ---- Score popups ----

TEST_F(Effects, ScorePopupRisesOnePixelAFrameAndFadesByItsColourType) {
  FakeGameKit::Get().projectShift = Vector3{-100, 50, 0};
  struct Case {
    int colourType;
    int age;
    std::vector<double> tint;  // empty: the tint is left alone
  };
  for (const Case& c : {Case{0, 10, {215, 215, 215}}, Case{4, 10, {0, 215, 108}}, Case{6, 10, {215, 215, 0}},
                        Case{5, 10, {}}}) {
    scorePopups[3] = ScorePopup{1, c.age, 1000, c.colourType, Vector3{400, 300, 20}, Vector3{}};
    FakeGameKit::ClearCalls();
    UpdateDrawEffects();
    const std::vector<Call> texts = FakeGameKit::Named("DrawFormattedText");
    ASSERT_EQ(texts.size(), 1u) << c.colourType;
    EXPECT_EQ(texts[0].text, "+100");
    // 25 right of and 25 + age above the projected point (400 - 100, 300 + 50).
    EXPECT_EQ(texts[0].args, (std::vector<double>{325, double(350 - 25 - c.age), kWhiteColour})) << c.colourType;
    EXPECT_FLOAT_EQ(scorePopups[3].screenPos.x, 300);
    // The tint set before the text (the later passes set their own).
    std::vector<Call> tints;
    for (const Call& call : FakeGameKit::Get().calls) {
      if (call.name == "DrawFormattedText") break;
      if (call.name == "SetDrawTint") tints.push_back(call);
    }
    if (c.tint.empty()) {
      EXPECT_TRUE(tints.empty()) << c.colourType;
    } else {
      ASSERT_EQ(tints.size(), 1u);
      EXPECT_EQ(tints[0].args, c.tint) << c.colourType;
    }
    EXPECT_EQ(scorePopups[3].age, c.age + 1);
  }
}

// ---- Ring effects ----

TEST_F(Effects, RingSpawnersWriteTheirRowsAndTakeTheFirstFreeRecord) {
  ringEffects[0].kind = 1;
  ringEffects[1].kind = 2;
  ScriptRandom({}, TestRandom::ScriptedRandom::kEcho);  // every draw gives its largest value
  enemyGroups[2].units[5].pos = Vector3{10, 20, 30};
  playerHeading = 0.5;
  SpawnEnemyHitSlash(2, 5);
  const RingEffect& r = ringEffects[2];
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.frame, 1);
  EXPECT_FLOAT_EQ(r.position.y, 20);
  EXPECT_FLOAT_EQ(r.size, 900);
  EXPECT_FLOAT_EQ(r.yaw, static_cast<float>((0.7 - 0.4) * GAME_PI_D - 0.5));
  EXPECT_FLOAT_EQ(r.pitch, static_cast<float>((0.7 - 0.4) * GAME_PI_D));
  for (const RingSpark& s : r.sparks) {
    EXPECT_EQ(s.active, 1);
    EXPECT_FLOAT_EQ(s.speed, 150);  // R(5) x 30
    EXPECT_FLOAT_EQ(s.size, 30);
    EXPECT_FLOAT_EQ(s.yaw, 6.24f);
    EXPECT_FLOAT_EQ(s.pitch, 6.24f);
  }

  // Rings without sparks switch all 32 off, whatever the record held before.
  ringEffects[3].sparks[7].active = 1;
  SpawnRingAtGroundPoint(500, 600);
  EXPECT_EQ(ringEffects[3].kind, 1);
  EXPECT_FLOAT_EQ(ringEffects[3].position.y, 10);
  EXPECT_FLOAT_EQ(ringEffects[3].size, 3200);
  EXPECT_EQ(ringEffects[3].sparks[7].active, 0);

  // The aura ring stands upright; an x edge turns it a quarter.
  frameCounter = 20;
  SpawnPlayerAuraRing(1);
  EXPECT_FLOAT_EQ(ringEffects[4].yaw, static_cast<float>(GAME_PI_D / 2));
  EXPECT_FLOAT_EQ(ringEffects[4].pitch, static_cast<float>(GAME_PI_D / 2));
  EXPECT_FLOAT_EQ(ringEffects[4].position.y, playerPos.y - 150);
}

TEST_F(Effects, PlayerAuraRingOnlyOnFramesDivisibleByTen) {
  for (int frame : {0, 1, 5, 9, 10, 11, 19, 20, 95, 100, 1234, 1240}) {
    SetUp();
    frameCounter = frame;
    SpawnPlayerAuraRing(0);
    EXPECT_EQ(ringEffects[0].kind, frame % 10 == 0 ? 1 : 0) << frame;
    TearDown();
  }
}

TEST_F(Effects, AFullTableDropsTheRequestSilently) {
  struct Case {
    const char* name;
    std::function<void()> fill;
    std::function<void()> spawn;
    std::function<bool()> unchanged;
  };
  const std::vector<Case> cases = {
      {"ring", [] { for (auto& r : ringEffects) r.kind = 2, r.frame = 7; }, [] { SpawnBossBigBurst(); },
       [] { for (auto& r : ringEffects) if (r.kind != 2 || r.frame != 7) return false; return true; }},
      {"fire", [] { for (auto& f : fireSparks) f.active = 1, f.age = 9; }, [] { SpawnFireSparksAtBullet(0, 0); },
       [] { for (auto& f : fireSparks) if (f.age != 9) return false; return true; }},
      {"hearts", [] { for (auto& h : heartParticles) h.active = 1, h.age = 9; },
       [] { SpawnHeartParticlesAtBullet(0, 0, 2); },
       [] { for (auto& h : heartParticles) if (h.age != 9) return false; return true; }},
      {"smoke", [] { for (auto& s : smokePuffs) s.type = 4, s.age = 9; }, [] { SpawnDustRight(); },
       [] { for (auto& s : smokePuffs) if (s.type != 4 || s.age != 9) return false; return true; }},
      {"bolt", [] { for (auto& b : lightningBolts) b.active = 1, b.frame = 5; }, [] { SpawnLightningAtBullet(0, 0); },
       [] { for (auto& b : lightningBolts) if (b.frame != 5) return false; return true; }},
      {"ground ring", [] { for (auto& g : groundRings) g.active = 1, g.age = 3; }, [] { SpawnEnemyEntryEffect(0, 0); },
       [] { for (auto& g : groundRings) if (g.age != 3) return false; return true; }},
      {"ray target", [] { for (auto& t : rayTargets) t.active = 1, t.polar = 9; }, [] { SpawnBossLightningRays(); },
       [] { for (auto& t : rayTargets) if (t.polar != 9) return false; return true; }},
      {"sparkle burst", [] { for (auto& b : sparkleBursts) b.state = 2, b.age = 9; },
       [] { SpawnSparkleBurst(playerPos, 200, 50); },
       [] { for (auto& b : sparkleBursts) if (b.age != 9) return false; return true; }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.fill();
    c.spawn();
    EXPECT_TRUE(c.unchanged()) << c.name;
    TearDown();
  }
}

TEST_F(Effects, AmbientSmokeUsesOnlyTheFirstHalfOfTheTable) {
  for (int i = 0; i < AMBIENT_SMOKE_COUNT; ++i) smokePuffs[i].type = 3;
  SpawnAmbientSmokeNearPlayer(2);
  EXPECT_EQ(smokePuffs[AMBIENT_SMOKE_COUNT].type, 0);
  SpawnDustLeft();
  EXPECT_EQ(smokePuffs[AMBIENT_SMOKE_COUNT].type, 1);
  SpawnEnemyEntryEffect(0, 0);
  EXPECT_EQ(smokePuffs[AMBIENT_SMOKE_COUNT + 1].type, 2);
  EXPECT_EQ(smokePuffs[AMBIENT_SMOKE_COUNT + 1].particles[0].active, 1);
  EXPECT_EQ(smokePuffs[AMBIENT_SMOKE_COUNT + 1].particles[1].active, 0);
}

TEST_F(Effects, ExplosionRingPlaysItsSoundEvenWithBothTablesFull) {
  for (auto& r : expandingRings) r.kind = 1;
  for (auto& r : ringEffects) r.kind = 1;
  ScriptRandom({1});  // 9 + R(2) = 10
  SpawnExplosionRing(Vector3{100, 0, 100});
  EXPECT_EQ(Starts("se3d10"), 1);
  EXPECT_EQ(soundRequest, 0);

  // With room, both records are made; the ring faces the camera.
  SetUp();
  cameraPos = Vector3{0, 0, 0};
  SpawnExplosionRing(Vector3{100, 0, 100});
  EXPECT_EQ(expandingRings[0].kind, 1);
  EXPECT_FLOAT_EQ(expandingRings[0].size, 1000);
  EXPECT_FLOAT_EQ(expandingRings[0].yaw, static_cast<float>(-std::atan2(-100.0, -100.0) - GAME_PI_D / 2));
  EXPECT_EQ(ringEffects[0].kind, 1);
  EXPECT_FLOAT_EQ(ringEffects[0].position.y, 50);
  EXPECT_EQ(Starts("se3d9"), 1);

  // The warning ring is the same pair without a sound.
  SetUp();
  SpawnWarningRing(Vector3{1, 2, 3}, 3, 640);
  EXPECT_EQ(expandingRings[0].kind, 3);
  EXPECT_FLOAT_EQ(expandingRings[0].size, 640);
  EXPECT_EQ(ringEffects[0].kind, 1);
  EXPECT_TRUE(FakeGameKit::Get().soundLog.empty());
}

TEST_F(Effects, SparkleBurstPlaysItsSoundAlsoWithoutARecord) {
  for (auto& b : sparkleBursts) b.state = 2;
  SpawnSparkleBurst(playerPos, 200, 50);
  EXPECT_EQ(Starts("se32"), 1);
}

TEST_F(Effects, RingSparksShrinkByAGrowingStepAndFadeAsTheFramesPass) {
  ScriptRandom({}, 1);  // speed 20 per spark, angles 0.01
  bulletGroups[0].bullets[0].pos = Vector3{0, 0, 0};
  SpawnBulletImpact(0, 0);
  const float startSize = ringEffects[0].sparks[0].size;
  std::vector<double> strengths;
  for (int update = 0; update < 15; ++update) {
    FakeGameKit::ClearCalls();
    UpdateDrawEffects();
    const std::vector<Call> billboards = FakeGameKit::Named("DrawBillboard");
    EXPECT_EQ(billboards.size(), 32u) << update;
  }
  EXPECT_EQ(ringEffects[0].kind, 0);
  // 0.05 x (1 + 2 + ... + 15) = 6 units over the 15 updates.
  EXPECT_NEAR(startSize - ringEffects[0].sparks[0].size, 6.0, 1e-4);
}

TEST_F(Effects, BackwardRingShowsItsCircleFramesFromFourteenDown) {
  SpawnBulletMuzzleFlash(0, 0);
  std::vector<double> pictures;
  std::vector<size_t> sparkDraws;
  while (ringEffects[0].kind != 0) {
    FakeGameKit::ClearCalls();
    UpdateDrawEffects();
    for (const Call& c : FakeGameKit::Named("SetModelTextureImage")) {
      if (c.args[0] == kPlaneA) pictures.push_back(c.args[2] - kCircleBase);
    }
    sparkDraws.push_back(FakeGameKit::Count("DrawBillboard"));
  }
  std::vector<double> expected;
  for (int c = 14; c >= 1; --c) expected.push_back(c);
  EXPECT_EQ(pictures, expected);
  // Its sparks are drawn on all 15 updates, the last one after the plane has stopped.
  EXPECT_EQ(sparkDraws, std::vector<size_t>(15, 32));
}

// A kind-2 ring written at frame 0 (the dash ring of the heroine leaves the frame as the
// record had it) shows the last circle picture instead of reading past the table, and its
// sparks take their first step as at frame 1.
TEST_F(Effects, RingAtFrameZeroStaysInsideItsPictureTableAndStepsItsSparks) {
  RingEffect& ring = ringEffects[0];
  ring.kind = 2;
  ring.frame = 0;
  ring.size = 100;
  ring.colour = FloatColor{1, 1, 1, 1};
  ring.sparks[0] = RingSpark{1, 40, 0, 0, 30, Vector3{0, 0, 0}};
  UpdateDrawEffects();
  const std::vector<Call> textures = FakeGameKit::Named("SetModelTextureImage");
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0].args[2], kCircleBase + 14);
  EXPECT_TRUE(std::isfinite(ring.sparks[0].position.x));
  EXPECT_FLOAT_EQ(ring.sparks[0].position.x, 40);
  EXPECT_EQ(ring.frame, 1);
}

// ---- Lightning and expanding rings ----

TEST_F(Effects, LightningBoltSetsAPictureOnlyWhileOneIsLeft) {
  ScriptRandom({3});  // the last style: pictures 36 to 47
  bulletGroups[1].bullets[2].pos = Vector3{5, 6, 7};
  bulletGroups[1].bullets[2].yaw = 0.25f;
  SpawnLightningAtBullet(1, 2);
  const LightningBolt& bolt = lightningBolts[0];
  EXPECT_EQ(bolt.style, 3);
  EXPECT_FLOAT_EQ(bolt.position.y, 30);
  EXPECT_FLOAT_EQ(bolt.yaw, 0.25f);
  EXPECT_EQ(ringEffects[0].sparks[0].active, 2);  // subtractive sparks
  std::vector<double> pictures;
  while (lightningBolts[0].active) {
    FakeGameKit::ClearCalls();
    UpdateDrawEffects();
    for (const Call& c : FakeGameKit::Named("SetModelTextureImage")) {
      if (c.args[2] >= kLightningBase) pictures.push_back(c.args[2] - kLightningBase);
    }
    for (const Call& c : FakeGameKit::Named("SetMaterialBlendMode")) {
      if (c.args[0] == kPlaneA && FakeGameKit::Count("DrawModel") > 0) {
        EXPECT_TRUE(c.args[2] == 3 || c.args[2] == 2);
      }
    }
  }
  std::vector<double> expected;
  for (int f = 0; f < 12; ++f) expected.push_back(36 + f);
  EXPECT_EQ(pictures, expected);
  EXPECT_EQ(bolt.frame, 13);
}

TEST_F(Effects, ExpandingRingWidensAndSwellsOnce) {
  SpawnWarningRing(Vector3{0, 0, 0}, 2, 500);
  ringEffects[0].kind = 0;  // the ring that comes with it
  for (int a = 0; a <= 60; ++a) {
    FakeGameKit::ClearCalls();
    UpdateDrawEffects();
    const std::vector<Call> scales = FakeGameKit::Named("SetModelScale");
    ASSERT_EQ(scales.size(), 1u) << a;
    EXPECT_FLOAT_EQ(scales[0].args[1], 30.0f * a + 500) << a;
    EXPECT_NEAR(scales[0].args[3], std::sin(GAME_PI_D * a / 60) * 1000, 1e-2) << a;
    const std::vector<Call> emissive = FakeGameKit::Named("SetModelEmissiveScale");
    EXPECT_EQ(emissive[0].args, (std::vector<double>{kPlaneA, 1, 0.7f, 0, 1}));
  }
  EXPECT_EQ(expandingRings[0].kind, 0);
}

// ---- Particles ----

TEST_F(Effects, FireSparksRiseSpinAndFade) {
  ScriptRandom({2, 3, 150});  // particle 0: active 3, speed 300, rotation pi
  enemyGroups[0].units[0].pos = Vector3{0, 100, 0};
  SpawnFireSparksAtEnemy(0, 0);
  const Particle& p = fireSparks[0].particles[0];
  EXPECT_EQ(p.active, 3);
  EXPECT_FLOAT_EQ(p.speed, 300);
  EXPECT_FLOAT_EQ(p.rotation, static_cast<float>(GAME_PI_D));
  EXPECT_EQ(fireSparks[0].colourType, 4);
  UpdateDrawEffects();
  const std::vector<Call> billboards = FakeGameKit::Named("DrawBillboard");
  ASSERT_EQ(billboards.size(), 4u);
  EXPECT_FLOAT_EQ(billboards[0].args[1], 115);  // y += 300 / 20
  EXPECT_FLOAT_EQ(billboards[0].args[5], 298);  // size - 2
  EXPECT_NEAR(billboards[0].args[6], GAME_PI_D + 3 * 0.0523598799857804, 1e-5);  // +9 degrees
  EXPECT_EQ(billboards[0].args[7], kFireImage);
  // Additive at 6 x (40 - 1), green.
  std::vector<Call> blends = FakeGameKit::Named("SetBlendMode");
  EXPECT_EQ(blends.back().args, (std::vector<double>{2, 234}));
  EXPECT_EQ(FakeGameKit::Named("SetDrawTint")[0].args, (std::vector<double>{20, 255, 20}));

  // The dark sparks draw subtractively.
  SetUp();
  SpawnDarkFireSparksAtBullet(0, 0);
  UpdateDrawEffects();
  blends = FakeGameKit::Named("SetBlendMode");
  EXPECT_EQ(blends.back().args, (std::vector<double>{3, 234}));
}

TEST_F(Effects, HeartsStartOutAlongTheirLastDirection) {
  bulletGroups[0].bullets[0].pos = Vector3{1000, 0, 1000};
  ScriptRandom({0, 1, 100, 0, 1, 100});  // each heart: active 1, speed 200, direction pi
  SpawnHeartParticlesAtBullet(0, 0, 3);
  const Particle& p = heartParticles[0].particles[0];
  EXPECT_FLOAT_EQ(p.position.z, 1100);  // direction 0 before: 100 along +z
  EXPECT_FLOAT_EQ(p.direction, static_cast<float>(GAME_PI_D));
  heartParticles[0].active = 0;
  ScriptRandom({0, 1, 0, 0, 1, 0});
  SpawnHeartParticlesAtBullet(0, 0, 3);
  EXPECT_NEAR(heartParticles[0].particles[0].position.z, 900, 1e-3);  // now 100 along -z
}

TEST_F(Effects, SmokeDriftsSlowerAsItAgesAndFadesByType) {
  ScriptRandom({0, 0, 5}, 0);  // centre (-3200, -3200), particle 0 speed 50
  SpawnAmbientSmokeNearBoss(2);
  SmokePuff& puff = smokePuffs[0];
  EXPECT_EQ(puff.age, 1);
  const float x0 = puff.particles[0].position.x;
  puff.particles[0].direction = 0;
  UpdateDrawEffects();
  EXPECT_FLOAT_EQ(puff.particles[0].position.x, x0 + 50);  // speed / age 1
  FakeGameKit::ClearCalls();
  UpdateDrawEffects();
  EXPECT_FLOAT_EQ(puff.particles[0].position.x, x0 + 75);  // speed / age 2
  const std::vector<Call> quads = FakeGameKit::Named("DrawBillboardQuad");
  ASSERT_EQ(quads.size(), 4u);
  // Corners (-width, size), (width, size), (width, -size), (-width, -size).
  EXPECT_EQ(std::vector<double>(quads[0].args.begin() + 3, quads[0].args.begin() + 11),
            (std::vector<double>{-120, 40, 120, 40, 120, -40, -120, -40}));
  std::vector<Call> blends = FakeGameKit::Named("SetBlendMode");
  EXPECT_EQ(blends.back().args, (std::vector<double>{3, 2 * (120 - 2)}));
}

TEST_F(Effects, SparkleBurstFollowsThePlayerAndGrowsFromTheFirstParticle) {
  ScriptRandom({0, 0, 0});  // offsets (200, 0, 0) for particle 0
  SpawnSparkleBurst(Vector3{0, 0, 0}, 200, 50);
  EXPECT_FLOAT_EQ(sparkleBursts[0].particles[15].size, 51.6f);
  playerPos = Vector3{5000, 300, 7000};
  UpdateDrawEffects();
  const std::vector<Call> billboards = FakeGameKit::Named("DrawBillboard");
  ASSERT_EQ(billboards.size(), 16u);
  EXPECT_EQ(std::vector<double>(billboards[0].args.begin(), billboards[0].args.begin() + 3),
            (std::vector<double>{5200, 302, 7000}));
  EXPECT_FLOAT_EQ(billboards[0].args[5], 0);  // sin(0) x size on the first update
  EXPECT_EQ(billboards[0].args[7], kSparkleImage);
  // Particle 5 waits 25 frames; until then its size comes out negative and is passed on.
  EXPECT_LT(billboards[5].args[5], 0);
}

// ---- Notices and banners ----

TEST_F(Effects, TheTwoNoticesSlideInAndFadeOutTogether) {
  for (NotificationBanner* n : {&eliminatedNotice, &itemStockNotice}) {
    n->active = 1;
    n->age = 0;
    n->alpha = 1;
    n->x = 1280;
    n->y = 320;
  }
  eliminatedNotice.y = 200;
  UpdateDrawEffects();
  EXPECT_EQ(eliminatedNotice.x, 1280 + (1002 - 1280) / 5);
  for (int f = 1; f < 200; ++f) UpdateDrawEffects();
  // Fading: the eliminated notice sinks one pixel a frame, the cheese notice sits 30 below it.
  EXPECT_EQ(eliminatedNotice.age, 200);
  EXPECT_EQ(eliminatedNotice.y, 200 + (200 - 181));
  EXPECT_EQ(itemStockNotice.y, eliminatedNotice.y + 30);
  EXPECT_NEAR(eliminatedNotice.alpha, 1 - 0.05 * 19, 1e-4);
  // The whole-number fifth of the gap stops moving 4 pixels short of 1002.
  EXPECT_EQ(eliminatedNotice.x, 1006);
  const std::vector<Call> draws = FakeGameKit::Named("DrawImage");
  ASSERT_GE(draws.size(), 2u);
  EXPECT_EQ(draws[draws.size() - 2].args[0], 1006);  // drawn by the top-left corner
}

TEST_F(Effects, BannersStackFortyPixelsBelowTheNearestActiveAbove) {
  for (int i : {1, 3, 4}) {
    banners[i].active = 1;
    banners[i].alpha = 1;
    banners[i].y = 100 * i;
  }
  banners[1].y = 50;
  DrawNotificationBanners();
  EXPECT_EQ(banners[3].y, 90);
  EXPECT_EQ(banners[4].y, 130);
  EXPECT_EQ(banners[1].x, 16);  // (80 - 0) / 5.0 + 0
  EXPECT_EQ(FakeGameKit::Count("DrawImageRotated"), 3u);
}

// ---- Ray targets ----

TEST_F(Effects, BossLightningRaysReachFourTargetsAndFlickerOnEvenFrames) {
  bossRecords[0].pos = Vector3{1000, 2000, 3000};
  ScriptRandom({0, 0}, 0);  // target 0: polar 0, azimuth 0
  SpawnBossLightningRays();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rayTargets[i].active, 1);
  EXPECT_EQ(rayTargets[4].active, 0);
  EXPECT_FLOAT_EQ(rayTargets[0].position.x, 1000 + 12800);
  EXPECT_FLOAT_EQ(rayTargets[0].position.y, 2000 + 6400);
  EXPECT_EQ(ringEffects[0].kind, 1);
  EXPECT_FLOAT_EQ(ringEffects[0].size, 6400);
  frameCounter = 3;
  DrawBossLightningRays();
  EXPECT_EQ(FakeGameKit::Count("DrawTriangleInSpace"), 0u);
  frameCounter = 4;
  DrawBossLightningRays();
  const std::vector<Call> rays = FakeGameKit::Named("DrawTriangleInSpace");
  ASSERT_EQ(rays.size(), 4u);
  EXPECT_EQ(std::vector<double>(rays[0].args.begin(), rays[0].args.begin() + 6),
            (std::vector<double>{1000, 2000, 3000, 1000 + 12800 + 500, 2000 + 6400 + 500, 3000 + 500}));
}

// ---- Remembered sines ----

// The effects take the sines of their particles' angles from AngleSines: every answer must
// be std::sin's and std::cos's to the last bit, for the angles the spawners make (whole
// degrees in radians, hundredths of a radian, whole radians) and for any other, also after
// thousands of other angles have taken the remembered slots.
TEST(AngleSines, GiveTheSineAndCosineToTheLastBit) {
  std::vector<float> angles;
  for (int k = 0; k <= 360; ++k) angles.push_back(static_cast<float>(k * GAME_PI_D / 180));
  for (int k = 0; k <= 624; ++k) angles.push_back(static_cast<float>(k / 100.0));
  for (int k = 0; k <= 360; ++k) angles.push_back(static_cast<float>(k));
  for (int k = 0; k < 5000; ++k) angles.push_back(static_cast<float>(std::sin(k * 12.9898) * 43758.5453));
  angles.push_back(-0.0f);
  angles.push_back(static_cast<float>(GAME_PI_D));
  for (int pass = 0; pass < 2; ++pass) {
    for (float a : angles) {
      const SineCosine sc = AngleSines::Of(a);
      const float sine = std::sin(a), cosine = std::cos(a);
      ASSERT_EQ(std::memcmp(&sc.sine, &sine, sizeof(float)), 0) << "sin " << a << " pass " << pass;
      ASSERT_EQ(std::memcmp(&sc.cosine, &cosine, sizeof(float)), 0) << "cos " << a << " pass " << pass;
    }
  }
}

}  // namespace
