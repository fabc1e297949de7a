// The pause and retry menus over a blurred snapshot of the frame they opened on, and the
// reset that puts a stage back to its boss fight.
#include "platform/text.h"
#include "services/game_kit.h"
#include "stages/pause_menus.h"

#include <algorithm>
#include <string>

#include "action/action_calls.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/system.h"
#include "services/frame_loop.h"
#include "services/key_bindings.h"
#include "services/menu_backdrop.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "stages/common_assets.h"
#include "stages/props_weather.h"
#include "stages/stage_setup.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

// Frame counters that pass this value drop back to 31, which keeps them above the 30-frame pause
// threshold and stops the int from growing without end.
constexpr int kCounterWrap = 123456;

struct MenuText {
  std::string text;
  int x, y;
};

// Converts the UTF-8 text into the caller's cache on the first call only; later calls return the
// cached string, so each menu converts its texts once per program run.
const std::string& Cp932(const char* utf8, std::string& cache) {
  if (cache.empty()) cache = Kit::Utf8ToCp932(utf8);
  return cache;
}

void DrawMenuTexts(std::initializer_list<MenuText> texts) {
  for (const MenuText& t : texts) GameKit::DrawTextLine(t.x, t.y, t.text.c_str(), colourWhite);
}

// Draws the selection bar, 21 pixels high from barTop, with blend mode 1 at 128, then sets the
// blend mode back to 0 so the texts drawn after it are not blended.
void DrawBar(int left, int right, int barTop) {
  GameKit::SetBlendMode(1, 128);
  GameKit::DrawRectangle(left, barTop, right, barTop + 21, colourWhite, 1);
  GameKit::SetBlendMode(0, 0);
}

// A direction counts as held when its pad bit is set or its key state is exactly 1.
bool UpHeld(int pad) { return (pad & PAD_UP) != 0 || keyState[KEY_UP] == 1; }
bool DownHeld(int pad) { return (pad & PAD_DOWN) != 0 || keyState[KEY_DOWN] == 1; }

// The range check keeps stageIndex from indexing past bossRecords; any index outside it counts as
// no boss.
bool BossOfStageActive() {
  return stageIndex >= 0 && stageIndex < BOSS_RECORD_COUNT && bossRecords[stageIndex].active == 1;
}

// Bar tops sit 3 pixels above the three retry texts at y 300, 340 and 380; any selection other
// than the first two gets the third row.
int BarTopOfRetryItem(int item) {
  switch (item) {
    case SCENE_RETRY_BOSS:
      return 297;
    case SCENE_RESTART_STAGE:
      return 337;
    default:
      return 377;
  }
}

}  // namespace

// Opens only when the pause action is set and more than 30 frames have passed since pauseDebounce
// was last cleared. Clearing it here means the same press cannot also close the menu at the check
// further down.
int RunPauseMenu() {
  if ((actionBits & (1 << ACTION_PAUSE)) == 0 || pauseDebounce <= 30) return SCENE_CONTINUE;
  pauseDebounce = 0;
  MenuBackdrop backdrop;
  bool titleSelected = false;
  Kit::SetDefaultFontSize(16);
  Kit::SetDefaultFontWeight(6);
  static std::string back, title;
  // The texts are static so the conversion cached by Cp932 survives between pauses.
  const MenuText continueText{Cp932("ゲームに戻る", back), 590, 300};
  const MenuText titleText{Cp932("タイトル画面に戻る", title), 565, 340};

  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return SCENE_CONTINUE;
    PollActionsStep();
    backdrop.Draw();
    DrawBar(520, 760, titleSelected ? 337 : 297);
    DrawMenuTexts({continueText, titleText});
    DrawNotificationBanners();
    Kit::PresentFrame();
    if (EscHeld()) return SCENE_QUIT;

    // Input is read only after more than 10 frames without a change, so a held direction flips the
    // choice once every 11 frames.
    if (pauseDebounce > 10) {
      const int pad = Kit::ReadPadBits(1);
      if (UpHeld(pad) || DownHeld(pad)) {
        titleSelected = !titleSelected;
        pauseDebounce = 0;
      }
      if (ConfirmHeld()) {
        if (!titleSelected) return SCENE_CONTINUE;
        // A fade that returns 1 quits; otherwise the score is added to the saved total, written
        // out and set to 0 before going back to the title.
        if (FadeOutTransition() == 1) return SCENE_QUIT;
        AddToAccumulatedScore(score);
        WriteSaveFile();
        score = 0;
        return SCENE_TITLE;
      }
    }
    // Pressing pause again after more than 30 frames closes the menu, as choosing the first item
    // does.
    if (pauseDebounce > 30 && (actionBits & (1 << ACTION_PAUSE)) != 0) {
      pauseDebounce = 0;
      return SCENE_CONTINUE;
    }
    pauseDebounce += 1;
    if (pauseDebounce > kCounterWrap) pauseDebounce = 31;
    WaitFrameEnd(start);
  }
}

