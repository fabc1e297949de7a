// Stand-in for the camera reset until the heroine's camera is built.
#include "action/action_calls.h"
#include "shell/stand_ins.h"

void ResetCameraBehindPlayer() { StandIn::Called("ResetCameraBehindPlayer", 0); }
