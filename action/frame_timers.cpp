// The frame timers: one increment per counter per frame, in one place, so that every age
// means the frames since the thing began.
#include "action/frame_timers.h"

#include "state/combat_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace {

constexpr int32_t kCounterWrapAbove = 100000000;
constexpr int32_t kCounterWrapTo = 1000;
// After a talk the melee chain may start at once.
constexpr int32_t kMeleeFrameAfterTalk = 100;

// +1, and back to 1000 once past 100000000 (the long talk counters of the reduced pass).
void AdvanceWrapping(int32_t& counter) {
  counter += 1;
  if (counter > kCounterWrapAbove) counter = kCounterWrapTo;
}

// The counters both passes advance alike.
void AdvanceSharedCounters() {
  pauseDebounce += 1;
  shakeAge += 1;
  playerStateAge += 1;
  fallCounter += 1;
}

// The ages of the table records, in this order: field objects, chains, stage props, enemy
// groups and units, bullet groups and bullets, the current boss, boss parts. A dying unit's
// clocks stand still.
void AdvanceRecordAges() {
  for (FieldObjectGroup& group : fieldObjectGroups) {
    if (group.active != 1) continue;
    group.age += 1;
    for (FieldObject& object : group.objects) {
      if (object.active == 1) object.age += 1;
    }
  }
  for (Chain& chain : chains) {
    if (chain.active != 1) continue;
    chain.age += 1;
    for (ChainNode& node : chain.nodes) {
      if (node.active != 1) continue;
      node.age += 1;
      node.timer += 1;
    }
  }
  for (StageProp& prop : stageProps) {
    if (prop.active == 1) prop.age += 1;
  }
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    group.age += 1;
    for (EnemyUnit& unit : group.units) {
      if (unit.state <= 0 || unit.dying != 0) continue;
      unit.age += 1;
      unit.timer += 1;
    }
  }
  for (BulletGroup& group : bulletGroups) {
    if (group.active != 1) continue;
    group.age += 1;
    for (Bullet& bullet : group.bullets) {
      if (bullet.state > 0) bullet.age += 1;
    }
  }
  if (stageIndex >= 0 && stageIndex < BOSS_RECORD_COUNT) {
    BossRecord& boss = bossRecords[stageIndex];
    if (boss.active == 1) {
      boss.stateTimer += 1;
      boss.hitTimer += 1;
    }
  }
  for (BossPart& part : bossParts) {
    if (part.active == 1) part.age += 1;
  }
}

}  // namespace

void AdvanceFrameTimers() {
  frameCounter += 1;
  talkAdvanceAge += 1;
  AdvanceSharedCounters();
  meleeFrame += 1;
  damageFlashAge += 1;
  aimToggleAge += 1;
  cheeseCooldown += 1;
  dashStateAge += 1;
  lockFlashAge += 1;
  comboDisplayAge += 1;
  AdvanceRecordAges();
}

// Talk frames keep the knock-backs and falls going but hold the dash, cheese, combo, lock
// and hurt clocks still.
void AdvanceCutsceneTimers() {
  AdvanceWrapping(frameCounter);
  AdvanceWrapping(talkAdvanceAge);
  AdvanceSharedCounters();
  meleeFrame = kMeleeFrameAfterTalk;
  for (SpriteSlot& slot : spriteSlots) {
    if (slot.active == 1) slot.age += 1;
  }
}
