// The stage loops and the tutorial: SCENE_NEXT when cleared, else SCENE_TITLE,
// SCENE_GAME_OVER, SCENE_QUIT or SCENE_RESTART_STAGE.
#pragma once

#include "stages/stage_loop.h"
#include "stages/tutorial.h"
