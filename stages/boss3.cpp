// Boss 3, the burrowing worm: its spawn and drawing, the standing body, the moves its attack
// timelines combine, the sand blast, its emitters and its state machine.
#include "services/game_kit.h"
#include "stages/boss3.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "action/angles.h"
#include "action/camera.h"
#include "action/effects.h"
#include "enemies/enemy_groups.h"
#include "enemies/enemy_motion.h"
#include "enemies/field_objects.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "services/sound_manager.h"
#include "stages/boss3_attacks.h"
#include "stages/boss_framework.h"
#include "state/boss_states.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

using EnemyMotion::FacingYaw;
using EnemyMotion::HorizontalDistance;
using EnemyMotion::WrapAngle;

namespace {

const BossStyle& Style() { return BOSS_STYLES[2]; }

constexpr int kLastSegment = 15;  // parts 1..15 hang between root (0) and head
constexpr int kTrailLength = BOSS3_HEAD_TRAIL_COUNT;
constexpr float kPartScale = 6;
constexpr float kPartDrawScale = 150;
constexpr double kNeck = 5000;                           // the head's distance from the root
constexpr double kRootTurn = 0.003926990706349915;       // pi/800
constexpr double kHeadTurn = 0.00785398141269983;        // pi/400
constexpr double kChargeTurn = 0.01570796282539966;      // pi/200
constexpr double kUndergroundTurn = 0.1570796341056689;  // pi/20
constexpr double kCoilTurn = 0.07853981705283446;        // pi/40
constexpr double kTurnDeadZone = 0.01;
constexpr double kHeadLead = 0.5;  // the head never leads the root's turn by more
constexpr float kUndergroundY = -5000;
constexpr int kRumbleEvery = 15;
constexpr int kStandingVolleyEvery = 20;
constexpr int kStandingFrames = 360;
constexpr float kStandingSpeed = 60;

constexpr int32_t kPatternRandomBurst = 107;
constexpr int32_t kPatternSandBlastRing = 110;
constexpr int32_t kPatternLobbedRing = 111;

// Requests a sound and plays it at once, not waiting for the end of the frame.
void PlaySoundNow(int id) {
  soundRequest = id;
  PlayRequestedSound();
}

// Brings the yaw of every active part, and the head's, into [-pi, pi].
void WrapBoss3Yaws(BossRecord& boss) {
  for (BossPart& part : bossParts) {
    if (part.active == 1) part.yaw = WrapAngle(part.yaw);
  }
  boss.yaw = WrapAngle(boss.yaw);
}

// Segments 14 down to 1 point along the body at the next segment up; the horizontal distance
// is negated on the lower half of the body's S-curve, so the segments tip the other way.
void PitchSegmentsAlongBody() {
  for (int i = kLastSegment - 1; i >= 1; --i) {
    BossPart& segment = bossParts[i];
    const BossPart& next = bossParts[i + 1];
    double h = HorizontalDistance(segment.pos, next.pos);
    if (std::cos(0.15625 * i * PI_D) > 0) h = -h;
    segment.pitch = static_cast<float>(std::atan2(next.pos.y - segment.pos.y, h));
  }
}

// Turns the head one step toward the point's heading by the sign of the difference.
double TurnHeadToward(BossRecord& boss, const Vector3& target, double step) {
  const double d = WrapAngle(FacingYaw(boss.pos, target) - boss.yaw);
  if (d > 0) boss.yaw += step;
  if (d < 0) boss.yaw -= step;
  return d;
}

// The head forward along its yaw at its underground speed.
void AdvanceHead(BossRecord& boss) {
  boss.pos.x = static_cast<float>(boss.pos.x + std::cos(-boss.yaw) * boss.speed);
  boss.pos.z = static_cast<float>(boss.pos.z + std::sin(-boss.yaw) * boss.speed);
}

// A part's slow breathing: its scale grows and shrinks by a factor that compounds each frame.
void Breathe(BossPart& part, double amount, double period, double offset) {
  part.scale = static_cast<float>(part.scale * (1 + amount * std::sin((part.age / period + offset) * PI_D)));
}

// One frame underground with the body following the head's trail: the charge rides a height
// wave in and out of the sand, the trail sinks.
void MoveBurrowing(int k, bool charge) {
  BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  if (t % kRumbleEvery == 0) {
    StartCameraShake(0.1f);
    soundRequest = BOSS3_SOUND_RUMBLE;
  }
  const double d = TurnHeadToward(boss, playerPos, kChargeTurn);
  if (charge && boss.state == BOSS3_PHASE3) {
    if (d > 0) boss.yaw += kHeadTurn;
    if (d < 0) boss.yaw -= kHeadTurn;
  }
  boss.pitch = static_cast<float>(HALF_PI_D - std::fabs(std::sin(t / 120.0 * PI_D) * PI_D));
  AdvanceHead(boss);
  if (charge) {
    boss.pos.y = static_cast<float>(std::sin(t / 60.0 * PI_D) * 2000);
  } else {
    boss.pos.y -= 100;
  }
  // Each part is where the head was 12 frames per part ago.
  for (int i = kLastSegment; i >= 0; --i) {
    if (bossParts[i].active == 1) bossParts[i].pos = boss3HeadTrail[Boss3TrailIndex(k, 12 * (16 - i))];
  }
  for (int i = kLastSegment; i >= 0; --i) {
    BossPart& part = bossParts[i];
    if (part.active != 1) continue;
    const Vector3& next = i == kLastSegment ? boss.pos : bossParts[i + 1].pos;
    part.yaw = -std::atan2(next.z - part.pos.z, next.x - part.pos.x);
    part.pitch = static_cast<float>(std::atan2(next.y - part.pos.y, HorizontalDistance(part.pos, next)));
    Breathe(part, 0.01, 15, 0.25 * i);
  }
}

// One frame of turning under the sand toward a point, moving once the state is 100 frames
// old; the whole body sits under the head.
void TurnUnderground(const Vector3& target) {
  BossRecord& boss = CurrentBossRecord();
  const double d = WrapAngle(FacingYaw(boss.pos, target) - boss.yaw);
  if (d > 0) boss.yaw += kUndergroundTurn;
  if (d < 0) boss.yaw -= kUndergroundTurn;
  if (boss.stateTimer > 100) AdvanceHead(boss);
  boss.pos.y = kUndergroundY;
  for (int i = 0; i <= kLastSegment; ++i) {
    BossPart& part = bossParts[i];
    if (part.active != 1) continue;
    part.pos.x = boss.pos.x;
    part.pos.z = boss.pos.z;
  }
}

// One frame of the coil: the head spins upright over the root and the segments stand in a
// bobbing column between them. With the bob the head rides a wave and random bursts fly.
void SpinCoil(bool bob) {
  BossRecord& boss = CurrentBossRecord();
  BossPart& root = bossParts[0];
  const int t = boss.stateTimer;
  boss.pitch = HALF_PI_F;
  boss.yaw += kCoilTurn;
  WrapBoss3Yaws(boss);
  if (bob) {
    boss.pos.y = static_cast<float>(boss.pos.y + std::sin(t / 20.0 * PI_D) * 100);
  } else if (boss.pos.y < 3000) {
    boss.pos.y += (3100 - boss.pos.y) / 30;
  }
  if (root.active == 1) {
    if (bob) {
      root.pos.y = 0;
    } else {
      if (root.pos.y < 0) root.pos.y += (100 - root.pos.y) / 30;
      if (root.pos.y > 0) root.pos.y = 0;
    }
    root.yaw = boss.yaw;
    root.pitch = HALF_PI_F;
  }
  for (int i = 1; i < BOSS_PART_COUNT; ++i) {
    BossPart& part = bossParts[i];
    if (part.active != 1) continue;
    const double w = std::sin((part.age / 30.0 + 0.125 * i) * PI_D);
    part.pitch = static_cast<float>(std::fabs(std::sin(0.15625 * i * PI_D) * 0.5 * PI_D));
    part.yaw = (i / 60.0) * PI_D + root.yaw;
    part.scale = static_cast<float>(part.scale * (1 + 0.005 * w));
    part.pos = Vector3{root.pos.x, static_cast<float>(root.pos.y + (boss.pos.y - root.pos.y) * i / 16.0 + w * 200),
                       root.pos.z};
  }
  PitchSegmentsAlongBody();
  if (bob) {
    const int every = boss.state == BOSS3_FINAL_PHASE ? 30 : 20;
    if (t % every == 0) {
      SpawnBoss3RandomBurst();
      soundRequest = BOSS3_SOUND_LOB;
    }
  }
  boss.hitTimer = 0;
}

// Draws one part with the given model: parts are not animated and show their own material.
void DrawBoss3Part(ObjectHandle model, const BossPart& part) {
  GameKit::SetModelPosition(model, part.pos);
  const float s = part.scale * kPartDrawScale;
  GameKit::SetModelScale(model, Vector3{s, s, s});
  GameKit::SetModelRotationXYZ(model, Vector3{part.pitch, static_cast<float>(part.yaw - HALF_PI_D), 0});
  GameKit::SetMaterialBlendMode(model, 0, 0);
  GameKit::SetMaterialEmissiveColor(model, 0, Kit::MakeFloatColor(1, 1, 1, 1));
  GameKit::DrawModel(model);
}

// The entrance: the root rises out of the sand; at its end the fight begins with the worm
// facing the heroine and its radar unit on the field.
void RunBoss3Entrance() {
  BossRecord& boss = CurrentBossRecord();
  BossPart& root = bossParts[0];
  if (boss.stateTimer == BOSS_ENTRANCE_FRAMES) {
    boss.modelSlot = 1;
    root.pos.y = 0;
    root.yaw = FacingYaw(root.pos, playerPos);
    RunBossEntrance();  // state 2, camera back behind her, the radar unit
  }
  root.pos.y += 20;
  UpdateBoss3Body();
}

// What sets the two standing states apart.
struct StandingPlan {
  int lastVolley;  // lobbed volleys every 20 frames from 61 up to this
  int timedState;  // entered after 360 frames, with the fast motion
  float hpBelow;   // hit points below this end the state at once...
  int hpState;     // ...into this one, with the very fast motion
};
constexpr StandingPlan kStandingBeforeHalf{299, BOSS3_PHASE1, 1500, BOSS3_PHASE2};
constexpr StandingPlan kStandingAfterHalf{INT_MAX, BOSS3_PHASE2, 1000, BOSS3_DAZED};

// The worm stands and lobs volleys, until its time in the state or its hit points move it on.
void RunBoss3Standing(const StandingPlan& plan) {
  BossRecord& boss = CurrentBossRecord();
  UpdateBoss3Body();
  const int t = boss.stateTimer;
  if (t >= 61 && t <= plan.lastVolley && t % kStandingVolleyEvery == 0) {
    SpawnBoss3LobbedRing();
    soundRequest = BOSS3_SOUND_LOB;
  }
  if (t == kStandingFrames) EnterBoss3State(plan.timedState, 2, kStandingSpeed, BOSS3_SOUND_DIVE);
  if (boss.hp < plan.hpBelow) EnterBoss3State(plan.hpState, 3, kStandingSpeed, BOSS3_SOUND_DIVE);
}

}  // namespace

