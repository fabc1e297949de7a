// The menus a stage opens over its play: pause, and retry after a defeat.
#pragma once

// Pause menu: SCENE_CONTINUE, SCENE_TITLE or SCENE_QUIT.
int RunPauseMenu();
// Retry menu: SCENE_RETRY_BOSS, SCENE_RESTART_STAGE, SCENE_GAME_OVER or SCENE_QUIT.
int RunRetryMenu();
void ResetStageToBoss();
