// The results screen of a cleared stage and the eliminated-all check.
#include "platform/text.h"
#include "services/game_kit.h"
#include "stages/results_screen.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "action/action_calls.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/system.h"
#include "services/frame_loop.h"
#include "services/key_bindings.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "services/text_copy.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {


// Saturates a 64-bit sum to the int32 range, so a score total such as 3,000,000,000 becomes
// INT32_MAX instead of wrapping negative.
int32_t ClampToInt(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The stage index as an index of the saved per-stage tables (0 for anything outside).
int SavedStage() { return (stageIndex >= 0 && stageIndex < SAVED_STAGE_COUNT) ? stageIndex : 0; }

// Lines past RESULT_LINE_COUNT are dropped. Each line starts at x 1280, the right edge, and slides
// in later. Its value's width is measured with the current font size, which is why
// ComputeStageResults sets size 24 first.
void AddLine(StageResults& r, const char* label, int32_t value) {
  if (r.lineCount >= RESULT_LINE_COUNT) return;
  ResultLine& line = r.lines[r.lineCount++];
  line.x = 1280;
  line.active = 1;
  line.counter = 0;
  line.value = value;
  char text[32];
  std::snprintf(text, sizeof(text), "%d", value);
  line.width = GameKit::MeasureFormattedText("%s", text);
  CopyTextBounded(line.label, label);
}

int TextWidthOf(int32_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d", value);
  return GameKit::MeasureFormattedText("%s", text);
}

// The drifting sparkles behind the results.
struct Sparkle {
  int32_t active;
  int32_t phase;
  int32_t x, y;
  int32_t alpha;
  double scaleX, scaleY;
};

// spawnEvery and driftEvery are frame periods: a layer spawns on frames divisible by spawnEvery
// and moves left one pixel on frames divisible by driftEvery. base is the peak horizontal scale,
// and the vertical scale is twice it.
struct SparkleLayer {
  Sparkle* records;
  int count;
  int spawnEvery;
  double base;
  int driftEvery;
};

Sparkle farSparkles[128];
Sparkle middleSparkles[64];
Sparkle nearSparkles[32];

// The far layer has the most records, the smallest scale and the slowest drift (one pixel every 4
// frames). The near layer has the fewest, double-size scale and drifts every frame, giving
// parallax.
SparkleLayer* Layers() {
  static SparkleLayer layers[3] = {
      {farSparkles, 128, 2, 0.125, 4},
      {middleSparkles, 64, 3, 0.25, 2},
      {nearSparkles, 32, 4, 0.5, 1},
  };
  return layers;
}

}  // namespace

void DrawNumber(int x, int y, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), " %d", value);
  GameKit::DrawTextLine(x, y, text, colourWhite);
}

const char* RankText(int32_t rank) {
  static const char* const kRanks[5] = {"Rank S", "Rank A", "Rank B", "Rank C", "Rank D"};
  return (rank >= 0 && rank < 5) ? kRanks[rank] : "";
}

// Thresholds on the stage score without the clear bonus; for example 60000 gives RANK_B and
// exactly 100000 gives RANK_S.
int32_t RankOfStageScore(int32_t stageScore) {
  if (stageScore < 10000) return RANK_D;
  if (stageScore < 50000) return RANK_C;
  if (stageScore < 75000) return RANK_B;
  if (stageScore < 100000) return RANK_A;
  return RANK_S;
}

