// Fixture of the heroine and camera tests: the shared quiet play state with her standing long
// enough to jump and the camera behind her, a log of the sounds played, and one play frame
// run in the stage loop's order with the given actions held.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "action/camera.h"
#include "action/frame_timers.h"
#include "action/melee.h"
#include "action/player_hit.h"
#include "action/player_motion.h"
#include "action/player_shots.h"
#include "platform/services.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/action/action_fixture.h"

constexpr double kHalfPi = 1.57079631765;
constexpr double kGamePi = 3.1415926353;

constexpr int Bit(int action) { return 1 << action; }
constexpr int kLeftKey = Bit(ACTION_LEFT_MOVE);
constexpr int kRightKey = Bit(ACTION_RIGHT_MOVE);
constexpr int kFrontKey = Bit(ACTION_FRONT_MOVE);
constexpr int kBackKey = Bit(ACTION_BACK_MOVE);
constexpr int kJumpKey = Bit(ACTION_JUMP);
constexpr int kDashKey = Bit(ACTION_DASH);
constexpr int kRodKey = Bit(ACTION_ROD_ATTACK);
constexpr int kShotKey = Bit(ACTION_SHOT_ATTACK);

class HeroineTest : public ::testing::Test {
 public:
  void SetUp() override {
    Kit::SeedRandom(12345);
    ResetPlay();
  }
  void TearDown() override { Kit::SetRandomSource(nullptr, nullptr); }

  // The shared quiet play state, plus what these Parts read: on the floor long enough to
  // jump, not blinking, the cheese cooled down, the camera behind her, the effect tables
  // these Parts fill empty.
  static void ResetPlay() {
    ActionTest::ResetPlayState();
    std::memset(slashArcs, 0, sizeof(slashArcs));
    std::memset(ringEffects, 0, sizeof(ringEffects));
    std::memset(smokePuffs, 0, sizeof(smokePuffs));
    itemStockNotice = NotificationBanner{};
    relativeHeading = 0;
    fallCounter = 100;
    dashStateAge = 100;
    playerMotion = 0;
    cheeseCooldown = 500;
    noDamageThisStage = 1;
    savedCameraYaw = kHalfPi;
    cameraPos = Vector3{12800, 700, 5400};
    shakeActive = 0;
    shakeAge = 100;
    shakeStrength = 1;
    shakeSavedPitch = 0;
    nearClip = 200;
    farClip = 51200;
  }

  // One play frame with these actions held, in the stage loop's order; `combat` stands where
  // the combat pass runs. Returns the down-state pass's result.
  bool Frame(int bits) {
    actionBits = bits;
    UpdateGameplayCamera();
    UpdatePlayer();
    if (combat) combat();
    UpdatePlayerShots();
    DrawPlayerShots();
    LungeTowardTarget();
    UpdateDrawHitSparks();
    const bool goesOn = UpdatePlayerDownState();
    AdvanceFrameTimers();
    return goesOn;
  }

  // Starts of a sound effect so far (1..45).
  int SoundStarts(int id) const {
    return static_cast<int>(std::count(sounds.Played().begin(), sounds.Played().end(), id));
  }

  // A living unit in group g, slot s, graded by the lock-on, its distance measured.
  static EnemyUnit& PlaceUnit(int g, int s, Vector3 pos, int lockState) {
    EnemyUnit& unit = ActionTest::PlaceUnit(g, s, pos);
    unit.lockState = lockState;
    const float dx = pos.x - playerPos.x, dz = pos.z - playerPos.z;
    unit.playerDistance = std::sqrt(dx * dx + dz * dz);
    return unit;
  }

  ActionTest::SoundLog sounds;
  std::function<void()> combat;
};
