// The tutorial's tasks and talk. Each task shows one instruction and is tested every play
// frame; its sub-conditions latch, so the player may meet them one after another. A success
// shows the success picture for two seconds, then a talk block of the heroine explains the
// next task and its end line sets the next step.
#include "stages/tutorial_tasks.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "enemies/enemy_groups.h"
#include "platform/drawing.h"
#include "platform/services.h"
#include "services/frame_loop.h"
#include "services/kit_adapter.h"
#include "services/sound_manager.h"
#include "services/talk_window.h"
#include "services/text_copy.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "state/tutorial_state.h"

namespace {

constexpr int kTalkStartAge = 120;      // play frames after a success before the talk
constexpr int kOpeningTalkFrame = 420;  // frameCounter on the opening talk's first frame
constexpr int kLastTalkLine = 66;
constexpr int kSuccessSound = 4;
constexpr int kTalkAdvanceSound = 8;

// Tasks by step; steps 4 and 6 are not used.
struct Task {
  int step;
  const char* instruction;  // UTF-8; null: nothing is drawn
  int talkBlock;            // talkLine set on success, -1: the task cannot succeed
  bool clearsEnemies;       // the practice targets go at the success
};

constexpr Task kTasks[] = {
    {0, nullptr, -1, false},
    {1, "前後左右に移動しよう", 10, false},
    {2, "上下左右にカメラを動かそう", 20, false},
    {3, "２段ジャンプをしよう\n回避ローリングをしよう", 30, false},
    {5, "回避ボタンを長押ししてダッシュしよう", 40, false},
    {8, "ショットを敵に当てたり近接攻撃を駆使して\n敵を倒してみよう", 50, true},
    {7, "手動照準モードで敵を狙い撃ちして倒そう", 60, true},
    {9, "ポーズメニューからチュートリアルを終了しよう", -1, false},
};

const Task* FindTask(int step) {
  for (const Task& t : kTasks) {
    if (t.step == step) return &t;
  }
  return nullptr;
}

// Each condition latches the first frame it holds; true once all `count` are latched.
bool LatchChecks(std::initializer_list<bool> conditions) {
  int i = 0;
  bool all = true;
  for (bool holds : conditions) {
    if (holds) taskChecks[i] = 1;
    all = all && taskChecks[i] == 1;
    ++i;
  }
  return all;
}

bool ActionOn(int action) { return (actionBits & (1 << action)) != 0; }

// A unit has just been destroyed: its debris burst is in its first frame.
bool DebrisJustStarted() {
  return std::any_of(std::begin(debrisBursts), std::end(debrisBursts),
                     [](const DebrisBurst& b) { return b.active == 1 && b.age == 1; });
}

// The test of the current step this frame.
bool TaskPassed(int step) {
  switch (step) {
    case 1:
      return LatchChecks({ActionOn(ACTION_FRONT_MOVE), ActionOn(ACTION_BACK_MOVE), ActionOn(ACTION_RIGHT_MOVE),
                          ActionOn(ACTION_LEFT_MOVE)});
    case 2:
      return LatchChecks({ActionOn(ACTION_CAM_TURN_LEFT), ActionOn(ACTION_CAM_TURN_RIGHT),
                          ActionOn(ACTION_CAM_TURN_DOWN), ActionOn(ACTION_CAM_TURN_UP)});
    case 3:
      // The second jump, and a roll that has spent stamina.
      return LatchChecks({jumpState == 3, playerStamina < 90.0f});
    case 5:
      // The stop after a sustained dash, with the stamina it spent.
      return LatchChecks({dashState == 4, playerStamina < 75.0f});
    case 8:
      return UpdateCombatTaskChecks();
    case 7:
      // Not latched: the target falls under manual aim, with no melee step in that frame.
      return autoAim == 0 && meleeStep == 0 && DebrisJustStarted();
    default:
      return false;
  }
}

void OnTaskSuccess(const Task& task) {
  taskSucceeded = 1;
  successAge = 0;
  talkAdvanceAge = 0;
  talkLine = task.talkBlock;
  soundRequest = kSuccessSound;
  std::fill(std::begin(taskChecks), std::end(taskChecks), 0);
  if (task.clearsEnemies) ClearAllEnemies();
}

// The success picture grows slowly while it fades out.
void DrawSuccessPicture() {
  ShellKit::SetBlendMode(Kit::BLEND_ADD, 255 - 2 * successAge);
  ShellKit::DrawImageRotated(640, 360, (successAge + 200) / 100.0, 0.0, successImage, 1);
}

// The talk between the tasks. `mode` 1 brings the heroine in speaking; `face` indexes
// talkFacesLeft (0 normal, 2 surprised, 3 smile, 4 grin).
enum class Cue { kText, kSlideOut, kEnd };
constexpr int kKeep = -1;

struct TalkEntry {
  int line;
  Cue cue;
  int mode;      // leftPortrait.mode to set, or kKeep
  int face;      // leftPortrait.face to set, or kKeep
  int hintOff;   // sprite slot switched off, or -1
  int hintOn;    // sprite slot switched on, or -1
  int nextStep;  // end lines: the step that follows
  const char* utf8;
};

constexpr TalkEntry kTalk[] = {
    // The opening.
    {0, Cue::kText, kKeep, kKeep, -1, -1, 0, "～チュートリアル～"},
    {1, Cue::kText, 1, 0, -1, -1, 0, "ここは訓練用の草原。\n宝塔に入る前に、体の動かし方をおさらいしよう。"},
    {2, Cue::kText, kKeep, 3, -1, -1, 0, "画面の上に課題が出るから、\nひとつずつこなしていこうね。"},
    {3, Cue::kText, kKeep, 4, -1, -1, 0, "うまくできたら、次のことを教えるよ！"},
    {4, Cue::kText, kKeep, 0, -1, -1, 0, "まずは歩くところから。\nそれじゃあ、はじめよう！"},
    {5, Cue::kSlideOut, kKeep, kKeep, -1, -1, 0, nullptr},
    {6, Cue::kEnd, kKeep, kKeep, -1, -1, 1, nullptr},
    // After moving: the camera.
    {10, Cue::kText, 1, 3, -1, -1, 0, "うん、いい感じ！\n前後左右、思いどおりに歩けたね。"},
    {11, Cue::kText, kKeep, 4, -1, -1, 0, "次はカメラ。\n上下左右に動かして、まわりを見わたしてみよう。"},
    {12, Cue::kSlideOut, kKeep, kKeep, -1, -1, 0, nullptr},
    {13, Cue::kEnd, kKeep, kKeep, -1, -1, 2, nullptr},
    // After the camera: the double jump and the roll.
    {20, Cue::kText, 1, 3, -1, -1, 0, "まわりがよく見えるようになったね。"},
    {21, Cue::kText, kKeep, 0, -1, -1, 0, "ジャンプ中にもう一度ジャンプすると\n２段ジャンプになるよ。"},
    {22, Cue::kText, kKeep, 4, -1, -1, 0, "回避ボタンを押すとローリング。\nすばやく身をかわせるよ。"},
    {23, Cue::kSlideOut, kKeep, kKeep, -1, -1, 0, nullptr},
    {24, Cue::kEnd, kKeep, kKeep, -1, -1, 3, nullptr},
    // After the jump and roll: the dash.
    {30, Cue::kText, 1, 3, -1, -1, 0, "ナイス！ 空中でもうまく動けてるね。"},
    {31, Cue::kText, kKeep, 4, -1, -1, 0, "回避ボタンを押しっぱなしにすると\nダッシュで走りつづけられるよ。"},
    {32, Cue::kText, kKeep, 3, -1, -1, 0, "広い場所を移動するときに便利だね。"},
    {33, Cue::kText, kKeep, 0, -1, -1, 0, "ダッシュ中もスタミナが減っていくから、\n使いすぎには気をつけて。"},
    {34, Cue::kSlideOut, kKeep, kKeep, -1, -1, 0, nullptr},
    {35, Cue::kEnd, kKeep, kKeep, -1, -1, 5, nullptr},
    // After the dash: stamina, then the first fight.
    {40, Cue::kText, 1, 3, -1, -1, 0, "速い速い！ これで移動はばっちりだね。"},
    {41, Cue::kText, kKeep, 0, -1, -1, 0, "スタミナはローリングやダッシュで減って、\n少し休むと回復するよ。"},
    {42, Cue::kText, kKeep, 4, -1, 0, 0, "残りのスタミナは、\nこのゲージで確かめてね。"},
    {43, Cue::kText, kKeep, 0, -1, -1, 0, "次は戦いの練習。\n的になる敵を出すよ。"},
    {44, Cue::kText, kKeep, 0, -1, -1, 0, "ショットを当てたり、近接攻撃の連続技で\n敵を倒してみよう。"},
    {45, Cue::kSlideOut, kKeep, kKeep, -1, -1, 0, nullptr},
    {46, Cue::kEnd, kKeep, kKeep, 0, -1, 8, nullptr},
    // After the first fight: manual aim.
    {50, Cue::kText, 1, 2, -1, -1, 0, "わっ、すごい！ もう倒しちゃった！"},
    {51, Cue::kText, kKeep, 0, -1, -1, 0, "ふだんは近くの敵を自動で狙うけど、\n手動照準ボタンで自分で狙うこともできるよ。"},
    {52, Cue::kText, kKeep, 4, -1, 1, 0, "手動照準のときは、この照準を\n敵に合わせて撃ってね。"},
    {53, Cue::kSlideOut, kKeep, kKeep, -1, -1, 0, nullptr},
    {54, Cue::kEnd, kKeep, kKeep, 1, -1, 7, nullptr},
    // After manual aim: items, cheese and free practice.
    {60, Cue::kText, 1, 3, -1, -1, 0, "おみごと！ これで基本はぜんぶだよ。"},
    {61, Cue::kText, kKeep, 0, -1, 2, 0, "敵を倒すとアイテムが出ることがあるよ。\n集めるとスコアが上がるんだ。"},
    {62, Cue::kText, kKeep, 3, 2, 3, 0, "回復チーズを食べると体力が戻るよ。\nピンチのときに使ってね。"},
    {63, Cue::kText, kKeep, 4, -1, -1, 0, "あとは好きなだけ練習していいよ！"},
    {64, Cue::kText, kKeep, 3, -1, -1, 0, "終わるときは、ポーズメニューから\nチュートリアルを終了してね。"},
    {65, Cue::kSlideOut, kKeep, kKeep, -1, -1, 0, nullptr},
    {66, Cue::kEnd, kKeep, kKeep, -1, -1, 9, nullptr},
};

const TalkEntry* FindTalkEntry(int line) {
  for (const TalkEntry& e : kTalk) {
    if (e.line == line) return &e;
  }
  return nullptr;
}

// The texts in code page 932, each converted once.
template <size_t N>
const char* Cp932Of(const char* utf8, std::array<std::string, N>& cache, size_t index) {
  if (!utf8) return "";
  std::string& text = cache[index];
  if (text.empty()) text = Kit::Utf8ToCp932(utf8);
  return text.c_str();
}

void SwitchHints(const TalkEntry& e) {
  if (e.hintOff >= 0) spriteSlots[e.hintOff].active = 0;
  if (e.hintOn >= 0) spriteSlots[e.hintOn].active = 1;
}

// What the current line does; false when it is an end line.
bool RunTalkLine(const TalkEntry& e) {
  switch (e.cue) {
    case Cue::kText:
      if (e.mode != kKeep) leftPortrait.mode = e.mode;
      if (e.face != kKeep) leftPortrait.face = e.face;
      SwitchHints(e);
      CopyTextBounded(talkText, TutorialTalkLineText(e.line));
      return true;
    case Cue::kSlideOut:
      leftPortrait.mode = 2;
      CopyTextBounded(talkText, "");
      if (talkAdvanceAge > 30) talkLine += 1;  // moves on by itself after the last advance
      return true;
    case Cue::kEnd:
      SwitchHints(e);
      tutorialStep = e.nextStep;
      talkActive = 0;
      return false;
  }
  return true;
}

}  // namespace

