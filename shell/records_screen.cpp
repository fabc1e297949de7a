// The records screen: each stage's high score with its rank and date, and the final one.
#include <cstdio>

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/system.h"
#include "services/frame_loop.h"
#include "services/kit_adapter.h"
#include "services/sound_manager.h"
#include "shell/screens.h"
#include "stages/results_screen.h"
#include "state/asset_tables.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

// Each stage with a positive high score gets its own row, 48 pixels apart from y 160. Rows slide
// in from x 1280 towards 120 by a tenth of the gap per step (1280, then 1164, then 1059), row i
// starting after frame 10*i, for up to 300 steps or until frame 900.
int RunHighScoreScreen() {
  frameCounter = 0;
  int k = 0;
  int rowX[SAVED_STAGE_COUNT];
  int rowCounter[SAVED_STAGE_COUNT];
  char labels[SAVED_STAGE_COUNT][24];
  for (int i = 0; i < SAVED_STAGE_COUNT; ++i) {
    std::snprintf(labels[i], sizeof(labels[i]), "STAGE %d", i + 1);
    rowX[i] = 1280;
    rowCounter[i] = 0;
  }
  ShellKit::SetDefaultFontSize(24);

  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return SCENE_TITLE;
    DrawStripeBackground();
    ShellKit::SetDrawTint(255, 255, 255);
    ShellKit::SetBlendMode(0, 0);
    ShellKit::DrawTextLine(80, 40, colourWhite, "HIGH SCORE");

    for (int i = 0; i < SAVED_STAGE_COUNT; ++i) {
      if (saveData.stageHighScore[i] <= 0) continue;
      const int y = 160 + 48 * i;
      ShellKit::SetBlendMode(0, 0);
      ShellKit::DrawTextLine(rowX[i], y, colourWhite, labels[i]);
      // Only the score number fades in, at strength 9 per step of its row's counter minus 100,
      // which stays negative until the counter reaches 12.
      ShellKit::SetBlendMode(2, rowCounter[i] * 9 - 100);
      DrawNumber(300, y, saveData.stageHighScore[i]);
      ShellKit::DrawTextLine(480, y, colourWhite, RankText(saveData.stageRank[i]));
      if (saveData.eliminatedAll[i] == 1) ShellKit::DrawTextLine(640, y, colourWhite, "Eliminated ALL");
      char date[96];
      FormatRecordDate(saveData.stageDate[i], date, sizeof(date));
      ShellKit::DrawTextLine(900, y, colourWhite, date);
    }
    if (frameCounter < 900) {
      for (int i = 0; i < SAVED_STAGE_COUNT; ++i) {
        if (rowCounter[i] < 300 && frameCounter > 10 * i) {
          rowCounter[i] += 1;
          rowX[i] = static_cast<int>(static_cast<float>(rowX[i]) + static_cast<float>(120 - rowX[i]) / 10.0f);
        }
      }
    }
    if (frameCounter > 30 && saveData.finalHighScore > 0) {
      char text[48];
      std::snprintf(text, sizeof(text), "Final High Score: %d", saveData.finalHighScore);
      ShellKit::DrawTextLine(120, 600, colourWhite, text);
      ShellKit::DrawTextLine(640, 600, colourWhite, RankText(saveData.finalRank));
    }
    // Input is read only after 30 frames, counted by k. X or pad button 1 and Z or pad button 0
    // both return to the title and differ only in the sound they request.
    if (k > 30) {
      const int pad = Kit::ReadPadBits(1);
      if (keyState[KEY_X] == 1 || (pad & PAD_BUTTON_1) != 0) {
        soundRequest = 6;
        PlayRequestedSound();
        return SCENE_TITLE;
      }
      if (keyState[KEY_Z] == 1 || (pad & PAD_BUTTON_0) != 0) {
        soundRequest = 4;
        PlayRequestedSound();
        return SCENE_TITLE;
      }
    }
    PlayRequestedSound();
    Kit::PresentFrame();
    frameCounter += 1;
    k += 1;
    // Esc returns SCENE_QUIT, while a closed window, through BeginFrame, returns SCENE_TITLE.
    if (EscHeld()) return SCENE_QUIT;
    WaitFrameEnd(start);
  }
}
