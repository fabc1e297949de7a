// Fixture of the heroine and camera tests: the play state at a stage's start (player on the
// floor in the middle of the near half, camera behind her), the recording kit fake for the
// sounds, and one play frame run in the stage loop's order with the given actions held.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "action/camera.h"
#include "action/melee.h"
#include "action/player_hit.h"
#include "action/player_motion.h"
#include "action/player_shots.h"
#include "platform/services.h"
#include "shell/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/fake_shell_kit.h"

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

class PlayTest : public ::testing::Test {
 public:
  void SetUp() override {
    FakeShellKit::Install();
    LoadSoundAssets();  // fake handles, so each effect's starts can be counted
    Kit::SeedRandom(12345);
    ResetPlay();
  }
  void TearDown() override {
    Kit::SetRandomSource(nullptr, nullptr);
    FakeShellKit::Uninstall();
  }

  // The play state as a stage leaves it once play has run a while: the heroine standing on
  // the floor (long enough to jump), not blinking, the melee ready, the camera behind her,
  // every pool empty.
  static void ResetPlay() {
    std::memset(playerShots, 0, sizeof(playerShots));
    std::memset(hitSparks, 0, sizeof(hitSparks));
    std::memset(slashArcs, 0, sizeof(slashArcs));
    std::memset(ringEffects, 0, sizeof(ringEffects));
    std::memset(smokePuffs, 0, sizeof(smokePuffs));
    std::memset(enemyGroups, 0, sizeof(enemyGroups));
    for (BossRecord& boss : bossRecords) boss = BossRecord{};
    itemStockNotice = NotificationBanner{};
    stageIndex = 0;
    frameCounter = 1000;
    actionBits = 0;
    soundRequest = 0;
    playerPos = Vector3{12800, 200, 6400};
    previousPlayerPos = playerPos;
    playerHeading = kHalfPi;
    relativeHeading = 0;
    playerSpeed = 0;
    playerVerticalSpeed = 0;
    platformRiseSpeed = 0;
    fallCounter = 100;
    jumpState = 0;
    dashState = 0;
    dashStateAge = 100;
    playerStamina = 100;
    playerHp = 100;
    playerState = 0;
    playerStateAge = 500;
    playerMotion = 0;
    playerMotionTime = 0;
    meleeStep = 0;
    meleeFrame = 100;
    cheeseStock = 3;
    cheeseCooldown = 500;
    itemGauge = 0;
    autoAim = 1;
    damageFlashAge = 100;
    noDamageThisStage = 1;
    score = 0;
    cameraYaw = kHalfPi;
    savedCameraYaw = kHalfPi;
    cameraPitch = 0;
    cameraPos = Vector3{12800, 700, 5400};
    shakeActive = 0;
    shakeAge = 100;
    shakeStrength = 1;
    shakeSavedPitch = 0;
    nearClip = 200;
    farClip = 51200;
  }

  // The counters the play frame's timer pass advances, for the records these Parts use.
  static void AdvanceCounters() {
    frameCounter += 1;
    shakeAge += 1;
    playerStateAge += 1;
    fallCounter += 1;
    meleeFrame += 1;
    damageFlashAge += 1;
    cheeseCooldown += 1;
    dashStateAge += 1;
    BossRecord& boss = bossRecords[stageIndex];
    if (boss.active == 1) {
      boss.stateTimer += 1;
      boss.hitTimer += 1;
    }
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
    AdvanceCounters();
    return goesOn;
  }

  // Starts of a sound effect so far (1..45).
  static int SoundStarts(int id) { return FakeShellKit::Get().sounds[soundHandles[id]].starts; }

  // An enemy unit in group g, slot s, made active at a point, graded by the lock-on.
  static EnemyUnit& PlaceUnit(int g, int s, Vector3 pos, int lockState) {
    enemyGroups[g].active = 1;
    EnemyUnit& unit = enemyGroups[g].units[s];
    unit.state = 2;
    unit.lockState = lockState;
    unit.pos = pos;
    const float dx = pos.x - playerPos.x, dz = pos.z - playerPos.z;
    unit.playerDistance = std::sqrt(dx * dx + dz * dz);
    unit.hp = unit.maxHp = 10;
    unit.radius = 100;
    return unit;
  }

  std::function<void()> combat;
};
