// Combat resolution. The only place where hits, kills, score, the combo, item pick-ups and
// the clamp of the heroine's HP happen. Runs after the enemies, bullets, field objects and
// boss have moved, so every test uses this frame's positions. A killed unit is left with
// state 0 and dying 1 for the debris and item pass.
#include "action/combat.h"

#include <algorithm>
#include <cmath>

#include "action/camera.h"
#include "action/effects.h"
#include "platform/services.h"
#include "services/sound_manager.h"
#include "state/boss_states.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr int POPUP_WHITE = 0;
constexpr int POPUP_YELLOW = 6;

constexpr int IMMUNE_FRAMES = 120;  // after a hurt and at the stage start
constexpr int COMBO_PAY_AGE = 90;
constexpr float ITEM_PICKUP_RANGE = 82.0f;
constexpr int MELEE_STRIKE_FRAME = 9;
constexpr int FINISHER_STEP = 7;

BossRecord& CurrentBoss() { return bossRecords[stageIndex]; }

double Distance(double ax, double ay, double az, double bx, double by, double bz) {
  const double dx = ax - bx, dy = ay - by, dz = az - bz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
double Distance(const Vector3D& a, const Vector3& b) { return Distance(a.x, a.y, a.z, b.x, b.y, b.z); }
double Distance(const Vector3& a, const Vector3& b) { return Distance(a.x, a.y, a.z, b.x, b.y, b.z); }

// A unit's death in combat: points, count, and the dying mark for the debris pass.
void KillUnit(EnemyUnit& unit) {
  score += 100;
  killCount += 1;
  unit.dying = 1;
  unit.lockState = 0;
  unit.state = 0;
  OpenScorePopup(1000, POPUP_WHITE, unit.pos);
  soundRequest = COMBAT_SOUND_KILL;
}

// The heroine loses HP with a cry and a shake.
void Hurt(float amount) {
  playerHp -= amount;
  soundRequest = COMBAT_SOUND_PLAYER_HURT;
  StartCameraShake(0.5f);
}

void CountMeleeHit(float shake) {
  comboCount += 1;
  comboDisplayAge = 0;
  soundRequest = COMBAT_SOUND_MELEE_HIT;
  StartCameraShake(shake);
}

}  // namespace

// A stagger: the down-state pass turns it into the immunity window at once.
void StaggerPlayer(float amount) {
  Hurt(amount);
  playerState = PLAYER_STAGGER;
}

// A knock-back throws her away from the source.
void KnockPlayerBack(float amount, float sourceX, float sourceZ) {
  Hurt(amount);
  playerHeading = std::atan2(playerPos.z - sourceZ, playerPos.x - sourceX);
  playerVerticalSpeed = 50;
  playerSpeed = 200;
  fallCounter = 0;
  playerState = PLAYER_KNOCKBACK;
}

// Hits on the player are ignored while she blinks after a hurt, during the dash burst and
// once she is down.
bool PlayerImmune() { return playerStateAge <= IMMUNE_FRAMES || dashState == 1 || playerState >= PLAYER_DOWN; }

void OpenScorePopup(int value, int colourType, Vector3 position) {
  for (ScorePopup& popup : scorePopups) {
    if (popup.active != 0) continue;
    popup.active = 1;
    popup.age = 0;
    popup.value = value;
    popup.colourType = colourType;
    popup.worldPos = position;
    return;
  }
}

namespace {

// A shot on the boss body: the boss flinches (its code undoes the shrink).
void ShotHitsBoss(BossRecord& boss) {
  boss.hp -= 1.1;
  boss.scale *= 0.95;
  soundRequest = COMBAT_SOUND_BOSS_SHOT_HIT;
  PlayRequestedSound();
}

}  // namespace

