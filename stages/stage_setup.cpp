// The per-stage reset and the three stage set-ups: the starting point of every stage.
#include "model/animation.h"
#include "services/game_kit.h"
#include "stages/stage_setup.h"

#include <algorithm>
#include <iterator>

#include "action/action_calls.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "services/text_copy.h"
#include "stages/common_assets.h"
#include "stages/props_weather.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

// Decoration x and z come from R(kArenaSize), so random placements fall along the arena's span on
// both axes starting at 0.
constexpr int kArenaSize = 25600;

int R(int n) { return Kit::RandomUpTo(n); }

// Attaches animation 0 of `source` to `instance` and notes its length.
template <typename Index, typename Length>
void AttachMotion(ObjectHandle instance, ObjectHandle source, Index& attach, Length& length) {
  attach = Kit::AttachAnimation(instance, 0, source, 0);
  // The length is read for the attach index returned by the line above, so the two calls must stay
  // in this order.
  length = Kit::GetAttachedAnimTotalTime(instance, attach);
}

}  // namespace

void PlacePlayerAndCamera() {
  particleSpeed = static_cast<double>(0.7f);
  PlacePlayerAtStart();
  // Copying after the placement makes the previous and current positions equal when the stage
  // begins, not the last stage's end point.
  previousPlayerPos = playerPos;
  savedCameraYaw = HALF_PI_D;
}

namespace {

// The fog range is kept but the fog stays off.
void ResetFog() {
  fogStart = 3200;
  fogEnd = 19200;
  GameKit::EnableFog(0);
}

// The current stage's boss waits for its frame; the other records keep what they hold.
void ResetCurrentBoss() {
  // This indexes with stageIndex unchecked; ResetStageState clamps stageIndex before it calls
  // this. The 3600 below is only a default: stages 1 and 3 write 10000 and stage 2 writes 10500
  // after the reset.
  BossRecord& boss = bossRecords[stageIndex];
  boss.active = 0;
  boss.state = 0;
  boss.bossFrame = 3600;
  boss.cameraMode = 0;
  boss.partCounter = 100;
  boss.hp = 0;
  ResetLockOn();
}

// The pools of the bosses and the later stages' weather, and the two notices.
void ClearBossAndWeatherPools() {
  for (BossPart& part : bossParts) part.active = 0;
  for (HeartParticles& hearts : heartParticles) hearts.active = 0;
  for (SparkleBurst& burst : sparkleBursts) burst.state = 0;
  for (LightningBolt& bolt : lightningBolts) bolt.active = 0;
  for (SnowFlake& flake : snowFlakes) flake.active = 0;
  // Each notice's picture is set again on every reset before both are switched off, so a notice
  // always starts with its own image.
  eliminatedNotice.image = eliminatedAllImage;
  itemStockNotice.image = cheeseGainImage;
  for (NotificationBanner* notice : {&eliminatedNotice, &itemStockNotice}) {
    notice->active = 0;
    notice->age = 0;
  }
}

void ResetTalkState() {
  ResetTalkWindow();
  for (SpriteSlot& slot : spriteSlots) {
    slot.age = 0;
    slot.active = 0;
  }
}

void AttachBossPartMotions() {
  for (BossPart& part : bossParts) {
    for (int i = 0; i < BOSS_PART_MOTION_COUNT; ++i) {
      AttachMotion(part.motionModels[i], part.animSources[i], part.animIndex[i], part.animLength[i]);
    }
  }
}

// The props' reset sits between two clean starts of the frame counter and the screen target.
void ResetPropsAtFrameZero(void (*resetProps)()) {
  // Whatever resetProps leaves in the frame counter or render target is overwritten afterwards, so
  // the stage still starts at frame 0 on target -2.
  frameCounter = 0;
  GameKit::SelectRenderTarget(-2);
  resetProps();
  frameCounter = 0;
  GameKit::SelectRenderTarget(-2);
}

}  // namespace

