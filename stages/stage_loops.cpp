// Stand-in for the tutorial until it is built: it counts as cleared at once.
#include "stages/stage_loops.h"

#include "shell/stand_ins.h"
#include "state/shared_types.h"

int RunTutorial() { return StandIn::Called("RunTutorial", SCENE_NEXT); }
