// The heroine's control and motion, once per play frame: her actions masked by her state,
// the recovery cheese and item gauge, the dash and dodge, running and turning relative to
// the camera, the single and double jump, the melee start, speed decay, gravity, the floor
// and the arena edges; then her shadow, her motion model and the recovery ring.
#include "action/player_motion.h"

#include <cmath>

#include "action/action_bits.h"
#include "action/angles.h"
#include "action/effects.h"
#include "action/melee.h"
#include "model/animation.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "services/game_kit.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

// Threshold of both turning rules, and the manual rule's turn per frame.
constexpr double kTurnThreshold = 0.251327410824;
// Threshold and turn per frame of the dash's fine steering.
constexpr double kSteerThreshold = 0.0157079631765;
// The diagonal tests are centred pi/100 off their targets; their snaps use the targets.
constexpr double kNearDiagonal = 0.8168140552174379;
constexpr double kFarDiagonal = 2.324778580082562;
constexpr double kSideBound = 1.6022122140424377;
constexpr double kDiagonalBound = 2.387610372867438;

constexpr int kLeft = 1 << ACTION_LEFT_MOVE;
constexpr int kRight = 1 << ACTION_RIGHT_MOVE;
constexpr int kFront = 1 << ACTION_FRONT_MOVE;
constexpr int kBack = 1 << ACTION_BACK_MOVE;

constexpr float kRunSpeed = 40.0f;
constexpr float kSpeedDecay = 2.5f;
constexpr float kDashStopSpeed = 60.0f;
constexpr float kDashStopDecay = 0.75f;
constexpr int kCheeseCooldown = 120;
constexpr int kRecoveryRingFrames = 128;
constexpr int kItemGaugeFull = 1000;
constexpr int kMaxCheeseStock = 9;

bool AllHeld(int keys) { return (actionBits & keys) == keys; }

// One of the eight direction blocks shared by the turning rules and the dash's fine
// steering. ask holds the block's two tests as written: it returns the direction of the turn
// the first test that holds asks for (+1 or -1), or 0 when neither holds.
struct DirectionBlock {
  int keys;            // all of these held
  int snapBlockers;    // the snap needs none of these held (the perpendicular keys of a
                       // single-direction block; 0 for a diagonal, which always snaps)
  double target;       // t; the BACK block's is +pi or -pi by the side r is on
  bool targetBySide;
  double snapOffset;   // the snap sets the heading to cameraYaw + this
  int wrapSense;       // automatic aim only: +1 adds a turn to r below wrapAt, -1 takes a
  double wrapAt;       // turn from r above it, 0 leaves r alone
  int (*ask)(double r, double threshold);
  int motion;          // the strafing motion of a single-direction block, -1 for diagonals
};

constexpr DirectionBlock kBlocks[] = {
    {kFront, kLeft | kRight, 0.0, false, 0.0, 0, 0.0,
     [](double r, double T) { return r < -T ? +1 : r > T ? -1 : 0; }, MOTION_WALK},
    {kBack, kLeft | kRight, PI_D, true, -PI_D, 0, 0.0,
     [](double r, double T) { return (r - PI_D < -T && r >= 0) ? +1 : (r + PI_D > T && r < 0) ? -1 : 0; },
     MOTION_SHOT_BACK},
    {kRight, kFront | kBack, -HALF_PI_D, false, -HALF_PI_D, -1, HALF_PI_D,
     [](double r, double T) {
       return (r + HALF_PI_D > T && r <= kSideBound) ? -1 : (r + HALF_PI_D < -T || r > HALF_PI_D) ? +1 : 0;
     },
     MOTION_SHOT_RIGHT},
    {kLeft, kFront | kBack, HALF_PI_D, false, HALF_PI_D, +1, -HALF_PI_D,
     [](double r, double T) {
       return (r - HALF_PI_D < -T && r >= -kSideBound) ? +1 : (r - HALF_PI_D > T || r < -HALF_PI_D) ? -1 : 0;
     },
     MOTION_SHOT_LEFT},
    {kLeft | kFront, 0, QUARTER_PI_D, false, QUARTER_PI_D, +1, -THREE_QUARTER_PI_D,
     [](double r, double T) {
       return (r - kNearDiagonal < -T && r >= -kDiagonalBound)   ? +1
              : (r - kNearDiagonal >= T || r < -kDiagonalBound) ? -1
                                                                 : 0;
     },
     -1},
    {kRight | kFront, 0, -QUARTER_PI_D, false, -QUARTER_PI_D, -1, THREE_QUARTER_PI_D,
     [](double r, double T) {
       return (r + kNearDiagonal > T && r <= kDiagonalBound)    ? -1
              : (r + kNearDiagonal < -T || r > kDiagonalBound) ? +1
                                                                : 0;
     },
     -1},
    {kLeft | kBack, 0, THREE_QUARTER_PI_D, false, THREE_QUARTER_PI_D, +1, -QUARTER_PI_D,
     [](double r, double T) {
       return (r - kFarDiagonal < -T && r >= -kNearDiagonal)      ? +1
              : (r - kFarDiagonal > T || r < -QUARTER_PI_D) ? -1
                                                             : 0;
     },
     -1},
    {kRight | kBack, 0, -THREE_QUARTER_PI_D, false, -THREE_QUARTER_PI_D, -1, QUARTER_PI_D,
     [](double r, double T) {
       return (r + kFarDiagonal > T && r <= kNearDiagonal)        ? -1
              : (r + kFarDiagonal < -T || r > kNearDiagonal) ? +1
                                                              : 0;
     },
     -1},
};