// A plain light from straight above.
void ResetLighting() {
  GameKit::EnableLighting(1);
  GameKit::EnableDefaultLight(0);
  GameKit::SetDefaultLightDirection(Vector3{0, 1, 0});
  GameKit::SetDefaultLightDiffuse(Kit::MakeFloatColor(1, 1, 1, 1));
}

void ResetPlayerAndScoreKeepingAimCheeseAndSpawns() {
  ResetPlayerMotionState();
  pauseDebounce = 0;
  damageFlashAge = 100;
  soundRequest = 0;
  ResetStageTallies();
  // Each stage starts flagged as undamaged.
  noDamageThisStage = 1;
}

void ResetStageTallies() {
  stageScore = 0;
  comboCount = 0;
  comboBonusTotal = 0;
  bestCombo = 0;
  comboDisplayAge = 300;
  bossTime = 0;
  killCount = 0;
  itemsCollected = 0;
  eliminatedAllThisStage = 0;
}

void ResetLockOn() {
  lockFlashAge = 0;
  lockedGroup = NO_LOCKED_GROUP;
  lockedUnit = NO_LOCKED_UNIT;
}

void ClearPlayerEffectPools() {
  for (PlayerShot& shot : playerShots) {
    shot.active = 0;
    // Parked shots take the heroine's position, which PlacePlayerAndCamera has already set earlier
    // in ResetStageState; running this first would park them at the old stage's position.
    shot.position = Vector3D{playerPos.x, playerPos.y, playerPos.z};
  }
  for (HitSpark& spark : hitSparks) spark.state = 0;
  for (SlashArc& arc : slashArcs) arc.active = 0;
  for (RingEffect& ring : ringEffects) ring.kind = 0;
  for (SmokePuff& puff : smokePuffs) puff.type = 0;
  for (FireSparks& fire : fireSparks) fire.active = 0;
  for (RayTarget& target : rayTargets) target.active = 0;
  for (GroundRing& ring : groundRings) ring.active = 0;
  for (ScorePopup& popup : scorePopups) popup.active = 0;
  for (int i = 0; i < BANNER_COUNT; ++i) {
    banners[i].image = trophyImages[i];
    banners[i].active = 0;
    banners[i].age = 0;
  }
}

void ClearFieldAndEnemyPools() {
  for (FieldObjectGroup& group : fieldObjectGroups) {
    group.active = 0;
    group.age = 0;
    for (FieldObject& object : group.objects) object.active = 0;
  }
  for (StageProp& prop : stageProps) {
    prop.active = 0;
    prop.age = 0;
  }
  for (EnemyGroup& group : enemyGroups) {
    // Every unit is overwritten with a value-initialised unit, so all of its fields return to
    // their defaults, not just its active flag.
    const EnemyUnit blankUnit{};
    group.active = 0;
    group.age = 0;
    group.unitCount = 0;
    for (EnemyUnit& unit : group.units) unit = blankUnit;
  }
  ClearBulletsDebrisAndItems();
  for (LightParticle& light : lightParticles) {
    light.active = 0;
    light.age = 0;
    light.pos = Vector3D{0, 0, 0};
  }
}

void ResetTalkWindow() {
  talkActive = 0;
  talkLine = 0;
  CopyTextBounded(talkText, "");
  talkAdvanceAge = 0;
  // Both portraits start in mode 2, the mode the talk scripts' slide-out cue also sets.
  leftPortrait = TalkPortrait{2, 0, -600, 160};
  rightPortrait = TalkPortrait{2, 0, 1280, 160};
}

