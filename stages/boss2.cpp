// Boss 2, the giant that rises out of the ground: its parts, spawn and drawing, the skeleton
// step that hangs head and arms on the body, and the state machine that runs its moves.
#include "services/game_kit.h"
#include "stages/boss2.h"

#include <algorithm>
#include <cmath>

#include "enemies/enemy_motion.h"
#include "enemies/field_objects.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "stages/boss2_attacks.h"
#include "stages/boss2_internal.h"
#include "stages/boss_framework.h"
#include "state/boss_states.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace {

constexpr double kFifthPi = 0.6283185364226757;
constexpr double kBodyTurnStep = 0.003926990706349915;  // pi/800
constexpr double kHeadTurnStep = 0.00785398141269983;   // pi/400
constexpr double kHeadPitchLimit = 0.785398158825;
constexpr double kHeadLength = 500;     // head above the body, times the body's scale
constexpr double kArmRootLength = 330;  // arm roots along the body, times the body's scale
constexpr double kArmRootSide = 1800;
constexpr double kBoneLength = 4000;
constexpr double kArmReach = 2 * kBoneLength;
constexpr double kRestDistance = 7500;  // where a drifting hand settles, from the body
constexpr double kDriftDivisor = 300;
constexpr double kWalkDistance = 7500;  // the body walks while the heroine is farther
constexpr float kPartDrawScale = 150;

// One arm's chain in bossParts and which way it bends and drifts.
struct ArmChain {
  int hand, forearm, elbow, upperArm;
  double side;  // +1 right, -1 left: the sign of the bend and of the drift target's angle
};
constexpr ArmChain kArms[2] = {
    {BOSS2_RIGHT_HAND, BOSS2_RIGHT_FOREARM, BOSS2_RIGHT_ELBOW, BOSS2_RIGHT_UPPER_ARM, +1},
    {BOSS2_LEFT_HAND, BOSS2_LEFT_FOREARM, BOSS2_LEFT_ELBOW, BOSS2_LEFT_UPPER_ARM, -1},
};

// The parts as they spawn: active, size as a share of the boss's scale.
struct PartSpawn {
  int active;
  float scaleShare;
};
constexpr PartSpawn kPartSpawns[BOSS2_PART_COUNT] = {
    {1, 1.0f}, {1, 0.35f}, {1, 0.3f}, {0, 0.3f}, {1, 0.3f}, {1, 0.35f}, {1, 0.3f}, {0, 0.3f}, {1, 0.3f},
};

// The states 2 to 9 in ascending order, each with its move.
struct StateHandler {
  int state;
  void (*run)();
};
constexpr StateHandler kFightHandlers[] = {
    {BOSS2_RIGHT_SLAM, UpdateBoss2RightHandSlam},
    {BOSS2_LEFT_SLAM, UpdateBoss2LeftHandSlam},
    {BOSS2_HEAD_DROP, UpdateBoss2HeadDrop},
    {BOSS2_HEAD_DAZED, UpdateBoss2HeadDazed},
    {BOSS2_RIGHT_SLAM_PHASE2, UpdateBoss2RightHandSlamPhase2},
    {BOSS2_LEFT_SLAM_PHASE2, UpdateBoss2LeftHandSlamPhase2},
    {BOSS2_HEAD_DROP_PHASE2, UpdateBoss2HeadDropPhase2},
    {BOSS2_HEAD_DAZED_PHASE2, UpdateBoss2HeadDazedPhase2},
};

constexpr int kFinalSlamCount = 10;
constexpr int kSkullShotCounter = 8;  // past this many slams the skull shots begin
constexpr int kSkullShotEvery = 45;
constexpr int kFinalCycleFrames = 600;

