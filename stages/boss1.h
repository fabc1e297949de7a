// Boss 1, the bouncing roller: its spawn-and-draw step, its update step and the state
// handlers the update step runs.
#pragma once

void SpawnAndDrawBoss1();
void UpdateBoss1();

// State 2, the bouncing roll at the heroine.
void UpdateBoss1Entry();
// State 4, the daze under the stars and the charge into a wall.
void UpdateBoss1Charge();
// State 7, the fast bouncing chase with its bullet rings.
void UpdateBoss1Pattern();
// State 9, bouncing on after the time is up.
void UpdateBoss1TimeUp();
