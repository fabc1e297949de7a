// The boss framework: spawn, drawing, entrance, time-up and defeat sequence.
#include "services/game_kit.h"
#include "stages/boss_framework.h"

#include <cmath>

#include "action/camera.h"
#include "action/effects.h"
#include "enemies/enemy_groups.h"
#include "model/animation.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/text.h"
#include "services/sound_manager.h"
#include "state/boss_states.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

// Every boss starts with this value; SpawnBossOnItsFrame writes it to both hp and maxHp.
constexpr float kSpawnHp = 2000;
constexpr int kBossThemeSlot = 6;

// Sound request numbers the framework puts in soundRequest; FinishBossDrawStep hands the frame's
// last request on.
enum BossSound {
  kSoundBoss1Defeat = 12,
  kSoundSlam = 14,
  kSoundSpawn = 15,
  kSoundDefeatEnd = 17,
  kSoundRays = 22,
  kSoundRoar = 28,
};

// A heading from (x, z) toward the heroine.
double YawTowardPlayer(const Vector3& from) {
  // atan2 of the offset from the heroine gives the heading away from her, and adding pi turns it
  // round. For a point at (0, 0) with the heroine at (100, 0): atan2(0, -100) = pi, plus pi is
  // 2pi, so the yaw is -2pi, the same as 0.
  return -(std::atan2(from.z - playerPos.z, from.x - playerPos.x) + GAME_PI_D);
}

}  // namespace

// Rows follow BossStyle's field order. Boss 1 alone faces the heroine at spawn, advances its
// animation a whole unit per frame and clears combat tables on defeat.
const BossStyle BOSS_STYLES[3] = {
    {{12800, 5000, 12800}, 10.0f, 0.0f, true, 0.0, 10, 1500, 1.0f, HALF_PI_D, BOSS1_DEFEAT, BOSS1_TIME_UP, kSoundBoss1Defeat, true},
    {{12800, 0, 25600}, 10.0f, -0.39269909f, false, HALF_PI_D, 5, 1500, 0.125f, -HALF_PI_D, BOSS2_DEFEAT, BOSS2_TIME_UP, kSoundSlam, false},
    {{12800, 0, 12800}, 17.5f, HALF_PI_F, false, HALF_PI_D, 5, 1100, 0.125f, -HALF_PI_D, BOSS3_DEFEAT, BOSS3_TIME_UP, kSoundSlam, false},
};

BossRecord& CurrentBossRecord() {
  // An out-of-range stageIndex falls back to record 0 instead of indexing outside bossRecords.
  const int index = (stageIndex >= 0 && stageIndex < BOSS_RECORD_COUNT) ? stageIndex : 0;
  return bossRecords[index];
}

bool SpawnBossOnItsFrame(const BossStyle& style) {
  BossRecord& boss = CurrentBossRecord();
  // Spawns only on the exact frame stored in bossFrame and only when no boss is active, so a frame
  // that is passed over means no spawn.
  if (frameCounter != boss.bossFrame || boss.active != 0) return false;
  boss.active = 1;
  boss.contactDamage = 0;
  boss.cameraMode = 1;
  boss.state = BOSS_ENTRANCE_STATE;
  boss.stateTimer = 0;
  boss.modelSlot = 0;
  boss.hitTimer = 0;
  boss.animTime = 0;
  boss.hp = kSpawnHp;
  boss.maxHp = kSpawnHp;
  boss.pos = style.spawnPos;
  boss.scale = style.scale;
  boss.pitch = style.pitch;
  boss.yaw = style.facesPlayerAtSpawn ? YawTowardPlayer(boss.pos) : style.spawnYaw;
  boss.speed = style.speed;
  boss.radius = style.radius;
  musicSlot = kBossThemeSlot;
  soundRequest = kSoundSpawn;
  return true;
}

void DrawBossModel(const BossStyle& style) {
  BossRecord& boss = CurrentBossRecord();
  if (boss.active != 1) return;
  const int slot = (boss.modelSlot >= 0 && boss.modelSlot < BOSS_MOTION_COUNT) ? boss.modelSlot : 0;
  const ObjectHandle model = boss.models[slot];
  // The animation wraps to its start once it reaches the motion's length, before the time is
  // applied.
  if (boss.animTime >= boss.animLength[slot]) boss.animTime = 0;
  Kit::SetMaterialOutlineMinPixelWidth(model, 3, 0.0001f);
  Kit::SetAttachedAnimTime(model, boss.animIndex[slot], boss.animTime);
  GameKit::SetModelPosition(model, boss.pos);
  const float s = boss.scale * 50;
  GameKit::SetModelScale(model, Vector3{s, s, s});
  GameKit::SetModelRotationXYZ(model, Vector3{boss.pitch, static_cast<float>(boss.yaw + style.modelYawOffset), 0});
  GameKit::SetMaterialBlendMode(model, 3, 2);
  GameKit::DrawModel(model);
  // Advancing after drawing means the next frame shows the new time: 1.0 per frame for boss 1 and
  // 0.125 for the others.
  boss.animTime += style.animAdvance;
}

