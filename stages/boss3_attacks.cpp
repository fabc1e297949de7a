// Boss 3's attack timelines: each fighting state runs, frame by frame, the moves and events
// whose windows hold its state timer t.
#include "stages/boss3_attacks.h"

#include <cmath>
#include <initializer_list>

#include "action/angles.h"
#include "action/effects.h"
#include "enemies/enemy_groups.h"
#include "enemies/field_objects.h"
#include "stages/boss3.h"
#include "stages/boss_framework.h"
#include "stages/props_weather.h"
#include "state/boss_states.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr int32_t kPatternMinion = 27;  // the minions the dazed worm calls
constexpr Vector3 kTrailReset{0, -1000, 0};
constexpr float kUndergroundY = -5000;
constexpr float kPartScale = 6;
constexpr int kRootRiseFrames = 100;

bool Within(int t, int first, int last) { return t >= first && t <= last; }

// Every timeline frame begins by noting where the head is, before anything moves it.
int NoteHeadOnTrail() {
  const BossRecord& boss = CurrentBossRecord();
  const int k = Boss3TrailPhase(boss.stateTimer);
  const int i = Boss3TrailWriteIndex(k);
  if (i >= 0) boss3HeadTrail[i] = boss.pos;
  return k;
}

// Going under: the trail is forgotten (the body will follow it from the arena corner), the
// breathing of every part ends, and touching the head hurts.
void StartUnderground() {
  for (Vector3& point : boss3HeadTrail) point = kTrailReset;
  for (int i = 0; i <= 15; ++i) {
    if (bossParts[i].active == 1) bossParts[i].scale = kPartScale;
  }
  CurrentBossRecord().contactDamage = 1;
}

// Out of the sand again: head and root turn to the heroine, and the root is put deep under
// the place where the standing body step would put it for this head.
void Reemerge() {
  BossRecord& boss = CurrentBossRecord();
  BossPart& root = bossParts[0];
  const double d = std::atan2(boss.pos.z - playerPos.z, boss.pos.x - playerPos.x) + PI_D;
  boss.yaw = -d;
  root.yaw = -d;
  root.pitch = static_cast<float>(Boss3RootSway());
  const double p = root.pitch;
  root.pos.x = static_cast<float>(boss.pos.x + std::cos(-d) * std::sin(p) * 5000);
  root.pos.z = static_cast<float>(boss.pos.z - std::sin(-d) * std::sin(p) * 5000);
  root.pos.y = kUndergroundY;
  boss.contactDamage = 0;
  soundRequest = BOSS3_SOUND_DIVE;
}

// The frames after a re-emergence: the root eases up to the ground under the standing body.
void RaiseRoot(int t, int reemergence) {
  if (t == reemergence) Reemerge();
  if (!Within(t, reemergence, reemergence + kRootRiseFrames - 1)) return;
  BossPart& root = bossParts[0];
  root.pos.y += (0 - root.pos.y) / 30;
  UpdateBoss3Body();
}

// Sand thrown up round a head at or under the ground, every eighth frame.
void KickUpDust() {
  const BossRecord& boss = CurrentBossRecord();
  if (frameCounter % 8 == 0 && boss.pos.y < 200) SpawnSmokeAroundPoint(boss.pos.x, boss.pos.z, 3200);
}

// Phases 1 and 3 up to the coil: pull back, dive, charge, sink on the trail, turn under the
// sand to the heroine, mark the floor, burst out and coil. Phase 3 lobs volleys whenever the
// charging head is above the sand and calls sand blasts from its coil.
void ChargeAndCoil(int t, int k, bool phase3) {
  const BossRecord& boss = CurrentBossRecord();
  if (t < 180) MoveBoss3PullBack();
  if (t == 200) StartUnderground();
  if (Within(t, 240, 999)) {
    MoveBoss3BurrowCharge(k);
    if (phase3 && t % 10 == 0 && boss.pos.y > 0) {
      SpawnBoss3LobbedRing();
      soundRequest = BOSS3_SOUND_LOB;
    }
  }
  if (Within(t, 1000, 1299)) MoveBoss3BurrowTrail(k);
  if (t == 1200) ClearPattern100Groups();
  if (Within(t, 1300, 1469)) TurnBoss3ToPlayerUnderground();
  if (t == 1470) {
    SpawnBoss3DangerZones();
    soundRequest = BOSS3_SOUND_DIVE;
  }
  if (t == 1500) {
    StartBossEnemyGroup(ENEMY_PATTERN_BOSS_RADAR, 1);
    soundRequest = BOSS3_SOUND_BURST_OUT;
  }
  if (Within(t, 1500, 1699)) {
    SpinBoss3Coil();
    if (phase3) {
      for (int a : {1560, 1610, 1660}) TriggerBoss3SandBlast(a);
    }
  }
}