// The hands and bones at their spawn places, with the platforms that ride on the hands.
void PlaceBoss2Parts(const BossRecord& boss) {
  for (int i = 0; i < BOSS2_PART_COUNT; ++i) {
    bossParts[i].active = kPartSpawns[i].active;
    bossParts[i].scale = kPartSpawns[i].scaleShare * boss.scale;
  }
  BossPart& body = bossParts[BOSS2_BODY];
  body.pos = Vector3{boss.pos.x, -5000, boss.pos.z};
  body.yaw = HALF_PI_D;
  body.pitch = -0.78539819f;

  const Vector3 rightHand{body.pos.x - 4800, -200, boss.pos.z - 2400};
  const Vector3 leftHand{body.pos.x + 4800, -200, boss.pos.z - 2400};
  bossParts[BOSS2_RIGHT_HAND].pos = rightHand;
  bossParts[BOSS2_RIGHT_FOREARM].pos = rightHand;
  bossParts[BOSS2_LEFT_HAND].pos = leftHand;
  bossParts[BOSS2_LEFT_FOREARM].pos = leftHand;
  for (const int hand : {BOSS2_RIGHT_HAND, BOSS2_LEFT_HAND}) {
    bossParts[hand].yaw = HALF_PI_D;
    bossParts[hand].pitch = 0;
  }
  // The first skeleton step moves the upper arms to their arm roots.
  const double quarter = GAME_PI_D / 4;
  const Vector3 upperArm{body.pos.x - 2000, float(body.pos.y + 330 * boss.scale * std::cos(quarter)),
                         float(body.pos.z - 330 * boss.scale * std::sin(quarter))};
  bossParts[BOSS2_RIGHT_UPPER_ARM].pos = upperArm;
  bossParts[BOSS2_LEFT_UPPER_ARM].pos = upperArm;

  for (int i = 0; i < BOSS_PART_COUNT; ++i) {
    BossPart& part = bossParts[i];
    if (i < BOSS2_PART_COUNT) {
      // Shots, blows and the push-out never reach the parts: the head alone is hit.
      part.hitRadius = -5000;
    } else if (part.active == 0) {
      continue;
    }
    part.age = 0;
    part.restPos = part.pos;
  }
  StartFieldObjectGroup(FIELD_PATTERN_RIGHT_HAND, 1, rightHand);
  StartFieldObjectGroup(FIELD_PATTERN_LEFT_HAND, 1, leftHand);
}

// Every active part at its place, unlit by blending and glowing white; parts are not animated.
void DrawBoss2Parts() {
  const FloatColor white{1, 1, 1, 1};
  for (const BossPart& part : bossParts) {
    if (part.active != 1) continue;
    const float s = part.scale * kPartDrawScale;
    GameKit::SetModelPosition(part.model, part.pos);
    GameKit::SetModelScale(part.model, Vector3{s, s, s});
    GameKit::SetModelRotationXYZ(part.model, Vector3{part.pitch, static_cast<float>(part.yaw - HALF_PI_D), 0});
    GameKit::SetMaterialBlendMode(part.model, 0, 0);
    GameKit::SetMaterialEmissiveColor(part.model, 0, white);
    GameKit::DrawModel(part.model);
  }
}

