// Boss 2's moves: a hand rises, hovers after the heroine and slams down; the head drops off
// the body and hops after her; the dazed head floats back onto the body. And the emitters
// its moves start.
#include "stages/boss2_attacks.h"

#include <cmath>

#include "action/camera.h"
#include "action/combat.h"
#include "action/effects.h"
#include "enemies/enemy_groups.h"
#include "enemies/field_objects.h"
#include "stages/boss2.h"
#include "stages/boss2_internal.h"
#include "stages/boss_framework.h"
#include "stages/props_weather.h"
#include "state/boss_states.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr double kFifthPi = 0.6283185364226757;
constexpr double kHandTurnStep = 0.1570796341056689;  // pi/20
constexpr double kHeadTurnStep = 0.00785398141269983;  // pi/400
constexpr double kDazedPitchLimit = 0.7853982;
constexpr double kHeadRollStep = 0.10471975451;
constexpr float kHeadLandingY = 210;
constexpr double kHeadLength = 500;
constexpr double kImpactReach = 1200;  // the impact point lies this far ahead of the hand
constexpr double kSteerReach = 3000;   // the hand follows her within this of its aim point
constexpr double kAimAhead = 7000;
constexpr double kRestDistance = 7500;

enum Boss2Sound { kSoundSlam = 14 };

enum EnemyPattern {
  kPatternFallingMinions = 13,
  kPatternRisingMinions = 14,
  kPatternBulletRing = 104,
  kPatternSkullShot = 105,
  kPatternHomingBurst = 106,
};

// One hand slam variant. Skull shots come every 6 frames for t in [shotFrom, shotTo]; the
// hand rises by riseStep from t > riseFrom and falls from t > fallFrom, its fall term counting
// from fallOrigin; it steers by a steerDivisor-th of the gap per frame.
struct SlamVariant {
  int hand, forearm;
  double restSide;  // +1 right, -1 left: the side of the rest point
  int shotFrom, shotTo;
  int riseFrom;
  float riseStep;
  int fallFrom, fallOrigin;
  double steerDivisor;
  int landingState;  // 0: the final phase counts the slam instead
  float exitBelowHp;
  int exitState;
  float exitSpeed;
  bool exitSound;
};

constexpr SlamVariant kRightSlam = {1, 2, +1, 31, 60, 120, 40, 240, 240, 20, BOSS2_LEFT_SLAM, 1500, BOSS2_HEAD_DROP, 20, false};
constexpr SlamVariant kLeftSlam = {5, 6, -1, 31, 60, 120, 40, 240, 240, 20, BOSS2_RIGHT_SLAM, 1500, BOSS2_HEAD_DROP, 20, true};
constexpr SlamVariant kRightSlamPhase2 = {1, 2, +1, 31, 120, 60, 60, 140, 140, 15, BOSS2_LEFT_SLAM_PHASE2, 1000, BOSS2_HEAD_DROP_PHASE2, 10, false};
constexpr SlamVariant kLeftSlamPhase2 = {5, 6, -1, 31, 120, 60, 60, 140, 140, 15, BOSS2_RIGHT_SLAM_PHASE2, 1000, BOSS2_HEAD_DROP_PHASE2, 10, true};
constexpr SlamVariant kRightSlamFinal = {1, 2, +1, 31, 120, 0, 100, 60, 30, 15, 0, 0, BOSS2_DEFEAT, 0, false};
constexpr SlamVariant kLeftSlamFinal = {5, 6, -1, 1, 0, 0, 100, 60, 30, 15, 0, 0, BOSS2_DEFEAT, 0, true};

// One head drop variant: the fall factor, the minions at each landing and the exit.
struct HeadDropVariant {
  double fallFactor;
  int minions;
  float exitBelowHp;
  int exitState;
  float exitSpeed;
};
constexpr HeadDropVariant kHeadDrop = {0.1, 2, 0, BOSS2_HEAD_DAZED, 0};
constexpr HeadDropVariant kHeadDropPhase2 = {0.2, 1, 500, BOSS2_HEAD_DAZED_PHASE2, 10};

// One daze variant: the state the boss wakes into and its speed there.
struct DazeVariant {
  int exitState;
  float exitSpeed;
};
constexpr DazeVariant kDazed = {BOSS2_RIGHT_SLAM_PHASE2, 0};
constexpr DazeVariant kDazedPhase2 = {BOSS2_FINAL_PHASE, 10};

constexpr int kDazeStarsFrame = 1;
constexpr float kDazeStarsSize = 250;
constexpr int kDazeTurnFrames = 200;
constexpr int kDazeMinionsFrom = 200;
constexpr int kDazeFrames = 400;
constexpr int kHopsFrom = 60;
constexpr int kHeadDropFrames = 1000;
constexpr float kSlamDamage = 30;

