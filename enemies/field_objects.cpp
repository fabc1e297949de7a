// Field-object groups: the starters, the pattern table and the fill that lays a started
// group's objects out one frame later.
#include "enemies/field_objects.h"

#include <algorithm>
#include <cmath>

#include "platform/services.h"
#include "state/field_objects.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace {

// The four flag bytes of an object, in record order.
struct FlagBytes {
  uint8_t spareFlag, solid, harmful, blocking;
};
constexpr FlagBytes SOLID_BLOCKING_SPARE = {1, 1, 0, 1};
constexpr FlagBytes SOLID_BLOCKING = {0, 1, 0, 1};
constexpr FlagBytes SOLID = {0, 1, 0, 0};
constexpr FlagBytes HARMFUL = {0, 0, 1, 0};
constexpr FlagBytes HARMFUL_BLOCKING = {0, 0, 1, 1};
constexpr FlagBytes NO_FLAGS = {0, 0, 0, 0};

// Where object i of a group goes.
enum class Place {
  Origin,          // the anchor
  Raised100,       // the anchor raised by 100
  Row1600,         // a row along +x, 1600 apart
  Row2100,         // a row along +x, 2100 apart
  Row2100Gapped,   // as Row2100, every third object from 1 left out
  Part,            // the position of the boss part in the row's `part` column
  PartI,           // boss part i's position
  PartIFrom2,      // boss part i's position, objects 2 and up
  Part0Raised300,  // boss part 0's position raised by 300
  QuarterTurns,    // round a circle of 9600, a quarter turn apart
  HalfTurns,       // round a circle of 9600, half a turn apart
  SquareRing,      // the eight walls of a square ring, object 8 in its centre
  LineAlongYaw,    // 2400 apart along the yaw the starter left in object 0
};

// How big object i is.
enum class Sizing {
  Fixed,          // the row's size
  Shrinking,      // (1500 - 20 i^2) x (2000 - 20 i^2) x (1500 - 20 i^2)
  CubeFromParam,  // w x w x w, w the size the starter left in object 0's param
  SlabFromParam,  // s x 0.7 s x s, the same way
};

// The values an object gets besides place, size and flags.
enum class Extra {
  None,
  PhaseSteps,     // phase = i x 0.05 x pi
  YawSteps,       // yaw = i x 0.05 x pi
  YawPhaseSteps,  // both
  PartYaw,        // yaw = the part's yaw
  QuarterYaw,     // yaw = pi/4
  Part0Pitch,     // phase = part 0's pitch
  AimedOrb,       // yaw toward the player from the boss, a random phase, speed 100
  RandomPhase,    // a random phase
  QuarterPhase,   // phase = pi/4
  Param20,        // param = 20
  TurnedPillar,   // yaw = yawParam x 0.0001, param = 20
  LineYaw,        // yaw = the line's direction
};

struct PatternRow {
  int32_t pattern;
  int32_t kind;
  Place place;
  int32_t part;  // the boss part Place::Part and Extra::PartYaw read
  Vector3 size;
  Sizing sizing;
  FlagBytes flags;
  Extra extra;
};