void FinishBossDrawStep(const BossStyle& style) {
  BossRecord& boss = CurrentBossRecord();
  boss.scale = style.scale;  // a shot's squash shows for one frame only
  // The time-up state overwrites whatever state the boss is in, but only on frame 50000 exactly.
  if (frameCounter == BOSS_TIME_UP_FRAME) boss.state = style.timeUpState;
  PlayRequestedSound();
}

void RunBossEntrance() {
  BossRecord& boss = CurrentBossRecord();
  // Nothing happens until stateTimer reaches 300 exactly.
  if (boss.stateTimer != BOSS_ENTRANCE_FRAMES) return;
  boss.state = BOSS_FIGHT_STATE;
  boss.cameraMode = 0;
  boss.stateTimer = 0;
  boss.hitTimer = 0;
  boss.contactDamage = 0;
  RestoreCameraBehindPlayer();
  // The unit that stands for the boss on the radar and follows it through the fight.
  StartBossEnemyGroup(100, 1);
}

void RunBossDefeatSequence() {
  BossRecord& boss = CurrentBossRecord();
  const int t = boss.stateTimer;
  // The timeline runs on stateTimer: at 0 the camera changes and combat is cleared; at 50, 100 and
  // 150 come rays with a shake; at 180 the roar; from 291 to 300 a big burst every frame; past 300
  // the boss is removed.
  if (t == 0) {
    boss.cameraMode = 2;
    ClearCombatTables();
  }
  if (t == 50 || t == 100 || t == 150) {
    SpawnBossLightningRays();
    StartCameraShake(0.75f);
    soundRequest = kSoundRays;
  }
  if (t == 180) {
    soundRequest = kSoundRoar;
  } else if (t >= 291 && t <= 300) {
    SpawnBossBigBurst();
  }
  if (t > 300) {
    boss.active = 0;
    for (RayTarget& target : rayTargets) target.active = 0;
    SpawnRingAtBoss();
    StartCameraShake(1.0f);
    // bossTime is the count of frames from the spawn frame to the end of the sequence.
    bossTime = frameCounter - boss.bossFrame;
    soundRequest = kSoundDefeatEnd;
    stageCleared = 1;
  }
  // The rays are drawn on every frame of the sequence, the last one included.
  DrawBossLightningRays();
}

void RunBossTimeUp(const BossStyle& style) {
  BossRecord& boss = CurrentBossRecord();
  // The blend value swings between 0 and 256 on a sine wave whose period is 2pi / 0.05, about 126
  // frames.
  GameKit::SetBlendMode(1, static_cast<int>(std::sin(boss.stateTimer * 0.05) * 128 + 128));
  GameKit::DrawTextLine(512, 360, "TIME UP", Kit::MakePackedColor(255, 255, 255), 0);
  // The defeat comes 501 frames after the forced time-up at frame 50000.
  if (frameCounter >= BOSS_TIME_UP_DEFEAT_FRAME) EnterBossDefeatState(style);
}

void EnterBossDefeatState(const BossStyle& style) {
  BossRecord& boss = CurrentBossRecord();
  boss.state = style.defeatState;
  boss.stateTimer = 0;
  boss.hitTimer = 0;
  boss.speed = 0;
  // The same sound marks both a time-up and a defeat by hit points.
  soundRequest = style.timeUpSound;
  if (style.timeUpClearsCombat) ClearCombatTables();
}

void MeasureBossPlayerDistance() {
  BossRecord& boss = CurrentBossRecord();
  // Only x and z count; the height difference is ignored.
  const double dx = boss.pos.x - playerPos.x;
  const double dz = boss.pos.z - playerPos.z;
  boss.playerDistance = static_cast<float>(std::sqrt(dx * dx + dz * dz));
}

void StartBossEnemyGroup(int pattern, int unitCount) {
  // The first inactive group takes the request and the loop returns, so exactly one group starts.
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 0) continue;
    group.pattern = pattern;
    group.age = 0;
    group.unitCount = unitCount;
    group.active = 1;
    return;
  }
}
