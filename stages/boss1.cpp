// Boss 1, the bouncing roller: one big rolling model that bounces at the heroine, stops to
// fire bullet rings, once wounded dozes under spinning stars and charges into the arena wall,
// and at the end chases her in fast bounces. Its life cycle (spawn, entrance, time-up and
// defeat) is the shared one of stages/boss_framework.
#include "stages/boss1.h"

#include <cmath>

#include "action/camera.h"
#include "action/effects.h"
#include "enemies/enemy_motion.h"
#include "enemies/field_objects.h"
#include "services/sound_manager.h"
#include "stages/boss_framework.h"
#include "stages/props_weather.h"
#include "state/boss_states.h"
#include "state/player_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

const BossStyle& Style() { return BOSS_STYLES[0]; }

constexpr float kLandingHeight = 210;
constexpr double kRollStep = 0.10471975451;        // pi / 30 of roll per bouncing frame
constexpr double kDazedRollStep = 0.07853981705283446;  // pi / 40 while dazed or charging
constexpr double kDazedTurnStep = 0.01570796282539966;  // pi / 200 toward the heroine
constexpr double kRollGravity = 0.05;   // states 2 and 9
constexpr double kChaseGravity = 0.1;   // state 7
constexpr double kLaunchFalloff = 0.1;  // the launch loses hitTimer x 10 x this per frame
constexpr float kRollSpeed = 10;
constexpr float kArenaSize = 25600;

constexpr int kRollFrames = 600;        // state 2 pauses after this
constexpr int kPauseRingFrame = 30;     // state 3 fires its ring on this frame
constexpr int kPauseFrames = 100;       // and rolls on after this
constexpr int kDazeFrames = 300;        // state 4 turns until this frame, then charges
constexpr float kChargeAcceleration = 1.5f;
constexpr float kChargeHurtSpeed = 45;  // the charge hurts above this speed
constexpr int kChargeHurtDelay = 30;    // and this many frames after its start or a finisher
constexpr int kChaseRingPeriod = 30;    // state 7 fires a ring every this many frames
constexpr float kStarSize = 250;
constexpr int kDangerZoneCount = 32;
constexpr float kDangerZoneHeight = 10;

constexpr float kChargeHp = 1500;  // below this the roller dozes and charges
constexpr float kChaseHp = 500;    // below this it chases

constexpr int kRingPattern = 103;  // an emitter that fires a ring of 32 bullets from the boss

enum Boss1Sound {
  kSoundSlam = 14,
  kSoundDangerZones = 18,
};

BossRecord& Boss() { return CurrentBossRecord(); }

// A new state with both clocks at 0.
void EnterState(BossRecord& boss, int state) {
  boss.state = state;
  boss.stateTimer = 0;
  boss.hitTimer = 0;
}

// The ring, the shake and the thud of the body meeting the floor or a wall.
void Thud(bool soundAtOnce) {
  SpawnRingAtBoss();
  StartCameraShake(1.0f);
  soundRequest = kSoundSlam;
  if (soundAtOnce) PlayRequestedSound();
}

// One frame of the bounce shared by the rolling, the chase and the time-up: fall by the bounce
// clock, land (re-aimed at the heroine), roll, and move with the launch speed of the bounce.
void BounceStep(double gravity, bool soundAtOnce) {
  BossRecord& boss = Boss();
  if (boss.pos.y > kLandingHeight) {
    boss.pos.y -= boss.hitTimer * 10 * gravity;
    boss.contactDamage = 0;
  }
  if (boss.pos.y < kLandingHeight) {
    boss.hitTimer = 0;
    boss.yaw = EnemyMotion::FacingYaw(boss.pos, playerPos);
    boss.contactDamage = 1;
    Thud(soundAtOnce);
  }
  boss.pitch += kRollStep;
  boss.pos.x += std::cos(-boss.yaw) * boss.speed;
  boss.pos.y += boss.speed * 10 - boss.hitTimer * 10 * kLaunchFalloff;
  boss.pos.z += std::sin(-boss.yaw) * boss.speed;
}

// Below the charge threshold the roller stops where it is and starts its dazed cycle.
bool WoundedToCharge(BossRecord& boss) {
  if (!(boss.hp < kChargeHp)) return false;
  EnterState(boss, BOSS1_CHARGING);
  boss.speed = 0;
  return true;
}

// State 3: hangs where it stopped, fires one ring, then rolls on.
void UpdateBoss1Pause() {
  BossRecord& boss = Boss();
  if (boss.stateTimer == kPauseRingFrame) StartBossEnemyGroup(kRingPattern, 1);
  if (boss.stateTimer > kPauseFrames) EnterState(boss, BOSS1_ROLLING);
  if (WoundedToCharge(boss)) soundRequest = kSoundSlam;
}

// State 4, step 1: a boss dazed in mid-air drops to the floor, without a bounce; one that
// the roll left below the floor is put on it at once.
void FallWhileDazed(BossRecord& boss) {
  if (boss.pos.y > kLandingHeight) boss.pos.y -= boss.hitTimer * 10 * kRollGravity;
  if (boss.pos.y < kLandingHeight) {
    SpawnRingAtBoss();
    StartCameraShake(1.0f);
    boss.pos.y = kLandingHeight;
  }
}