bool IsSingleDirection(const DirectionBlock& b) { return b.snapBlockers != 0; }

// Runs one block whose keys are held: wraps r first where asked (the wrapped value is
// stored and seen by every later block), tests, and snaps the heading when neither test
// holds. Returns the direction of the turn asked for, 0 for none.
int RunDirectionBlock(const DirectionBlock& b, double threshold, bool wrap) {
  if (wrap) {
    const double r = relativeHeading;
    if (b.wrapSense > 0 && r < b.wrapAt) relativeHeading = static_cast<float>(r + TWO_PI_D);
    if (b.wrapSense < 0 && r > b.wrapAt) relativeHeading = static_cast<float>(r - TWO_PI_D);
  }
  const double r = relativeHeading;
  const int direction = b.ask(r, threshold);
  if (direction == 0 && (actionBits & b.snapBlockers) == 0) playerHeading = cameraYaw + b.snapOffset;
  return direction;
}

double TargetOf(const DirectionBlock& b, double r) { return b.targetBySide && r < 0 ? -b.target : b.target; }

// Every change of the dash state starts its age again.
void SetDashState(int state) {
  if (dashState == state) return;
  dashState = state;
  dashStateAge = 0;
}

// The dash's direction from the move keys relative to the camera, each later rule winning;
// no key keeps the heading.
void AimDashByKeys() {
  struct Rule {
    int keys;
    double offset;
  };
  static constexpr Rule kRules[] = {
      {kFront, 0.0},
      {kBack, -PI_D},
      {kLeft, HALF_PI_D},
      {kRight, -HALF_PI_D},
      {kLeft | kFront, QUARTER_PI_D},
      {kRight | kFront, -QUARTER_PI_D},
      {kLeft | kBack, THREE_QUARTER_PI_D},
      {kRight | kBack, -THREE_QUARTER_PI_D},
  };
  for (const Rule& rule : kRules) {
    if (AllHeld(rule.keys)) playerHeading = cameraYaw + rule.offset;
  }
}

// The white ring that stands up behind her as the dash bursts off, with 32 sparks.
void OpenDashRing() {
  for (RingEffect& ring : ringEffects) {
    if (ring.kind != 0) continue;
    ring.kind = 1;
    ring.frame = 1;  // as every ring starts; its sparks divide by the frame
    ring.yaw = static_cast<float>(HALF_PI_D - playerHeading);
    ring.pitch = static_cast<float>(HALF_PI_D);
    ring.size = 600.0f;
    ring.position = playerPos;
    ring.colour = Kit::MakeFloatColor(1, 1, 1, 1);
    for (RingSpark& spark : ring.sparks) {
      spark.active = 1;
      spark.speed = static_cast<float>(Kit::RandomUpTo(5) * 50);
      spark.pitch = static_cast<float>(Kit::RandomUpTo(624)) / 100.0f;
      spark.yaw = static_cast<float>(Kit::RandomUpTo(624)) / 100.0f;
      spark.size = 30.0f;
      spark.position = ring.position;
    }
    return;
  }
}

