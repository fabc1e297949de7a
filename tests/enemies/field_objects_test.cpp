// Field-object groups: every spawn pattern's objects (which are filled, where they stand, how
// big they are, their flags and values), the start and its full table, the fill one frame
// after the start, and the retiring of groups that have no object left.
#include <cmath>
#include <vector>

#include "tests/enemies/field_object_fixture.h"

using namespace field_test;

namespace {

// Pattern positions in the cases below are measured from this origin: pattern 1 steps 1600 along
// x, so its objects stand at 3000, 4600 and 6200.
constexpr Vector3 O = {3000, 50, 4000};
// A marker phase that no drawn phase can equal: an expectation holding it checks only that the
// phase lies in 0..2 pi, not its exact value.
constexpr float RANDOM = -99.0f;  // a phase drawn at random in 0..2 pi

// Compared field by field with an object's spareFlag, solid, harmful and blocking, in that order.
struct Flags {
  int spare, solid, harmful, blocking;
};
// SB and SB2 differ only in the spare flag; the pattern-to-flag pairing in the cases is what the
// test pins down.
constexpr Flags SB = {1, 1, 0, 1}, SB2 = {0, 1, 0, 1}, S = {0, 1, 0, 0}, H = {0, 0, 1, 0}, HB = {0, 0, 1, 1},
                NONE = {0, 0, 0, 0};

// Yaw, phase and param default to zero, so a case lists only the values it expects to be non-zero.
struct Expect {
  int i;
  Vector3 pos;
  Vector3 size;
  float yaw = 0, phase = 0, param = 0;
};

// Picks which of the four starters Start calls and how startValue is passed to it.
enum class StartWith { Plain, Yaw, Param, YawParam };

// filled is the exact ascending list of active indices after the fill; objects checks only the
// entries it names, so most cases spot-check one or two objects.
struct PatternCase {
  int pattern;
  int count;
  StartWith with;
  float startValue;
  int kind;
  Flags flags;
  std::vector<int> filled;
  std::vector<Expect> objects;
};

// Expected angles such as 0.05 pi are built from this float, so the checks' 1e-4 tolerance absorbs
// only rounding.
const float PI = 3.1415926353f;

// Pattern 12 with count 7 fills 0, 2, 3, 5 and 6 and leaves 1 and 4 empty; object 3 stands at 3000
// + 3 x 2100 = 9300. Pattern 122 appears twice: at yaw 0 the line runs along x (5400 = 3000 +
// 2400), and at pi/2 it runs along z. Pattern 121's 15708 goes in as an integer and comes out as
// yaw 1.5708.
std::vector<PatternCase> Cases() {
  // Size shared by patterns 1 to 3: 1000 wide and deep, 400 tall.
  const Vector3 cube1000 = {1000, 400, 1000};
  return {
      {1, 3, StartWith::Plain, 0, 5, SB, {0, 1, 2},
       {{0, {3000, 50, 4000}, cube1000}, {1, {4600, 50, 4000}, cube1000, 0, 0.05f * PI},
        {2, {6200, 50, 4000}, cube1000, 0, 0.1f * PI}}},
      {2, 2, StartWith::Plain, 0, 4, SB, {0, 1}, {{1, {4600, 50, 4000}, cube1000, 0.05f * PI, 0}}},
      {3, 2, StartWith::Plain, 0, 6, SB, {0, 1}, {{1, {4600, 50, 4000}, cube1000, 0.05f * PI, 0.05f * PI}}},
      {11, 3, StartWith::Plain, 0, 1, SB, {0, 1, 2},
       {{0, {3000, 50, 4000}, {1500, 200, 1500}}, {2, {7200, 50, 4000}, {1500, 200, 1500}}}},
      {12, 7, StartWith::Plain, 0, 1, SB, {0, 2, 3, 5, 6},
       {{3, {9300, 50, 4000}, {1500, 200, 1500}}, {6, {15600, 50, 4000}, {1500, 200, 1500}}}},
      {13, 2, StartWith::Plain, 0, 1, SB, {0, 1}, {{1, {5100, 50, 4000}, {600, 400, 600}}}},
      {14, 4, StartWith::Plain, 0, 1, SB, {0, 2, 3}, {{2, {7200, 50, 4000}, {600, 400, 600}}}},
      {15, 2, StartWith::Plain, 0, 1, SB, {0, 1}, {{1, {5100, 50, 4000}, {400, 1000, 400}}}},
      {16, 3, StartWith::Plain, 0, 1, SB, {0, 2}, {{2, {7200, 50, 4000}, {400, 1000, 400}}}},
      {101, 1, StartWith::Plain, 0, 101, SB, {0}, {{0, PartPos(1), {2000, 100, 1200}, 0.1f}}},
      {102, 1, StartWith::Plain, 0, 102, SB, {0}, {{0, PartPos(5), {2000, 100, 1200}, 0.5f}}},
      {103, 1, StartWith::Plain, 0, 103, HB, {0}, {{0, O, {7500, 4000, 2100}}}},
      {104, 1, StartWith::Plain, 0, 104, HB, {0}, {{0, O, {7500, 4000, 2100}}}},
      {105, 1, StartWith::Plain, 0, 1, SB, {0}, {{0, O, {280, 1450, 280}}}},
      {106, 3, StartWith::Plain, 0, 106, S, {0, 1, 2},
       {{0, PartPos(0), {1750, 1750, 1750}}, {2, PartPos(2), {1750, 1750, 1750}}}},
      {107, 1, StartWith::Plain, 0, 1, SB, {0}, {{0, {3000, 150, 4000}, {3600, 100, 3600}, 0.7853982f}}},
      {108, 2, StartWith::Plain, 0, 108, S, {0, 1}, {{1, PartPos(1), {750, 200, 750}}}},
      {109, 2, StartWith::Plain, 0, 109, S, {0, 1},
       {{0, {0, 400, 20000}, {1000, 200, 1000}, 0, 0.3f}, {1, {0, 400, 20000}, {1000, 200, 1000}, 0, 0.3f}}},
      // The orb aims from the boss (12800, 0, 6400) at the heroine (12800, 200, 12800).
      {110, 1, StartWith::Plain, 0, 110, H, {0}, {{0, O, {300, 300, 300}, PI / 2, RANDOM, 100}}},
      {111, 1, StartWith::Plain, 0, 111, H, {0}, {{0, O, {400, 400, 400}, 0, RANDOM}}},
      {112, 1, StartWith::Plain, 0, 112, H, {0}, {{0, O, {1600, 1600, 1600}, 0, 0.7853982f}}},
      {113, 5, StartWith::Plain, 0, 113, SB2, {2, 3, 4},
       {{2, PartPos(2), {1420, 1920, 1420}}, {3, PartPos(3), {1320, 1820, 1320}},
        {4, PartPos(4), {1180, 1680, 1180}}}},
      {114, 4, StartWith::Plain, 0, 114, SB2, {0, 1, 2, 3},
       {{0, {12600, 50, 4000}, {1500, 500, 1500}, 0, 0, 20}, {1, {3000, 50, 13600}, {1500, 500, 1500}, 0, 0, 20},
        {2, {-6600, 50, 4000}, {1500, 500, 1500}, 0, 0, 20}, {3, {3000, 50, -5600}, {1500, 500, 1500}, 0, 0, 20}}},
      {115, 2, StartWith::Plain, 0, 115, SB2, {0, 1},
       {{0, {12600, 50, 4000}, {2000, 500, 2000}, 0, 0, 20}, {1, {-6600, 50, 4000}, {2000, 500, 2000}, 0, 0, 20}}},
      // Four edge midpoints and four corners of a square of half-width 3300, then the centre.
      {116, 9, StartWith::Plain, 0, 116, SB2, {0, 1, 2, 3, 4, 5, 6, 7, 8},
       {{0, {6300, 50, 4000}, {3500, 500, 3500}}, {1, {6300, 50, 7300}, {3500, 500, 3500}},
        {2, {3000, 50, 7300}, {3500, 500, 3500}}, {3, {-300, 50, 7300}, {3500, 500, 3500}},
        {4, {-300, 50, 4000}, {3500, 500, 3500}}, {5, {-300, 50, 700}, {3500, 500, 3500}},
        {6, {3000, 50, 700}, {3500, 500, 3500}}, {7, {6300, 50, 700}, {3500, 500, 3500}},
        {8, O, {3500, 500, 3500}}}},
      {117, 1, StartWith::Plain, 0, 117, NONE, {0}, {{0, O, {750, 0, 750}}}},
      {118, 1, StartWith::Plain, 0, 118, H, {0}, {{0, O, {1600, 1600, 1600}}}},
      {119, 1, StartWith::Plain, 0, 119, NONE, {0}, {{0, O, {1600, 1600, 1600}}}},
      {120, 1, StartWith::Plain, 0, 120, NONE, {0}, {{0, O, {1000, 0, 1000}}}},
      {121, 1, StartWith::YawParam, 15708, 121, S, {0}, {{0, O, {2000, 500, 2000}, 1.5708f, 0, 20}}},
      {122, 3, StartWith::Yaw, 0, 122, NONE, {0, 1, 2},
       {{0, O, {1500, 0, 1500}}, {1, {5400, 50, 4000}, {1500, 0, 1500}}, {2, {7800, 50, 4000}, {1500, 0, 1500}}}},
      {122, 3, StartWith::Yaw, PI / 2, 122, NONE, {0, 1, 2},
       {{1, {3000, 50, 6400}, {1500, 0, 1500}, PI / 2}, {2, {3000, 50, 8800}, {1500, 0, 1500}, PI / 2}}},
      {123, 1, StartWith::Param, 250, 123, NONE, {0}, {{0, O, {250, 250, 250}}}},
      {124, 2, StartWith::Param, 400, 124, NONE, {0, 1}, {{0, O, {400, 280, 400}}, {1, O, {400, 280, 400}}}},
  };
}

// Returns the index of the group the starter took, or -1 if it found none; YawParam truncates
// startValue to int32_t.
int Start(const PatternCase& c) {
  switch (c.with) {
    case StartWith::Plain: return StartFieldObjectGroup(c.pattern, c.count, O);
    case StartWith::Yaw: return StartFieldObjectGroupFacing(c.pattern, c.count, O, c.startValue);
    case StartWith::Param: return StartFieldObjectGroupSized(c.pattern, c.count, O, c.startValue);
    case StartWith::YawParam: return StartFieldObjectGroupTurned(c.pattern, c.count, O, int32_t(c.startValue));
  }
  // Reached only for a StartWith value outside the four named ones.
  return -1;
}

// Checks each axis to within 0.05, labelled with what so a failure names the vector.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 0.05f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.05f) << what;
  EXPECT_NEAR(actual.z, expected.z, 0.05f) << what;
}

}  // namespace

