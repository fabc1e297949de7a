// The heroine's shots from her two guns, and the sparks a hit leaves.
#pragma once
#include "state/shared_types.h"

constexpr int PLAYER_GUN_SLOTS = 64;  // shots per gun; gun 0 left, gun 1 right

// Firing while SHOT ATTACK is held, then one frame of flight for every shot.
void UpdatePlayerShots();
// The flying shots as short glowing capsules.
void DrawPlayerShots();
// Starts the sparks of this frame's hits, moves and draws every spark.
void UpdateDrawHitSparks();
// The drawing state of the glowing capsules of shots and slash arcs.
void BeginGlowingCapsules(FloatColor emissive, int strength);