int Boss3TrailPhase(int t) {
  if (t <= kTrailLength) return t;
  return (t - (kTrailLength + 1)) % kTrailLength + 1;
}

int Boss3TrailWriteIndex(int k) {
  if (k < 1 || k > kTrailLength) return -1;
  return kTrailLength - k;
}

int Boss3TrailIndex(int k, int n) {
  const int64_t i = (static_cast<int64_t>(kTrailLength) - k + n) % kTrailLength;
  return static_cast<int>(i < 0 ? i + kTrailLength : i);
}

double Boss3RootSway() { return std::sin(frameCounter / 60.0 * PI_D) * 0.25 - 0.75; }

void EnterBoss3State(int state, int modelSlot, float speed, int sound) {
  BossRecord& boss = CurrentBossRecord();
  boss.state = state;
  boss.modelSlot = modelSlot;
  boss.stateTimer = 0;
  boss.hitTimer = 0;
  boss.speed = speed;
  if (sound != 0) soundRequest = sound;
}

// The spawn on the boss's frame: the head, the root deep under it, the segments at the head
// and one solid box riding on each of the sixteen.
void SpawnBoss3() {
  if (!SpawnBossOnItsFrame(Style())) return;
  BossRecord& boss = CurrentBossRecord();
  boss.knockbackKind = 0;
  BossPart& root = bossParts[0];
  root.pos = Vector3{12800, kUndergroundY, 12800};
  root.yaw = HALF_PI_D;
  root.pitch = -0.78539819f;
  root.scale = kPartScale;
  root.active = 1;
  root.age = 0;
  root.restPos = root.pos;  // its hitRadius stays as it is: the root never collides
  for (int i = 1; i <= kLastSegment; ++i) {
    BossPart& segment = bossParts[i];
    segment.pos = Style().spawnPos;
    segment.yaw = 0;
    segment.pitch = 0;
    segment.scale = kPartScale;
    segment.hitRadius = 1000;
    segment.active = 1;
    segment.age = 0;
    segment.restPos = segment.pos;
  }
  StartFieldObjectGroup(FIELD_PATTERN_WORM_BODY, kLastSegment + 1, boss.pos);
}

