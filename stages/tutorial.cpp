// The tutorial loop: the stage-1 play frame without spawn schedule, field objects, boss
// and retry menu, with the practice targets after the enemy behaviours and the task test
// after the music; talk frames run inside the play frame that starts a talk block.
#include "platform/text.h"
#include "services/game_kit.h"
#include "stages/tutorial.h"

#include <string>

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
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/system.h"
#include "services/frame_loop.h"
#include "services/key_bindings.h"
#include "services/menu_backdrop.h"
#include "services/menu_input.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "stages/common_assets.h"
#include "stages/stage_loop.h"
#include "stages/tutorial_setup.h"
#include "stages/tutorial_tasks.h"
#include "state/asset_tables.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "state/tutorial_state.h"

namespace {

// The first frame counts as past the action gate's 180 frames.
constexpr int kFirstFrame = 300;
constexpr int kCounterWrap = 123456;
constexpr int kMenuCursorSound = 6;
constexpr int kMenuConfirmSound = 4;

// The start of the frame that runs, for its 17 ms wait.
int frameStartMs = 0;

bool PauseRequested() { return (actionBits & (1 << ACTION_PAUSE)) != 0; }

// One talk frame: STAGE_FRAME_GO_ON, STAGE_TALK_ENDED (the phase ends; nothing of this
// frame is presented), or the code the tutorial returns. Enemies, bullets and shots stand
// still; the heroine moves only under her physics.
int RunTutorialTalkFrame() {
  if (!BeginPlayFrame(frameStartMs)) return STAGE_TALK_ENDED;
  UpdateGameplayCamera();
  DrawTutorialScenery();
  StepPlayerPhysics();
  UpdateDrawEffects();
  UpdateMusic();
  return FinishTalkFrame(RunTutorialTalk, RunTutorialPauseMenu, true, frameStartMs);
}

// Talk frames until the block ends: STAGE_FRAME_GO_ON, or the code the tutorial returns.
// A window closed during the talk ends it; the next play frame then quits.
int RunTutorialTalkPhase() {
  GameKit::SelectRenderTarget(-2);
  for (;;) {
    const int result = RunTutorialTalkFrame();
    if (result == STAGE_TALK_ENDED) return STAGE_FRAME_GO_ON;
    if (result != STAGE_FRAME_GO_ON) return result;
  }
}

// The updates and draws of a play frame, in their order.
void UpdateAndDrawTutorialPlay() {
  UpdateGameplayCamera();
  DrawTutorialScenery();
  UpdatePlayer();
  SpawnWaveEnemies();
  UpdateEnemies();
  ArmPracticeTargets();
  DrawEnemies();
  UpdateLockOn();
  UpdateBulletGroups();
  MoveDrawAndReclaimBullets();
  UpdateCombat();
  UpdatePlayerShots();
  DrawPlayerShots();
  LungeTowardTarget();
  UpdateDrawHitSparks();
  UpdateDrawItemSparkles();
  UpdateDebrisAndItems();
  DrawTargetMarkers();
  UpdateDrawEffects();
  DrawArenaWallsAndHud();
  DrawRadarAndScore();
  UpdateMusic();
}

// The menu's three items from top to bottom, with the result each gives.
struct PauseItem {
  int result;
  const char* utf8;
  int x, y;
  int barTop;
};
constexpr PauseItem kPauseItems[] = {
    {SCENE_CONTINUE, "チュートリアルに戻る(Back to Tutorial)", 487, 300, 297},
    {SCENE_NEXT, "チュートリアルを終了する(Skip Tutorial)", 485, 340, 337},
    {SCENE_TITLE, "タイトル画面に戻る(Back to Title Menu)", 485, 380, 377},
};
constexpr int kPauseItemCount = static_cast<int>(std::size(kPauseItems));

const char* PauseItemText(int item) {
  static std::string cache[kPauseItemCount];
  if (cache[item].empty()) cache[item] = Kit::Utf8ToCp932(kPauseItems[item].utf8);
  return cache[item].c_str();
}

void DrawTutorialPauseMenu(MenuBackdrop& backdrop, int item) {
  GameKit::SetDrawTint(255, 255, 255);
  backdrop.Draw();
  GameKit::SetBlendMode(Kit::BLEND_ADD, 128);
  GameKit::DrawRectangle(420, kPauseItems[item].barTop, 860, kPauseItems[item].barTop + 21, colourWhite, 1);
  GameKit::SetBlendMode(Kit::BLEND_NONE, 0);
  for (int i = 0; i < kPauseItemCount; ++i) {
    GameKit::DrawTextLine(kPauseItems[i].x, kPauseItems[i].y, PauseItemText(i), colourWhite);
  }
  DrawNotificationBanners();
  Kit::PresentFrame();
}

// Leaving the tutorial, by skipping it or for the title: it is no longer pending. The notice
// says where to find it again the first time only.
int LeaveTutorial(int result) {
  if (config.tutorialPending == 1) {
    ShowNoticeScreen(Kit::Utf8ToCp932("チュートリアルはOPTIONメニューでいつでも確認できます。").c_str());
  }
  config.tutorialPending = 0;
  WriteConfigFile();
  if (FadeOutTransition() == 1) return SCENE_QUIT;
  return result;
}

}  // namespace