TEST_F(FieldObjectTest, EachPatternFillsItsObjectsInPlaceWithTheirSizesFlagsAndValues) {
  for (const PatternCase& c : Cases()) {
    SCOPED_TRACE("pattern " + std::to_string(c.pattern) + " count " + std::to_string(c.count));
    // Clearing the table makes every start take group 0, which the assert relies on.
    std::memset(fieldObjectGroups, 0, sizeof fieldObjectGroups);
    ASSERT_EQ(Start(c), 0);
    // 77 is planted so the check below shows that the fill clears yawParam for every pattern
    // except 121.
    fieldObjectGroups[0].yawParam = c.with == StartWith::YawParam ? int32_t(c.startValue) : 77;
    // The fill runs only when the group's age reads 1, so the timers must advance once first.
    AdvanceFieldTimers();
    SpawnFieldObjectPatterns();
    const FieldObjectGroup& g = fieldObjectGroups[0];
    EXPECT_EQ(g.active, 1);
    // Only pattern 121 keeps its yawParam.
    EXPECT_EQ(g.yawParam, c.pattern == 121 ? int32_t(c.startValue) : 0);
    std::vector<int> filled;
    // Every slot is scanned, not just the first count, so an object filled past the expected list
    // is caught.
    for (int i = 0; i < FIELD_OBJECT_COUNT; ++i)
      if (g.objects[i].active) filled.push_back(i);
    EXPECT_EQ(filled, c.filled);
    for (int i : filled) {
      const FieldObject& o = g.objects[i];
      EXPECT_EQ(o.kind, c.kind) << "object " << i;
      EXPECT_EQ(o.age, 0);
      EXPECT_EQ(o.spareFlag, c.flags.spare) << "object " << i;
      EXPECT_EQ(o.solid, c.flags.solid) << "object " << i;
      EXPECT_EQ(o.harmful, c.flags.harmful) << "object " << i;
      EXPECT_EQ(o.blocking, c.flags.blocking) << "object " << i;
    }
    for (const Expect& e : c.objects) {
      SCOPED_TRACE("object " + std::to_string(e.i));
      const FieldObject& o = g.objects[e.i];
      ExpectNear(o.pos, e.pos, "pos");
      ExpectNear(o.size, e.size, "size");
      EXPECT_NEAR(o.yaw, e.yaw, 1e-4f);
      // A random phase can only be range-checked; the next test pins its exact value.
      if (e.phase == RANDOM) {
        EXPECT_GE(o.phase, 0.0f);
        EXPECT_LE(o.phase, 2 * PI + 1e-4f);
      } else {
        EXPECT_NEAR(o.phase, e.phase, 1e-4f);
      }
      // param is compared exactly: these values are whole numbers or zero.
      EXPECT_EQ(o.param, e.param);
    }
  }
}

