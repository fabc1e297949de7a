/*
 * Drives the program from start to shutdown. WinMain sets the kit's archive, screen and window
 * options, initialises the kit and checks the game data, then shows the notice splash, which loads
 * the persistent data and common assets. The title loop runs until Esc, a closed window or a menu
 * choice ends it, and Shutdown writes the config last. Each loop wraps its frame between
 * BeginFrame and WaitFrameEnd and presents once per frame, and the screens share the global
 * frameCounter, which each resets before use. Menu results come back as SCENE_ codes, which
 * DispatchTitleMenuResult turns into a TitleStep for the title loop.
 */
#include "shell/program_entry.h"

#include <cmath>
#include <string>

#include "action/action_calls.h"
#include "archive/file_access.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/system.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/key_bindings.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "shell/game_data_check.h"
#include "shell/screens.h"
#include "shell/stage_entries.h"
#include "stages/common_assets.h"
#include "stages/pause_menus.h"
#include "stages/stage_loops.h"
#include "state/asset_tables.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

namespace {

// Title frames, counted by frameCounter from the last StartTitle, before the idle fade-out
// restarts the title.
constexpr int kTitleIdleFrames = 10800;

// Resets the counter and run state before the title scene is set up, so the prompt delay and the
// idle timeout both count from this restart.
void StartTitle() {
  frameCounter = 0;
  ResetRunState();
  SetupTitleScene();
}

// Reads the window scale back from the kit before writing the config file, so a resize made while
// playing is saved; the kit is shut down only after the write.
void Shutdown() {
  config.windowScale = Kit::GetWindowScale();
  WriteConfigFile();
  Kit::ShutdownKit();
}

// The prologue of the story. False when the story has to end at once with `result`.
bool RunPrologue(int& result) {
  // Frees the stage assets before the prologue's own are queued; LoadPrologueAssets blocks in its
  // loading frames until the queue is empty or the window is closing.
  ReleaseStageAssets();
  LoadPrologueAssets();
  SetupPrologueScene();
  frameCounter = 0;
  GameKit::SelectRenderTarget(-2);
  for (;;) {
    int start = 0;
    bool scriptGoesOn = false;
    // When BeginFrame fails, scriptGoesOn stays false, so a closing window takes the same fade-out
    // path as the end of the script.
    if (BeginFrame(start)) {
      PollActionsStep();
      GameKit::SetBlendMode(1, 2 * frameCounter);
      GameKit::SetDrawTint(255, 255, 255);
      GameKit::DrawImage(0, 0, backdropImage, 0);
      UpdateMusic();
      PlayRequestedSound();
      scriptGoesOn = RunPrologueTalk();
    }
    if (!scriptGoesOn) {
      // The script is over (or the window is closing): fade out and go on.
      ResetCameraBehindPlayer();
      frameCounter = 0;
      FadeOutTransition();
      return true;
    }
    // The pause menu is consulted every frame: SCENE_CONTINUE carries on, SCENE_TITLE reloads the
    // common set before going back, and any other result quits.
    const int pause = RunPauseMenu();
    if (pause == SCENE_TITLE) {
      ReloadCommonAssets();
      result = SCENE_TITLE;
      return false;
    }
    if (pause != SCENE_CONTINUE) {
      result = SCENE_QUIT;
      return false;
    }
    DrawNotificationBanners();
    Kit::PresentFrame();
    AdvanceCutsceneTimers();
    if (EscHeld()) {
      result = SCENE_QUIT;
      return false;
    }
    WaitFrameEnd(start);
  }
}

// Runs a stage until it stops asking to be restarted. False when the story ends with
// the stage's result.
bool RunStageInStory(int (*stage)(), int& result) {
  int r;
  do {
    r = stage();
  } while (r == SCENE_RESTART_STAGE);
  // Only these three codes end the story; any other code but a restart, such as SCENE_NEXT, lets
  // the next stage run.
  if (r == SCENE_TITLE || r == SCENE_GAME_OVER || r == SCENE_QUIT) {
    result = r;
    return false;
  }
  return true;
}

// Back to the title from the end picture. The stages loaded their own copies of the
// title's models over the common set's and left their looks on them, so the common set is
// read again, as on every other way from the play back to the title.
int LeaveEndPicture() {
  ReloadCommonAssets();
  return SCENE_TITLE;
}

int RunEndPicture() {
  fadeLevel = 100;
  frameCounter = 0;
  musicSlot = MUSIC_VICTORY;
  endPictureImage = GameKit::LoadImageFile("Vyk/img/system/trial_clear.png");
  for (;;) {
    int start = 0;
    // A closed window goes straight to the title, without the reload that LeaveEndPicture does.
    if (!BeginFrame(start)) return SCENE_TITLE;
    PollActionsStep();
    GameKit::SetBlendMode(1, 255);
    GameKit::DrawImage(0, 0, endPictureImage, 0);
    UpdateMusic();
    frameCounter += 1;
    // Input is ignored for the first 200 frames; after that any action bit starts the fade-out,
    // and the picture is left only when FadeOutTransition returns 0, otherwise the loop keeps
    // drawing.
    if (frameCounter >= 200 && actionBits != 0) {
      if (FadeOutTransition() == 0) return LeaveEndPicture();
    }
    Kit::PresentFrame();
    if (EscHeld()) return LeaveEndPicture();
    WaitFrameEnd(start);
  }
}

// The title loop; returns when the program is to shut down.
void RunTitleLoop() {
  StartTitle();
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return;
    int prompt = 0;
    // The push prompt stays hidden for 150 frames, then pulses with blend strength
    // sin(frameCounter/30)*128+128, from 0 to 256; at frame 150 the phase is 5, sin is about
    // -0.959, so the strength is 5.
    if (frameCounter >= 150) {
      const float phase = static_cast<float>(frameCounter) / 30.0f;
      prompt = static_cast<int>(std::sin(static_cast<double>(phase)) * 128.0 + 128.0);
    }
    DrawTitleScene();
    GameKit::SetBlendMode(1, prompt);
    GameKit::DrawImageRotated(640, 480, 1.0, 0.0, pushPromptImage, 0);
    GameKit::SetDrawTint(255, 255, 255);
    DrawFrameRate();
    UpdateMusic();
    Kit::PresentFrame();
    frameCounter += 1;
    if (EscHeld()) return;
    // Past the idle limit the fade-out is tried each frame; once it returns 0 the common set is
    // reloaded and the title starts over.
    if (frameCounter > kTitleIdleFrames) {
      if (FadeOutTransition() == 0) {
        ReloadCommonAssets();
        StartTitle();
        continue;
      }
    }
    // A confirm or cancel press opens the title menu; its result restarts the title, shuts down,
    // or leaves this loop running.
    if (ConfirmOrCancelHeld()) {
      const TitleStep step = DispatchTitleMenuResult(RunTitleMenu());
      if (step == TITLE_STEP_SHUTDOWN) return;
      if (step == TITLE_STEP_RESTART) {
        StartTitle();
        continue;
      }
      WaitFrameEnd(start);
      continue;
    }
    WaitFrameEnd(start);
  }
}

}  // namespace

