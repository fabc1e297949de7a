// The tutorial screen: on the stage-1 field, a chain of tasks with the heroine's talk
// between them, left through its own pause menu.
#pragma once

// SCENE_NEXT when the player ends the tutorial with the pause menu's skip item, SCENE_TITLE
// with its title item, SCENE_QUIT on Esc, a closed window or a failed keyboard read.
int RunTutorial();

// One play frame, with the talk phase when a talk block starts in it: STAGE_FRAME_GO_ON, or
// the code the tutorial returns.
int RunTutorialPlayFrame();

// Once per play and talk frame: SCENE_CONTINUE when the menu did not open or was left with
// its first item or PAUSE; 0 skip, 1 title, 3 quit. The skip and title items clear the
// configuration's tutorialPending and write "config.dat".
int RunTutorialPauseMenu();