// Twenty single-object fills of pattern 111, each of which draws a phase. The replay matches only
// if the fixture seeds the generator with 18 and each fill draws exactly one number, which becomes
// whole degrees converted to radians.
TEST_F(FieldObjectTest, RandomPhasesAreWholeDegreesDrawnFromTheSeededGenerator) {
  std::vector<float> phases;
  for (int k = 0; k < 20; ++k) {
    int g = StartAndFill(111, 1, O);
    phases.push_back(Obj(g, 0).phase);
    // Clearing the table after each fill lets the next StartAndFill reuse group 0.
    std::memset(fieldObjectGroups, 0, sizeof fieldObjectGroups);
  }
  Kit::SeedRandom(18);
  for (float phase : phases) EXPECT_FLOAT_EQ(phase, float(Kit::RandomUpTo(360) / 180.0 * 3.1415926353));
}

TEST_F(FieldObjectTest, ThePatternThatShrinksPerObjectTurnsItsBoxesInsideOutPastTheEighth) {
  // Nothing in the game starts pattern 113 with more than a few objects; the table is kept
  // as it stands, so from object 9 on the widths are negative (and from 11 the heights).
  int g = StartAndFill(113, 12, O);
  // The size table keeps going past the objects any caller starts, so object 10 is 0 tall and
  // objects 9 and 11 have negative widths.
  EXPECT_FLOAT_EQ(Obj(g, 8).size.x, 220.0f);
  EXPECT_FLOAT_EQ(Obj(g, 9).size.x, -120.0f);
  EXPECT_FLOAT_EQ(Obj(g, 10).size.y, 0.0f);
  EXPECT_FLOAT_EQ(Obj(g, 11).size.x, -920.0f);
  EXPECT_FLOAT_EQ(Obj(g, 11).size.y, -420.0f);
}

