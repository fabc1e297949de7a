// Field-object groups: starting a group by pattern and filling its objects one frame later.
// The objects are boxes that stand or move in the arena (platforms, blocks, walls, props'
// collision, boss attack objects); enemies/field_object_update.h moves and draws them.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

// The patterns the game starts (the full table, with the patterns nothing starts, is in
// field_objects.cpp).
enum FieldObjectPattern : int32_t {
  FIELD_PATTERN_RIGHT_HAND = 101,     // boss 2's right hand platform
  FIELD_PATTERN_LEFT_HAND = 102,      // boss 2's left hand platform
  FIELD_PATTERN_TRAIN_1 = 103,        // rides on stage 2's first train
  FIELD_PATTERN_TRAIN_2 = 104,        // rides on stage 2's second train
  FIELD_PATTERN_POST = 105,           // a grave or a cactus
  FIELD_PATTERN_WORM_BODY = 106,      // boss 3's body segments
  FIELD_PATTERN_BOMB_FLASH = 112,     // a falling bomb's explosion
  FIELD_PATTERN_BLAST_DOME = 118,     // a thrown object's final blast
  FIELD_PATTERN_BLAST_SPHERE = 119,   // a thrown object's small blast
  FIELD_PATTERN_DANGER_ZONES = 122,   // a line of floor danger zones
  FIELD_PATTERN_DAZED_STARS = 123,    // the stars over a dazed boss
};

// Starts a field-object group: the first group not in use takes the pattern (with age 0),
// the number of objects and the anchor; SpawnFieldObjectPatterns fills the objects when the
// group's age reads 1. Returns the group's index, or -1 when all 256 groups are in use (the
// request is dropped).
int StartFieldObjectGroup(int32_t pattern, int32_t count, Vector3 origin);
// As StartFieldObjectGroup, and object 0's yaw: the direction of pattern 122's line.
int StartFieldObjectGroupFacing(int32_t pattern, int32_t count, Vector3 origin, float yaw);
// As StartFieldObjectGroup, and object 0's param: the size of patterns 123 and 124.
int StartFieldObjectGroupSized(int32_t pattern, int32_t count, Vector3 origin, float size);
// As StartFieldObjectGroup, and the group's yawParam: pattern 121's yaw in 0.0001 radians.
int StartFieldObjectGroupTurned(int32_t pattern, int32_t count, Vector3 origin, int32_t yawParam);

// Once per stage frame, before UpdateFieldObjects: fills the groups started last frame and
// retires the groups that have no object left.
void SpawnFieldObjectPatterns();
