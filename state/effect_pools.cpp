/*
 * Defines the effect pools. eliminatedNotice and itemStockNotice are single banners kept apart
 * from the banners table, and static storage makes every record start free.
 */
#include "state/effect_pools.h"

ScorePopup scorePopups[SCORE_POPUP_COUNT];
NotificationBanner banners[BANNER_COUNT];
NotificationBanner eliminatedNotice;
NotificationBanner itemStockNotice;
FireSparks fireSparks[FIRE_SPARKS_COUNT];
HeartParticles heartParticles[HEART_PARTICLES_COUNT];
SmokePuff smokePuffs[SMOKE_PUFF_COUNT];
SparkleBurst sparkleBursts[SPARKLE_BURST_COUNT];
RingEffect ringEffects[RING_EFFECT_COUNT];
LightningBolt lightningBolts[LIGHTNING_BOLT_COUNT];
ExpandingRing expandingRings[EXPANDING_RING_COUNT];
GroundRing groundRings[GROUND_RING_COUNT];
RayTarget rayTargets[RAY_TARGET_COUNT];
