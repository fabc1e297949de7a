// Boss 2, the giant with two arms: its spawn-and-draw step and its update step.
#pragma once

void SpawnAndDrawBoss2();
void UpdateBoss2();