// The draw step: the spawn, the head in its motion, the root with its own model and every
// other part with the segment model, then the framework's end of the step.
void DrawBoss3() {
  SpawnBoss3();
  DrawBossModel(Style());
  if (CurrentBossRecord().active == 1) {
    if (bossParts[0].active == 1) DrawBoss3Part(bossParts[0].model, bossParts[0]);
    for (int i = 1; i < BOSS_PART_COUNT; ++i) {
      if (bossParts[i].active == 1) DrawBoss3Part(bossParts[1].model, bossParts[i]);
    }
  }
  FinishBossDrawStep(Style());
}

// The standing worm: the root sways and turns slowly to the heroine, the head rides 5000 up
// its axis and turns twice as fast (never leading by half a radian), and the segments hang
// between them in an S-curve.
void UpdateBoss3Body() {
  BossRecord& boss = CurrentBossRecord();
  BossPart& root = bossParts[0];
  WrapBoss3Yaws(boss);
  root.pitch = static_cast<float>(Boss3RootSway());
  const double rootDiff = WrapAngle(FacingYaw(root.pos, playerPos) - root.yaw);
  if (boss.cameraMode != 1 && std::fabs(rootDiff) > kTurnDeadZone) {
    root.yaw += rootDiff > 0 ? kRootTurn : -kRootTurn;
  }
  const double y0 = root.yaw;
  const double p = root.pitch;
  const Vector3 b = root.pos;
  boss.pos = Vector3{static_cast<float>(b.x - std::cos(y0) * std::sin(p) * kNeck),
                     static_cast<float>(b.y + std::cos(p) * kNeck),
                     static_cast<float>(b.z + std::sin(y0) * std::sin(p) * kNeck)};
  if (boss.cameraMode != 1) {
    const double headDiff = WrapAngle(FacingYaw(boss.pos, playerPos) - boss.yaw);
    if (headDiff > kTurnDeadZone && rootDiff - headDiff < kHeadLead) boss.yaw += kHeadTurn;
    if (headDiff < -kTurnDeadZone && rootDiff - headDiff > -kHeadLead) boss.yaw -= kHeadTurn;
  }
  // The head looks up or down at her, unless she is straight above or below it.
  const double a = std::atan2(playerPos.y - boss.pos.y, HorizontalDistance(boss.pos, playerPos));
  if (a > -HALF_PI_D && a < HALF_PI_D) boss.pitch = static_cast<float>(a);

  for (int i = 1; i <= kLastSegment; ++i) {
    BossPart& segment = bossParts[i];
    const double s = std::sin(0.15625 * i * PI_D);
    segment.yaw = y0 + PI_D;
    Breathe(segment, 0.005, 60, 0.25 * i);
    segment.pos = Vector3{
        static_cast<float>(b.x - std::cos(y0 + PI_D) * s * 1000 - std::sin(p) * std::cos(y0) * i * 150),
        static_cast<float>(b.y + (boss.pos.y - b.y) * i / 16.0),
        static_cast<float>(b.z + std::sin(y0 + PI_D) * s * 1000 + std::sin(p) * std::sin(y0) * i * 150)};
  }
  BossPart& top = bossParts[kLastSegment];
  top.pitch = static_cast<float>(std::atan2(boss.pos.y - top.pos.y, -HorizontalDistance(top.pos, boss.pos)));
  PitchSegmentsAlongBody();
}

