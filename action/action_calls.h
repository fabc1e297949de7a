// Calls into the heroine, camera, effects and timers that the shell makes.
#pragma once
#include "action/camera.h"  // ResetCameraBehindPlayer

// Draws the slide-in banners.
void DrawNotificationBanners();
// The reduced timer pass of talk and pause frames; also advances frameCounter.
void AdvanceCutsceneTimers();
