// The two binary records kept in the per-user folder: the settings ("config.dat") and the
// records of play ("save.dat"). Their in-memory layout is their on-disk layout.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t SCREEN_MODE_FULL = 16;
constexpr int32_t SCREEN_MODE_WINDOW = 17;
constexpr int32_t AIM_MODE_HOLD = 18;
constexpr int32_t AIM_MODE_TOGGLE = 19;

enum RankValue : int32_t { RANK_S = 0, RANK_A = 1, RANK_B = 2, RANK_C = 3, RANK_D = 4, RANK_NONE = 5 };

constexpr int SAVED_STAGE_COUNT = 7;

struct ConfigRecord {
  uint8_t talkScenes;       // 1 talk scenes on
  uint8_t tutorialPending;  // 1 the story starts with the tutorial
  uint8_t reserved2[2];
  int32_t screenMode;  // SCREEN_MODE_FULL or SCREEN_MODE_WINDOW
  int32_t reserved8;
  int32_t aimMode;  // AIM_MODE_HOLD or AIM_MODE_TOGGLE
  float bgmVolume;  // 0..1
  float seVolume;   // 0..1
  double windowScale;
};
static_assert(sizeof(ConfigRecord) == 32);
static_assert(offsetof(ConfigRecord, screenMode) == 4);
static_assert(offsetof(ConfigRecord, aimMode) == 12);
static_assert(offsetof(ConfigRecord, bgmVolume) == 16);
static_assert(offsetof(ConfigRecord, windowScale) == 24);

struct DateRecord {
  int32_t year, month, day, hour, minute, second;
};
static_assert(sizeof(DateRecord) == 24);

struct SaveRecord {
  uint8_t trophyFlags[10];
  uint8_t eliminatedAll[SAVED_STAGE_COUNT];
  uint8_t reserved17[3];
  int32_t reserved20;
  int32_t accumulatedScore;
  int32_t stageHighScore[SAVED_STAGE_COUNT];
  int32_t stageRank[SAVED_STAGE_COUNT];
  int32_t finalHighScore;
  int32_t finalRank;
  DateRecord stageDate[SAVED_STAGE_COUNT];
  uint8_t reserved260[24];
};
static_assert(sizeof(SaveRecord) == 284);
static_assert(offsetof(SaveRecord, accumulatedScore) == 24);
static_assert(offsetof(SaveRecord, stageHighScore) == 28);
static_assert(offsetof(SaveRecord, stageRank) == 56);
static_assert(offsetof(SaveRecord, finalHighScore) == 84);
static_assert(offsetof(SaveRecord, stageDate) == 92);
static_assert(offsetof(SaveRecord, reserved260) == 260);

extern ConfigRecord config;
extern SaveRecord saveData;