// The point 1200 ahead of a hand where its slam strikes and its bullet ring starts.
Vector3 HandImpactPoint(const BossPart& hand, float dy) {
  return Vector3{float(hand.pos.x + std::cos(hand.yaw) * kImpactReach), hand.pos.y + dy,
                 float(hand.pos.z - std::sin(hand.yaw) * kImpactReach)};
}

void SpawnHandImpact(int hand) { StartEnemyGroup(kPatternBulletRing, 1, HandImpactPoint(bossParts[hand], 200)); }

// A landing hand knocks her back when she stands under its impact point, unless she is
// dashing, was hit within the last 120 frames or is already down.
void HitPlayerUnderHand(const BossPart& hand) {
  if (PlayerImmune()) return;
  const Vector3 p = HandImpactPoint(hand, 0);
  const double dx = double(playerPos.x) - p.x, dy = double(playerPos.y) - p.y, dz = double(playerPos.z) - p.z;
  if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < 1000)) return;
  // Away from the hand itself, not from the impact point ahead of it.
  KnockPlayerBack(kSlamDamage, hand.pos.x, hand.pos.z);
}

// The hand lands: emitters, ring, shake and sound, the next slam, then her hit test.
void LandHand(const SlamVariant& v, BossRecord& boss, BossPart& hand) {
  hand.pos.y = 0;
  SpawnHandImpact(v.hand);
  if (v.landingState == 0) SpawnBoss2HeadDropImpact();
  SpawnRingAtGroundPoint(hand.pos.x, hand.pos.z);
  StartCameraShake(1.0f);
  soundRequest = kSoundSlam;
  boss.stateTimer = 0;
  if (v.landingState != 0) {
    boss.state = v.landingState;
  } else {
    boss.knockbackKind += 1;
  }
  HitPlayerUnderHand(hand);
}

// One frame of a hand slam: skull shots, then the rise, and past the slam start the steer
// toward her, the fall that decelerates the rise and then speeds up, and the landing.
void RunHandSlam(const SlamVariant& v) {
  UpdateBoss2Skeleton();
  BossRecord& boss = CurrentBossRecord();
  const BossPart& body = bossParts[BOSS2_BODY];
  BossPart& hand = bossParts[v.hand];
  const int t = boss.stateTimer;
  if (t >= v.shotFrom && t <= v.shotTo && t % 6 == 0) SpawnBoss2SkullShot();
  // The direction that points the hand along its arm.
  const double e = EnemyMotion::WrapAngle(bossParts[v.forearm].yaw + GAME_PI_D - hand.yaw);

  if (t > v.riseFrom) {
    hand.pos.y += v.riseStep;
    if (t > v.fallFrom) {
      const double y0 = body.yaw;
      const Vector3 aim{float(body.pos.x + std::cos(y0) * kAimAhead), 0, float(body.pos.z - std::sin(y0) * kAimAhead)};
      double toX, toZ;
      if (Boss2HorizontalPlayerDistance(aim) < kSteerReach) {
        toX = playerPos.x;
        toZ = playerPos.z;
      } else {
        const double r = y0 + v.restSide * kFifthPi;
        toX = body.pos.x + std::cos(r) * kRestDistance;
        toZ = body.pos.z - std::sin(r) * kRestDistance;
      }
      hand.pos.x = float(hand.pos.x - (hand.pos.x - toX) / v.steerDivisor);
      hand.pos.z = float(hand.pos.z - (hand.pos.z - toZ) / v.steerDivisor);
      hand.pos.y -= float((t - v.fallOrigin) * 10);
      if (e > 0.1) hand.yaw += kHandTurnStep;
      if (e < -0.1) hand.yaw -= kHandTurnStep;
      if (hand.pos.y < 0) LandHand(v, boss, hand);
    }
  }

  if (boss.hp < v.exitBelowHp) {
    boss.state = v.exitState;
    boss.stateTimer = 0;
    boss.hitTimer = 0;
    boss.speed = v.exitSpeed;
    if (v.exitSound) soundRequest = kSoundSlam;
  }
}

