// Field objects (platforms, blocks, hazards and boss attack objects) and the chain hazards.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr int FIELD_OBJECT_GROUP_COUNT = 256;
constexpr int FIELD_OBJECT_COUNT = 32;
constexpr int CHAIN_COUNT = 64;
constexpr int CHAIN_NODE_COUNT = 64;

struct FieldObject {
  uint8_t active;
  uint8_t spareFlag;  // set by the row, platform and wall patterns; nothing reads it
  uint8_t solid;      // the player stands on it, rides it and is pushed out of it
  uint8_t harmful;    // touching it hurts the player
  uint8_t blocking;   // stops shots and bullets, pushes enemy units
  int32_t kind;
  int32_t age;
  float param;
  float yaw;
  float phase;
  Vector3 pos;
  Vector3 prevPos;
  Vector3 size;  // full extent along x, y and z, centred on pos
};

struct FieldObjectGroup {
  uint8_t active;
  int32_t pattern;
  int32_t age;  // written 0 together with pattern; the fill happens when it reads 1
  int32_t yawParam;
  int32_t count;
  Vector3 origin;
  FieldObject objects[FIELD_OBJECT_COUNT];
};

struct ChainNode {
  uint8_t harmful;
  int32_t active;
  int32_t age;
  int32_t timer;
  float radius;
  Vector3 pos;
};

struct Chain {
  int32_t active;
  int32_t chainType;
  int32_t age;
  int32_t counter;
  int32_t nodeCount;
  int32_t zeroed0;  // two words the start clears; nothing reads them
  int32_t zeroed1;
  float spacing;
  Vector3 pos;
  ChainNode nodes[CHAIN_NODE_COUNT];
};

extern FieldObjectGroup fieldObjectGroups[FIELD_OBJECT_GROUP_COUNT];
extern Chain chains[CHAIN_COUNT];