// The two-bone solve of one arm from its root to its hand, then the drift that pulls a hand
// back toward reach. Out of reach the solve clamps its inverse cosine and square root, so
// the arm shows fully stretched toward the hand instead of bones at undefined angles.
void SolveBoss2Arm(const ArmChain& arm, const BossPart& body) {
  BossPart& hand = bossParts[arm.hand];
  BossPart& forearm = bossParts[arm.forearm];
  BossPart& upperArm = bossParts[arm.upperArm];
  const Vector3 S = upperArm.pos;
  const Vector3 H = hand.pos;
  const double dx = H.x - S.x, dy = H.y - S.y, dz = H.z - S.z;
  const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double h = std::sqrt(std::max(0.0, kBoneLength * kBoneLength - dy * dy * 0.25));
  const float base = std::atan2(static_cast<float>(dx), static_cast<float>(dz));
  const float bend = std::acos(std::clamp(static_cast<float>(dist / kArmReach), -1.0f, 1.0f));
  const double a = base + arm.side * bend - HALF_PI_D;
  const double ex = S.x + std::cos(a) * h, ey = S.y + dy * 0.5, ez = S.z - std::sin(a) * h;
  bossParts[arm.elbow].pos = Vector3{float(ex), float(ey), float(ez)};

  upperArm.yaw = std::atan2(ex - S.x, ez - S.z) - HALF_PI_D;
  upperArm.pitch = static_cast<float>(std::atan2(ey - S.y, h));
  forearm.pos = H;
  forearm.yaw = std::atan2(ex - H.x, ez - H.z) - HALF_PI_D;
  forearm.pitch = static_cast<float>(std::atan2(ey - H.y, h));

  if (upperArm.yaw < body.yaw || dist > kArmReach) {
    const double target = body.yaw + arm.side * kFifthPi;
    hand.pos.x = float(hand.pos.x - (hand.pos.x - (body.pos.x + std::cos(target) * kRestDistance)) / kDriftDivisor);
    hand.pos.z = float(hand.pos.z - (hand.pos.z - (body.pos.z - std::sin(target) * kRestDistance)) / kDriftDivisor);
  }
}

// The entrance: the body climbs 20 a frame; at its end it starts again from the ground.
void RunBoss2Entrance() {
  const bool ending = CurrentBossRecord().stateTimer == BOSS_ENTRANCE_FRAMES;
  RunBossEntrance();
  if (ending) bossParts[BOSS2_BODY].pos.y = 0;
  bossParts[BOSS2_BODY].pos.y += 20;
  UpdateBoss2Skeleton();
}

// The final phase: up to ten fast slams, right on an even count and left on an odd one,
// then skull shots until the cycle starts again.
void RunBoss2FinalPhase() {
  BossRecord& boss = CurrentBossRecord();
  UpdateBoss2Skeleton();
  if (boss.knockbackKind < kFinalSlamCount) {
    if ((boss.knockbackKind & 1) == 0) UpdateBoss2RightHandSlamFinal();
    // A right slam that landed made the count odd: the left hand follows in this frame.
    if ((boss.knockbackKind & 1) != 0) UpdateBoss2LeftHandSlamFinal();
  }
  if (boss.knockbackKind > kSkullShotCounter && boss.stateTimer % kSkullShotEvery == 0) SpawnBoss2SkullShot();
  if (boss.stateTimer > kFinalCycleFrames) {
    boss.knockbackKind = 0;
    boss.stateTimer = 0;
  }
  if (boss.hp < 0) EnterBossDefeatState(Boss2Style());
}

}  // namespace

const BossStyle& Boss2Style() { return BOSS_STYLES[1]; }


double Boss2YawTowardPlayer(float x, float z) { return -(std::atan2(z - playerPos.z, x - playerPos.x) + GAME_PI_D); }

double Boss2HorizontalPlayerDistance(const Vector3& from) {
  const double dx = double(playerPos.x) - from.x, dz = double(playerPos.z) - from.z;
  return std::sqrt(dx * dx + dz * dz);
}

double Boss2PitchTowardPlayer(const Vector3& from) {
  return std::atan2(double(playerPos.y) - from.y, Boss2HorizontalPlayerDistance(from));
}

Vector3 Boss2PointOnBodyAxis(const BossPart& body, double length) {
  const double y0 = body.yaw, p = body.pitch, s = body.scale;
  return Vector3{float(body.pos.x - std::cos(y0) * std::sin(p) * s * length),
                 float(body.pos.y + std::cos(p) * s * length),
                 float(body.pos.z + std::sin(y0) * std::sin(p) * s * length)};
}