void AttachPlayerBossAndEnemyMotions() {
  for (int i = 0; i < PLAYER_MOTION_COUNT; ++i) {
    AttachMotion(playerMotionModels[i], playerAnimSources[i], playerMotionAttach[i], playerMotionLength[i]);
  }
  BossRecord& boss = bossRecords[stageIndex];
  for (int i = 0; i < BOSS_MOTION_COUNT; ++i) {
    AttachMotion(boss.models[i], boss.animSources[i], boss.animIndex[i], boss.animLength[i]);
  }
  for (int i = 0; i < ENEMY_MODEL_COUNT; ++i) {
    AttachMotion(enemyModels[i], enemyAnimSources[i], enemyAnimIndex[i], enemyAnimLength[i]);
  }
}

void SetMusicLoopStarts(int ambience, int theme, int boss) {
  const int starts[3] = {ambience, theme, boss};
  for (int i = 0; i < 3; ++i) {
    // Track i maps to bgmHandles[4 + i]. For example, (-1, 21942, 27636) leaves handle 4 alone and
    // sets handles 5 and 6.
    if (starts[i] >= 0) GameKit::SetSoundLoopStart(starts[i], bgmHandles[4 + i]);
  }
}

void PlaceStage1Decorations() {
  for (int i = 0; i < FIELD_DECOR_COUNT; ++i) {
    FieldDecor& d = fieldDecor[i];
    d.active = 1;
    d.phase = R(3000);
    d.variant = R(4);
    d.kind = 1;
    d.texture = decorTextures[i % 8];
    // R(4) picks the number of quarter turns, so the yaw is a multiple of half pi. For example, 2
    // gives pi.
    d.yaw = static_cast<float>(R(4) * 0.5 * GAME_PI_D);
    const int x = R(kArenaSize);
    // Depth grows with the variant: variant 0 sits at -2000 and variant 3 at -8000.
    d.pos = Vector3{static_cast<float>(x), static_cast<float>(-2000 - 2000 * d.variant), static_cast<float>(R(kArenaSize))};
  }
}

void ResetPlayerMotionState() {
  ResetPlayerMotion();
  playerVerticalSpeed = 0;
  platformRiseSpeed = 0;
}

void ResetStageState() {
  // An out-of-range index falls back to stage 1 rather than indexing past bossRecords.
  if (stageIndex < 0 || stageIndex >= BOSS_RECORD_COUNT) stageIndex = 0;
  PlacePlayerAndCamera();
  ResetLighting();
  ResetFog();
  ResetPlayerAndScoreKeepingAimCheeseAndSpawns();
  // These three are zeroed here rather than in the shared step, because the tutorial's reset calls
  // that step and keeps them.
  aimToggleAge = 0;
  cheeseCooldown = 0;
  spawnedEnemyTotal = 0;
  ResetCurrentBoss();
  ClearBossAndWeatherPools();
  ClearPlayerEffectPools();
  ClearFieldAndEnemyPools();
  // A stage also forgets which model each enemy group drew with (the tutorial keeps it);
  // every spawn writes it again.
  for (EnemyGroup& group : enemyGroups) group.modelKind = 0;
  // Each chain is replaced by a value-initialised one.
  for (Chain& chain : chains) chain = Chain{};
  ResetTalkState();
  stageCleared = 0;
  // The boss motions come from bossRecords[stageIndex], so the attached animations follow the
  // stage chosen before the reset.
  AttachPlayerBossAndEnemyMotions();
  AttachBossPartMotions();
  // These loop starts are the default. Stage 1 replaces them with its own, stage 2 with others,
  // and stage 3 writes the same values again.
  SetMusicLoopStarts(-1, 21942, 27636);
  fadeLevel = 100;
  // Slot 5 stays only for stage 3; stages 1 and 2 switch to slot 4 after the reset.
  musicSlot = 5;
  fadeActive = 0;
  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(1);
}

