// Stand-ins for the title scene and menu until they are built: the title draws nothing
// and the menu answers at once (story, unless a test queued another answer).
#include "shell/screens.h"
#include "shell/stand_ins.h"

void SetupTitleScene() { StandIn::Called("SetupTitleScene", 0); }
void DrawTitleScene() {}
int RunTitleMenu() { return StandIn::Called("RunTitleMenu", TITLE_ITEM_STORY); }
