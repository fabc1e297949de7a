// Debris, item drops and their sparkles. A unit killed in play is left with state 0 and
// dying 1; this pass turns it into effects, one unit a frame.
#include "action/debris_items.h"

#include <cmath>

#include "action/angle_sines.h"
#include "action/effects.h"
#include "platform/drawing.h"
#include "platform/services.h"
#include "services/game_kit.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"

namespace {

constexpr double kPi = GAME_PI_D;
constexpr int kDebrisLife = 120;
constexpr int kDropLife = 600;
constexpr int kHomingDelay = 10;     // a drop's items home in once it is older than this
constexpr float kHomingRange = 1000;
constexpr float kHomingStep = 81;
constexpr float kItemFloor = 20;
constexpr int kSparkleLife = 100;

int R(int n) { return Kit::RandomUpTo(n); }

// An angle of R(n) degrees in radians.
float RandomDegrees(int n) { return static_cast<float>(R(n) * kPi / 180); }

// The unit's shards fly out from where it died.
bool SpawnDebrisBurst(const EnemyUnit& unit) {
  for (DebrisBurst& burst : debrisBursts) {
    if (burst.active != 0) continue;
    burst.active = 1;
    burst.age = 0;
    burst.origin = unit.pos;
    for (DebrisPiece& piece : burst.pieces) {
      piece.active = 1;
      piece.position = burst.origin;
      piece.yaw = RandomDegrees(360);
      piece.speed = unit.size * 7.5f;
      piece.pitch = RandomDegrees(180);
      piece.scale = (R(2) + 0.1f) * unit.size;
    }
    return true;
  }
  return false;
}

// Eight items scatter from where the unit died. Their sparkles are left as they are.
bool SpawnItemDrop(const EnemyUnit& unit) {
  for (ItemDrop& drop : itemDrops) {
    if (drop.active != 0) continue;
    drop.active = 1;
    drop.age = 0;
    drop.origin = unit.pos;
    for (Item& item : drop.items) {
      item.active = 1;
      item.bounces = 0;
      item.age = 0;
      item.position = drop.origin;
      item.yaw = RandomDegrees(360);
      item.speed = 8;
      item.scale = 1;
      item.pitch = static_cast<float>((R(180) - 90) * kPi / 180);
    }
    return true;
  }
  return false;
}

// Turns the first dying unit that gets an item drop into a ring, debris and items. A unit
// whose debris found no room stays dying and is tried again next frame; a unit whose drop
// found no room lets the walk go on to the next one.
void TurnDyingUnitIntoEffects() {
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (EnemyUnit& unit : group.units) {
      if (unit.state != 0 || unit.dying != 1) continue;
      SpawnRingAtPoint(unit.pos, 0, static_cast<float>(R(360) / 180.0 * kPi), 1600);
      if (SpawnDebrisBurst(unit)) unit.dying = 0;
      if (SpawnItemDrop(unit)) return;
    }
  }
}

// Shards fly out along their yaw and arc up and back down as the burst ages.
void MoveDebris() {
  for (DebrisBurst& burst : debrisBursts) {
    if (burst.active == 0) continue;
    const int a = burst.age;
    for (DebrisPiece& piece : burst.pieces) {
      if (piece.active != 1) continue;
      const SineCosine yaw = AngleSines::Of(piece.yaw);
      piece.position.x = piece.position.x + yaw.cosine * piece.speed;
      piece.position.y = piece.position.y + 2 * piece.speed * AngleSines::Of(piece.pitch).sine - 2 * a;
      piece.position.z = piece.position.z + yaw.sine * piece.speed;
    }
    burst.age += 1;
    if (burst.age > kDebrisLife) {
      burst.active = 0;
      for (DebrisPiece& piece : burst.pieces) piece.active = 0;
    }
  }
}

// One item's frame: homing once near the player, else a bounce on the floor or a step of
// its flight. Each floor contact turns the vertical motion over and restarts gravity.
void MoveItem(Item& item, int dropAge) {
  Vector3& p = item.position;
  const Vector3& P = playerPos;
  item.playerDistance = static_cast<float>(std::sqrt((p.x - P.x) * (p.x - P.x) + (p.z - P.z) * (p.z - P.z)));
  if (item.playerDistance < kHomingRange && dropAge > kHomingDelay) {
    item.yaw = static_cast<float>(std::atan2(p.z - P.z, p.x - P.x));
    // The elevation is taken over the x difference, not the distance.
    item.pitch = static_cast<float>(std::atan2(p.y - P.y, p.x - P.x));
    p.x = static_cast<float>(p.x - kHomingStep * std::cos(item.yaw));
    p.y = static_cast<float>(p.y - kHomingStep * std::sin(item.pitch));
    p.z = static_cast<float>(p.z - kHomingStep * std::sin(item.yaw));
    item.age += 1;
  } else if (p.y < kItemFloor) {
    p.y = kItemFloor;
    item.bounces += 1;
    item.speed *= 0.85f;
    item.age = 1;
  } else {
    const SineCosine yaw = AngleSines::Of(item.yaw);
    p.x = p.x + yaw.cosine * item.speed;
    p.z = p.z + yaw.sine * item.speed;
    const double v = 10.0 * item.speed * AngleSines::Of(item.pitch).sine;
    const double g = 2.0 * item.age;
    p.y = static_cast<float>(item.bounces % 2 == 0 ? p.y + (v - g) : p.y - (v + g));
    item.age += 1;
  }
}