void UpdateBoss2Skeleton() {
  BossRecord& boss = CurrentBossRecord();
  BossPart& body = bossParts[BOSS2_BODY];
  for (BossPart& part : bossParts) {
    if (part.active == 1) part.yaw = EnemyMotion::WrapAngle(part.yaw);
  }
  boss.yaw = EnemyMotion::WrapAngle(boss.yaw);

  // The body sways between -1.0 and -0.5 over 360 frames.
  body.pitch = static_cast<float>(std::sin(frameCounter / 180.0 * GAME_PI_D) * 0.25 - 0.75);

  const bool entrance = boss.cameraMode == 1;
  const double bodyTurn = EnemyMotion::WrapAngle(Boss2YawTowardPlayer(body.pos.x, body.pos.z) - body.yaw);
  if (!entrance) {
    if (bodyTurn > 0.01) body.yaw += kBodyTurnStep;
    if (bodyTurn < -0.01) body.yaw -= kBodyTurnStep;
  }

  boss.pos = Boss2PointOnBodyAxis(body, kHeadLength);

  // The head turns twice as fast as the body but never leads it by half a radian.
  if (!entrance) {
    const double headTurn = EnemyMotion::WrapAngle(Boss2YawTowardPlayer(boss.pos.x, boss.pos.z) - boss.yaw);
    if (headTurn > 0.01 && bodyTurn - headTurn < 0.5) boss.yaw += kHeadTurnStep;
    if (headTurn < -0.01 && bodyTurn - headTurn > -0.5) boss.yaw -= kHeadTurnStep;
    const double a = Boss2PitchTowardPlayer(boss.pos);
    if (-kHeadPitchLimit < a && a < kHeadPitchLimit) boss.pitch = static_cast<float>(a);
  }

  const Vector3 root = Boss2PointOnBodyAxis(body, kArmRootLength);
  const float sideX = float(std::sin(body.yaw) * kArmRootSide), sideZ = float(std::cos(body.yaw) * kArmRootSide);
  bossParts[BOSS2_RIGHT_UPPER_ARM].pos = Vector3{root.x - sideX, root.y, root.z - sideZ};
  bossParts[BOSS2_LEFT_UPPER_ARM].pos = Vector3{root.x + sideX, root.y, root.z + sideZ};

  for (const ArmChain& arm : kArms) SolveBoss2Arm(arm, body);

  if (Boss2HorizontalPlayerDistance(boss.pos) > kWalkDistance) {
    body.pos.x = float(body.pos.x + std::sin(body.yaw + HALF_PI_D) * boss.speed);
    body.pos.z = float(body.pos.z + std::cos(body.yaw + HALF_PI_D) * boss.speed);
  }
}

void SpawnAndDrawBoss2() {
  const BossStyle& style = Boss2Style();
  if (SpawnBossOnItsFrame(style)) {
    BossRecord& boss = CurrentBossRecord();
    boss.knockbackKind = 0;
    PlaceBoss2Parts(boss);
  }
  if (CurrentBossRecord().active == 1) {
    DrawBossModel(style);
    DrawBoss2Parts();
  }
  FinishBossDrawStep(style);
}

void UpdateBoss2() {
  const BossStyle& style = Boss2Style();
  BossRecord& boss = CurrentBossRecord();
  if (boss.active != 1) return;
  // Handlers in ascending state order, each seeing the state the one before left: a move
  // to a higher state runs that state's handler in this same frame.
  if (boss.state == BOSS_ENTRANCE_STATE) RunBoss2Entrance();
  for (const StateHandler& handler : kFightHandlers) {
    if (boss.state == handler.state) handler.run();
  }
  if (boss.state == BOSS2_FINAL_PHASE) RunBoss2FinalPhase();
  // The skeleton stands frozen through the defeat sequence.
  if (boss.state == BOSS2_DEFEAT) RunBossDefeatSequence();
  if (boss.state == BOSS2_TIME_UP) {
    UpdateBoss2Skeleton();
    RunBossTimeUp(style);
  }
  MeasureBossPlayerDistance();
}