// The worm pulls itself back into the sand: the root backs away from the heroine and sinks
// ever faster (twice hitTimer per frame), each segment follows the one below and the head
// follows the top segment.
void MoveBoss3PullBack() {
  BossRecord& boss = CurrentBossRecord();
  BossPart& root = bossParts[0];
  const double v = 2.0 * boss.hitTimer;
  const double a0 = std::atan2(playerPos.z - root.pos.z, playerPos.x - root.pos.x);
  root.yaw = a0;
  root.pos.x = static_cast<float>(root.pos.x - std::cos(a0) * 10);
  root.pos.z = static_cast<float>(root.pos.z - std::sin(a0) * 10);
  root.pos.y = static_cast<float>(root.pos.y - v);
  for (int i = 1; i <= kLastSegment; ++i) {
    BossPart& segment = bossParts[i];
    if (segment.active != 1) continue;
    const Vector3& q = bossParts[i - 1].pos;
    const double a = std::atan2(q.z - segment.pos.z, q.x - segment.pos.x);
    const double e = std::atan2(q.y - segment.pos.y, HorizontalDistance(segment.pos, q));
    segment.yaw = a;
    segment.pitch = static_cast<float>(e);
    segment.pos.x = static_cast<float>(segment.pos.x + std::cos(a) * v);
    segment.pos.y = static_cast<float>(segment.pos.y + std::sin(e) * v);
    segment.pos.z = static_cast<float>(segment.pos.z + std::sin(a) * v);
    Breathe(segment, 0.01, 30, 0.25 * i);
  }
  const Vector3& top = bossParts[kLastSegment].pos;
  boss.yaw = -std::atan2(top.z - boss.pos.z, top.x - boss.pos.x);
  boss.pitch = static_cast<float>(std::atan2(top.y - boss.pos.y, HorizontalDistance(boss.pos, top)) + PI_D);
  boss.pos.x = static_cast<float>(boss.pos.x + std::cos(boss.yaw) * v);
  boss.pos.y = static_cast<float>(boss.pos.y - std::sin(boss.pitch) * v);
  boss.pos.z = static_cast<float>(boss.pos.z - std::sin(boss.yaw) * v);
  boss.contactDamage = 0;
}