StageResults ComputeStageResults() {
  StageResults r{};
  const int s = SavedStage();
  const int64_t life = static_cast<int64_t>(playerHp);  // truncated toward zero

  // The time allowance grows 1000 frames per stage. For stage 0 and a bossTime of 5000, time is
  // 3000 and the bonus is 30000; a boss taking longer than the allowance gives 0.
  const int64_t time = (static_cast<int64_t>(s) + 8) * 1000 - bossTime;
  r.timeBonus = time > 0 ? ClampToInt(time * 10) : 0;
  const int64_t noDamage = 50000 * static_cast<int64_t>(noDamageThisStage);
  const int64_t eliminated = 50000 * static_cast<int64_t>(eliminatedAllThisStage);

  r.stageScore = ClampToInt(r.timeBonus + static_cast<int64_t>(itemsCollected) * 10 +
                            static_cast<int64_t>(killCount) * 100 + life * 200 + comboBonusTotal + eliminated +
                            noDamage);
  // The running score gets a life term with a base of 50 + 50*s plus the time, eliminated and
  // no-damage bonuses. Kills, items and the combo bonus are not added here.
  score = ClampToInt(score + (life + 50 + 50 * s) * 200 + r.timeBonus + eliminated + noDamage);
  // The clear bonus is always part of the total, though its line is listed only when stageCleared
  // is set.
  r.total = ClampToInt(static_cast<int64_t>(r.stageScore) + (s + 1) * 10000);

  // The stage score without the clear bonus is compared with the stored total.
  r.newRecord = r.stageScore > saveData.stageHighScore[s];
  // The value stored is the total, clear bonus included.
  if (r.newRecord) saveData.stageHighScore[s] = r.total;
  r.rank = RankOfStageScore(r.stageScore);
  // The rank is overwritten on every clear, whether it is better or worse than the stored one.
  saveData.stageRank[s] = r.rank;
  const Kit::DateTime now = Kit::GetLocalDateTime();
  saveData.stageDate[s] = DateRecord{now.year, now.month, now.day, now.hour, now.minute, now.second};
  WriteSaveFile();

  // Must precede the AddLine calls, whose widths decide where each number is right-aligned.
  Kit::SetDefaultFontSize(24);
  if (killCount >= 1) AddLine(r, "Enemy Kill Score", ClampToInt(static_cast<int64_t>(killCount) * 100));
  if (itemsCollected >= 1) AddLine(r, "Collected Item Score", ClampToInt(static_cast<int64_t>(itemsCollected) * 10));
  if (comboBonusTotal > 0) AddLine(r, "Combo Bonus", comboBonusTotal);
  if (life > 0) AddLine(r, "Remaining Life Bonus", ClampToInt(life * 200));
  if (r.timeBonus > 0) AddLine(r, "Boss Kill Time Bonus", r.timeBonus);
  if (noDamageThisStage == 1) AddLine(r, "No Damage Bonus", 50000);
  if (eliminatedAllThisStage == 1) AddLine(r, "Eliminated All Bonus", 50000);
  if (stageCleared != 0) AddLine(r, "Stage Clear Bonus", (s + 1) * 10000);
  return r;
}

// Awards the bonus once per stage attempt. This requires that more than 90 frames have passed
// since the last wave, the boss frame has not been reached, and every spawned unit was killed. The
// save file is written only the first time the stage ever earns it.
void CheckEliminatedAll(int lastWaveFrame) {
  const int s = SavedStage();
  if (frameCounter <= lastWaveFrame + 90) return;
  // Also guards the bossRecords index, since SavedStage maps out-of-range stages to 0 but
  // bossRecords is indexed directly.
  if (stageIndex < 0 || stageIndex >= BOSS_RECORD_COUNT || frameCounter > bossRecords[stageIndex].bossFrame) return;
  if (eliminatedAllThisStage != 0 || killCount != spawnedEnemyTotal) return;
  eliminatedAllThisStage = 1;
  if (saveData.eliminatedAll[s] == 0) {
    saveData.eliminatedAll[s] = 1;
    WriteSaveFile();
  }
  eliminatedNotice.active = 1;
  eliminatedNotice.x = 1280;
  eliminatedNotice.y = 320;
  eliminatedNotice.age = 0;
  eliminatedNotice.alpha = 1.0f;
  soundRequest = 45;
  PlayRequestedSound();
}

