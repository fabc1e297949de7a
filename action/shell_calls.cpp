// Stand-ins for the banners and the reduced timer pass until their subsystem is built.
#include "action/action_calls.h"
#include "shell/stand_ins.h"
#include "state/shared_state.h"

void DrawNotificationBanners() {}
void AdvanceCutsceneTimers() { frameCounter += 1; }
