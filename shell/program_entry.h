// The program's spine: start-up, boot with the notice splash, the title loop with its idle
// timeout and menu dispatch, the story run, the game-over sequence and the shutdown.
#pragma once

// The whole program: -1 when the kit cannot be initialised, else 0.
int WinMain();
// Boots the game and shows the notice splash; false when Esc ended the splash, or when the
// game's pictures could not be read and the screen that says so was closed.
bool RunNoticeSplash();
// The story run: SCENE_TITLE, SCENE_GAME_OVER or SCENE_QUIT.
int RunStoryMode();
// After a story ended in SCENE_GAME_OVER: adds the score, writes "save.dat", shows the
// game-over picture and reloads the common set (unless the window closed).
void RunGameOverSequence();
// Where the title flow goes after a title-menu result.
enum TitleStep : int { TITLE_STEP_RESTART = 0, TITLE_STEP_SHUTDOWN = 1, TITLE_STEP_STAY = 2 };
TitleStep DispatchTitleMenuResult(int result);