void MoveItems() {
  for (ItemDrop& drop : itemDrops) {
    if (drop.active == 0) continue;
    for (Item& item : drop.items) {
      if (item.active == 1) MoveItem(item, drop.age);
    }
    drop.age += 1;
    if (drop.age > kDropLife) {
      drop.active = 0;
      for (Item& item : drop.items) item.active = 0;
    }
  }
}

// Every shard of a live burst is drawn, also those below the floor.
void DrawDebris() {
  for (const DebrisBurst& burst : debrisBursts) {
    if (burst.active == 0) continue;
    const float a = static_cast<float>(burst.age);
    for (const DebrisPiece& piece : burst.pieces) {
      GameKit::SetModelPosition(shardModel, piece.position);
      GameKit::SetModelScale(shardModel, Vector3{piece.scale, piece.scale, piece.scale});
      GameKit::SetModelRotationXYZ(shardModel,
                                   Vector3{static_cast<float>(a * kPi / 180), static_cast<float>(piece.yaw + a * kPi / 15),
                                           static_cast<float>(piece.pitch + a * kPi / 180)});
      GameKit::DrawModel(shardModel);
    }
  }
}

// Items spin and fade out over their drop's 600 frames.
void DrawItems() {
  GameKit::SetDrawTint(255, 255, 0);
  for (const ItemDrop& drop : itemDrops) {
    if (drop.active == 0) continue;
    const float a = static_cast<float>(drop.age);
    for (const Item& item : drop.items) {
      if (item.active != 1) continue;
      GameKit::SetModelPosition(pyramidModel, item.position);
      GameKit::SetModelScale(pyramidModel, Vector3{item.scale, item.scale, item.scale});
      GameKit::SetModelRotationXYZ(pyramidModel,
                                   Vector3{static_cast<float>(a * kPi / 180), static_cast<float>(item.yaw + a * kPi / 180),
                                           static_cast<float>(item.pitch + a * kPi / 180)});
      GameKit::SetModelOpacity(pyramidModel, 1 - a / kDropLife);
      GameKit::DrawModel(pyramidModel);
    }
  }
}

// Every tenth frame each live item sheds a sparkle into its first free slot (none when
// all 16 are live). The drop's own flag is not looked at.
void SpawnItemSparkles() {
  if (frameCounter % 10 != 0) return;
  for (ItemDrop& drop : itemDrops) {
    for (Item& item : drop.items) {
      if (item.active != 1) continue;
      for (ItemSparkle& sparkle : item.sparkles) {
        if (sparkle.active != 0) continue;
        sparkle.direction = static_cast<float>(R(360));  // taken as radians as it stands
        sparkle.position = item.position;
        sparkle.size = 100;
        sparkle.speed = 2;
        sparkle.active = 1;
        sparkle.age = 0;
        break;
      }
    }
  }
}

}  // namespace

void UpdateDebrisAndItems() {
  TurnDyingUnitIntoEffects();
  MoveDebris();
  MoveItems();
  DrawDebris();
  DrawItems();
}

// Sparkles drift sideways and rise ever faster while they shrink; they outlive their item.
// Each is moved and then drawn in the same walk (moving one never changes another).
void UpdateDrawItemSparkles() {
  SpawnItemSparkles();
  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(0);
  GameKit::SetDrawTint(128, 128, 128);
  // Sparkles of one age share their strength: it is set when it changes.
  int strengthSet = -1;
  for (ItemDrop& drop : itemDrops) {
    for (Item& item : drop.items) {
      for (ItemSparkle& s : item.sparkles) {
        if (s.active != 1) continue;
        // Moved in a copy that is then both stored and drawn (reading the stored one back
        // would wait on the store).
        const SineCosine d = AngleSines::Of(s.direction);
        Vector3 at = s.position;
        at.x = at.x + d.cosine * s.speed;
        at.y = static_cast<float>(at.y + 0.1 * s.age);
        at.z = at.z + d.sine * s.speed;
        s.position = at;
        s.age += 1;
        s.size -= 1;
        if (s.age > kSparkleLife) {
          s.active = 0;
          continue;
        }
        if (128 - s.age != strengthSet) {
          strengthSet = 128 - s.age;
          GameKit::SetBlendMode(Kit::BLEND_ADD, strengthSet);
        }
        GameKit::DrawBillboard(at, 0.5f, 0.5f, s.size, 0, bulletImage, 1);
      }
    }
  }
}