// Story results SCENE_NEXT and SCENE_TITLE restart the title, SCENE_GAME_OVER runs the game-over
// sequence first, and any other story result shuts down. The other screens restart the title only
// on SCENE_TITLE; unknown results keep the title loop running.
TitleStep DispatchTitleMenuResult(int result) {
  switch (result) {
    case TITLE_ITEM_STORY: {
      const int story = RunStoryMode();
      if (story == SCENE_NEXT || story == SCENE_TITLE) return TITLE_STEP_RESTART;
      if (story == SCENE_GAME_OVER) {
        RunGameOverSequence();
        return TITLE_STEP_RESTART;
      }
      return TITLE_STEP_SHUTDOWN;
    }
    case TITLE_ITEM_OPTIONS:
      return RunOptionsMenu() == SCENE_TITLE ? TITLE_STEP_RESTART : TITLE_STEP_SHUTDOWN;
    case TITLE_ITEM_SCORE:
      return RunHighScoreScreen() == SCENE_TITLE ? TITLE_STEP_RESTART : TITLE_STEP_SHUTDOWN;
    case TITLE_ITEM_TROPHY:
      return RunExtrasMenu() == SCENE_TITLE ? TITLE_STEP_RESTART : TITLE_STEP_SHUTDOWN;
    case TITLE_ITEM_QUIT:
      return TITLE_STEP_SHUTDOWN;
    case TITLE_MENU_TIMEOUT:
      return TITLE_STEP_RESTART;  // the menu has already reloaded the common set
    default:
      return TITLE_STEP_STAY;
  }
}

