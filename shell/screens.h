// The screens the shell's flow calls. Those not built yet are stand-ins (see stand_ins.h).
#pragma once

// Title-menu results.
enum TitleMenuResult : int {
  TITLE_ITEM_STORY = 0,
  TITLE_ITEM_OPTIONS = 1,
  TITLE_ITEM_SCORE = 2,
  TITLE_ITEM_TROPHY = 3,
  TITLE_ITEM_QUIT = 4,
  TITLE_MENU_TIMEOUT = 6,
};

// Title scene and menu.
void SetupTitleScene();
void DrawTitleScene();
int RunTitleMenu();
// Options, records and extras: SCENE_TITLE or SCENE_QUIT.
int RunOptionsMenu();
int RunHighScoreScreen();
int RunExtrasMenu();
// Pause menu: SCENE_CONTINUE, SCENE_TITLE or SCENE_QUIT.
int RunPauseMenu();
// Prologue.
void LoadPrologueAssets();
void SetupPrologueScene();
bool RunPrologueTalk();
