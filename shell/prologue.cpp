// Stand-ins for the prologue until it is built: nothing is loaded and the script is over
// at once (a test may queue frames of script as 1s before the closing 0).
#include "shell/screens.h"
#include "shell/stand_ins.h"

void LoadPrologueAssets() { StandIn::Called("LoadPrologueAssets", 0); }
void SetupPrologueScene() { StandIn::Called("SetupPrologueScene", 0); }
bool RunPrologueTalk() { return StandIn::Called("RunPrologueTalk", 0) != 0; }