const char* TutorialInstructionText(int step) {
  static std::array<std::string, std::size(kTasks)> cache;
  const Task* task = FindTask(step);
  return task ? Cp932Of(task->instruction, cache, static_cast<size_t>(task - kTasks)) : "";
}

const char* TutorialTalkLineText(int line) {
  static std::array<std::string, std::size(kTalk)> cache;
  const TalkEntry* e = FindTalkEntry(line);
  return e ? Cp932Of(e->utf8, cache, static_cast<size_t>(e - kTalk)) : "";
}

void UpdateTutorialTask() {
  const Task* task = FindTask(tutorialStep);
  if (taskSucceeded == 0) {
    if (tutorialStep == 0) std::fill(std::begin(taskChecks), std::end(taskChecks), 0);
    if (task && task->talkBlock >= 0 && TaskPassed(tutorialStep)) OnTaskSuccess(*task);
  }

  ShellKit::SetDrawTint(255, 255, 255);
  if (taskSucceeded == 0) {
    const char* text = TutorialInstructionText(tutorialStep);
    if (text[0] != '\0') ShellKit::DrawTextLine(320, 40, colourWhite, text);
  } else if (successAge >= 1 && successAge < kTalkStartAge) {
    DrawSuccessPicture();
  }

  // Also opens the opening talk 120 frames after the reset.
  if (successAge == kTalkStartAge) {
    talkActive = 1;
    taskSucceeded = 0;
  }
  PlayRequestedSound();
  if (playerHp < 100.0f) playerHp += 1.0f;
}

