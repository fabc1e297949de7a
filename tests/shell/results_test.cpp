/*
 * Tests for the stage results and high-score screens. Each test sets global run state, such as
 * stage, kills, items, hp, boss time and the clear flags, and then calls ComputeStageResults,
 * CheckEliminatedAll or one of the screen loops. It then checks the returned results, the score
 * and the save file written to the data folder. Scripted key presses and present counts fix how
 * long the screens stay open and which scene they return.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/system.h"
#include "stages/common_assets.h"
#include "services/key_bindings.h"
#include "stages/results_screen.h"
#include "shell/screens.h"
#include "screen_fixture.h"
#include "state/combat_pools.h"

namespace {

class Results : public ScreenTest {
 protected:
  // Reads save.dat back into a record; the size is checked first, and the copy is capped at the
  // record's size so a wrong-sized file cannot overrun it.
  SaveRecord WrittenSave() {
    SaveRecord written{};
    const std::vector<uint8_t> bytes = ReadBytes(PathOf("save.dat"));
    EXPECT_EQ(bytes.size(), sizeof(SaveRecord));
    std::memcpy(&written, bytes.data(), std::min(bytes.size(), sizeof(written)));
    return written;
  }
  // True if the fake shell kit drew exactly this text at any point.
  bool Drawn(const std::string& text) {
    const auto& texts = FakeShellKit::Get().texts;
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(Results, StageScoreBonusesRankAndRecord) {
  struct Case {
    int stage;
    float hp;
    int kills, items, combo, bossTime;
    uint8_t noDamage, eliminated;
    int32_t storedHigh;
    // Expected:
    int32_t stageScore, total, rank;
    bool newRecord;
    int32_t storedAfter, scoreGain;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, 50.7f, 20, 30, 500, 3000, 0, 0, 0,
       62800, 72800, RANK_B, true, 72800, 70000,
       {"Enemy Kill Score", "Collected Item Score", "Combo Bonus", "Remaining Life Bonus", "Boss Kill Time Bonus",
        "Stage Clear Bonus"}},
      // A boss fight longer than (s + 8) x 1000 frames earns no time bonus.
      {1, 0.0f, 0, 0, 0, 9001, 1, 1, 0,
       100000, 120000, RANK_S, true, 120000, 120000,
       {"No Damage Bonus", "Eliminated All Bonus", "Stage Clear Bonus"}},
      {1, 0.0f, 0, 0, 0, 9000, 0, 0, 5,
       0, 20000, RANK_D, false, 5, 20000, {"Stage Clear Bonus"}},
      // A total above the stored one, but a stage score below it: no record.
      {2, 0.0f, 200, 0, 0, 99999, 0, 0, 40000,
       20000, 50000, RANK_C, false, 40000, 30000, {"Enemy Kill Score", "Stage Clear Bonus"}},
      {2, 100.0f, 0, 0, 0, 0, 0, 0, 40000,
       120000, 150000, RANK_S, true, 150000, 150000,
       {"Remaining Life Bonus", "Boss Kill Time Bonus", "Stage Clear Bonus"}},
  };
  for (const Case& c : cases) {
    stageIndex = c.stage;
    playerHp = c.hp;
    killCount = c.kills;
    itemsCollected = c.items;
    comboBonusTotal = c.combo;
    bossTime = c.bossTime;
    noDamageThisStage = c.noDamage;
    eliminatedAllThisStage = c.eliminated;
    stageCleared = 1;
    // A fixed starting score of 1000 makes the gain the difference from 1000.
    score = 1000;
    saveData.stageHighScore[c.stage] = c.storedHigh;
    saveData.stageRank[c.stage] = RANK_NONE;
    // An old stored date makes it visible that the clear writes the current date.
    saveData.stageDate[c.stage] = DateRecord{1999, 1, 1, 0, 0, 0};

    const StageResults r = ComputeStageResults();
    EXPECT_EQ(r.stageScore, c.stageScore) << c.stage;
    EXPECT_EQ(r.total, c.total) << c.stage;
    EXPECT_EQ(r.rank, c.rank) << c.stage;
    EXPECT_EQ(r.newRecord, c.newRecord) << c.stage;
    EXPECT_EQ(score, 1000 + c.scoreGain) << c.stage;
    std::vector<std::string> labels;
    for (int j = 0; j < r.lineCount; ++j) labels.emplace_back(r.lines[j].label);
    EXPECT_EQ(labels, c.labels);

    const SaveRecord written = WrittenSave();
    EXPECT_EQ(written.stageHighScore[c.stage], c.storedAfter);
    EXPECT_EQ(written.stageRank[c.stage], c.rank) << "every clear overwrites the rank";
    const Kit::DateTime now = Kit::GetLocalDateTime();
    EXPECT_EQ(written.stageDate[c.stage].year, now.year) << "and the date";
    EXPECT_EQ(written.stageDate[c.stage].month, now.month);
  }
}

TEST_F(Results, RanksAtTheirThresholds) {
  const std::pair<int32_t, int32_t> cases[] = {
      {-5, RANK_D},    {9999, RANK_D},  {10000, RANK_C}, {49999, RANK_C},  {50000, RANK_B},
      {74999, RANK_B}, {75000, RANK_A}, {99999, RANK_A}, {100000, RANK_S}, {5000000, RANK_S},
  };
  for (auto [stageScore, rank] : cases) EXPECT_EQ(RankOfStageScore(stageScore), rank) << stageScore;
}

TEST_F(Results, EliminatedAllCheck) {
  struct Case {
    int frame;
    int bossFrame;
    int kills, spawned;
    uint8_t already, storedFlag;
    bool succeeds, writes;
  };
  const Case cases[] = {
      {1091, 5000, 30, 30, 0, 0, true, true},
      {1091, 5000, 30, 30, 0, 1, true, false},   // the stored flag is already set
      {1090, 5000, 30, 30, 0, 0, false, false},  // not yet 90 frames after the last wave
      {5001, 5000, 30, 30, 0, 0, false, false},  // the boss has appeared
      {1091, 5000, 29, 30, 0, 0, false, false},
      {1091, 5000, 0, -1, 0, 0, false, false},   // after a retry from the boss
      {1091, 5000, 30, 30, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    // The save is removed first so that its existence afterwards shows whether this case wrote it.
    std::filesystem::remove(PathOf("save.dat"));
    stageIndex = 1;
    frameCounter = c.frame;
    bossRecords[1].bossFrame = c.bossFrame;
    killCount = c.kills;
    spawnedEnemyTotal = c.spawned;
    eliminatedAllThisStage = c.already;
    saveData.eliminatedAll[1] = c.storedFlag;
    eliminatedNotice.active = 0;
    const int sounds = Starts(45);
    // Called with 1000, so success needs frame 1091 or later (more than 1000 + 90), the boss frame
    // not yet passed, kills equal to a non-negative spawn total, and no earlier success this
    // stage.
    CheckEliminatedAll(1000);
    EXPECT_EQ(eliminatedAllThisStage == 1, c.succeeds || c.already) << c.frame;
    EXPECT_EQ(eliminatedNotice.active == 1, c.succeeds) << c.frame;
    EXPECT_EQ(Starts(45) - sounds, c.succeeds ? 1 : 0);
    // The save is written only when the check succeeds and the stored flag was not already set.
    EXPECT_EQ(std::filesystem::exists(PathOf("save.dat")), c.writes) << c.frame;
    if (c.writes) {
      EXPECT_EQ(WrittenSave().eliminatedAll[1], 1);
    }
    if (c.succeeds) {
      EXPECT_EQ(eliminatedNotice.x, 1280);
      EXPECT_EQ(eliminatedNotice.y, 320);
    }
  }
}

TEST_F(Results, RecordDateFormat) {
  const std::pair<DateRecord, const char*> cases[] = {
      {{2026, 3, 7, 9, 5, 59}, "2026/03/07/09:05"},
      {{2025, 12, 31, 23, 59, 0}, "2025/12/31/23:59"},
      {{2024, 10, 1, 0, 0, 0}, "2024/10/01/00:00"},
  };
  // Dates print zero-padded as year/month/day/hour:minute, without seconds.
  for (const auto& [date, text] : cases) {
    char out[64];
    FormatRecordDate(date, out, sizeof(out));
    EXPECT_STREQ(out, text);
  }
}

TEST_F(Results, RecordsScreenListsOnlyStoredStages) {
  // Only stage indices 0 and 2 hold records, so the screen must list STAGE 1 and STAGE 3 but not
  // STAGE 2.
  saveData.stageHighScore[0] = 72800;
  saveData.stageRank[0] = RANK_B;
  saveData.stageDate[0] = DateRecord{2026, 3, 7, 9, 5, 0};
  saveData.stageHighScore[2] = 120000;
  saveData.stageRank[2] = RANK_S;
  saveData.eliminatedAll[2] = 1;
  saveData.stageDate[2] = DateRecord{2026, 11, 23, 18, 40, 0};
  // Z at frame 30 is ignored; Z at frame 40 closes the screen, which takes 40 presents and plays
  // sound 4.
  Script({{KEY_Z, 30, 31}, {KEY_Z, 40, 41}});  // frame 30 is still too early
  const int presents = Presents();
  EXPECT_EQ(RunHighScoreScreen(), SCENE_TITLE);
  EXPECT_EQ(Presents() - presents, 40);
  EXPECT_EQ(Starts(4), 1);
  EXPECT_TRUE(Drawn("HIGH SCORE"));
  EXPECT_TRUE(Drawn("STAGE 1"));
  EXPECT_FALSE(Drawn("STAGE 2"));
  EXPECT_TRUE(Drawn("STAGE 3"));
  EXPECT_TRUE(Drawn(" 72800"));
  EXPECT_TRUE(Drawn("Rank B"));
  EXPECT_TRUE(Drawn("Rank S"));
  EXPECT_TRUE(Drawn("2026/03/07/09:05"));
  EXPECT_TRUE(Drawn("2026/11/23/18:40"));
  // Only stage index 2 has its eliminated flag set, so the label count reflects frames drawn for
  // that one stage.
  EXPECT_EQ(std::count(FakeShellKit::Get().texts.begin(), FakeShellKit::Get().texts.end(), "Eliminated ALL"), 41);
  for (const std::string& t : FakeShellKit::Get().texts) EXPECT_EQ(t.find("Final High Score"), std::string::npos);

  // X also returns to the title, playing sound 6, while Esc quits.
  Script({{KEY_X, 31, 32}});
  EXPECT_EQ(RunHighScoreScreen(), SCENE_TITLE);
  EXPECT_EQ(Starts(6), 1);
  Script({{KEY_ESCAPE, 3, 4}});
  EXPECT_EQ(RunHighScoreScreen(), SCENE_QUIT);
}

TEST_F(Results, ResultsScreenCannotBeLeftBefore440Frames) {
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  // Binds jump to Z so that the Z held from frame 0 is seen as a press on every frame.
  bindings[ACTION_JUMP] = Binding{-1, BINDING_KEY, KEY_Z, 0};
  ResetRunState();
  stageIndex = 0;
  stageCleared = 1;
  playerHp = 80;
  bossTime = 2000;
  killCount = itemsCollected = comboBonusTotal = 0;
  noDamageThisStage = eliminatedAllThisStage = 0;
  // Z held for 2000 frames must still keep the screen up for at least 440 presents and end within
  // 100 more, the fade included.
  Script({{KEY_Z, 0, 2000}});
  const int presents = Presents();
  EXPECT_TRUE(RunStageResults());
  EXPECT_GE(Presents() - presents, 440);
  EXPECT_LT(Presents() - presents, 440 + 101) << "440 frames, then the fade";
  EXPECT_EQ(WrittenSave().stageRank[0], RANK_A);  // 60000 + 16000
}

TEST_F(Results, ResultsScreenEndsOnAClosedWindowAfterRecording) {
  stageIndex = 0;
  stageCleared = 1;
  // A closed window ends the screen with false, but only after victory music is chosen and the
  // save is written.
  Kit::TestDriver::RequestWindowClose();
  EXPECT_FALSE(RunStageResults());
  EXPECT_EQ(musicSlot, MUSIC_VICTORY);
  EXPECT_TRUE(std::filesystem::exists(PathOf("save.dat")));
}

}  // namespace