int RunTutorialPauseMenu() {
  if (!PauseRequested() || pauseDebounce <= 30) return SCENE_CONTINUE;
  pauseDebounce = 0;
  MenuBackdrop backdrop;
  int item = 0;
  Kit::SetDefaultFontSize(16);
  Kit::SetDefaultFontWeight(6);
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return SCENE_CONTINUE;
    PollActionsStep();
    DrawTutorialPauseMenu(backdrop, item);
    if (EscHeld()) return SCENE_QUIT;

    if (pauseDebounce > 10) {
      const MenuInput input = ReadMenuInput();
      const int step = input.Up() ? kPauseItemCount - 1 : input.Down() ? 1 : 0;
      if (step != 0) {
        item = (item + step) % kPauseItemCount;
        soundRequest = kMenuCursorSound;
        pauseDebounce = 0;
      }
      if (input.Confirm()) {
        soundRequest = kMenuConfirmSound;
        PlayRequestedSound();
        if (kPauseItems[item].result == SCENE_CONTINUE) return SCENE_CONTINUE;
        return LeaveTutorial(kPauseItems[item].result);
      }
    }
    if (pauseDebounce > 30 && PauseRequested()) {
      pauseDebounce = 0;
      return SCENE_CONTINUE;
    }
    PlayRequestedSound();
    pauseDebounce += 1;
    if (pauseDebounce > kCounterWrap) pauseDebounce = 31;
    WaitFrameEnd(start);
  }
}

int RunTutorialPlayFrame() {
  if (!BeginPlayFrame(frameStartMs)) return SCENE_QUIT;
  ApplyAimMode();
  UpdateAndDrawTutorialPlay();
  UpdateTutorialTask();
  // The frame that starts a talk block is not presented: the talk's first frame follows.
  if (talkActive == 1) {
    if (const int talk = RunTutorialTalkPhase(); talk != STAGE_FRAME_GO_ON) return talk;
  }
  if (const int paused = PauseMenuVerdict(RunTutorialPauseMenu(), true); paused != STAGE_FRAME_GO_ON) return paused;
  UpdatePlayerDownState();  // no retry menu: the tutorial goes on whatever it says
  DrawFrameRate();
  Kit::PresentFrame();
  AdvanceFrameTimers();
  successAge += 1;
  if (EscHeld()) return SCENE_QUIT;
  WaitFrameEnd(frameStartMs);
  return STAGE_FRAME_GO_ON;
}

int RunTutorial() {
  ReleaseStageAssets();
  LoadTutorialAssets();
  ResetTutorialState();
  frameCounter = kFirstFrame;
  GameKit::SelectRenderTarget(-2);
  for (;;) {
    const int result = RunTutorialPlayFrame();
    if (result != STAGE_FRAME_GO_ON) return result;
  }
}