// Each layer activates at most one sparkle per spawn frame, taking its first free record. Nothing
// here turns a sparkle off, so a layer stops spawning once all its records are live.
void DrawResultsBackground() {
  GameKit::SetBlendMode(0, 0);
  GameKit::SetDrawTint(32, 0, 128);
  GameKit::DrawImageStretched(0, 0, 1280, 720, dotWhiteImage, 1);
  GameKit::SetBlendMode(1, 128);
  GameKit::SetDrawTint(64, 0, 64);
  GameKit::DrawImageStretched(0, 0, 1280, 720, resultsShadowImage, 1);

  SparkleLayer* layers = Layers();
  for (int l = 2; l >= 0; --l) {  // near, middle, far
    SparkleLayer& layer = layers[l];
    if (frameCounter % layer.spawnEvery != 0) continue;
    for (int i = 0; i < layer.count; ++i) {
      Sparkle& p = layer.records[i];
      if (p.active != 0) continue;
      p.active = 1;
      p.x = Kit::RandomUpTo(1280);
      p.y = Kit::RandomUpTo(720);
      p.phase = 0;
      p.alpha = 0;
      p.scaleX = layer.base;
      p.scaleY = 2 * layer.base;
      break;
    }
  }

  GameKit::SetDrawTint(255, 255, 255);
  // Far layer first, so nearer sparkles are drawn on top.
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < layers[l].count; ++i) {
      const Sparkle& p = layers[l].records[i];
      if (p.active == 0) continue;
      GameKit::SetBlendMode(2, p.alpha);
      GameKit::DrawImageRotatedScaledXY(p.x, p.y, 32, 32, p.scaleX, p.scaleY, 0.0, eliminatedNotice.image, 1);
    }
  }
  for (int l = 0; l < 3; ++l) {
    SparkleLayer& layer = layers[l];
    for (int i = 0; i < layer.count; ++i) {
      Sparkle& p = layer.records[i];
      if (p.active == 0) continue;
      // The cosine has a 120-frame period and goes negative, which mirrors the picture and makes
      // it look as if it spins.
      p.scaleX = std::cos(p.phase / 60.0 * GAME_PI_D) * layer.base;
      p.phase += 1;
      // Alpha runs 0 to 192; for example at phase 30 it is (1 + 1) * 96 = 192, and at phase 90 it
      // is 0.
      p.alpha = static_cast<int>((std::sin(p.phase / 60.0 * GAME_PI_D) + 1.0) * 192 * 0.5);
      if (frameCounter % layer.driftEvery == 0) p.x -= 1;
      if (p.x < -32) p.x = 752;
    }
  }
}