// Each flying shot (whose spark is free) against every living unit and the boss body. A shot
// that connects stays at its place for the rest of the frame's tests, so it hurts everything
// within reach. Any unit of the pass below 0 HP dies, whichever shot hit it.
void ResolvePlayerShotHits() {
  for (int i = 0; i < PLAYER_SHOT_COUNT; ++i) {
    PlayerShot& shot = playerShots[i];
    HitSpark& spark = hitSparks[i];
    if (shot.active == 0 || spark.state != 0) continue;

    for (EnemyGroup& group : enemyGroups) {
      if (group.active != 1) continue;
      for (EnemyUnit& unit : group.units) {
        if (unit.state < 1 || unit.dying != 0) continue;
        if (Distance(shot.position, unit.pos) < unit.radius + 300) {
          spark.state = 1;
          shot.active = 0;
          unit.hp -= 1;
          soundRequest = COMBAT_SOUND_SHOT_HIT;
          PlayRequestedSound();
        }
        if (unit.hp < 0) {
          KillUnit(unit);
          PlayRequestedSound();
        }
      }
    }

    // The boss body; its parts are not hit by shots.
    BossRecord& boss = CurrentBoss();
    if (boss.active && Distance(shot.position, boss.pos) < boss.radius + 300) {
      ShotHitsBoss(boss);
      spark.state = 1;
      shot.active = 0;
    }
  }
}

namespace {

// Melee against the units: at most one kill per group per swing, and the units after it
// in that group are not struck.
void StrikeUnits(const Vector3D& p, float c) {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    EnemyGroup& group = enemyGroups[g];
    if (group.active != 1) continue;
    for (int u = 0; u < ENEMY_UNIT_COUNT; ++u) {
      EnemyUnit& unit = group.units[u];
      if (unit.state < 1) continue;
      if (Distance(p.x, p.y, p.z, unit.pos.x, unit.pos.y, unit.pos.z) < unit.radius + 500) {
        unit.timer = 0;
        if (meleeStep <= 4) {
          unit.knockbackKind = 1;
          unit.hp -= 2 * c;
        } else if (meleeStep <= 6) {
          unit.knockbackKind = 2;
          unit.hp -= c;
        } else {
          unit.knockbackKind = 3;
          unit.hp -= 2 * c;
          unit.knockbackYaw = static_cast<float>(playerHeading);
        }
        SpawnEnemyHitSlash(g, u);
        CountMeleeHit(meleeStep == FINISHER_STEP ? 1.0f : 0.5f);
      }
      const bool killed = unit.hp < 0;
      if (killed) KillUnit(unit);
      PlayRequestedSound();
      if (killed) break;
    }
  }
}

// The boss body takes more from the later steps of the chain.
void StrikeBossBody(const Vector3D& p, float c) {
  BossRecord& boss = CurrentBoss();
  if (Distance(p.x, p.y, p.z, boss.pos.x, boss.pos.y, boss.pos.z) >= boss.radius + 500) return;
  if (meleeStep <= 2) {
    boss.hp -= 2 * c;
    boss.knockbackKind = 1;
    boss.animTime = 0;
  } else if (meleeStep <= 4) {
    boss.hp -= 2 * c;
    boss.knockbackKind = 1;
  } else if (meleeStep <= 6) {
    boss.hp -= 6 * c;
    boss.knockbackKind = 2;
  } else {
    boss.hp -= 10 * c;
    boss.knockbackKind = 3;
    boss.hitTimer = 0;
  }
  SpawnBossHitSlash();
  CountMeleeHit(meleeStep == FINISHER_STEP ? 1.0f : 0.5f);
}

// The first part within reach shares the blow with the boss.
void StrikeBossPart(const Vector3D& p, float c) {
  BossRecord& boss = CurrentBoss();
  for (int i = 0; i < BOSS_PART_COUNT; ++i) {
    BossPart& part = bossParts[i];
    if (part.active == 0) continue;
    if (!(Distance(p.x, p.y, p.z, part.pos.x, part.pos.y, part.pos.z) < part.hitRadius + 500)) continue;
    const float damage = meleeStep == FINISHER_STEP ? 4 * c : 2 * c;
    part.hp -= damage;
    boss.hp -= damage;
    SpawnBossPartHitSlash(i);
    CountMeleeHit(meleeStep == FINISHER_STEP ? 1.0f : 0.5f);
    return;
  }
}

}  // namespace

// The giant is dazed (in its phase-2 right slam it keeps the state), its right forearm leaves
// the field and it turns around.
void StrikeBossWithThrownObject(BossRecord& boss, const EnemyUnit& unit) {
  if (boss.state < BOSS2_RIGHT_SLAM_PHASE2) boss.state = BOSS2_HEAD_DAZED;
  if (boss.state > BOSS2_RIGHT_SLAM_PHASE2) boss.state = BOSS2_HEAD_DAZED_PHASE2;
  boss.modelSlot = 1;
  boss.hitTimer = 0;
  boss.stateTimer = 0;
  bossParts[2].active = 0;
  boss.hp -= 50;
  boss.yaw = GAME_PI_D - std::atan2(boss.pos.z - unit.pos.z, boss.pos.x - unit.pos.x);
  SpawnRingAtPoint(boss.pos, unit.yaw, float(std::atan2(boss.pos.y - unit.pos.y, 1500.0f)), 2000);
}

