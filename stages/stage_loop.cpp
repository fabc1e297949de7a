// The stage loop: one screen function per stage built on one frame pattern, with the
// stage-specific calls taken from a table.
#include "services/game_kit.h"
#include "stages/stage_loop.h"

#include "action/action_calls.h"
#include "action/camera.h"
#include "action/combat.h"
#include "action/debris_items.h"
#include "action/effects.h"
#include "action/frame_timers.h"
#include "action/hud.h"
#include "action/lock_on.h"
#include "action/melee.h"
#include "action/player_hit.h"
#include "action/player_motion.h"
#include "action/player_shots.h"
#include "enemies/bullets.h"
#include "enemies/enemy_drawing.h"
#include "enemies/enemy_groups.h"
#include "enemies/enemy_update.h"
#include "enemies/field_object_update.h"
#include "enemies/field_objects.h"
#include "platform/drawing.h"
#include "services/frame_loop.h"
#include "services/key_bindings.h"
#include "services/sound_manager.h"
#include "stages/boss1.h"
#include "stages/boss2.h"
#include "stages/boss3.h"
#include "stages/common_assets.h"
#include "stages/pause_menus.h"
#include "stages/props_weather.h"
#include "stages/results_screen.h"
#include "stages/scenery.h"
#include "stages/spawn_schedules.h"
#include "stages/stage_assets.h"
#include "stages/stage_setup.h"
#include "stages/talk_scripts.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

// FinishClearedStage writes this into frameCounter, and the next constant into talkLine, just
// before it runs the ending talk phase.
constexpr int kEndingTalkFrame = 100000;
constexpr int kEndingTalkFirstLine = 100;
// Written to musicSlot once the opening talk is over, or at once when talk scenes are off.
constexpr int kStageThemeSlot = 5;
// A toggle needs aimToggleAge above 15, so at least 16; each toggle resets the age to 0.
constexpr int kAimToggleFrames = 15;

// The start of the frame that runs, for its 17 ms wait.
int frameStartMs = 0;

// Stage 1 draws the target markers before the effects, while stages 2 and 3 draw them after.
void DrawStage1MarkersAndEffects() {
  DrawTargetMarkers();
  UpdateDrawEffects();
}

// Stage 2 draws its crossing barriers and ground patches among the effects and markers.
void DrawStage2MarkersAndEffects() {
  UpdateDrawEffects();
  DrawStage2CrossingBarriers();
  DrawTargetMarkers();
  DrawStage2WeedPatches();
}

void DrawStage3MarkersAndEffects() {
  UpdateDrawEffects();
  DrawTargetMarkers();
}

void DrawStage3TalkProps() {
  DrawStage3Props();
  UpdateDrawStage3Snow();
}

// Indexed by stage 0..2, with fields in StageCalls order. Stage 1 draws its boss after the
// enemies, has no props, snow or opening-talk props, and polls actions once per frame.
const StageCalls kStageCalls[3] = {
    {LoadStage1Assets, InitStage1, DrawStage1Scenery, RunStage1SpawnSchedule, RunStage1Talk, SpawnAndDrawBoss1,
     false, UpdateBoss1, nullptr, nullptr, DrawStage1MarkersAndEffects, nullptr, false,
     RunPauseMenu},
    {LoadStage2Assets, SetUpStage2, DrawStage2Scenery, RunStage2SpawnSchedule, RunStage2Talk, SpawnAndDrawBoss2,
     true, UpdateBoss2, UpdateStage2Trains, nullptr, DrawStage2MarkersAndEffects, nullptr, true,
     RunPauseMenu},
    {LoadStage3Assets, SetUpStage3, DrawStage3Scenery, RunStage3SpawnSchedule, RunStage3Talk, DrawBoss3, true,
     UpdateBoss3, DrawStage3Props, UpdateDrawStage3Snow, DrawStage3MarkersAndEffects, DrawStage3TalkProps, true,
     RunPauseMenu},
};

