// Enemy groups: waves of enemies, one-frame bullet emitters and the units that stand for a
// boss or its parts. A starter writes a pattern into a free group; SpawnWaveEnemies turns
// the pattern into units and releases the group once all its units are gone.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

// Pattern numbers: 1..64 place one unit every four frames; 100..121 and 200 fill their
// units at once at age 1 (the bullet emitters and the units linked to a boss).
constexpr int32_t ENEMY_PATTERN_BOSS_RADAR = 100;
constexpr int32_t ENEMY_PATTERN_BOSS_PARTS = 200;

// Once per play frame, right before UpdateEnemies: spawning by pattern, then the release of
// every group none of whose units is live or dying. A group started earlier in the same
// frame has no unit yet and is released here, so starters run after this call.
void SpawnWaveEnemies();

// Empties the enemy groups, the enemy bullets and the player shots at once. The cleared
// units leave no debris and pay no score.
void ClearCombatTables();

// Frees one enemy group with every unit in it, dying ones included, so that a unit that
// died earlier in the frame cannot turn into debris later at a stale position. Every
// routine that clears enemy groups wholesale goes through here.
void ClearEnemyGroup(int group);

// The starter's contract: the first free group takes the pattern with age 0, the unit
// count, the origin and the heading the pattern may read. Returns the group's index, or -1
// when all groups are in use (the request is dropped).
int StartEnemyGroup(int32_t pattern, int32_t unitCount, Vector3 origin, float yaw = 0.0f, float pitch = 0.0f);

// Whether a pattern number places units over time, or all at once at age 1.
bool IsTimedEnemyPattern(int32_t pattern);
bool IsOneShotEnemyPattern(int32_t pattern);

// One unit of a timed pattern into the group's first free slot (nothing when none is free
// or the pattern is not a timed one).
void SpawnTimedPatternUnit(int group);
// The units of a one-shot pattern.
void SpawnOneShotPatternUnits(int group);