// Each step of the chain strikes once, on its ninth frame, at a point 200 ahead of her.
// At 10 HP or less every blow does three times its damage.
void ResolveMeleeHits() {
  if (meleeStep < 1 || meleeFrame != MELEE_STRIKE_FRAME) return;
  const Vector3D p{playerPos.x + 200 * std::cos(playerHeading), playerPos.y,
                   playerPos.z + 200 * std::sin(playerHeading)};
  const float c = playerHp <= 10 ? 15.0f : 5.0f;
  StrikeUnits(p, c);
  if (CurrentBoss().active) {
    StrikeBossBody(p, c);
    StrikeBossPart(p, c);
  }
}

namespace {

// Moves her out along the line from a centre by a 25th of its radius.
void PushPlayerOut(float centreX, float centreZ, double radius) {
  const float a = std::atan2(playerPos.z - centreZ, playerPos.x - centreX);
  playerPos.x = static_cast<float>(playerPos.x + std::cos(a) * radius / 25);
  playerPos.z = static_cast<float>(playerPos.z + std::sin(a) * radius / 25);
}

// The boss body pushes her out, and hurts while its touch is deadly.
void BossBodyAgainstPlayer() {
  const BossRecord& boss = CurrentBoss();
  if (!(boss.radius > boss.playerDistance)) return;
  if (!(Distance(playerPos, boss.pos) < boss.radius)) return;
  PushPlayerOut(boss.pos.x, boss.pos.z, boss.radius);
  if (boss.contactDamage == 1) KnockPlayerBack(30, boss.pos.x, boss.pos.z);
}

// Boss parts are solid but never hurt.
void BossPartsAgainstPlayer() {
  for (const BossPart& part : bossParts) {
    if (part.active == 0) continue;
    const float dx = playerPos.x - part.pos.x, dz = playerPos.z - part.pos.z;
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    if (horizontal < part.hitRadius && Distance(playerPos, part.pos) < part.hitRadius) {
      PushPlayerOut(part.pos.x, part.pos.z, part.hitRadius);
    }
  }
}

// The first deadly enemy body within eight of its radii staggers her.
void EnemyBodiesAgainstPlayer() {
  for (const EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (const EnemyUnit& unit : group.units) {
      if (unit.state < 2 || unit.contactDamage != 1) continue;
      if (Distance(playerPos, unit.pos) < 8 * unit.radius) {
        StaggerPlayer(20);
        return;
      }
    }
  }
}

// The first bullet whose path since the last frame passed within its group's hit radius
// staggers her and is spent. The path test catches fast bullets that jump over her.
void BulletsAgainstPlayer() {
  for (BulletGroup& group : bulletGroups) {
    if (group.active != 1) continue;
    for (Bullet& bullet : group.bullets) {
      if (bullet.state != 2 || !(bullet.playerDistance < 200)) continue;
      if (Kit::DistancePointToSegment(playerPos, bullet.pos, bullet.previousPos) < group.hitRadius) {
        StaggerPlayer(30);
        bullet.state = 0;
        return;
      }
    }
  }
}

}  // namespace

// Boss body, boss parts, enemy bodies and bullets against the heroine; several may apply in
// one frame (the later state wins, the losses add up).
void ResolveHitsOnPlayer() {
  if (PlayerImmune()) return;
  if (CurrentBoss().active) {
    BossBodyAgainstPlayer();
    BossPartsAgainstPlayer();
  }
  EnemyBodiesAgainstPlayer();
  BulletsAgainstPlayer();
  PlayRequestedSound();
}

