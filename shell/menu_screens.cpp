// Stand-ins for the options, records and extras screens and the pause menu until they are
// built: each returns to its caller at once.
#include "shell/screens.h"
#include "shell/stand_ins.h"
#include "state/shared_types.h"

int RunOptionsMenu() { return StandIn::Called("RunOptionsMenu", SCENE_TITLE); }
int RunHighScoreScreen() { return StandIn::Called("RunHighScoreScreen", SCENE_TITLE); }
int RunExtrasMenu() { return StandIn::Called("RunExtrasMenu", SCENE_TITLE); }
int RunPauseMenu() { return StandIn::Called("RunPauseMenu", SCENE_CONTINUE); }
