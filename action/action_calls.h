// Calls into the heroine, camera, effects and timers that the shell makes.
#pragma once
#include "action/effects.h"       // DrawNotificationBanners
#include "action/frame_timers.h"  // AdvanceCutsceneTimers

// Puts the camera behind the heroine looking along +z.
void ResetCameraBehindPlayer();