// Phase 2 and the final timeline up to their first coil: pull back, dive, turn under the
// sand (to the heroine, or to the arena centre), mark the floor, burst out and coil.
void DiveAndCoil(int t, bool toCentre) {
  BossRecord& boss = CurrentBossRecord();
  if (t < 200) MoveBoss3PullBack();
  if (t == 200) {
    StartUnderground();
    ClearPattern100Groups();
  }
  if (Within(t, 200, 369)) {
    if (toCentre) {
      TurnBoss3ToCentreUnderground();
    } else {
      TurnBoss3ToPlayerUnderground();
    }
  }
  if (t == 370) {
    SpawnBoss3DangerZones();
    soundRequest = BOSS3_SOUND_DIVE;
  }
  if (t == 400) {
    StartBossEnemyGroup(ENEMY_PATTERN_BOSS_RADAR, 1);
    boss.pos.y = -2000;
    soundRequest = BOSS3_SOUND_BURST_OUT;
  }
  if (Within(t, 400, 499)) SpinBoss3Coil();
}

}  // namespace

// Phase 1 (state 3), 2000 frames: charge, coil, pull back and stand up again in state 2.
void UpdateBoss3Phase1Pattern() {
  BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  const int k = NoteHeadOnTrail();
  ChargeAndCoil(t, k, false);
  if (t == 1700) soundRequest = BOSS3_SOUND_DIVE;
  if (Within(t, 1700, 1879)) MoveBoss3PullBack();
  RaiseRoot(t, 1900);
  KickUpDust();
  if (t == 2000) EnterBoss3State(BOSS3_STANDING, 1, 40, 0);
  if (boss.hp < 1500) EnterBoss3State(BOSS3_PHASE2, 3, 60, BOSS3_SOUND_DIVE);
}

// Phase 2 (state 4), 1300 frames: dive, coil with two sand blasts, pull back and stand up
// again in state 5. Between t = 500 and 599 nothing moves the worm.
void UpdateBoss3Phase2Pattern() {
  BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  NoteHeadOnTrail();
  DiveAndCoil(t, false);
  TriggerBoss3SandBlast(520);
  if (Within(t, 600, 899)) SpinBoss3CoilWithBob();
  TriggerBoss3SandBlast(920);
  if (t == 1000) soundRequest = BOSS3_SOUND_DIVE;
  if (Within(t, 1000, 1179)) MoveBoss3PullBack();
  RaiseRoot(t, 1200);
  KickUpDust();
  if (t == 1300) EnterBoss3State(BOSS3_STANDING_AFTER_HALF, 2, 60, BOSS3_SOUND_DIVE);
  if (boss.hp < 1000) EnterBoss3State(BOSS3_DAZED, 3, 60, BOSS3_SOUND_DIVE);
}

// Dazed (state 6), 1000 frames with no way out by hit points: out of the sand, stars over
// the head, minions every ten frames from 310 to 690 while the worm lies still, then it
// stands until phase 3.
void UpdateBoss3DazedPhase() {
  const BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  NoteHeadOnTrail();
  if (t < 180) MoveBoss3PullBack();
  RaiseRoot(t, 200);
  if (t == 300) StartFieldObjectGroupSized(FIELD_PATTERN_DAZED_STARS, 1, boss.pos, 250);
  if (Within(t, 301, 699) && t % 10 == 0) StartEnemyGroup(kPatternMinion, 1, boss.pos);
  if (t == 700) ClearDazedStars();
  if (Within(t, 700, 999)) UpdateBoss3Body();
  if (t == 1000) {
    ClearDazedStars();
    EnterBoss3State(BOSS3_PHASE3, 3, 60, BOSS3_SOUND_DIVE);
  }
}

// Phase 3 (state 7), round again every 2000 frames: the charge with volleys, the coil with
// three sand blasts, the bobbing coil, and straight back into the sand.
void UpdateBoss3Phase3Pattern() {
  BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  const int k = NoteHeadOnTrail();
  ChargeAndCoil(t, k, true);
  if (Within(t, 1700, 1999)) SpinBoss3CoilWithBob();
  if (t == 2000) boss.stateTimer = 0;
  KickUpDust();
  if (boss.hp < 200) EnterBoss3State(BOSS3_FINAL_PHASE, 3, boss.speed, BOSS3_SOUND_DIVE);
}

// The final timeline (state 8): a dive to the arena centre, then a bobbing coil with sand
// blasts that loops from 541 to 810 until the worm is beaten. The head stays harmful to touch.
void UpdateBoss3FinalPattern() {
  BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  NoteHeadOnTrail();
  DiveAndCoil(t, true);
  if (Within(t, 540, 810)) {
    SpinBoss3CoilWithBob();
    for (int a : {520, 620, 720}) TriggerBoss3SandBlast(a);
  }
  if (t == 810) {
    boss.stateTimer = 540;
    boss.pos.y = 4000;
  }
  if (boss.hp < 0) EnterBossDefeatState(BOSS_STYLES[2]);
}