// The charge toward the heroine under the sand, the head diving in and out every 120 frames.
void MoveBoss3BurrowCharge(int k) { MoveBurrowing(k, true); }

// The head sinks on while the body follows its trail down.
void MoveBoss3BurrowTrail(int k) { MoveBurrowing(k, false); }

void TurnBoss3ToPlayerUnderground() { TurnUnderground(playerPos); }

void TurnBoss3ToCentreUnderground() { TurnUnderground(Vector3{12800, 0, 12800}); }

void SpinBoss3Coil() { SpinCoil(false); }

void SpinBoss3CoilWithBob() { SpinCoil(true); }

// A lightning strike at the head, a white fog flash fading over 20 frames, then a ring of
// bullets from the head.
void TriggerBoss3SandBlast(int a) {
  const BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  if (t == a) {
    SpawnLightningStrike(boss.pos);
    PlaySoundNow(BOSS3_SOUND_BLAST_STRIKE);
  }
  if (t >= a && t < a + 20) {
    // The next frame's scenery step sets the stage's own fog colour again.
    const int fade = t - a;
    GameKit::SetBlendMode(2, 255);
    GameKit::SetFogRgb(255 - 2 * fade, 255 - 2 * fade, 255 - fade);
  }
  if (t == a + 20) {
    StartEnemyGroup(kPatternSandBlastRing, 1, boss.pos, static_cast<float>(boss.yaw), boss.pitch);
    SpawnRingAtBoss();
    PlaySoundNow(BOSS3_SOUND_BLAST_BURST);
  }
}

// The radar unit goes while the worm is underground; nothing else in the enemy table is
// touched.
void ClearPattern100Groups() {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    if (enemyGroups[g].active != 0 && enemyGroups[g].pattern == ENEMY_PATTERN_BOSS_RADAR) ClearEnemyGroup(g);
  }
}

void SpawnBoss3RandomBurst() {
  const BossRecord& boss = CurrentBossRecord();
  StartEnemyGroup(kPatternRandomBurst, 1, boss.pos, static_cast<float>(boss.yaw), boss.pitch);
}

void SpawnBoss3LobbedRing() {
  const BossRecord& boss = CurrentBossRecord();
  StartEnemyGroup(kPatternLobbedRing, 1, boss.pos, static_cast<float>(boss.yaw));
}

void SpawnBoss3DangerZones() {
  const BossRecord& boss = CurrentBossRecord();
  StartFieldObjectGroupFacing(FIELD_PATTERN_DANGER_ZONES, 1, Vector3{boss.pos.x, 10, boss.pos.z},
                              static_cast<float>(-boss.yaw));
}

// The update step: the state handlers in ascending order, each seeing the state the one
// before it left, so one frame can pass through several states.
void UpdateBoss3() {
  BossRecord& boss = CurrentBossRecord();
  if (boss.active != 1) return;
  if (boss.state == BOSS_ENTRANCE_STATE) RunBoss3Entrance();
  if (boss.state == BOSS3_STANDING) RunBoss3Standing(kStandingBeforeHalf);
  if (boss.state == BOSS3_PHASE1) UpdateBoss3Phase1Pattern();
  if (boss.state == BOSS3_PHASE2) UpdateBoss3Phase2Pattern();
  if (boss.state == BOSS3_STANDING_AFTER_HALF) RunBoss3Standing(kStandingAfterHalf);
  if (boss.state == BOSS3_DAZED) UpdateBoss3DazedPhase();
  if (boss.state == BOSS3_PHASE3) UpdateBoss3Phase3Pattern();
  if (boss.state == BOSS3_FINAL_PHASE) UpdateBoss3FinalPattern();
  if (boss.state == Style().defeatState) RunBossDefeatSequence();
  if (boss.state == Style().timeUpState) {
    UpdateBoss3Body();
    RunBossTimeUp(Style());
  }
  MeasureBossPlayerDistance();
}