// The slowing-down of a dash (states 3 and 4), with its motion.
void StepDashStop(int motion) {
  playerSpeed -= kDashStopDecay;
  playerMotion = motion;
  if (dashStateAge % 2 == 0 && jumpState == 0) SpawnDustRight();
  if (playerSpeed < 1.0f) SetDashState(0);
}

// Leaves a dash for its slowing-down state, which takes its first step in the same frame.
void StopDash(int stopState, int motion) {
  SetDashState(stopState);
  playerSpeed = kDashStopSpeed;
  StepDashStop(motion);
}

// The dash's fine steering: the same blocks as the manual rule with a small threshold; each
// turn is taken at once. Single directions steer only the sustained dash.
void SteerDash() {
  for (const DirectionBlock& b : kBlocks) {
    if (!AllHeld(b.keys) || (IsSingleDirection(b) && dashState != 2)) continue;
    playerHeading += kSteerThreshold * RunDirectionBlock(b, kSteerThreshold, false);
  }
}

// A recovery cheese: every 121 frames at most, while one is in stock.
void EatCheese() {
  if (!ActionHeld(ACTION_RECOVERY_CHEESE) || cheeseCooldown <= kCheeseCooldown || cheeseStock <= 0) return;
  playerHp += 100.0f;  // the combat pass clamps it later in the frame
  cheeseStock -= 1;
  cheeseCooldown = 0;
  SpawnSparkleBurst(playerPos, 200.0f, 50.0f);
}

// A full item gauge turns into a cheese, or into points once nine are in stock.
void CashItemGauge() {
  if (itemGauge <= kItemGaugeFull) return;
  if (cheeseStock >= kMaxCheeseStock) {
    score += 50000;
  } else {
    itemStockNotice.active = 1;
    itemStockNotice.x = 1280;
    itemStockNotice.y = 320;
    itemStockNotice.age = 0;
    itemStockNotice.alpha = 1.0f;
    soundRequest = 45;
    PlayRequestedSound();
    cheeseStock += 1;
  }
  itemGauge = 0;
}

// The heading relative to the camera, wrapped into -pi..pi.
void UpdateRelativeHeading() {
  relativeHeading = WrapAngleSingle(static_cast<float>(playerHeading - cameraYaw));
}

// Take-off: JUMP after more than 10 frames on the ground; it cancels a melee step.
void StartJump() {
  if (!ActionHeld(ACTION_JUMP) || meleeStep == MELEE_FINISHER || playerState >= PLAYER_KNOCKBACK || jumpState != 0) return;
  if (fallCounter <= 10) return;
  jumpState = 1;
  fallCounter = 0;
  SpawnRingAtPlayer();
  if (meleeStep >= 1) {
    meleeStep = 0;
    meleeFrame = 0;
  }
}

// The jump states: held or released, first or second jump, and the rise they give.
void UpdateJumpStates() {
  if (jumpState < 1) return;
  playerMotion = MOTION_ROLL;
  const bool jump = ActionHeld(ACTION_JUMP);
  if (jumpState == 1 && !jump) jumpState = 2;
  if (jumpState == 2 && jump && meleeStep != MELEE_FINISHER) {
    // The second jump: gravity starts again and the melee chain is dropped.
    fallCounter = 0;
    meleeStep = 0;
    meleeFrame = 0;
    jumpState = 3;
  }
  if (jumpState == 3 && !jump) jumpState = 4;
  switch (jumpState) {
    case 1: playerVerticalSpeed = platformRiseSpeed + 50.0f; break;
    case 2: playerVerticalSpeed = platformRiseSpeed + 30.0f; break;
    case 3: playerVerticalSpeed = platformRiseSpeed * 0.5f + 50.0f; break;
    case 4: playerVerticalSpeed = platformRiseSpeed * 0.5f + 30.0f; break;
    default: playerVerticalSpeed = 0.0f; break;
  }
  if (fallCounter > 10) playerMotion = dashState == 1 ? MOTION_ROLL : MOTION_FALL;
}

// Speed loses 2.5 a frame toward 0; she moves only while it is above 2.5 either way.
void ApplySpeed() {
  if (playerSpeed > 0) {
    playerSpeed -= kSpeedDecay;
  } else if (playerSpeed < 0) {
    playerSpeed += kSpeedDecay;
  }
  if (playerSpeed > kSpeedDecay || playerSpeed < -kSpeedDecay) {
    playerPos.x = static_cast<float>(playerPos.x + std::cos(playerHeading) * playerSpeed);
    playerPos.z = static_cast<float>(playerPos.z + std::sin(playerHeading) * playerSpeed);
  }
}

