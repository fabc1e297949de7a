// Combat resolution: every touch of the frame between the heroine, her shots and swings,
// the enemies, their bullets, the boss, items and field objects, settled once per play frame.
#pragma once
#include "state/shared_types.h"

struct BossRecord;
struct EnemyUnit;

// The sound effects combat requests.
enum CombatSound : int {
  COMBAT_SOUND_MELEE_HIT = 1,
  COMBAT_SOUND_KILL = 3,
  COMBAT_SOUND_SHOT_HIT = 5,
  COMBAT_SOUND_ITEM = 8,
  COMBAT_SOUND_BOSS_SHOT_HIT = 9,
  COMBAT_SOUND_PLAYER_HURT = 16,
};

// The frame's entry: shots, melee, hits on the player, the combo bonus, item pick-ups,
// field objects, then the down test and the HP clamp.
void UpdateCombat();

// Player shots against enemy units and the boss body.
void ResolvePlayerShotHits();
// The melee strike (on the ninth frame of a step) against units, the boss body and a boss part.
void ResolveMeleeHits();
// The boss, its parts, enemy bodies and enemy bullets against the player.
void ResolveHitsOnPlayer();
// Standing on, riding and bumping into field objects; blocks stopping shots, bullets and units.
void ResolveFieldObjectContacts();

// The ways the heroine is hurt, each taking HP with a cry and a shake; a hit is dropped while
// PlayerImmune. A stagger leaves her in control; a knock-back throws her away from (sourceX,
// sourceZ).
bool PlayerImmune();
void StaggerPlayer(float amount);
void KnockPlayerBack(float amount, float sourceX, float sourceZ);

// A thrown object that reaches the boss staggers it, hurts it and turns it around (the other
// ways the boss is hurt, by shots and blows, are settled in the frame's entry).
void StrikeBossWithThrownObject(BossRecord& boss, const EnemyUnit& unit);

// Opens a score popup in the first free record (value is ten times the points shown); a full
// pool drops it.
void OpenScorePopup(int value, int colourType, Vector3 position);
