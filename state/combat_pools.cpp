/*
 * Defines the combat pools. As static-storage globals their active and state fields start at zero,
 * so every record begins free.
 */
#include "state/combat_pools.h"

PlayerShot playerShots[PLAYER_SHOT_COUNT];
HitSpark hitSparks[PLAYER_SHOT_COUNT];
SlashArc slashArcs[SLASH_ARC_COUNT];
EnemyGroup enemyGroups[ENEMY_GROUP_COUNT];
BulletGroup bulletGroups[BULLET_GROUP_COUNT];
DebrisBurst debrisBursts[DEBRIS_BURST_COUNT];
ItemDrop itemDrops[ITEM_DROP_COUNT];
LightParticle lightParticles[LIGHT_PARTICLE_COUNT];
