// The effect pools of play: spawners, the per-frame update and drawing, and the drawers of
// the ground rings and the boss's lightning rays. Effects are cosmetic; nothing in play
// reads them back. Every spawner takes the first free record of its table and silently
// drops the effect when the table is full.
#pragma once
#include "state/shared_types.h"

// One frame of every effect table except the ground rings and the ray targets.
void UpdateDrawEffects();
// The slide-in banners (also drawn by the pause, retry and results screens).
void DrawNotificationBanners();
// The circles under entering enemies (called by the enemy drawing).
void DrawGroundRings();
// The lightning rays of a boss's defeat (called by the boss drawing).
void DrawBossLightningRays();

// Ring effects: a circle animation on the effect planes with an optional spray of sparks.
void SpawnEnemyHitSlash(int group, int unit);
void SpawnBossHitSlash();
void SpawnBossPartHitSlash(int part);
void SpawnRingAtPlayer();
void SpawnRingAtBoss();
void SpawnRingAtEnemy(int group, int unit);
void SpawnRingAtGroundPoint(float x, float z);
void SpawnRingAtPoint(Vector3 point, float yaw, float pitch, float size);
void SpawnShotMuzzleFlash(int gun, int slot);
void SpawnShotImpact(int gun, int slot);
void SpawnBulletMuzzleFlash(int group, int bullet);
void SpawnBulletImpact(int group, int bullet);
// Only on frames whose frameCounter is a multiple of 10; axis 1 for an x edge, 0 for a z edge.
void SpawnPlayerAuraRing(int axis);
void SpawnBossBigBurst();

// Effects that fill two tables (each searched on its own).
void SpawnLightningAtBullet(int group, int bullet);
void SpawnLightningStrike(Vector3 point);
// Plays an explosion sound at the point even when both tables are full.
void SpawnExplosionRing(Vector3 point);
void SpawnWarningRing(Vector3 point, int kind, float size);
void SpawnBossLightningRays();

// Particle effects.
void SpawnFireSparksAtEnemy(int group, int unit);
void SpawnFireSparksAtBullet(int group, int bullet);
void SpawnDarkFireSparksAtBullet(int group, int bullet);
void SpawnHeartParticlesAtBullet(int group, int bullet, int colourType);
void SpawnDustLeft();
void SpawnDustRight();
void SpawnAmbientSmokeNearPlayer(int type);
void SpawnAmbientSmokeNearBoss(int type);
void SpawnSmokeAroundPoint(float x, float z, float spread);
void SpawnEnemyEntryEffect(int group, int unit);
// The burst follows the player; point plays no part in the drawing. Plays sound 32 even
// when no burst is free.
void SpawnSparkleBurst(Vector3 point, float spread, float size);
