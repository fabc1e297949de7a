/*
 * Fills the stage table with the tutorial's and the stages' own entries.
 */
#include "shell/stage_entries.h"

#include "stages/stage_loops.h"

StageEntries stageEntries = {RunTutorial, RunStage1, RunStage2, RunStage3};