bool UpdateCombatTaskChecks() {
  const bool shotHit = std::any_of(std::begin(hitSparks), std::end(hitSparks),
                                   [](const HitSpark& s) { return s.state >= 1; });
  bool knockedBack = false;
  for (const EnemyGroup& group : enemyGroups) {
    if (group.active < 1) continue;
    for (const EnemyUnit& unit : group.units) {
      if (unit.state >= 1 && unit.dying == 0 && unit.knockbackKind >= 1) knockedBack = true;
    }
  }
  return LatchChecks({shotHit, meleeStep == 7, knockedBack, killCount == 1});
}

void ClearAllEnemies() {
  killCount = 0;
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    if (enemyGroups[g].active >= 1) ClearEnemyGroup(g);
  }
}

void ArmPracticeTargets() {
  EnemyGroup& group = enemyGroups[0];
  if (group.active != 0) return;
  if ((tutorialStep == 8 || tutorialStep == 7) && taskSucceeded == 0) {
    const bool flying = tutorialStep == 7;
    group.pattern = flying ? 6 : 1;
    group.age = 0;
    group.unitCount = 1;
    group.origin = Vector3{12800, flying ? 2000.0f : 600.0f, 12800};
    group.active = 1;
  } else if (tutorialStep == 9) {
    // Free practice: a wave of eight at a new place each time the last one is cleared.
    const int a = Kit::RandomUpTo(12800);
    const int b = Kit::RandomUpTo(12800);
    group.pattern = 1;
    group.unitCount = 8;
    group.age = 0;
    group.origin = Vector3{static_cast<float>(6400 + b), 600, static_cast<float>(6400 + a)};
    group.active = 1;
  }
}