// State 4, step 9: each arena wall the charge reaches stops it there, fires a ring and starts
// a new daze; a corner counts twice.
void StopAtArenaWalls(BossRecord& boss) {
  struct Wall {
    float Vector3::*axis;
    bool beyondHigh;
  };
  static constexpr Wall kWalls[] = {
      {&Vector3::z, true},
      {&Vector3::z, false},
      {&Vector3::x, true},
      {&Vector3::x, false},
  };
  for (const Wall& wall : kWalls) {
    float& coordinate = boss.pos.*wall.axis;
    const bool hit = wall.beyondHigh ? coordinate > kArenaSize : coordinate < 0;
    if (!hit) continue;
    coordinate = wall.beyondHigh ? kArenaSize : 0;
    boss.speed = 0;
    boss.stateTimer = 0;
    StartBossEnemyGroup(kRingPattern, 1);
    Thud(true);
  }
}

// The entrance, the pause and the defeat are the update step's own; the rest are the named
// handlers. Tested in this order, each against the state the one before left.
void RunEntrance() { RunBossEntrance(); }
void RunDefeat() { RunBossDefeatSequence(); }

struct StateHandler {
  int state;
  void (*run)();
};
constexpr StateHandler kHandlers[] = {
    {BOSS1_ENTRANCE, RunEntrance},        {BOSS1_ROLLING, UpdateBoss1Entry},   {BOSS1_PAUSING, UpdateBoss1Pause},
    {BOSS1_CHARGING, UpdateBoss1Charge},  {BOSS1_CHASING, UpdateBoss1Pattern}, {BOSS1_DEFEAT, RunDefeat},
    {BOSS1_TIME_UP, UpdateBoss1TimeUp},
};

}  // namespace

// Spawns the roller on its frame, draws it, and ends the step as every boss does.
void SpawnAndDrawBoss1() {
  SpawnBossOnItsFrame(Style());
  DrawBossModel(Style());
  FinishBossDrawStep(Style());
}

// One frame of the roller: its state handlers in ascending order, so a move to a higher state
// runs that state's handler in the same frame, then the distance to the heroine.
void UpdateBoss1() {
  if (Boss().active != 1) return;
  for (const StateHandler& handler : kHandlers) {
    if (Boss().state == handler.state) handler.run();
  }
  MeasureBossPlayerDistance();
}

// State 2: bounces at the heroine for 600 frames, then pauses; wounded, it goes to its daze.
void UpdateBoss1Entry() {
  BossRecord& boss = Boss();
  BounceStep(kRollGravity, true);
  if (boss.stateTimer > kRollFrames) EnterState(boss, BOSS1_PAUSING);
  WoundedToCharge(boss);
}

// State 4: dazed under stars for 299 frames turning toward the heroine, then a charge that
// speeds up until a wall stops it and starts the daze again; badly wounded, the chase.
void UpdateBoss1Charge() {
  BossRecord& boss = Boss();
  FallWhileDazed(boss);
  boss.contactDamage = (boss.speed > kChargeHurtSpeed && boss.hitTimer > kChargeHurtDelay) ? 1 : 0;
  const double d = EnemyMotion::WrapAngle(EnemyMotion::FacingYaw(boss.pos, playerPos) - boss.yaw);
  if (boss.stateTimer == 1) StartFieldObjectGroupSized(FIELD_PATTERN_DAZED_STARS, 1, boss.pos, kStarSize);
  if (boss.stateTimer >= 1 && boss.stateTimer < kDazeFrames) {
    if (d > 0) boss.yaw += kDazedTurnStep;
    if (d < 0) boss.yaw -= kDazedTurnStep;
  }
  boss.pitch += kDazedRollStep;
  boss.pos.x += std::cos(-boss.yaw) * boss.speed;
  boss.pos.z += std::sin(-boss.yaw) * boss.speed;
  if (boss.stateTimer == kDazeFrames) {
    ClearDazedStars();
    // The zones lie along the coming charge.
    const Vector3 origin{boss.pos.x, kDangerZoneHeight, boss.pos.z};
    StartFieldObjectGroupFacing(FIELD_PATTERN_DANGER_ZONES, kDangerZoneCount, origin, static_cast<float>(-boss.yaw));
    soundRequest = kSoundDangerZones;
    PlayRequestedSound();
  }
  if (boss.stateTimer > kDazeFrames) boss.speed += kChargeAcceleration;
  StopAtArenaWalls(boss);
  if (boss.hp < kChaseHp) {
    ClearDazedStars();
    EnterState(boss, BOSS1_CHASING);
    boss.speed = kRollSpeed;
    soundRequest = kSoundSlam;
    PlayRequestedSound();
  }
}

// State 7: fast bounces at the heroine with a bullet ring every 30 frames, until the hit
// points run out and the defeat sequence begins in the same frame.
void UpdateBoss1Pattern() {
  BossRecord& boss = Boss();
  BounceStep(kChaseGravity, false);
  if (boss.stateTimer % kChaseRingPeriod == 0) StartBossEnemyGroup(kRingPattern, 1);
  if (boss.hp < 0) EnterBossDefeatState(Style());
}

// State 9: bounces on under the pulsing "TIME UP" until the defeat sequence takes over.
void UpdateBoss1TimeUp() {
  BounceStep(kRollGravity, false);
  RunBossTimeUp(Style());
}
