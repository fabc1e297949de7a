// The screens the shell's flow calls.
#pragma once
#include <cstddef>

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
// The scrolling stripe backdrop of the title and the menu screens. It leaves additive
// blending at 255 and tint (96, 128, 255) set.
void DrawStripeBackground();
void DrawTitleMenuCarousel(int cursor);
int RunTitleMenu();
// Releases the title's work screens (also done before new ones are made).
void ReleaseTitleWorkScreens();

// Options, records and extras: SCENE_TITLE or SCENE_QUIT.
int RunOptionsMenu();
int RunHighScoreScreen();
int RunExtrasMenu();

// Options' value screens.
void DrawOptionsPage(int cursor);
int RunSoundVolumeOption();
bool RunScreenModeOption();
bool RunTalkSceneOption();
bool RunAimModeOption();

// Key configuration: 0 back to the options, SCENE_QUIT for Esc or a failed capture.
int RunKeyConfigScreen();
int CaptureBindingInput(int action);
// Writes the display text of bindings[action] (at most textSize - 1 bytes).
void FormatBindingName(int action, char* text, size_t textSize);
void DrawKeyConfigPage(int cursor, int mode);

// Prologue.
void LoadPrologueAssets();
void SetupPrologueScene();
bool RunPrologueTalk();
void DrawPrologueSprites();

// Extras: trophy room and music room.
void InitMusicRoomTracks();
void DrawTrophyDetails(int cell);
void DrawMusicRoom(int selected);
void DrawSpectrum();
void PlayMusicRoomTrack(int track);

// Plays an effect at once.
void PlaySoundNow(int id);