// The updates and draws of a play frame, in their order.
void UpdateAndDrawPlay(const StageCalls& calls) {
  // The spawn schedule runs after the wave spawner and the enemy update, the order its header asks
  // for.
  UpdateGameplayCamera();
  calls.drawScenery();
  UpdatePlayer();
  // Exactly one of this line and the one after the field-object update draws the boss, chosen by
  // bossDrawnEarly.
  if (calls.bossDrawnEarly) calls.spawnAndDrawBoss();
  SpawnWaveEnemies();
  UpdateEnemies();
  calls.runSpawnSchedule();
  DrawEnemies();
  SpawnFieldObjectPatterns();
  UpdateFieldObjects();
  if (!calls.bossDrawnEarly) calls.spawnAndDrawBoss();
  calls.updateBoss();
  // Stage 1 has no prop update, so the pointer is checked first; the snow call below works the
  // same way.
  if (calls.updateProps) calls.updateProps();
  UpdateLockOn();
  UpdateBulletGroups();
  MoveDrawAndReclaimBullets();
  UpdateCombat();
  if (calls.updateSnow) calls.updateSnow();
  UpdatePlayerShots();
  DrawPlayerShots();
  LungeTowardTarget();
  UpdateDrawHitSparks();
  UpdateDrawItemSparkles();
  UpdateDebrisAndItems();
  calls.drawMarkersAndEffects();
  DrawArenaWallsAndHud();
  DrawRadarAndScore();
  UpdateMusic();
}

// Talk frames until the script ends; a scene code when the stage ends on the way.
int RunTalkPhase(const StageCalls& calls, bool opening) {
  // Repeats frames while they return STAGE_FRAME_GO_ON. It ends on STAGE_TALK_ENDED or on any
  // scene code, such as a quit or the pause menu's title item.
  for (;;) {
    const int result = RunStageTalkFrame(calls, opening);
    if (result != STAGE_FRAME_GO_ON) return result;
  }
}

// The ending talk (with talk scenes on) and the results screen.
int FinishClearedStage(const StageCalls& calls) {
  // With talk scenes off, a cleared stage goes straight to the results.
  if (config.talkScenes == 1) {
    GameKit::SelectRenderTarget(-2);
    frameCounter = kEndingTalkFrame;
    talkLine = kEndingTalkFirstLine;
    const int result = RunTalkPhase(calls, false);
    // A scene code from the ending talk skips the results and leaves the stage.
    if (result != STAGE_TALK_ENDED) return result;
  }
  // A results screen left by quitting ends the game rather than moving on.
  if (!RunStageResults()) return SCENE_QUIT;
  ResetCameraBehindPlayer();
  return SCENE_NEXT;
}

}  // namespace

void ApplyAimMode() {
  const bool aimHeld = (actionBits & (1 << ACTION_MANUAL_AIM)) != 0;
  // Hold mode sets autoAim from this frame's input alone: 1, or 0 while manual aim is held. Toggle
  // mode flips it only on a held frame past the wait. Any other mode leaves autoAim as it is.
  if (config.aimMode == AIM_MODE_HOLD) {
    autoAim = 1;
    if (aimHeld) autoAim = 0;
  } else if (config.aimMode == AIM_MODE_TOGGLE && aimHeld && aimToggleAge > kAimToggleFrames) {
    autoAim = autoAim == 1 ? 0 : 1;
    aimToggleAge = 0;
  }
}

bool BeginPlayFrame(int& startMs) {
  if (!BeginFrame(startMs)) return false;
  PollActionsStep();
  return true;
}

int PauseMenuVerdict(int menuResult, bool hasSkipItem) {
  switch (menuResult) {
    case SCENE_CONTINUE:
      return STAGE_FRAME_GO_ON;
    case SCENE_NEXT:
      // A stage's menu has no skip item, so a SCENE_NEXT from it is treated as a quit.
      return hasSkipItem ? SCENE_NEXT : SCENE_QUIT;
    case SCENE_TITLE:
      ReloadCommonAssets();
      return SCENE_TITLE;
    default:
      return SCENE_QUIT;
  }
}

