// Props and weather at their boundary frames: the trains' runs and parking, the graves,
// barriers and cacti with their collision groups, the snow's spawn counts, wind and life,
// the rising lights, the stage-1 decorations' wrap and the stage-3 fog schedule.
#include <cmath>

#include "enemies/field_objects.h"
#include "stages/props_weather.h"
#include "stages/scenery.h"
#include "tests/stages/stage_fixture.h"

using namespace stage_test;

namespace {

// Used only to build the expected rotations in radians.
constexpr double kPi = 3.1415926353;

class PropsTest : public StageTest {};

TEST_F(PropsTest, StageTwoPropsStandWithTheirCollisionGroups) {
  // Distinct handles 500 to 503 let each prop's model be traced to its slot in the table: 500 for
  // a train, 503 for a grave, 501 and 502 for the barriers.
  for (int i = 0; i < 4; ++i) propModels[i] = 500 + i;
  // Per grave: tilt side, then quarter turns; then per barrier: tilt side.
  random_.Push({1, 2, 0, 3});
  ResetStage2Props();

  const StageProp& train1 = stageProps[0];
  EXPECT_EQ(train1.active, 0) << "parked until the schedule starts it";
  EXPECT_EQ(train1.model, 500);
  EXPECT_EQ(train1.pos.x, 41600.0f);
  EXPECT_EQ(train1.pos.z, 9600.0f);
  EXPECT_EQ(stageProps[1].pos.x, -16000.0f);
  EXPECT_EQ(stageProps[1].pos.z, 16000.0f);
  // The train faces a quarter turn about y.
  EXPECT_FLOAT_EQ(train1.rot.y, 1.5707964f);

  EXPECT_EQ(stageProps[2].active, 1);
  EXPECT_EQ(stageProps[2].model, 503);
  EXPECT_EQ(stageProps[2].pos.x, 6400.0f);
  EXPECT_EQ(stageProps[2].pos.z, 22400.0f);
  // A tilt draw of 1 gives +0.05 and a turn draw of 2 gives two quarter turns; the second grave's
  // 0 and 3 give -0.05 and three quarter turns.
  EXPECT_FLOAT_EQ(stageProps[2].rot.z, 0.05f);
  EXPECT_FLOAT_EQ(stageProps[2].rot.y, static_cast<float>(2 * 0.5 * kPi));
  EXPECT_FLOAT_EQ(stageProps[3].rot.z, -0.05f);
  EXPECT_FLOAT_EQ(stageProps[3].rot.y, static_cast<float>(3 * 0.5 * kPi));
  // Slot 13 is the twelfth and last grave, since graves fill slots 2 to 13.
  EXPECT_EQ(stageProps[13].pos.x, 6400.0f);
  EXPECT_EQ(stageProps[13].pos.z, 3200.0f);
  // Barriers fill slots 14 to 17, with both handles 501 and 502 in use; slot 18 stays empty.
  EXPECT_EQ(stageProps[14].active, 1);
  EXPECT_EQ(stageProps[14].model, 501);
  EXPECT_EQ(stageProps[15].model, 502);
  EXPECT_EQ(stageProps[17].pos.x, 22400.0f);
  EXPECT_EQ(stageProps[17].pos.z, 17600.0f);
  // Barriers tilt by 0.1 rather than a grave's 0.05.
  EXPECT_FLOAT_EQ(stageProps[14].rot.z, -0.1f);
  EXPECT_EQ(stageProps[18].active, 0);

  // The random draws: tilt and turn for each grave, then the barriers' tilts.
  std::vector<int> asked;
  // Asked() lists the bound of each draw: 1 for the tilt side and 3 for the quarter turns per
  // grave, 28 draws in all with the four barriers.
  for (int i = 0; i < 12; ++i) asked.insert(asked.end(), {1, 3});
  for (int i = 0; i < 4; ++i) asked.push_back(1);
  EXPECT_EQ(random_.Asked(), asked);

  EXPECT_EQ(fieldObjectGroups[0].pattern, FIELD_PATTERN_TRAIN_1);
  EXPECT_EQ(fieldObjectGroups[0].origin.x, 41600.0f);
  EXPECT_EQ(fieldObjectGroups[1].pattern, FIELD_PATTERN_TRAIN_2);
  // In stage 2 a grave's collision group has the same index as its slot.
  for (int g = 2; g < 14; ++g) {
    EXPECT_EQ(fieldObjectGroups[g].pattern, FIELD_PATTERN_POST);
    EXPECT_EQ(fieldObjectGroups[g].count, 1);
    EXPECT_EQ(fieldObjectGroups[g].origin.x, stageProps[g].pos.x);
    EXPECT_EQ(fieldObjectGroups[g].origin.z, stageProps[g].pos.z);
  }
  EXPECT_EQ(fieldObjectGroups[14].active, 0) << "the barriers carry no collision";
}

// The train slots keep their running flag and age; only their positions are reset.
TEST_F(PropsTest, StageThreeCactiStandAndTheTrainSlotsKeepOnlyTheirPlace) {
  propModels[5] = 705;
  stageProps[0].active = 1;
  stageProps[0].age = 33;
  ResetStage3Props();
  EXPECT_EQ(stageProps[0].active, 1);
  EXPECT_EQ(stageProps[0].age, 33);
  EXPECT_EQ(stageProps[0].pos.x, 41600.0f);
  EXPECT_EQ(stageProps[1].pos.x, -16000.0f);
  for (int slot = 2; slot <= 9; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(stageProps[slot].active, 1);
    EXPECT_EQ(stageProps[slot].model, 705);
    EXPECT_EQ(stageProps[slot].scale.x, 200.0f);
    // The first four cacti stand 700 up, the other four on the ground.
    EXPECT_EQ(stageProps[slot].pos.y, slot <= 5 ? 700.0f : 0.0f);
    // Here a cactus's group index is its slot minus 2, unlike the graves of stage 2.
    EXPECT_EQ(fieldObjectGroups[slot - 2].pattern, FIELD_PATTERN_POST);
  }
  EXPECT_EQ(stageProps[2].pos.x, 9600.0f);
  EXPECT_EQ(stageProps[9].pos.z, 6400.0f);
  EXPECT_EQ(stageProps[10].active, 0);
}

// Train 1 runs 57600 units from x 41600 in 1152 frames and parks on the next; train 2 runs
// the other way. Both bump at the rail joints of ages 0 and 15 of every 60.
TEST_F(PropsTest, TrainsRunTheirLengthAndParkAtTheirStart) {
  struct Case {
    int train;
    int age;
    float x;
    float y;
    bool running;
  };
  // Each case is one update at the given age. At 50 units a frame, age 15 gives 41600-750 = 40850
  // and age 60 gives 38600. Age 1152 reaches -16000, and age 1153 parks the train back at its
  // start with its age set to 0. The 30 in y shows a bump.
  const Case cases[] = {
      {0, 0, 41600, 30, true},      {0, 15, 40850, 30, true},   {0, 16, 40800, 0, true},
      {0, 60, 38600, 30, true},     {0, 1152, -16000, 0, true}, {0, 1153, 41600, 0, false},
      {1, 0, -16000, 30, true},     {1, 1152, 41600, 0, true},  {1, 1153, -16000, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "train " << c.train + 1 << " age " << c.age);
    // Resets the tables between cases, so one case's train cannot carry into the next.
    SetUp();
    StageProp& t = stageProps[c.train];
    t.active = 1;
    t.age = c.age;
    UpdateStage2Trains();
    EXPECT_EQ(t.pos.x, c.x);
    EXPECT_EQ(t.pos.y, c.y);
    EXPECT_EQ(t.active, c.running ? 1 : 0);
    EXPECT_EQ(t.age, c.running ? c.age : 0);
  }
}

TEST_F(PropsTest, ParkedTrainsStayWhereTheyAre) {
  stageProps[0].pos = {41600, 0, 9600};
  stageProps[0].age = 400;
  // With the slot not set running, the update moves neither its position nor its age.
  UpdateStage2Trains();
  EXPECT_EQ(stageProps[0].pos.x, 41600.0f);
  EXPECT_EQ(stageProps[0].age, 400);
}

TEST_F(PropsTest, ASnowFlakeStartsAboveTheArenaRoundThePlayer) {
  playerPos = {1000, 200, 3000};
  // Draws in order: picture, x, z, angle, size.
  random_.Push({1, 100, 25600, 180, 10});
  SpawnSnowFlake();
  const SnowFlake& f = snowFlakes[0];
  EXPECT_EQ(f.active, 1);
  EXPECT_EQ(f.texture, 1);
  // The x and z draws land in a 25600-wide square centred on the player, e.g. 100 + 1000 - 12800 =
  // -11700.
  EXPECT_EQ(f.pos.x, 100 + 1000 - 12800.0f);
  EXPECT_EQ(f.pos.y, 3400.0f);
  EXPECT_EQ(f.pos.z, 25600 + 3000 - 12800.0f);
  // An angle draw of 180 gives pi, so the angle is drawn in degrees.
  EXPECT_FLOAT_EQ(f.angle, static_cast<float>(kPi));
  EXPECT_EQ(f.size, 2.0f);
  EXPECT_EQ(f.speed, 10.0f);
  // The bounds asked: one for the picture, 25600 each for x and z, 360 for the angle and 10 for
  // the size.
  EXPECT_EQ(random_.Asked(), (std::vector<int>{1, 25600, 25600, 360, 10}));

  // With every flake live nothing new appears.
  for (SnowFlake& s : snowFlakes) s.active = 1;
  snowFlakes[5].age = 77;
  SpawnSnowFlake();
  // An unchanged age shows no live slot was reused.
  EXPECT_EQ(snowFlakes[5].age, 77);
}

int LiveFlakes() {
  int n = 0;
  for (const SnowFlake& f : snowFlakes) n += f.active != 0 ? 1 : 0;
  return n;
}

TEST_F(PropsTest, SnowThickensAtFrameFiveThousandAndAgainAtTheBoss) {
  stageIndex = 2;
  bossRecords[2].bossFrame = 10000;
  struct Case {
    int frame;
    int flakes;
  };
  // From an empty table, one frame spawns 4 flakes before frame 5000, 8 from 5000 on and 16 from
  // the boss frame on.
  for (const Case& c : {Case{0, 4}, Case{4999, 4}, Case{5000, 8}, Case{9999, 8}, Case{10000, 16}}) {
    SCOPED_TRACE(c.frame);
    ZeroTable(snowFlakes);
    frameCounter = c.frame;
    UpdateDrawStage3Snow();
    EXPECT_EQ(LiveFlakes(), c.flakes);
  }
}

// A flake of age 0 has no sway in x, so its x moves only by the wind.
TEST_F(PropsTest, TheWindBlowsHarderPastFrameFiveThousandAndPastTheBoss) {
  stageIndex = 2;
  bossRecords[2].bossFrame = 10000;
  struct Case {
    int frame;
    float speed;
    float drift;
  };
  // The wind changes only after frame 5000 and after the boss frame, unlike the spawn counts,
  // which change on those frames.
  for (const Case& c : {Case{5000, 10, 0}, Case{5001, 30, 5}, Case{10000, 30, 5}, Case{10001, 60, 20}}) {
    SCOPED_TRACE(c.frame);
    ZeroTable(snowFlakes);
    // Every slot but the first is taken, so the frame's spawns find no room.
    for (SnowFlake& s : snowFlakes) s.active = 1, s.age = 1000, s.pos.y = 1e6f;
    SnowFlake& f = snowFlakes[0];
    f = {};
    f.active = 1;
    f.speed = 10;
    f.pos = {500, 3000, 500};
    frameCounter = c.frame;
    UpdateDrawStage3Snow();
    // Slot 0 was live, so no new flake could take it.
    EXPECT_EQ(f.speed, c.speed);
    // E.g. at frame 10001 the flake goes to x 520, y 2940 and z 580.
    EXPECT_EQ(f.pos.x, 500 + c.drift);
    EXPECT_EQ(f.pos.y, 3000 - c.speed);
    EXPECT_EQ(f.pos.z, 500 + c.drift + c.speed);
    EXPECT_EQ(f.age, 1);
  }
}

TEST_F(PropsTest, AFlakeMeltsOnlyWhenOlderThanThreeSecondsAndBelowTheGround) {
  stageIndex = 2;
  bossRecords[2].bossFrame = 10000;
  struct Case {
    int age;
    float y;
    bool stays;
  };
  // At age 180 a flake melts at y 5 or -100 but stays at y 20; one frame younger, it stays even at
  // -100.
  for (const Case& c : {Case{179, -100, true}, Case{180, -100, false}, Case{180, 20, true}, Case{180, 5, false}}) {
    SCOPED_TRACE(testing::Message() << c.age << " " << c.y);
    // The other flakes are young and high, so they neither melt nor leave room for spawns.
    for (SnowFlake& s : snowFlakes) s.active = 1, s.age = 0, s.pos.y = 1e6f, s.speed = 10;
    SnowFlake& f = snowFlakes[0];
    f.age = c.age;
    f.pos.y = c.y;
    // Frame 100 is before any change of wind.
    frameCounter = 100;
    UpdateDrawStage3Snow();
    EXPECT_EQ(f.active, c.stays ? 1 : 0);
  }
}

TEST_F(PropsTest, ClearDazedStarsPutsOutOnlyTheStars) {
  fieldObjectGroups[3].active = 1;
  fieldObjectGroups[3].pattern = FIELD_PATTERN_DAZED_STARS;
  fieldObjectGroups[3].objects[0].active = 1;
  fieldObjectGroups[4].active = 1;
  fieldObjectGroups[4].pattern = FIELD_PATTERN_POST;
  fieldObjectGroups[4].objects[0].active = 1;
  ClearDazedStars();
  EXPECT_EQ(fieldObjectGroups[3].objects[0].active, 0);
  EXPECT_EQ(fieldObjectGroups[3].active, 1) << "the group retires by itself";
  EXPECT_EQ(fieldObjectGroups[4].objects[0].active, 1);
  // A second call leaves the post alone again.
  ClearDazedStars();
  EXPECT_EQ(fieldObjectGroups[4].objects[0].active, 1);
}

class SceneryTest : public StageTest {};

int LiveLights() {
  int n = 0;
  for (const LightParticle& p : lightParticles) n += p.active != 0 ? 1 : 0;
  return n;
}

TEST_F(SceneryTest, FourLightsRiseEveryHundredFramesWhileThereIsRoom) {
  frameCounter = 100;
  UpdateDrawLightParticles();
  EXPECT_EQ(LiveLights(), 4);
  // The four new lights start at 16000 in x or z.
  EXPECT_EQ(lightParticles[0].pos.x, 16000);
  EXPECT_EQ(lightParticles[3].pos.z, 16000);
  // One frame after starting at -200, each light has risen 0.7 times 10.
  EXPECT_DOUBLE_EQ(lightParticles[0].pos.y, -200 + static_cast<double>(0.7f) * 10);
  EXPECT_EQ(lightParticles[0].age, 1);
  frameCounter = 101;
  UpdateDrawLightParticles();
  // Frame 101 is no multiple of 100, so no more lights start.
  EXPECT_EQ(LiveLights(), 4);

  // Only two slots free: only two lights start.
  for (int i = 0; i < LIGHT_PARTICLE_COUNT - 2; ++i) lightParticles[i].active = 1, lightParticles[i].pos.y = 0;
  for (int i = LIGHT_PARTICLE_COUNT - 2; i < LIGHT_PARTICLE_COUNT; ++i) lightParticles[i].active = 0;
  frameCounter = 200;
  UpdateDrawLightParticles();
  // Only the two free slots fill, so the count reaches the table size and no more.
  EXPECT_EQ(LiveLights(), LIGHT_PARTICLE_COUNT);

  // A light goes out once it climbs past 2550.
  ZeroTable(lightParticles);
  lightParticles[0].active = 1;
  // One frame's climb takes it past the limit.
  lightParticles[0].pos.y = 2545;
  frameCounter = 201;
  UpdateDrawLightParticles();
  EXPECT_EQ(lightParticles[0].active, 0);
}

TEST_F(SceneryTest, StageOneDecorationsWrapOnlyInTheirDarkQuarter) {
  for (int i = 0; i < 2; ++i) {
    fieldDecor[i].active = 1;
    fieldDecor[i].variant = 1;
    fieldDecor[i].pos = {1000, -4000, 23998};
  }
  fieldDecor[0].phase = 2000;  // 4 radians: sine and cosine both negative
  fieldDecor[1].phase = 0;
  fieldDecor[2].active = 1;
  fieldDecor[2].variant = 4;
  fieldDecor[2].pos = {0, 0, 100};
  DrawStage1Scenery();
  // Both move 5 in z to 24003; only decoration 0, whose phase puts it in the dark quarter, wraps
  // back by 25600.
  EXPECT_EQ(fieldDecor[0].pos.z, 24003.0f - 25600.0f);
  EXPECT_EQ(fieldDecor[1].pos.z, 24003.0f);
  // The phase advances by one per draw.
  EXPECT_EQ(fieldDecor[0].phase, 2001);
  EXPECT_EQ(fieldDecor[2].pos.z, 100.0f) << "variant 4 is never drawn";
  EXPECT_EQ(fieldDecor[2].phase, 0);
}

// The fog starts wide at frame 0, closes in from 5001 to 9999, snaps shut at 10001 and
// opens again after the clear.
TEST_F(SceneryTest, StageThreeFogFollowsItsSchedule) {
  stageIndex = 2;
  groundTint = {0, 0, 0};
  frameCounter = 0;
  DrawStage3Scenery();
  EXPECT_EQ(fogStart, 25600.0f);
  // The wide fog at frame 0 also sets the ground tint's red to 0.7.
  EXPECT_EQ(fogEnd, 51201.0f);
  EXPECT_FLOAT_EQ(groundTint.r, 0.7f);

  frameCounter = 5000;
  DrawStage3Scenery();
  EXPECT_EQ(fogStart, 25600.0f);
  for (frameCounter = 5001; frameCounter <= 10000; ++frameCounter) DrawStage3Scenery();
  // Single-precision steps drift by a unit or two over the 4999 frames.
  EXPECT_NEAR(fogStart, 25600 - 4999 * 4.48, 4.0);
  EXPECT_NEAR(fogEnd, 51201 - 4999 * 7.68, 4.0);
  EXPECT_NEAR(groundTint.b, 0.2 + 4999 * 0.00016, 1e-3);
  frameCounter = 10001;
  DrawStage3Scenery();
  // At frame 10001 the fog snaps to 3200..19200 and the red tint to 0.9.
  EXPECT_EQ(fogStart, 3200.0f);
  EXPECT_EQ(fogEnd, 19200.0f);
  EXPECT_FLOAT_EQ(groundTint.r, 0.9f);

  stageCleared = 1;
  // 198 frames after the clear are enough for the fog and tint to return.
  for (frameCounter = 10002; frameCounter < 10200; ++frameCounter) DrawStage3Scenery();
  EXPECT_EQ(fogStart, 25700.0f) << "the first value at or above 25600";
  EXPECT_EQ(fogEnd, 51200.0f);
  EXPECT_NEAR(groundTint.r, 0.7, 0.003);
  EXPECT_NEAR(groundTint.b, 0.2, 0.009);
}

}  // namespace