bool RunTutorialTalk() {
  // The tutorial's own advance: Z or the first pad button, one line at a time.
  if (talkAdvanceAge > 15 && talkActive == 1 && ConfirmHeld()) {
    talkLine += 1;
    talkAdvanceAge = 0;
    soundRequest = kTalkAdvanceSound;
  }
  if (frameCounter > 30 && talkLine >= 0 && talkLine <= kLastTalkLine) {
    if (const TalkEntry* e = FindTalkEntry(talkLine); e && !RunTalkLine(*e)) return false;
  }
  if (talkActive == 1) DrawTalkWindow();
  DrawTutorialHints();
  return true;
}

void DrawTutorialHints() {
  if (frameCounter == kOpeningTalkFrame) {
    for (SpriteSlot& slot : spriteSlots) {
      slot.age = 0;
      slot.active = 0;
    }
    for (int i = 0; i <= 4; ++i) spriteSlots[i].y = 480;
  }
  for (int i = 0; i < SPRITE_SLOT_COUNT; ++i) {
    SpriteSlot& slot = spriteSlots[i];
    if (slot.active == 0) continue;
    if (i < TUTORIAL_HINT_COUNT) {
      slot.x = 640;
      slot.image = tutorialHintImages[i];
      // Eases up from 480 and stops at 259, where the step becomes 0.
      if (slot.y > 240) slot.y -= (slot.y - 240) / 20;
    }
    // Fades in over about 28 frames; from age 181 fades out, reaching 0 at 212. The kit
    // holds the strength within 0..255.
    const int strength = slot.age > 180 ? 1695 - 8 * slot.age : slot.age * 9;
    ShellKit::SetBlendMode(Kit::BLEND_ALPHA, strength);
    ShellKit::SetDrawTint(255, 255, 255);
    ShellKit::DrawImageRotated(slot.x, slot.y, 1.0, 0.0, slot.image, 1);
  }
}
