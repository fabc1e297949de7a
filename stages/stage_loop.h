// The three stage screens: loading, set-up, opening talk, play frames with the boss, the
// ending talk and the results, with the pause menu, the retry menu and Esc.
#pragma once

// Each returns SCENE_NEXT after the results, SCENE_TITLE from the pause menu's title item,
// SCENE_GAME_OVER or SCENE_RESTART_STAGE from the retry menu, and SCENE_QUIT for Esc, a
// closed window or a results screen left by quitting. A retry from the boss stays inside.
int RunStage1();
int RunStage2();
int RunStage3();

// The calls that tell one stage from another.
struct StageCalls {
  void (*loadAssets)();
  void (*setUp)();
  void (*drawScenery)();
  void (*runSpawnSchedule)();
  bool (*runTalk)();
  void (*spawnAndDrawBoss)();
  bool bossDrawnEarly;  // stages 2 and 3 draw the boss right after the heroine
  void (*updateBoss)();
  void (*updateProps)();       // after the boss update, or null
  void (*updateSnow)();        // after the combat resolution, or null
  void (*drawMarkersAndEffects)();
  void (*drawOpeningTalkProps)();  // the talk frames' props of the opening, or null
  bool pollsActionsTwice;          // stages 2 and 3 poll again before the pause menu
  int (*runPauseMenu)();           // the pause menu over its play and talk frames
};

// Stage 0..2's calls.
const StageCalls& StageCallsOf(int stage);

// What one frame leads to: go on, the phase has ended, or a scene return code (>= 0).
constexpr int STAGE_FRAME_GO_ON = -1;
constexpr int STAGE_TALK_ENDED = -2;
constexpr int STAGE_CLEARED = -3;

// One talk frame of the opening or the ending (STAGE_TALK_ENDED on the frame the script
// ends; that frame is not presented).
int RunStageTalkFrame(const StageCalls& calls, bool opening);
// One play frame (STAGE_CLEARED when the boss's defeat has cleared the stage).
int RunStagePlayFrame(const StageCalls& calls);
// The whole stage screen.
int RunStage(const StageCalls& calls);

// The head of a play or talk frame of a stage or the tutorial: the frame's start (false when
// the window is closing or the keyboard cannot be read), then the action polling.
bool BeginPlayFrame(int& startMs);
// The pause menu's result as the verdict of the frame that opened it: STAGE_FRAME_GO_ON, or
// the code the stage or the tutorial returns (the title item reloads the common set first).
// Only the tutorial's menu has an item that ends the screen for the next one (its skip): on
// a stage that result, like any the menu should not give, quits.
int PauseMenuVerdict(int menuResult, bool hasSkipItem);
// The end of a talk frame of a stage or the tutorial, once its scene is drawn: the talk's
// step (STAGE_TALK_ENDED on the frame the script ends, which is not presented), the pause
// menu, then the frame is presented, the cutscene timers advance, Esc quits, and the wait.
int FinishTalkFrame(bool (*runTalk)(), int (*runPauseMenu)(), bool hasSkipItem, int startMs);

// The aim mode of the configuration, after the action polling of a play frame: held manual
// aim, or a toggle that waits out 15 frames.
void ApplyAimMode();
