// The heroine's opening and ending monologues of the three stages.
#pragma once

// One call per talk frame: true while the scene runs, false on the frame it ends.
bool RunStage1Talk();
bool RunStage2Talk();
bool RunStage3Talk();

// The code page 932 text of a stage's (0..2) talk line ("" for a line without text).
const char* StageTalkLineText(int stage, int line);
