// The stage loops and the tutorial: SCENE_NEXT when cleared, else SCENE_TITLE,
// SCENE_GAME_OVER, SCENE_QUIT or SCENE_RESTART_STAGE.
#pragma once

int RunStage1();
int RunStage2();
int RunStage3();
int RunTutorial();

// The trains and crossing barriers of stage 2 and the graves and cacti of stage 3 back at
// their start.
void ResetStage2Props();
void ResetStage3Props();