namespace {

// Within a margin of a value on either side.
bool Within(float value, float centre, float margin) { return centre - margin < value && value < centre + margin; }

// Inside the box of an object as it stands, unturned and without margin.
bool InsideBox(double x, double y, double z, const FieldObject& object) {
  const Vector3& c = object.pos;
  const Vector3& s = object.size;
  return c.x - s.x / 2 < x && x < c.x + s.x / 2 && c.y - s.y / 2 < y && y < c.y + s.y / 2 && c.z - s.z / 2 < z &&
         z < c.z + s.z / 2;
}

// A point turned by the object's yaw about its last-frame centre (u, w).
struct Turned {
  float f, g;
};
Turned TurnAbout(float x, float z, const FieldObject& object) {
  const float u = object.prevPos.x, w = object.prevPos.z;
  const float cs = std::cos(object.yaw), sn = std::sin(object.yaw);
  return {cs * (x - u) - sn * (z - w) + u, sn * (x - u) + cs * (z - w) + w};
}

// She stands on a solid object when she came from above, keeps her height when she came from
// below, and is stopped at its side otherwise. Returns nothing; moves her.
void SettleOnSolidObject(const FieldObject& object, const Turned& previousTurned) {
  const float u = object.prevPos.x, v = object.prevPos.y, w = object.prevPos.z;
  const float m = object.pos.x, o = object.pos.y, g = object.pos.z;
  const float sx = object.size.x, sy = object.size.y, sz = object.size.z;
  const float previousY = previousPlayerPos.y;

  if (previousY >= v + sy / 2 + 100) {
    // Standing on it: carried along, and a rising platform lends its lift to the next jump.
    jumpState = 0;
    playerVerticalSpeed = 0;
    platformRiseSpeed = 0;
    fallCounter = (actionBits & (1 << ACTION_JUMP)) ? 0 : 10;
    playerPos.x += m - u;
    playerPos.z += g - w;
    if (o - v > 0) platformRiseSpeed = (o - v) * 0.5f;
    playerPos.y = o + sy / 2 + 200;
  } else if (previousY <= o - sy / 2 - 250) {
    playerPos.y = previousY;
  } else if (o - sy / 2 - 250 <= previousY && previousY <= o + sy / 2 + 200) {
    // From the side: undo the step into it, or push a player who stood still (the block
    // moved into her) a fifth of the way out.
    const float k = std::atan2(playerPos.z - g, playerPos.x - m);
    if (Within(previousTurned.g, g, sz / 2 + 100)) {
      if (playerPos.x != previousPlayerPos.x) {
        playerPos.x = previousPlayerPos.x;
      } else {
        playerPos.x += (m + sx * std::cos(k) - playerPos.x) / 5;
      }
    } else if (Within(previousTurned.f, m, sx / 2 + 100)) {
      if (playerPos.z != previousPlayerPos.z) {
        playerPos.z = previousPlayerPos.z;
      } else {
        playerPos.z += (g + sz * std::sin(k) - playerPos.z) / 5;
      }
    }
  }
}

// The heroine against one object's box as it stood last frame. True when a harmful object
// hurt her, which ends the whole pass for the frame.
bool PlayerAgainstObject(const FieldObject& object) {
  const float u = object.prevPos.x, v = object.prevPos.y, w = object.prevPos.z;
  const float sx = object.size.x, sy = object.size.y, sz = object.size.z;
  const Turned now = TurnAbout(playerPos.x, playerPos.z, object);
  const bool touching = Within(now.f, u, sx / 2 + 100) && Within(now.g, w, sz / 2 + 100) &&
                        v - sy / 2 - 250 < playerPos.y && playerPos.y <= v + sy / 2 + 200;
  if (!touching) return false;
  if (object.harmful && !PlayerImmune()) {
    KnockPlayerBack(20, object.pos.x, object.pos.z);
    return true;
  }
  if (object.solid) SettleOnSolidObject(object, TurnAbout(previousPlayerPos.x, previousPlayerPos.z, object));
  return false;
}

// A block stops the player's shots (near the player only) and the enemy bullets inside it.
void StopProjectilesInBlock(const FieldObject& object, float playerDistance) {
  if (playerDistance < 9600) {
    for (int i = 0; i < PLAYER_SHOT_COUNT; ++i) {
      PlayerShot& shot = playerShots[i];
      if (shot.active == 0 || hitSparks[i].state != 0) continue;
      if (!InsideBox(shot.position.x, shot.position.y, shot.position.z, object)) continue;
      shot.active = 0;
      SpawnShotImpact(i / SHOTS_PER_GUN, i % SHOTS_PER_GUN);
    }
  }
  for (int g = 0; g < BULLET_GROUP_COUNT; ++g) {
    BulletGroup& group = bulletGroups[g];
    if (group.active != 1) continue;
    for (int b = 0; b < BULLET_COUNT; ++b) {
      Bullet& bullet = group.bullets[b];
      if (bullet.state != 2 || !InsideBox(bullet.pos.x, bullet.pos.y, bullet.pos.z, object)) continue;
      SpawnBulletImpact(g, b);
      bullet.state = 0;
    }
  }
}

// Enemy units in a solid block's last-frame box ride it, keep their height under it, or are
// stopped at its side (and carried when it pushes them).
void BlockUnits(const FieldObject& object) {
  const float u = object.prevPos.x, v = object.prevPos.y, w = object.prevPos.z;
  const float m = object.pos.x, o = object.pos.y, g = object.pos.z;
  const float sx = object.size.x, sy = object.size.y, sz = object.size.z;
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (EnemyUnit& unit : group.units) {
      if (unit.state <= 0 || unit.dying != 0 || unit.type >= 100) continue;
      Vector3& p = unit.pos;
      const bool inside = Within(p.x, u, sx / 2 + 100) && Within(p.z, w, sz / 2 + 100) && p.y > v - sy / 2 - 100 &&
                          p.y <= v + sy / 2 + 100;
      if (!inside || !object.solid) continue;
      const Vector3& before = unit.previousPos;
      if (before.y >= v + sy / 2 + 100) {
        unit.timer = 0;
        p.x += m - u;
        p.y += o - v;
        p.z += g - w;
      } else if (before.y <= o - sy / 2 - 200) {
        p.y = before.y;
      } else if (o - sy / 2 - 100 <= before.y && before.y <= o + sy / 2 + 100) {
        if (Within(before.z, g, sz / 2 + 100)) {
          p.x = before.x;
        } else if (Within(before.x, m, sx / 2 + 100)) {
          p.z = before.z;
        }
        if (p.x == before.x && p.z == before.z) {
          p.x += m - u;
          p.z += g - w;
        }
      }
    }
  }
}

}  // namespace