// Works to a fixed frame timeline. The capture shrinks and spins toward (320, 205) until frame 59
// and is filtered at 60. The skirt slides in over 61 to 119 while the header drops and bounces
// from 121. The lines slide in from 121, then the total from 181, the rank bar from 211 and the
// rank picture from 271. Input ends the screen only from frame 440.
bool RunStageResults() {
  StageResults r = ComputeStageResults();
  const int s = SavedStage();

  frameCounter = 0;
  GameKit::SetBlendMode(0, 0);
  GameKit::SetDrawTint(255, 255, 255);
  musicSlot = MUSIC_VICTORY;
  // Captures the screen before anything here is drawn, so the snapshot holds the last play frame.
  Kit::CopyScreenToImage(0, 0, 1280, 720, snapshotScreens[s]);
  if (Kit::PumpMessages() != 0) return false;

  int centreX = 1281, centreY = 721;
  double shotScale = 1.0, shotAngle = 0.0;
  int skirtX = 1880;
  double skirtAngle = 0.0;
  int headerY = -64;
  double fallSpeed = 0.0;
  int totalX = 1280;
  int rankBarX = -512;
  double rankScale = 2.0;
  const int totalWidth = TextWidthOf(r.total);
  // Only six stage-number pictures exist; later stages draw none.
  const ObjectHandle stageNumber = s < 6 ? stageNumberImages[s] : -1;
  const ObjectHandle rankPicture = (r.rank >= 0 && r.rank < 5) ? rankImages[r.rank] : -1;

  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return false;
    PollActionsStep();
    const int t = frameCounter;

    DrawResultsBackground();
    GameKit::SetDrawTint(128, 128, 128);
    GameKit::SetBlendMode(0, 0);
    GameKit::DrawImageRotated(skirtX, 360, 1.12, skirtAngle, skirtImage, 1);
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::DrawImageRotated(centreX, centreY, shotScale, shotAngle, snapshotScreens[s], 0);
    GameKit::SetDrawTint(128, 128, 255);
    GameKit::DrawImage(760, headerY, stageClearImage, 1);
    GameKit::SetDrawTint(240, 240, 0);
    GameKit::DrawImage(970, headerY, stageNumber, 1);

    GameKit::SetDrawTint(255, 255, 255);
    for (int j = 0; j < r.lineCount; ++j) {
      const ResultLine& line = r.lines[j];
      if (line.active == 0) continue;
      const int y = 160 + 48 * j;
      GameKit::SetBlendMode(0, 0);
      GameKit::DrawTextLine(line.x, y, line.label, colourWhite);
      // Alpha is negative at counter 0 and reaches 170 at counter 30, so each number fades in as
      // its label slides.
      GameKit::SetBlendMode(2, line.counter * 9 - 100);
      DrawNumber(1220 - line.width, y, line.value);
    }
    GameKit::SetBlendMode(2, 255);
    GameKit::DrawImage(totalX, 620, totalScoreImage, 1);
    // Alpha turns positive at t 222 and passes 255 around t 253.
    GameKit::SetBlendMode(2, t * 8 - 1770);
    DrawNumber(1220 - totalWidth, 620, r.total);
    if (r.newRecord) {
      GameKit::SetDrawTint(255, 0, 0);
      GameKit::SetBlendMode(2, t * 8 - 1770);
      GameKit::DrawImageRotated(980, 640, 1.0, shotAngle, newRecordImage, 1);
    }
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::SetBlendMode(1, 255);
    GameKit::DrawImage(rankBarX, 540, rankBarImage, 1);
    GameKit::SetBlendMode(1, t * 4 - 1080);
    GameKit::DrawImageRotated(360, 520, rankScale, 0.0, rankPicture, 1);

    if (t < 60) {
      shotScale = 1.0 - t * 0.01;
      // Integer easing by a tenth of the gap. From 1281 the first step is (320 - 1281) / 10 = -96,
      // and it stalls within 9 pixels of the target.
      centreX += (320 - centreX) / 10;
      centreY += (205 - centreY) / 10;
      shotAngle = static_cast<double>(static_cast<float>(t) / 180.0f) * GAME_PI_D * 12.0;
    }
    if (t == 60) Kit::FilterImage(snapshotScreens[s], 0, -60, 7);
    if (t >= 61 && t <= 119) {
      skirtX += (1000 - skirtX) / 20;
      skirtAngle -= std::sin(t / 120.0 * GAME_PI_D) / 10.0;
    }
    if (t >= 121 && t <= 169) {
      fallSpeed += 2;
      headerY = static_cast<int>(headerY + fallSpeed);
      // Past y 64 the fall reverses at 0.7 of its speed, giving a damped bounce that stops at
      // frame 169.
      if (headerY > 64) fallSpeed = fallSpeed * -0.7;
    }
    if (t >= 121 && t <= 239) {
      for (int j = 0; j < r.lineCount; ++j) {
        ResultLine& line = r.lines[j];
        // Line j starts once t - 120 exceeds 10*j, so lines arrive 10 frames apart. Steps shrink
        // toward counter 25 and turn slightly rightward after it, a small overshoot back.
        if (line.counter < 30 && t - 120 > 10 * j) {
          line.x = static_cast<int>(line.x - std::cos(line.counter / 50.0 * GAME_PI_D) * 30.0);
          line.counter += 1;
        }
      }
    }
    if (t >= 181 && t <= 210) totalX = static_cast<int>(totalX - std::cos((t - 181) / 50.0 * GAME_PI_D) * 30.0);
    if (t >= 211 && t <= 269) rankBarX += (60 - rankBarX) / 10;
    // Jumps from 2.0 to 0.99 at t 271 and shrinks to 0.71 by t 299.
    if (t >= 271 && t <= 299) rankScale = 1.0 - (t - 270) / 100.0;

    DrawNotificationBanners();
    UpdateMusic();
    Kit::PresentFrame();
    pauseDebounce += 1;
    frameCounter += 1;
    // Wraps to 1000 rather than 0 so the frame-440 input gate stays open.
    if (frameCounter > 100000000) frameCounter = 1000;
    // Returns true only when the fade reports 0.
    if (frameCounter >= 440 && actionBits != 0) return FadeOutTransition() == 0;
    if (EscHeld()) return false;
    WaitFrameEnd(start);
  }
}

// Month, day, hour and minute are split into tens and units so they print with two digits, for
// example month 3 as "03"; seconds are not shown.
void FormatRecordDate(const DateRecord& d, char* text, size_t textSize) {
  std::snprintf(text, textSize, "%d/%d%d/%d%d/%d%d:%d%d", d.year, d.month / 10, d.month % 10, d.day / 10, d.day % 10,
                d.hour / 10, d.hour % 10, d.minute / 10, d.minute % 10);
}