// Every pattern a starter can ask for; any other number fills nothing.
constexpr PatternRow PATTERNS[] = {
    // Rows of platforms that turn.
    {1, 5, Place::Row1600, 0, {1000, 400, 1000}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::PhaseSteps},
    {2, 4, Place::Row1600, 0, {1000, 400, 1000}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::YawSteps},
    {3, 6, Place::Row1600, 0, {1000, 400, 1000}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::YawPhaseSteps},
    // Rows of slabs, blocks and pillars.
    {11, 1, Place::Row2100, 0, {1500, 200, 1500}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::None},
    {12, 1, Place::Row2100Gapped, 0, {1500, 200, 1500}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::None},
    {13, 1, Place::Row2100, 0, {600, 400, 600}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::None},
    {14, 1, Place::Row2100Gapped, 0, {600, 400, 600}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::None},
    {15, 1, Place::Row2100, 0, {400, 1000, 400}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::None},
    {16, 1, Place::Row2100Gapped, 0, {400, 1000, 400}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::None},
    // Boss 2's hands.
    {101, 101, Place::Part, 1, {2000, 100, 1200}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::PartYaw},
    {102, 102, Place::Part, 5, {2000, 100, 1200}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::PartYaw},
    // The props: the two trains, a grave or a cactus.
    {103, 103, Place::Origin, 0, {7500, 4000, 2100}, Sizing::Fixed, HARMFUL_BLOCKING, Extra::None},
    {104, 104, Place::Origin, 0, {7500, 4000, 2100}, Sizing::Fixed, HARMFUL_BLOCKING, Extra::None},
    {105, 1, Place::Origin, 0, {280, 1450, 280}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::None},
    // Boss bodies and platforms.
    {106, 106, Place::PartI, 0, {1750, 1750, 1750}, Sizing::Fixed, SOLID, Extra::None},
    {107, 1, Place::Raised100, 0, {3600, 100, 3600}, Sizing::Fixed, SOLID_BLOCKING_SPARE, Extra::QuarterYaw},
    {108, 108, Place::PartI, 0, {750, 200, 750}, Sizing::Fixed, SOLID, Extra::None},
    {109, 109, Place::Part0Raised300, 0, {1000, 200, 1000}, Sizing::Fixed, SOLID, Extra::Part0Pitch},
    // Boss attacks.
    {110, 110, Place::Origin, 0, {300, 300, 300}, Sizing::Fixed, HARMFUL, Extra::AimedOrb},
    {111, 111, Place::Origin, 0, {400, 400, 400}, Sizing::Fixed, HARMFUL, Extra::RandomPhase},
    {112, 112, Place::Origin, 0, {1600, 1600, 1600}, Sizing::Fixed, HARMFUL, Extra::QuarterPhase},
    {113, 113, Place::PartIFrom2, 0, {1500, 2000, 1500}, Sizing::Shrinking, SOLID_BLOCKING, Extra::None},
    {114, 114, Place::QuarterTurns, 0, {1500, 500, 1500}, Sizing::Fixed, SOLID_BLOCKING, Extra::Param20},
    {115, 115, Place::HalfTurns, 0, {2000, 500, 2000}, Sizing::Fixed, SOLID_BLOCKING, Extra::Param20},
    {116, 116, Place::SquareRing, 0, {3500, 500, 3500}, Sizing::Fixed, SOLID_BLOCKING, Extra::None},
    {117, 117, Place::Origin, 0, {750, 0, 750}, Sizing::Fixed, NO_FLAGS, Extra::None},
    {118, 118, Place::Origin, 0, {1600, 1600, 1600}, Sizing::Fixed, HARMFUL, Extra::None},
    {119, 119, Place::Origin, 0, {1600, 1600, 1600}, Sizing::Fixed, NO_FLAGS, Extra::None},
    {120, 120, Place::Origin, 0, {1000, 0, 1000}, Sizing::Fixed, NO_FLAGS, Extra::None},
    {121, 121, Place::Origin, 0, {2000, 500, 2000}, Sizing::Fixed, SOLID, Extra::TurnedPillar},
    {122, 122, Place::LineAlongYaw, 0, {1500, 0, 1500}, Sizing::Fixed, NO_FLAGS, Extra::LineYaw},
    {123, 123, Place::Origin, 0, {0, 0, 0}, Sizing::CubeFromParam, NO_FLAGS, Extra::None},
    {124, 124, Place::Origin, 0, {0, 0, 0}, Sizing::SlabFromParam, NO_FLAGS, Extra::None},
};

const PatternRow* FindPattern(int32_t pattern) {
  for (const PatternRow& row : PATTERNS)
    if (row.pattern == pattern) return &row;
  return nullptr;
}