// Rise, gravity and the floor. The floor test follows gravity as a second test in the same
// frame, so she never stays below the floor. Talk frames keep the platform's rise speed.
void ApplyVerticalMotion(bool landingClearsRise) {
  playerPos.y += playerVerticalSpeed;
  if (playerPos.y > PLAYER_GROUND_Y) {
    playerPos.y = static_cast<float>(playerPos.y - fallCounter * 10 * 0.2);
    // Melee swings slow the fall to three quarters.
    if (meleeStep >= 1 && meleeStep <= 6) playerPos.y = static_cast<float>(playerPos.y - fallCounter * (-10) * 0.125);
    if (meleeStep == MELEE_FINISHER && meleeFrame == 1) fallCounter = 12;
  }
  if (playerPos.y < PLAYER_GROUND_Y) {
    playerPos.y = PLAYER_GROUND_Y;
    jumpState = 0;
    fallCounter = 0;
    playerVerticalSpeed = 0.0f;
    if (landingClearsRise) platformRiseSpeed = 0.0f;
    SpawnRingAtPlayer();
  }
}

// The arena's walls push her back in and glow where she touched.
void KeepInsideArena() {
  // z first (axis 0), then x (axis 1); the far wall before the near one.
  const struct {
    float* coordinate;
    int axis;
  } kEdges[] = {{&playerPos.z, 0}, {&playerPos.x, 1}};
  for (const auto& edge : kEdges) {
    for (const float wall : {ARENA_SIZE, 0.0f}) {
      const bool outside = wall > 0.0f ? *edge.coordinate > wall : *edge.coordinate < wall;
      if (!outside) continue;
      *edge.coordinate = wall;
      edgeAxis = edge.axis;
      SpawnPlayerAuraRing(edge.axis);
    }
  }
}

// The green ring that scrolls up around her for 128 frames after a cheese.
void DrawRecoveryRing() {
  if (cheeseCooldown >= kRecoveryRingFrames) return;
  const ObjectHandle ring = recoverRingModel;
  const int frames = Kit::GetModelFrameCount(ring);
  for (int frame = 0; frame < frames; ++frame) {
    const float scroll = static_cast<float>(cheeseCooldown * 0.01);
    Kit::SetFrameUvTransform(ring, frame, 0.0f, scroll, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  }
  GameKit::SetMaterialEmissiveColor(ring, 0, Kit::MakeFloatColor(0, 1, 0, 1));
  GameKit::SetMaterialBlendMode(ring, 0, 2);
  Kit::SetMaterialBlendParam(ring, 0, 255 - 2 * cheeseCooldown);
  GameKit::SetModelPosition(ring, Vector3{playerPos.x, playerPos.y + 50.0f, playerPos.z});
  GameKit::SetModelScale(ring, Vector3{100, 100, 100});
  GameKit::SetModelRotationXYZ(ring, Vector3{0, 0, 0});
  GameKit::DrawModel(ring);
}

// Standing still unless she swings; shooting shows the shot pose.
void SetBaseMotion(bool withShotPose) {
  if (meleeStep == 0 && playerState < PLAYER_KNOCKBACK) playerMotion = MOTION_STAND;
  if (withShotPose && ActionHeld(ACTION_SHOT_ATTACK) && playerState < PLAYER_KNOCKBACK) playerMotion = MOTION_SHOT;
}

}  // namespace

// The motions' files are named after the player model with a part per motion. Only these
// parts are known; the folder and the "tirw_02h" stem follow the player model's own file.
std::string PlayerMotionFilePath(int index) {
  static const char* const kParts[PLAYER_MOTION_FILE_COUNT] = {
      "_00_stand",    "_01_walk",     "_02_roll",        "_03_fall",     "_attack1",     "_attack2",
      "_attack3",     "_attack4",     "_attack1_wait",   "_attack2_wait", "_attack3_wait", "_walk_shot_Back",
      "_walk_shot_L", "_walk_shot_R", "_dash",           "_dash_stop",   "_landing",     "_shot",
      "_dieing2",     "_dead2",       "_blown_off2",     "_stand_up2"};
  if (index < 0 || index >= PLAYER_MOTION_FILE_COUNT) return {};
  return std::string("Vyk/3D_models/Player/tirw_02h") + kParts[index] + ".mv1";
}

