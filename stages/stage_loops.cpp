// Stand-ins for the stage loops and the tutorial until they are built: each counts as
// cleared at once.
#include "stages/stage_loops.h"

#include "shell/stand_ins.h"
#include "state/shared_types.h"

int RunStage1() { return StandIn::Called("RunStage1", SCENE_NEXT); }
int RunStage2() { return StandIn::Called("RunStage2", SCENE_NEXT); }
int RunStage3() { return StandIn::Called("RunStage3", SCENE_NEXT); }
int RunTutorial() { return StandIn::Called("RunTutorial", SCENE_NEXT); }
