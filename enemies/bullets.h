// Enemy bullets: volleys held in bullet groups. A creator (an enemy's shot, an emitter
// unit, a boss) takes a free group with a pattern; the pattern arms the bullets in the
// group's first frame (enemies/bullet_patterns.h); this file moves, draws, expires and
// reclaims them.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

// The creation contract: the first free group takes the origin, the pattern with age 0,
// the bullet count and the hit radius. Returns the group's index, or -1 when all groups
// are in use (the volley is lost). The caller presets each bullet's yaw and pitch where
// the pattern reads them.
int StartBulletGroup(int32_t pattern, int32_t bulletCount, float hitRadius, Vector3 origin);

// The shots of the enemy behaviours, fired from the unit's position.
void FireAimedShot(int group, int unit);
void FireStraightShot(int group, int unit);
void FireRing32(int group, int unit);
void FireRandomBurst16(int group, int unit);
void FireSpread8(int group, int unit);
void FireSlowAimedShot(int group, int unit);
// Type 24's fan of three waiting bullets, headed by the mirrored unit yaw.
void FireMirroredFan3(int group, int unit);
// The volley of an emitter unit (types 101..124), by the unit's type; types without a
// volley fire nothing.
void FireEmitterVolley(int group, int unit);

// Once per play frame: the pattern step of every active group, and sound 29 for each new
// volley.
void UpdateBulletGroups();
// Once per play frame after UpdateBulletGroups: moves and draws the flying bullets,
// expires the old, fallen and far ones, and frees the groups with no bullet left.
void MoveDrawAndReclaimBullets();
