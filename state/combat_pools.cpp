#include "state/combat_pools.h"

PlayerShot playerShots[PLAYER_SHOT_COUNT];
HitSpark hitSparks[PLAYER_SHOT_COUNT];
SlashArc slashArcs[SLASH_ARC_COUNT];
RingEffect ringEffects[RING_EFFECT_COUNT];
SmokePuff smokePuffs[SMOKE_PUFF_COUNT];
GroundRing groundRings[GROUND_RING_COUNT];
NotificationBanner banners[BANNER_COUNT];
NotificationBanner eliminatedNotice;
NotificationBanner itemStockNotice;
EnemyGroup enemyGroups[ENEMY_GROUP_COUNT];
BulletGroup bulletGroups[BULLET_GROUP_COUNT];
DebrisBurst debrisBursts[DEBRIS_BURST_COUNT];
ItemDrop itemDrops[ITEM_DROP_COUNT];
LightParticle lightParticles[LIGHT_PARTICLE_COUNT];