int FinishTalkFrame(bool (*runTalk)(), int (*runPauseMenu)(), bool hasSkipItem, int startMs) {
  // The talk step comes first: on the frame the script ends nothing is presented and there is no
  // wait.
  if (!runTalk()) return STAGE_TALK_ENDED;
  if (const int paused = PauseMenuVerdict(runPauseMenu(), hasSkipItem); paused != STAGE_FRAME_GO_ON) return paused;
  Kit::PresentFrame();
  AdvanceCutsceneTimers();
  if (EscHeld()) return SCENE_QUIT;
  WaitFrameEnd(startMs);
  return STAGE_FRAME_GO_ON;
}

// An index out of range falls back to stage 1's calls; for example, StageCallsOf(5) returns
// kStageCalls[0].
const StageCalls& StageCallsOf(int stage) { return kStageCalls[(stage >= 0 && stage < 3) ? stage : 0]; }

int RunStageTalkFrame(const StageCalls& calls, bool opening) {
  if (!BeginPlayFrame(frameStartMs)) return SCENE_QUIT;
  // The opening orbits the camera and also draws its talk props and sparkles and plays the
  // requested sound. The ending uses the gameplay camera only.
  if (opening) {
    OrbitCameraDuringIntroTalk();
  } else {
    UpdateGameplayCamera();
  }
  calls.drawScenery();
  StepPlayerPhysics();
  if (opening) {
    if (calls.drawOpeningTalkProps) calls.drawOpeningTalkProps();
    UpdateDrawItemSparkles();
  }
  UpdateDrawEffects();
  UpdateMusic();
  if (opening) PlayRequestedSound();
  return FinishTalkFrame(calls.runTalk, calls.runPauseMenu, false, frameStartMs);
}

int RunStagePlayFrame(const StageCalls& calls) {
  if (!BeginPlayFrame(frameStartMs)) return SCENE_QUIT;
  ApplyAimMode();
  UpdateAndDrawPlay(calls);
  // The clearing frame returns before the pause menu, presenting, timers and wait, so it is never
  // presented.
  if (stageCleared == 1) return STAGE_CLEARED;
  if (calls.pollsActionsTwice) PollActionsStep();
  if (const int paused = PauseMenuVerdict(calls.runPauseMenu(), false); paused != STAGE_FRAME_GO_ON) return paused;

  // While this returns true the frame ends normally. When it returns false the frame is not
  // presented and the retry menu decides what comes next.
  if (UpdatePlayerDownState()) {
    DrawFrameRate();
    Kit::PresentFrame();
    AdvanceFrameTimers();
    if (EscHeld()) return SCENE_QUIT;
    WaitFrameEnd(frameStartMs);
    return STAGE_FRAME_GO_ON;
  }
  switch (RunRetryMenu()) {
    case SCENE_GAME_OVER:
      return SCENE_GAME_OVER;
    case SCENE_RESTART_STAGE:
      return SCENE_RESTART_STAGE;
    case SCENE_RETRY_BOSS:
      // Straight into the next play frame: nothing presented, no timers, no wait.
      ResetStageToBoss();
      return STAGE_FRAME_GO_ON;
    default:
      return SCENE_QUIT;
  }
}

int RunStage(const StageCalls& calls) {
  // Release, load and set-up must run in this order: the set-up works on the freshly loaded
  // handles.
  ReleaseStageAssets();
  calls.loadAssets();
  calls.setUp();

  // With talk scenes off, frameCounter is not reset here and the camera is not reset behind the
  // player.
  if (config.talkScenes == 1) {
    const int result = RunTalkPhase(calls, true);
    if (result != STAGE_TALK_ENDED) return result;
    ResetCameraBehindPlayer();
    frameCounter = 0;
  }
  musicSlot = kStageThemeSlot;

  // Only STAGE_FRAME_GO_ON keeps looping. A clear goes to the ending, and any other code leaves
  // the stage as it is.
  for (;;) {
    const int result = RunStagePlayFrame(calls);
    if (result == STAGE_FRAME_GO_ON) continue;
    if (result == STAGE_CLEARED) return FinishClearedStage(calls);
    return result;
  }
}

// Stage 1 uses index 0, because the table is zero-based.
int RunStage1() { return RunStage(kStageCalls[0]); }
int RunStage2() { return RunStage(kStageCalls[1]); }
int RunStage3() { return RunStage(kStageCalls[2]); }