// i times a step of pi: the step is taken in single precision, the angle in double.
double StepAngle(int i, float step) { return double(float(i) * step) * GAME_PI_D; }

// What the starter left in object 0 for the patterns that read it, taken before the fill
// overwrites object 0.
struct StarterValues {
  float yaw;
  float param;
};

Vector3 PlaceObject(const PatternRow& row, const FieldObjectGroup& group, int i, const StarterValues& starter) {
  const Vector3 o = group.origin;
  switch (row.place) {
    case Place::Origin:
      return o;
    case Place::Raised100:
      return {o.x, o.y + 100.0f, o.z};
    case Place::Row1600:
      return {o.x + 1600.0f * float(i), o.y, o.z};
    case Place::Row2100:
    case Place::Row2100Gapped:
      return {o.x + 2100.0f * float(i), o.y, o.z};
    case Place::Part:
      return bossParts[row.part].pos;
    case Place::PartI:
    case Place::PartIFrom2:
      return bossParts[i].pos;
    case Place::Part0Raised300: {
      Vector3 p = bossParts[0].pos;
      p.y += 300.0f;
      return p;
    }
    case Place::QuarterTurns:
    case Place::HalfTurns: {
      double a = StepAngle(i, row.place == Place::QuarterTurns ? 0.5f : 1.0f);
      return {float(o.x + 9600.0 * std::cos(a)), o.y, float(o.z + 9600.0 * std::sin(a))};
    }
    case Place::SquareRing: {
      // Edge midpoints (even i) and corners (odd i) of a square of half-width 3300.
      if (i == 8) return o;
      double a = StepAngle(i, 0.25f);
      double r = i % 2 == 0 ? 3300.0 : 4666.90478515625;
      return {float(o.x + r * std::cos(a)), o.y, float(o.z + r * std::sin(a))};
    }
    case Place::LineAlongYaw: {
      double step = 2400.0 * i;
      return {float(o.x + step * std::cos(double(starter.yaw))), o.y,
              float(o.z + step * std::sin(double(starter.yaw)))};
    }
  }
  return o;
}

Vector3 SizeObject(const PatternRow& row, int i, const StarterValues& starter) {
  switch (row.sizing) {
    case Sizing::Fixed:
      return row.size;
    case Sizing::Shrinking: {
      // Past object 8 the boxes turn inside out (negative sizes); nothing starts this
      // pattern with that many objects.
      float shrink = 20.0f * float(i * i);
      return {1500.0f - shrink, 2000.0f - shrink, 1500.0f - shrink};
    }
    case Sizing::CubeFromParam:
      return {starter.param, starter.param, starter.param};
    case Sizing::SlabFromParam:
      return {starter.param, 0.7f * starter.param, starter.param};
  }
  return row.size;
}

void ApplyExtra(const PatternRow& row, const FieldObjectGroup& group, int i, const StarterValues& starter,
                FieldObject& object) {
  switch (row.extra) {
    case Extra::None:
      break;
    case Extra::PhaseSteps:
      object.phase = float(StepAngle(i, 0.05f));
      break;
    case Extra::YawSteps:
      object.yaw = float(StepAngle(i, 0.05f));
      break;
    case Extra::YawPhaseSteps:
      object.yaw = object.phase = float(StepAngle(i, 0.05f));
      break;
    case Extra::PartYaw:
      object.yaw = float(bossParts[row.part].yaw);
      break;
    case Extra::QuarterYaw:
      object.yaw = 0.7853982f;
      break;
    case Extra::Part0Pitch:
      object.phase = bossParts[0].pitch;
      break;
    case Extra::AimedOrb: {
      const BossRecord& boss = bossRecords[stageIndex];
      object.yaw = float(std::atan2(double(playerPos.z - boss.pos.z), double(playerPos.x - boss.pos.x)));
      object.phase = float(Kit::RandomUpTo(360) / 180.0 * GAME_PI_D);
      object.param = 100.0f;
      break;
    }
    case Extra::RandomPhase:
      object.phase = float(Kit::RandomUpTo(360) / 180.0 * GAME_PI_D);
      break;
    case Extra::QuarterPhase:
      object.phase = 0.7853982f;
      break;
    case Extra::Param20:
      object.param = 20.0f;
      break;
    case Extra::TurnedPillar:
      object.yaw = float(group.yawParam * 0.0001);
      object.param = 20.0f;
      break;
    case Extra::LineYaw:
      object.yaw = starter.yaw;
      break;
  }
}