// One frame of a head drop: the head falls faster the longer it is airborne, and each
// landing shakes the ground, re-aims it at her and leaves minions and homing bullets; from
// t = 61 it rolls forward in hops.
void RunHeadDrop(const HeadDropVariant& v) {
  BossRecord& boss = CurrentBossRecord();
  if (boss.pos.y > kHeadLandingY) boss.pos.y = float(boss.pos.y - boss.hitTimer * 10 * v.fallFactor);
  if (boss.pos.y < kHeadLandingY) {
    boss.hitTimer = 0;
    boss.yaw = Boss2YawTowardPlayer(boss.pos.x, boss.pos.z);
    SpawnRingAtBoss();
    StartCameraShake(1.0f);
    soundRequest = kSoundSlam;
    StartEnemyGroup(kPatternRisingMinions, v.minions, boss.pos);
    SpawnBoss2HeadDropImpact();
  }
  if (boss.stateTimer > kHopsFrom) {
    boss.pitch = float(boss.pitch - kHeadRollStep);
    boss.pos.x = float(boss.pos.x + std::cos(-boss.yaw) * boss.speed);
    boss.pos.y = float(boss.pos.y + boss.speed * 7 - boss.hitTimer * 10 * 0.1);
    boss.pos.z = float(boss.pos.z + std::sin(-boss.yaw) * boss.speed);
  }
  if (boss.hp < v.exitBelowHp || boss.stateTimer > kHeadDropFrames) {
    boss.state = v.exitState;
    boss.stateTimer = 0;
    boss.hitTimer = 0;
    boss.speed = v.exitSpeed;
  }
}

// One frame of a daze: the head eases back onto the body, looks for her for a while, and
// stars then falling minions mark the daze until it ends.
void RunHeadDazed(const DazeVariant& v) {
  BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  const Vector3 seat = Boss2PointOnBodyAxis(bossParts[BOSS2_BODY], kHeadLength);
  boss.pos.x -= (boss.pos.x - seat.x) / 100;
  boss.pos.z -= (boss.pos.z - seat.z) / 100;
  boss.pos.y -= (boss.pos.y - seat.y) / 100;
  if (t < kDazeTurnFrames) {
    const double d = EnemyMotion::WrapAngle(Boss2YawTowardPlayer(boss.pos.x, boss.pos.z) - boss.yaw);
    if (d > 0.01) boss.yaw += kHeadTurnStep;
    if (d < -0.01) boss.yaw -= kHeadTurnStep;
  }
  const double a = Boss2PitchTowardPlayer(boss.pos);
  if (-kDazedPitchLimit < a && a < kDazedPitchLimit) boss.pitch = static_cast<float>(a);
  if (t == kDazeStarsFrame) StartFieldObjectGroupSized(FIELD_PATTERN_DAZED_STARS, 1, boss.pos, kDazeStarsSize);
  if (t > kDazeMinionsFrom && t % 10 == 0) StartEnemyGroup(kPatternFallingMinions, 2, boss.pos);
  if (t > kDazeFrames) {
    ClearDazedStars();
    boss.state = v.exitState;
    // The slams after a daze skip their skull shots and their long lift.
    boss.stateTimer = 140;
    boss.hitTimer = 0;
    boss.speed = v.exitSpeed;
  }
}

}  // namespace

void UpdateBoss2RightHandSlam() { RunHandSlam(kRightSlam); }
void UpdateBoss2LeftHandSlam() { RunHandSlam(kLeftSlam); }
void UpdateBoss2RightHandSlamPhase2() { RunHandSlam(kRightSlamPhase2); }
void UpdateBoss2LeftHandSlamPhase2() { RunHandSlam(kLeftSlamPhase2); }
void UpdateBoss2RightHandSlamFinal() { RunHandSlam(kRightSlamFinal); }
void UpdateBoss2LeftHandSlamFinal() { RunHandSlam(kLeftSlamFinal); }

void UpdateBoss2HeadDrop() { RunHeadDrop(kHeadDrop); }
void UpdateBoss2HeadDropPhase2() { RunHeadDrop(kHeadDropPhase2); }

void UpdateBoss2HeadDazed() { RunHeadDazed(kDazed); }
void UpdateBoss2HeadDazedPhase2() { RunHeadDazed(kDazedPhase2); }

void SpawnBoss2SkullShot() {
  const BossRecord& boss = CurrentBossRecord();
  StartEnemyGroup(kPatternSkullShot, 1, Vector3{boss.pos.x, boss.pos.y - 500, boss.pos.z}, 0.0f, boss.pitch);
}

void SpawnBoss2RightHandImpact() { SpawnHandImpact(BOSS2_RIGHT_HAND); }
void SpawnBoss2LeftHandImpact() { SpawnHandImpact(BOSS2_LEFT_HAND); }

void SpawnBoss2HeadDropImpact() {
  const BossRecord& boss = CurrentBossRecord();
  StartEnemyGroup(kPatternHomingBurst, 1, Vector3{boss.pos.x, 10, boss.pos.z}, 0.0f, boss.pitch);
}