TEST_F(FieldObjectTest, PatternsFromStarterValuesReadObjectZeroThenResetIt) {
  // The line's direction and the stars' size come from object 0 as the starter left it.
  int line = StartFieldObjectGroupFacing(122, 2, O, 0.5f);
  int stars = StartFieldObjectGroupSized(123, 1, O, 300.0f);
  AdvanceFieldTimers();
  SpawnFieldObjectPatterns();
  EXPECT_FLOAT_EQ(Obj(line, 0).yaw, 0.5f);
  EXPECT_FLOAT_EQ(Obj(line, 1).yaw, 0.5f);
  // Object 1 lies 2400 along the 0.5 heading from the origin.
  EXPECT_NEAR(Obj(line, 1).pos.x, 3000 + 2400 * std::cos(0.5), 0.01);
  EXPECT_NEAR(Obj(line, 1).pos.z, 4000 + 2400 * std::sin(0.5), 0.01);
  EXPECT_FLOAT_EQ(Obj(stars, 0).size.y, 300.0f);
  // The stars' size came through param, which the fill resets to 0 after reading it.
  EXPECT_EQ(Obj(stars, 0).param, 0.0f);
}

TEST_F(FieldObjectTest, TheRingPatternRepeatsItsPositionsPastTheCentreObject) {
  int g = StartAndFill(116, 17, O);
  // Objects 9 to 15 repeat the positions of 1 to 7; the centre appears only at index 8.
  for (int i = 9; i < 16; ++i) {
    EXPECT_NEAR(Obj(g, i).pos.x, Obj(g, i - 8).pos.x, 0.05f) << i;
    EXPECT_NEAR(Obj(g, i).pos.z, Obj(g, i - 8).pos.z, 0.05f) << i;
  }
  // Object 16 is a ring position again, not the centre.
  EXPECT_NEAR(Obj(g, 16).pos.x, 6300.0f, 0.05f);
}