// Lays out the objects of a group whose age reads 1. Objects still active from an earlier
// use of the group are left as they are.
void FillGroup(FieldObjectGroup& group) {
  if (group.pattern != 121) group.yawParam = 0;
  const PatternRow* row = FindPattern(group.pattern);
  if (row == nullptr) return;
  const StarterValues starter = {group.objects[0].yaw, group.objects[0].param};
  const int count = std::min(group.count, FIELD_OBJECT_COUNT);
  const int first = row->place == Place::PartIFrom2 ? 2 : 0;
  for (int i = first; i < count; ++i) {
    FieldObject& object = group.objects[i];
    if (object.active == 1) continue;
    if (row->place == Place::Row2100Gapped && i % 3 == 1) continue;
    object.age = 0;
    object.param = 0.0f;
    object.yaw = 0.0f;
    object.phase = 0.0f;
    object.pos = PlaceObject(*row, group, i, starter);
    ApplyExtra(*row, group, i, starter, object);
    object.kind = row->kind;
    object.size = SizeObject(*row, i, starter);
    object.spareFlag = row->flags.spareFlag;
    object.solid = row->flags.solid;
    object.harmful = row->flags.harmful;
    object.blocking = row->flags.blocking;
    object.active = 1;
  }
}

bool AnyObjectActive(const FieldObjectGroup& group) {
  for (const FieldObject& object : group.objects)
    if (object.active != 0) return true;
  return false;
}

}  // namespace

// Takes the first free group for a pattern; the objects are filled one frame later.
int StartFieldObjectGroup(int32_t pattern, int32_t count, Vector3 origin) {
  for (int g = 0; g < FIELD_OBJECT_GROUP_COUNT; ++g) {
    FieldObjectGroup& group = fieldObjectGroups[g];
    if (group.active != 0) continue;
    group.active = 1;
    group.pattern = pattern;
    group.age = 0;
    group.count = count;
    group.origin = origin;
    return g;
  }
  return -1;
}

// A line of objects along a direction (pattern 122) reads it from object 0's yaw.
int StartFieldObjectGroupFacing(int32_t pattern, int32_t count, Vector3 origin, float yaw) {
  int g = StartFieldObjectGroup(pattern, count, origin);
  if (g >= 0) fieldObjectGroups[g].objects[0].yaw = yaw;
  return g;
}

// Patterns of one size given at the start (123, 124) read it from object 0's param.
int StartFieldObjectGroupSized(int32_t pattern, int32_t count, Vector3 origin, float size) {
  int g = StartFieldObjectGroup(pattern, count, origin);
  if (g >= 0) fieldObjectGroups[g].objects[0].param = size;
  return g;
}

// Pattern 121 keeps its turn in the group's yawParam.
int StartFieldObjectGroupTurned(int32_t pattern, int32_t count, Vector3 origin, int32_t yawParam) {
  int g = StartFieldObjectGroup(pattern, count, origin);
  if (g >= 0) fieldObjectGroups[g].yawParam = yawParam;
  return g;
}

// Fills the groups that reached age 1 and retires the groups left with no object.
void SpawnFieldObjectPatterns() {
  for (FieldObjectGroup& group : fieldObjectGroups) {
    if (group.active != 1) continue;
    if (group.age == 1) FillGroup(group);
    if (group.age >= 1 && !AnyObjectActive(group)) {
      group.active = 0;
      group.age = 0;
    }
  }
}
