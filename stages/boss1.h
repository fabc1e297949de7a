// Boss 1, the bouncing roller: its spawn-and-draw step and its update step.
#pragma once

void SpawnAndDrawBoss1();
void UpdateBoss1();