// The start takes the lowest inactive index, skipping active groups 0 and 2.
TEST_F(FieldObjectTest, StartTakesTheFirstFreeGroupAndAFullTableDropsTheRequest) {
  fieldObjectGroups[0].active = 1;
  fieldObjectGroups[2].active = 1;
  EXPECT_EQ(StartFieldObjectGroup(11, 2, O), 1);
  const FieldObjectGroup& g = fieldObjectGroups[1];
  EXPECT_EQ(g.pattern, 11);
  EXPECT_EQ(g.age, 0);
  EXPECT_EQ(g.count, 2);
  EXPECT_FLOAT_EQ(g.origin.z, 4000.0f);
  EXPECT_EQ(StartFieldObjectGroup(11, 2, O), 3);

  // With every group active, all four starters return -1 and write nothing, which the byte compare
  // of the last group confirms.
  for (FieldObjectGroup& group : fieldObjectGroups) group.active = 1;
  FieldObjectGroup before = fieldObjectGroups[255];
  EXPECT_EQ(StartFieldObjectGroup(12, 3, O), -1);
  EXPECT_EQ(StartFieldObjectGroupFacing(122, 3, O, 1.0f), -1);
  EXPECT_EQ(StartFieldObjectGroupSized(123, 1, O, 250.0f), -1);
  EXPECT_EQ(StartFieldObjectGroupTurned(121, 1, O, 5), -1);
  EXPECT_EQ(std::memcmp(&before, &fieldObjectGroups[255], sizeof before), 0);
}

