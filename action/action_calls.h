// Calls into the heroine, camera, effects and timers that the shell makes.
#pragma once
#include "action/camera.h"        // ResetCameraBehindPlayer
#include "action/effects.h"       // DrawNotificationBanners
#include "action/frame_timers.h"  // AdvanceCutsceneTimers
