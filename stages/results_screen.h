// The stage results: what a clear is worth, and the records it leaves in "save.dat".
#pragma once
#include <cstddef>
#include <cstdint>

#include "state/saved_records.h"

constexpr int RESULT_LINE_COUNT = 8;
constexpr int RESULT_LABEL_SIZE = 256;

struct ResultLine {
  int32_t x;
  int32_t active;
  int32_t counter;  // slide counter
  int32_t value;
  int32_t width;    // width of the value's text
  char label[RESULT_LABEL_SIZE];
};

struct StageResults {
  int32_t timeBonus;
  int32_t stageScore;
  int32_t total;  // stage score with the clear bonus
  int32_t rank;
  bool newRecord;
  int lineCount;
  ResultLine lines[RESULT_LINE_COUNT];
};

// The results of the stage just cleared (stageIndex): adds the bonuses to score, stores
// the rank, the date and a new high score in saveData and writes "save.dat".
StageResults ComputeStageResults();
// Rank by stage score.
int32_t RankOfStageScore(int32_t stageScore);
// The records screen's date text: year/MM/DD/HH:MM.
void FormatRecordDate(const DateRecord& date, char* text, size_t textSize);
// The rank's text ("Rank S" to "Rank D"; empty outside 0..4).
const char* RankText(int32_t rank);
// A number in white at (x, y), after a space.
void DrawNumber(int x, int y, int32_t value);

// The eliminated-all check after the last wave.
void CheckEliminatedAll(int lastWaveFrame);
// The results screen of the stage just cleared: false when the game is to quit.
bool RunStageResults();
void DrawResultsBackground();
