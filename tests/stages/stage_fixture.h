// Fixture of the stage tests: the tables the stage world touches back at zero, the game's
// kit calls recorded by FakeGameKit (so sounds and loads never reach a device), and
// RandomUpTo answered by a script (0 unless the test pushes draws).
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/fake_game_kit.h"
#include "tests/support/random_script.h"

namespace stage_test {

template <typename T, size_t N>
void ZeroTable(T (&table)[N]) {
  std::memset(static_cast<void*>(table), 0, sizeof(table));
}

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeGameKit::Install();
    ZeroTable(enemyGroups);
    ZeroTable(bulletGroups);
    ZeroTable(stageProps);
    ZeroTable(fieldObjectGroups);
    ZeroTable(fieldDecor);
    ZeroTable(snowFlakes);
    ZeroTable(lightParticles);
    ZeroTable(bossRecords);
    ZeroTable(smokePuffs);
    frameCounter = 0;
    stageIndex = 0;
    spawnedEnemyTotal = 0;
    killCount = 0;
    stageCleared = 0;
    // The eliminated-all notice stays out of these tests unless one asks for it, and no
    // save file is written: every stage counts as already eliminated in the records.
    eliminatedAllThisStage = 1;
    for (auto& flag : saveData.eliminatedAll) flag = 1;
    playerPos = {12800, 200, 6400};
    cameraPos = {12800, 700, 5400};
    cameraYaw = 1.57079631765;
    particleSpeed = static_cast<double>(0.7f);
    groundTint = {0.7f, 0.6f, 0.2f};
  }
  void TearDown() override { FakeGameKit::Uninstall(); }

  TestRandom::ScriptedRandom random_{{}, 0};
};

}  // namespace stage_test