// Every live field object near the heroine carries, stops or hurts her; blocks stop shots,
// bullets and units wherever they are.
void ResolveFieldObjectContacts() {
  for (int gi = 0; gi < FIELD_OBJECT_GROUP_COUNT; ++gi) {
    FieldObjectGroup& group = fieldObjectGroups[gi];
    if (group.active != 1) continue;
    for (FieldObject& object : group.objects) {
      if (object.active != 1) continue;
      const float dx = object.pos.x - playerPos.x, dz = object.pos.z - playerPos.z;
      const float d = std::sqrt(dx * dx + dz * dz);
      if (d < 2400 && PlayerAgainstObject(object)) return;
      if (object.blocking) {
        StopProjectilesInBlock(object, d);
        BlockUnits(object);
      }
    }
  }
}

// The frame's combat in its fixed order.
void UpdateCombat() {
  ResolvePlayerShotHits();
  ResolveMeleeHits();
  PlayRequestedSound();
  ResolveHitsOnPlayer();

  if (comboCount > bestCombo) {
    bestCombo = comboCount;
    bestComboRun = std::max(bestComboRun, comboCount);
  }

  // The combo is paid 90 frames after its last hit.
  if (comboDisplayAge == COMBO_PAY_AGE && comboCount != 0) {
    const int bonus = comboCount * 200;
    comboBonusTotal += bonus;
    score += bonus;
    OpenScorePopup(comboCount * 2000, POPUP_YELLOW, playerPos);
    comboCount = 0;
  }

  // Items close enough are collected (one sound however many).
  for (ItemDrop& drop : itemDrops) {
    for (Item& item : drop.items) {
      if (item.active == 0 || !(item.playerDistance < ITEM_PICKUP_RANGE) || playerState >= PLAYER_DOWN) continue;
      score += 10;
      itemsCollected += 1;
      itemGauge += 1;
      item.active = 0;
      playerHp += 0.1;
      OpenScorePopup(100, POPUP_YELLOW, playerPos);
      soundRequest = COMBAT_SOUND_ITEM;
    }
  }

  PlayRequestedSound();
  ResolveFieldObjectContacts();

  // Only HP below 0 puts her down; exactly 0 is still alive.
  if (playerHp < 0) {
    playerState = PLAYER_DOWN;
    playerStateAge = 0;
    playerMotionTime = 0;
    actionBits = 0;
  }
  if (playerHp > 100) playerHp = 100;
  if (playerHp < 0) playerHp = 0;
}