void InitStage1() {
  stageIndex = 0;
  ResetStageState();
  autoAim = 1;
  // Only stage 1 clears the run's totals, so scores and per-stage results carry over from stage 1
  // into stages 2 and 3.
  score = 0;
  cheeseStock = 3;
  bossRecords[0].bossFrame = 10000;
  itemGauge = 0;
  std::fill(std::begin(runStageScore), std::end(runStageScore), 0);
  // Every stage's rank starts at 4 and its no-damage flag at 1 until that stage writes its own
  // result.
  std::fill(std::begin(runStageRank), std::end(runStageRank), 4);
  std::fill(std::begin(runStageEliminatedAll), std::end(runStageEliminatedAll), 0);
  std::fill(std::begin(runStageNoDamage), std::end(runStageNoDamage), 1);
  bestComboRun = 0;
  SetMusicLoopStarts(13636, 10909, 20454);
  musicSlot = 4;

  // Each of the eight plane models gets its own texture; the decorations reuse the same eight
  // through i % 8.
  for (int i = 0; i < 8; ++i) GameKit::SetModelTextureImage(decorPlaneModels[i], 0, decorTextures[i], 1);
  PlaceStage1Decorations();
  // Stage 1 also starts its frame count at 0, so that the opening talk and the boss come
  // on their frames after the tutorial or a restart.
  frameCounter = 0;
}

void SetUpStage2() {
  stageIndex = 1;
  ResetStageState();
  GameKit::EnableFog(1);
  GameKit::SetFogRgb(0, 0, 0);
  // The range is kept in fogStart and fogEnd and also handed to the fog, with the same numbers in
  // both places.
  fogStart = 6400;
  fogEnd = 12800;
  GameKit::SetFogRange(6400, 12800);
  bossRecords[1].bossFrame = 10500;
  SetMusicLoopStarts(6000, 0, 63157);
  musicSlot = 4;

  for (int i = 0; i < FIELD_DECOR_COUNT; ++i) {
    FieldDecor& d = fieldDecor[i];
    d.active = 1;
    d.phase = 0;
    d.variant = R(4);
    d.kind = 1;
    d.texture = decorTextures[i % 3];
    d.yaw = static_cast<float>(R(180) / 180.0 * GAME_PI_D);
    const int x = R(kArenaSize);
    // Height follows i % 3, like the texture, so each texture lies on its own level: -1 for i % 3
    // = 0, -3 for 1, and -5 for 2.
    d.pos = Vector3{static_cast<float>(x), static_cast<float>(-2 * (i % 3) - 1), static_cast<float>(R(kArenaSize))};
  }
  ResetPropsAtFrameZero(ResetStage2Props);
}

void SetUpStage3() {
  stageIndex = 2;
  ResetStageState();
  bossRecords[2].bossFrame = 10000;
  SetMusicLoopStarts(-1, 21942, 27636);

  constexpr int kGridSide = 13;
  // The first 169 slots form a 13-by-13 grid with a spacing of 3200 starting at -6400. For
  // example, i = 14 is column 1, row 1, which gives (-3200, 2, -3200). Any slots from 169 on are
  // scattered instead.
  constexpr int kGridSlots = kGridSide * kGridSide;
  for (int i = 0; i < FIELD_DECOR_COUNT; ++i) {
    FieldDecor& d = fieldDecor[i];
    d.active = 1;
    d.phase = 0;
    d.variant = R(4);
    d.kind = 1;
    if (i < kGridSlots) {
      d.texture = R(3);
      d.yaw = 0;
      d.pos = Vector3{static_cast<float>((i % kGridSide) * 3200 - 6400), 2,
                      static_cast<float>((i / kGridSide) * 3200 - 6400)};
    } else {
      // Weed tufts scattered over the arena.
      d.texture = 4;
      // R(180) is read as degrees, giving a yaw between 0 and pi in one-degree steps.
      d.yaw = static_cast<float>(R(180) / 180.0 * GAME_PI_D);
      const int x = R(kArenaSize);
      d.pos = Vector3{static_cast<float>(x), 0, static_cast<float>(R(kArenaSize))};
    }
  }
  ResetPropsAtFrameZero(ResetStage3Props);
}