EnemyUnit* FindLockedUnit(int minLock, bool living) {
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (EnemyUnit& unit : group.units) {
      if (unit.lockState >= minLock && (!living || unit.state >= 1)) return &unit;
    }
  }
  return nullptr;
}

// The play frame's update of the heroine, in a fixed order.
void UpdatePlayer() {
  previousPlayerPos = playerPos;
  // No action counts while she is knocked back or down, or while a boss's entrance or death
  // holds the camera; later code of the frame sees the masked bits too.
  const int bossCamera = bossRecords[stageIndex].cameraMode;
  if (playerState >= PLAYER_KNOCKBACK || bossCamera == 1 || bossCamera == 2) actionBits = 0;

  SetBaseMotion(true);
  EatCheese();
  CashItemGauge();
  StartDash();
  UpdateRelativeHeading();
  if (meleeStep == 0 && dashState == 0 && playerState < PLAYER_KNOCKBACK) {
    if (autoAim == 1) {
      TurnPlayerAutoAim();
    } else {
      TurnPlayerFreeAim();
    }
  }
  UpdateDashStates();
  StartJump();
  if (ActionHeld(ACTION_ROD_ATTACK) && playerState < PLAYER_KNOCKBACK && meleeStep == 0 && meleeFrame > 12) {
    meleeStep = 1;
    meleeFrame = 0;
  }
  UpdateJumpStates();
  if (meleeStep >= 1) UpdateMeleeChain();
  ApplySpeed();
  ApplyVerticalMotion(true);
  KeepInsideArena();
  PlacePlayerModel();
  UpdateSlashArcs();
  DrawRecoveryRing();
}

// Talk frames: no input, but a fall or a slide in progress completes.
void StepPlayerPhysics() {
  SetBaseMotion(false);
  UpdateRelativeHeading();
  ApplySpeed();
  ApplyVerticalMotion(false);
  KeepInsideArena();
  PlacePlayerModel();
}

// Automatic aim: each block that asks for a turn records its target (the last one wins);
// the heading then eases a third of the way toward it.
void TurnPlayerAutoAim() {
  bool asked = false;
  double target = 0.0;
  for (const DirectionBlock& b : kBlocks) {
    if (!AllHeld(b.keys)) continue;
    playerSpeed = kRunSpeed;
    if (b.motion >= 0) {
      // She strafes only while shooting at something in sight; otherwise she runs.
      const bool strafe =
          b.motion != MOTION_WALK && ActionHeld(ACTION_SHOT_ATTACK) && FindLockedUnit(2, false) != nullptr;
      playerMotion = strafe ? b.motion : MOTION_WALK;
    }
    if (RunDirectionBlock(b, kTurnThreshold, true) != 0) {
      asked = true;
      target = TargetOf(b, relativeHeading);
    }
  }
  if (asked) playerHeading += (target - relativeHeading) / 3.0;
}

// Manual aim: the last block that asks for a turn gives its direction; the heading turns by
// a fixed step, and snaps once within the threshold.
void TurnPlayerFreeAim() {
  int direction = 0;
  for (const DirectionBlock& b : kBlocks) {
    if (!AllHeld(b.keys)) continue;
    playerSpeed = kRunSpeed;
    if (b.motion >= 0) playerMotion = b.motion;
    if (const int asked = RunDirectionBlock(b, kTurnThreshold, false); asked != 0) direction = asked;
  }
  playerHeading += kTurnThreshold * direction;
}

// DASH: the burst when there is stamina for it, the sustained dash after 24 frames held,
// the stop when stamina runs out; holding DASH also drops a running melee step.
void StartDash() {
  if (!ActionHeld(ACTION_DASH) || playerState >= PLAYER_KNOCKBACK) {
    // Let go: the burst and the stops end after 15 frames; the sustained dash ends itself.
    if (dashStateAge > 15 && dashState != 2) SetDashState(0);
    return;
  }
  if (dashState == 0 && playerStamina > 20.0f) {
    SetDashState(1);
    playerStamina -= 25.0f;
    playerMotionTime = 0.0;
    AimDashByKeys();
    OpenDashRing();
    soundRequest = 6;
  } else if (dashState == 1 && dashStateAge == 24) {
    SetDashState(2);
  }
  if (dashState == 2 && playerStamina <= 0.0f) {
    playerSpeed = kDashStopSpeed;
    SetDashState(4);
  }
  if (meleeStep >= 1) {
    meleeStep = 0;
    meleeFrame = 0;
  }
}

