// Enemy behaviours by type: how an active unit (state 2) moves, when it fires which volley
// and which effects it leaves. UpdateEnemies runs the unit's behaviour once per play frame
// after taking its previous position.
#pragma once

// The behaviour of the unit's type; a type without one does nothing.
void UpdateEnemyBehaviour(int group, int unit);

// The larger behaviours, one per type.
void UpdateEnemyType11(int group, int unit);  // hopper
void UpdateEnemyType12(int group, int unit);  // charger that hurts as it lands
void UpdateEnemyType21(int group, int unit);  // bouncer
void UpdateEnemyType23(int group, int unit);  // floater that slides aside to shoot
void UpdateEnemyType24(int group, int unit);  // bouncer with a fan of waiting bullets
void UpdateEnemyType31(int group, int unit);  // roller that surges
void UpdateEnemyType32(int group, int unit);  // chaser
void UpdateEnemyType33(int group, int unit);  // roller that grows under fire
void UpdateEnemyType42(int group, int unit);  // flyer that keeps its distance
void UpdateEnemyType44(int group, int unit);  // worm on the ground
void UpdateEnemyType51(int group, int unit);  // hoverer that fades away
void UpdateEnemyType52(int group, int unit);  // falling bomb
void UpdateEnemyType53(int group, int unit);  // hoverer that lands and hops
void UpdateEnemyType54(int group, int unit);  // worm with a wave
void UpdateEnemyType61(int group, int unit);  // thrown object
void UpdateEnemyType63(int group, int unit);  // worm circling the player
void UpdateEnemyType64(int group, int unit);  // ring formation