// Persistent data is loaded first because the window mode and scale are read from config; the
// assets and colours follow, before the picture check and the splash that use them.
bool RunNoticeSplash() {
  LoadPersistentData();
  Kit::ChangeWindowMode(config.screenMode == SCREEN_MODE_FULL ? 0 : 1);
  Kit::SetWindowScale(config.windowScale, -1.0);
  LoadCommonAssets();
  LoadSoundAssets();
  colourWhite = Kit::MakePackedColor(255, 255, 255);
  colourBlue = Kit::MakePackedColor(0, 120, 255);
  if (!BootPicturesLoaded()) {
    // Without its pictures the game would be a black window: tell the player why instead.
    RunUnreadableDataScreen();
    return false;
  }

  frameCounter = 0;
  // strength rises by 4 a frame; from frame 181 it also loses 8, a net 4 down a frame. It peaks at
  // 724 on frame 181 (716 after the drop) and falls below 0 on frame 361, which ends the splash.
  int strength = 0;
  bool skip = false;
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return true;
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::SetBlendMode(1, strength);
    GameKit::DrawImageRotated(640, 360, 1.0, 0.0, noticeSplashImage, 1);
    Kit::PresentFrame();
    strength += 4;
    frameCounter += 1;
    const bool held = ConfirmOrCancelHeld();
    // A press held past frame 30 arms the skip, and the splash ends on the first frame it is
    // released.
    if (frameCounter > 30 && held) skip = true;
    if (skip && !held) return true;
    if (EscHeld()) return false;
    if (frameCounter > 180) {
      strength -= 8;
      if (strength < 0) return true;
    }
    WaitFrameEnd(start);
  }
}

int RunStoryMode() {
  int result = SCENE_TITLE;
  if (config.talkScenes == 1 && !RunPrologue(result)) return result;
  if (config.tutorialPending == 1) {
    // A tutorial restart code is not repeated here: any result but the three ending codes goes on
    // to stage 1.
    const int r = stageEntries.tutorial();
    if (r == SCENE_TITLE || r == SCENE_GAME_OVER || r == SCENE_QUIT) return r;
  }
  if (!RunStageInStory(stageEntries.stage1, result)) return result;
  if (!RunStageInStory(stageEntries.stage2, result)) return result;
  if (!RunStageInStory(stageEntries.stage3, result)) return result;
  // Every exit of the end picture returns SCENE_TITLE.
  return RunEndPicture();
}

void RunGameOverSequence() {
  frameCounter = 0;
  fadeLevel = 100;
  musicSlot = MUSIC_GAME_OVER;
  UpdateMusic();
  // The score is added and saved before it is zeroed, so the save holds it even if the window
  // closes during the picture.
  AddToAccumulatedScore(score);
  WriteSaveFile();
  score = 0;
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return;  // straight to the title start, without the reload
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::SetBlendMode(2, 255);
    GameKit::DrawImageRotated(640, 360, 1.0, 0.0, gameOverImage, 1);
    frameCounter += 1;
    Kit::PresentFrame();
    // After 320 frames the fade-out runs once, then the common set is reloaded with the music slot
    // kept.
    if (frameCounter >= 320) {
      FadeOutTransition();
      ReloadCommonAssetsKeepingMusicSlot();
      return;
    }
    WaitFrameEnd(start);
  }
}

// The archive, screen, window and texture options are all set before InitializeKit, whose -1 ends
// the program. When the splash returns false the title is skipped, but Shutdown still writes the
// config.
int WinMain() {
  ::EnableArchives(1);
  ::SetArchiveFileExtension("dat");
  Kit::SetScreenMode(1280, 720, 32, 60);
  Kit::AllowWindowResize(1, 1);
  Kit::ChangeWindowMode(1);
  Kit::SetWindowTitle("Tembrovale_trial");
  GameKit::SetTextureFilter(1);
  Kit::SetRunInBackground(1);
  if (Kit::InitializeKit() == -1) return -1;
  CheckGameDataPresent();
  GameKit::SelectRenderTarget(-2);
  if (RunNoticeSplash()) RunTitleLoop();
  Shutdown();
  return 0;
}