// One frame of the dash by its state (t its age), stamina recovery, and fine steering.
void UpdateDashStates() {
  const int t = dashStateAge;
  const bool onGround = jumpState == 0;
  switch (dashState) {
    case 1:
      playerMotion = MOTION_ROLL;
      playerSpeed = static_cast<float>(180.0 / (0.2 * t + 1.0));
      if (t % 2 == 0 && onGround) SpawnDustLeft();
      if (t > 12) playerMotion = MOTION_LANDING;
      if (!ActionHeld(ACTION_DASH)) StopDash(3, MOTION_LANDING);
      break;
    case 2:
      // With no stamina left the state waits for DASH to be held again (StartDash ends it).
      if (playerStamina > 0.0f) {
        playerSpeed = t < 20 ? static_cast<float>(100 + 3 * t) : 180.0f;
        playerStamina -= 0.2f;
        playerMotion = MOTION_DASH;
        if (t % 2 == 0 && onGround) SpawnDustLeft();
        if (!ActionHeld(ACTION_DASH)) StopDash(4, MOTION_DASH_STOP);
      }
      break;
    case 3:
      StepDashStop(MOTION_LANDING);
      break;
    case 4:
      StepDashStop(MOTION_DASH_STOP);
      break;
    default:
      if (t > 60 && playerStamina < 100.0f) playerStamina += 1.0f;
      break;
  }
  if (playerStamina < 0.0f) playerStamina = 0.0f;
  if (playerStamina > 100.0f) playerStamina = 100.0f;
  if (dashState >= 1) SteerDash();
}

// Her floor shadow, then the current motion model, posed and blinking while immune.
void PlacePlayerModel() {
  const ObjectHandle shadow = floorPlaneModel;
  GameKit::SetModelPosition(shadow, Vector3{playerPos.x, 1.0f, playerPos.z});
  GameKit::SetModelScale(shadow, Vector3{150, 0, 150});
  GameKit::SetModelRotationXYZ(shadow, Vector3{0, 0, 0});
  GameKit::SetMaterialBlendMode(shadow, 0, 3);
  GameKit::SetModelTextureFilter(shadow, 0, 0);
  GameKit::SetModelOpacity(shadow, 1.0f);
  GameKit::SetModelTextureImage(shadow, 0, shadowImage, 1);
  GameKit::SetMaterialEmissiveColor(shadow, 0, Kit::MakeFloatColor(0.25f, 0.25f, 0.25f, 1.0f));
  GameKit::DrawModel(shadow);

  const ObjectHandle m = playerMotionModels[playerMotion];
  if (playerMotionTime >= playerMotionLength[playerMotion]) playerMotionTime = 0.0;
  Kit::SetAttachedAnimTime(m, playerMotionAttach[playerMotion], static_cast<float>(playerMotionTime));
  GameKit::SetModelPosition(m, playerPos);
  GameKit::SetModelScale(m, Vector3{30, 30, 30});
  double turn = -playerHeading - HALF_PI_D;
  if (playerMotion == MOTION_SHOT) {
    // Shooting, she faces her target (the last active group's first graded unit wins),
    // or the camera's direction under manual aim.
    if (autoAim == 1) {
      for (const EnemyGroup& group : enemyGroups) {
        if (group.active != 1) continue;
        for (const EnemyUnit& unit : group.units) {
          if (unit.lockState < 2) continue;
          const double toUnit =
              std::atan2(static_cast<double>(unit.pos.z - playerPos.z), static_cast<double>(unit.pos.x - playerPos.x));
          turn = -toUnit - HALF_PI_D;
          break;
        }
      }
    } else {
      turn = -cameraYaw - HALF_PI_D;
    }
  }
  GameKit::SetModelRotationXYZ(m, Vector3{0, static_cast<float>(turn), 0});
  GameKit::DrawModel(m);
  playerMotionTime += 0.75;
  // Blinking while immune after a hit or at the stage start (takes effect at the next draw).
  const bool visible = playerStateAge > 120 || frameCounter % 6 >= 3 || playerState >= PLAYER_KNOCKBACK;
  Kit::SetModelVisible(m, visible ? 1 : 0);
}
