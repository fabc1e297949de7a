// The enemy update: every unit of every active group once per play frame, in table order:
// entry, behaviour, emitters and boss-linked units, the arena clamp, knockback and death,
// and the screen position and player distance that combat, lock-on and the radar read.
#pragma once

// Once per play frame, right after SpawnWaveEnemies.
void UpdateEnemies();
// The entry motion of a unit still appearing (state 1, type below 100).
void UpdateEnemyEntry(int group, int unit);
// The one-frame step of an emitter (it fires its volley and ends) or of a unit linked to the
// boss or a boss part (state 1, type 100 and above).
void UpdateEmitterOrLinkedUnit(int group, int unit);
// Knockback motion from a melee hit and the death test, then PlayRequestedSound.
void UpdateEnemyKnockbackAndDeath(int group, int unit);
