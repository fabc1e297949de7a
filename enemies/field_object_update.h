// Field objects by kind: each frame every live object follows its boss part or prop, turns,
// rises, orbits or strikes, ends when its time is up, and the kinds with a picture draw it.
#pragma once

struct FieldObject;

// Once per stage frame, right after SpawnFieldObjectPatterns and before the combat pass.
void UpdateFieldObjects();

// The kinds with more than a line of behaviour, called from UpdateFieldObjects with the
// group's and the object's index.
void UpdateBossRingPart(int group, int object);           // 109: a ring round boss part 0
void UpdateDrawOrbAttack(int group, int object);          // 110: a wobbling orb
void UpdateDrawGroundStrikeMarker(int group, int object); // 117: a floor marker, then a strike
void UpdateDrawBlastDome(int group, int object);          // 118: a flash, then a fading dome
void UpdateDrawPillarStrike(int group, int object);       // 120: a floor marker, then a pillar
void UpdateDrawDangerZone(int group, int object);         // 122: a floor zone in a lighting line
void UpdateDrawPlayerOrbitRing(int group, int object);    // 124: blocks circling the heroine

// Stops every flying player shot (its hit spark free) strictly inside the object's box,
// unturned, and marks the spot with a shot impact.
void StopPlayerShotsInBox(const FieldObject& object);