int RunRetryMenu() {
  MenuBackdrop backdrop;
  // Fixed on entry: the three-item layout needs the stage's boss to be active.
  const bool bossReached = BossOfStageActive();
  int selection = bossReached ? SCENE_RETRY_BOSS : SCENE_RESTART_STAGE;
  int k = 0;
  GameKit::SetDrawTint(255, 255, 255);
  Kit::SetDefaultFontSize(16);
  Kit::SetDefaultFontWeight(6);
  static std::string fromBoss, fromStart, quit, retry;
  const MenuText fromBossText{Cp932("ボス戦からリトライする", fromBoss), 550, 300};
  const MenuText fromStartText{Cp932("ステージ最初からリトライする", fromStart), 525, 340};
  const MenuText quitText3{Cp932("リトライしない(Quit)", quit), 560, 380};
  const MenuText retryText{Cp932("リトライする", retry), 590, 300};
  // Reuses the string that the line above it filled; built in the other order, it would copy an
  // empty cache on the first open.
  const MenuText quitText2{quit, 555, 340};

  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return SCENE_GAME_OVER;
    backdrop.Draw();
    // Without the boss the menu has two rows, retry at 297 and quit at 337.
    const int barTop = bossReached ? BarTopOfRetryItem(selection) : (selection == SCENE_RESTART_STAGE ? 297 : 337);
    DrawBar(420, 860, barTop);
    if (BossOfStageActive()) {
      DrawMenuTexts({fromBossText, fromStartText, quitText3});
    } else {
      DrawMenuTexts({retryText, quitText2});
    }
    Kit::PresentFrame();

    if (k > 10) {
      const int pad = Kit::ReadPadBits(1);
      if (bossReached) {
        // Moving by 2 in this ring of three is one step up: from the boss row, (0 + 2) % 3 = 2
        // selects quit at the bottom.
        static const int kDownOrder[3] = {SCENE_RETRY_BOSS, SCENE_RESTART_STAGE, SCENE_GAME_OVER};
        const int at = selection == SCENE_RETRY_BOSS ? 0 : selection == SCENE_RESTART_STAGE ? 1 : 2;
        int step = 0;
        if (DownHeld(pad)) {
          step = 1;
        } else if (UpHeld(pad)) {
          step = 2;
        }
        if (step != 0) {
          selection = kDownOrder[(at + step) % 3];
          k = 0;
          soundRequest = 6;
          PlayRequestedSound();
        }
      } else if (UpHeld(pad) || DownHeld(pad)) {
        selection = selection == SCENE_RESTART_STAGE ? SCENE_GAME_OVER : SCENE_RESTART_STAGE;
        k = 0;
      }
      if (ConfirmHeld()) {
        if (selection == SCENE_GAME_OVER) return FadeOutTransition() == 1 ? SCENE_QUIT : SCENE_GAME_OVER;
        AddToAccumulatedScore(score);
        WriteSaveFile();
        // A retry empties the item gauge and lifts the cheese stock to at least 3 (1 becomes 3, 5
        // stays 5). It also banks and zeroes the score and clears the pending action bits before
        // returning the chosen scene.
        itemGauge = 0;
        cheeseStock = std::max(cheeseStock, 3);
        score = 0;
        soundRequest = 4;
        PlayRequestedSound();
        actionBits = 0;
        return selection;
      }
    }
    k += 1;
    if (k > kCounterWrap) k = 31;
    if (EscHeld()) return SCENE_QUIT;
    WaitFrameEnd(start);
  }
}

// Rewinds the current stage to just before its boss. The boss record goes back to inactive and
// frameCounter jumps to the record's bossFrame, so the boss is spawned again on its frame.
void ResetStageToBoss() {
  FadeOutTransition();

  PlacePlayerAtStart();
  // Setting the previous position equal to the new one leaves no movement from where the player
  // stood before the reset.
  previousPlayerPos = playerPos;

  if (stageIndex >= 0 && stageIndex < BOSS_RECORD_COUNT) {
    BossRecord& boss = bossRecords[stageIndex];
    boss.active = 0;
    boss.state = 0;
    boss.cameraMode = 0;
    boss.partCounter = 100;
    frameCounter = boss.bossFrame;
  }

  shotEnableWord = 2;
  ResetPlayerMotionState();
  ResetStageTallies();
  spawnedEnemyTotal = -1;  // the eliminated-all check cannot succeed after a boss retry

  for (BossPart& part : bossParts) part.active = 0;
  for (PlayerShot& shot : playerShots) {
    shot.active = 0;
    shot.position = Vector3D{12800, 200, 6400};
  }
  for (HitSpark& spark : hitSparks) spark.state = 0;
  for (StageProp& prop : stageProps) {
    prop.active = 0;
    prop.age = 0;
  }
  for (SlashArc& arc : slashArcs) arc.active = 0;
  for (RingEffect& ring : ringEffects) ring.kind = 0;
  for (SmokePuff& puff : smokePuffs) puff.type = 0;
  for (FireSparks& fire : fireSparks) fire.active = 0;
  for (HeartParticles& hearts : heartParticles) hearts.active = 0;
  for (LightningBolt& bolt : lightningBolts) bolt.active = 0;
  for (SnowFlake& flake : snowFlakes) flake.active = 0;
  for (RayTarget& target : rayTargets) target.active = 0;
  for (GroundRing& ring : groundRings) ring.active = 0;
  for (ScorePopup& popup : scorePopups) popup.active = 0;
  for (FieldObjectGroup& group : fieldObjectGroups) {
    group.active = 0;
    group.age = 0;
    for (FieldObject& object : group.objects) object.active = 0;
  }
  for (Chain& chain : chains) chain = Chain{};

  // Stage 2 parks its trains and places its graves and barriers again; stage 3 places its cacti
  // again.
  if (stageIndex == 1) ResetStage2Props();
  if (stageIndex == 2) ResetStage3Props();

  for (EnemyGroup& group : enemyGroups) {
    group.active = 0;
    for (EnemyUnit& unit : group.units) {
      unit.state = 0;
      unit.dying = 0;
    }
  }
  ClearBulletsDebrisAndItems();

  // The fade is left at level 100 with no fade running, and the music is brought back in line with
  // the reset state.
  fadeLevel = 100;
  fadeActive = 0;
  UpdateMusic();
}
