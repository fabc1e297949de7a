// Boss 3, the burrowing worm: its draw step (which begins with its spawn) and its update step.
#pragma once

void DrawBoss3();
void UpdateBoss3();