TEST_F(FieldObjectTest, AGroupIsFilledWhenItsAgeReadsOneAndNeitherFilledNorRetiredBefore) {
  int g = StartFieldObjectGroup(11, 2, O);
  // At age 0 the fill pass neither fills the group nor retires it for being empty.
  SpawnFieldObjectPatterns();  // age 0: nothing happens
  EXPECT_EQ(fieldObjectGroups[g].active, 1);
  EXPECT_EQ(Obj(g, 0).active, 0);
  AdvanceFieldTimers();
  SpawnFieldObjectPatterns();
  EXPECT_EQ(Obj(g, 0).active, 1);
  EXPECT_EQ(Obj(g, 1).active, 1);
  // Later frames leave the objects as they are.
  Obj(g, 0).pos.x = 1.0f;
  Frames(3);
  EXPECT_EQ(Obj(g, 0).pos.x, 1.0f);
  EXPECT_EQ(fieldObjectGroups[g].active, 1);
}

TEST_F(FieldObjectTest, GroupsThatFillNothingAreRetiredInTheirFillFrame) {
  struct Empty {
    int pattern, count;
  } cases[] = {{11, 0}, {113, 2}, {7, 3}, {100, 1}, {125, 2}, {-1, 1}};
  for (const Empty& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::memset(fieldObjectGroups, 0, sizeof fieldObjectGroups);
    int g = StartAndFill(c.pattern, c.count, O);
    EXPECT_EQ(fieldObjectGroups[g].active, 0);
    EXPECT_EQ(fieldObjectGroups[g].age, 0);
  }
}

TEST_F(FieldObjectTest, ObjectsStillActiveFromAnEarlierUseOfTheGroupAreLeftAsTheyAre) {
  // A kind that ended its group while a sibling lived leaves that sibling behind; the next
  // start on the group gets it back unchanged.
  fieldObjectGroups[0].objects[1] = FieldObject{};
  fieldObjectGroups[0].objects[1].active = 1;
  fieldObjectGroups[0].objects[1].kind = 119;
  fieldObjectGroups[0].objects[1].age = 5;
  fieldObjectGroups[0].objects[1].pos = {1, 2, 3};
  int g = StartAndFill(11, 3, O);
  ASSERT_EQ(g, 0);
  EXPECT_EQ(Obj(g, 1).kind, 119);
  // The fill skips the slot, and the update that follows ages it from 5 to 6 as its own kind.
  EXPECT_EQ(Obj(g, 1).age, 6);  // one frame older, not restarted
  EXPECT_FLOAT_EQ(Obj(g, 1).pos.x, 1.0f);
  EXPECT_EQ(Obj(g, 0).kind, 1);
  EXPECT_EQ(Obj(g, 2).kind, 1);
}

TEST_F(FieldObjectTest, ACountAboveThirtyTwoFillsTheThirtyTwoObjectsAGroupHas) {
  // A count of 40 fills only the 32 objects the group holds, and writing stops at the group's end.
  int g = StartAndFill(11, 40, O);
  for (int i = 0; i < FIELD_OBJECT_COUNT; ++i) EXPECT_EQ(Obj(g, i).active, 1) << i;
  // The group after it is untouched.
  EXPECT_EQ(fieldObjectGroups[g + 1].objects[0].active, 0);
}

TEST_F(FieldObjectTest, AGroupIsFreedOnceItsLastObjectHasEnded) {
  // Two blast spheres (kind 119) end at age 10; the group retires at the next fill pass.
  int g = StartAndFill(119, 2, O);
  FinishFrame();
  // One object is ended by hand; the group stays active while any object still lives.
  Obj(g, 0).active = 0;  // one ended early (as a clear would)
  Frames(5);
  EXPECT_EQ(fieldObjectGroups[g].active, 1) << "object 1 still lives";
  while (Obj(g, 1).active) Frame();
  // When the last object ends, the group is not freed at once: retiring happens only in the next
  // fill pass, which also resets the age to 0.
  EXPECT_EQ(fieldObjectGroups[g].active, 1) << "retired at the next fill pass, not at once";
  SpawnFieldObjectPatterns();
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
  EXPECT_EQ(fieldObjectGroups[g].age, 0);
  // The freed index is again the lowest free one, so the next start reuses it.
  EXPECT_EQ(StartFieldObjectGroup(11, 1, O), g) << "the freed group is the first free one again";
}
