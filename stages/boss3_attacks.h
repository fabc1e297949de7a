// Boss 3's attack timelines: the fighting states 3, 4, 6, 7 and 8, each a schedule of the
// worm's moves and events on its state timer.
#pragma once

void UpdateBoss3Phase1Pattern();
void UpdateBoss3Phase2Pattern();
void UpdateBoss3DazedPhase();
void UpdateBoss3Phase3Pattern();
void UpdateBoss3FinalPattern();
