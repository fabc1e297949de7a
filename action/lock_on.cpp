// Lock-on and target markers. Every play frame each living enemy unit is graded by what the
// player can see and how near it is; the grades steer the automatic aim, the strafing
// motions and the melee lunge. The markers show the grades over the units.
#include "action/lock_on.h"

#include "action/hud.h"
#include "platform/drawing.h"
#include "services/game_kit.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"

namespace {

constexpr float LOCK_SEARCH_START = 12810.0f;  // farther than anything in the arena
constexpr float LOCK_SIGHT_RANGE = 6400.0f;
constexpr float LOCK_RANGE = 2000.0f;
constexpr int LOCK_FLASH_FRAMES = 10;

// The integer part of the projected depth is 0: the unit lies in front of the camera,
// within the clip range. Written as a range test so a wild depth never meets an int cast.
bool DepthInView(float z) { return z > -1.0f && z < 1.0f; }

bool Living(const EnemyUnit& unit) { return unit.state >= 1 && unit.dying == 0; }

// Pass 1: on screen means inside the central rectangle, in front of the camera. Dead and
// dying units keep the grade they had (a kill clears it).
void GradeVisibility() {
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (EnemyUnit& unit : group.units) {
      if (!Living(unit)) continue;
      const Vector3& s = unit.screenPos;
      const bool onScreen = s.x > 320.0f && s.x < 960.0f && s.y > 144.0f && s.y < 576.0f && DepthInView(s.z);
      unit.lockState = onScreen ? 1 : 0;
    }
  }
}

// Pass 2: the smallest distance among the units on screen.
float NearestVisibleDistance() {
  float nearest = LOCK_SEARCH_START;
  for (const EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (const EnemyUnit& unit : group.units) {
      if (unit.state >= 1 && unit.lockState == 1 && unit.playerDistance < nearest) nearest = unit.playerDistance;
    }
  }
  return nearest;
}

}  // namespace

// Three passes: visibility, the nearest distance, then in each group the first unit at
// exactly that distance is graded, so equal distances in several groups grade one unit in
// each and the last of them is remembered as locked.
void UpdateLockOn() {
  GradeVisibility();
  const float nearest = NearestVisibleDistance();
  if (!(nearest < LOCK_SIGHT_RANGE)) return;  // nothing in sight: the remembered lock stays
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    EnemyGroup& group = enemyGroups[g];
    if (group.active != 1) continue;
    for (int u = 0; u < ENEMY_UNIT_COUNT; ++u) {
      EnemyUnit& unit = group.units[u];
      if (unit.state < 1 || unit.playerDistance != nearest) continue;
      unit.lockState = 2;
      if (nearest < LOCK_RANGE) {
        unit.lockState = 3;
        if (g != lockedGroup || u != lockedUnit) lockFlashAge = 0;
        lockedGroup = g;
        lockedUnit = u;
      } else {
        lockedGroup = NO_LOCKED_GROUP;
        lockedUnit = NO_LOCKED_UNIT;
      }
      break;
    }
  }
}

namespace {

// The HP ring's share of full health. A unit without a maximum (the stand-ins of boss
// parts) shows an empty ring.
double HealthShare(const EnemyUnit& unit) {
  if (unit.maxHp == 0.0f) return 0.0;
  const double share = unit.hp / unit.maxHp;
  return share == share ? share : 0.0;  // NaN from an infinite HP
}

// Marker, reticles, HP ring and readout of one unit at its screen point.
void DrawUnitMarkers(const EnemyUnit& unit) {
  const int x = ToScreenInt(unit.screenPos.x);
  const int y = ToScreenInt(unit.screenPos.y);

  // The small frame every unit on screen gets, fading with distance.
  if (unit.lockState == 0) {
    GameKit::SetDrawTint(255, 0, 0);
  } else {
    GameKit::SetDrawTint(0, 255, 255);
  }
  GameKit::SetBlendMode(Kit::BLEND_ADD, 255 - ToScreenInt(unit.playerDistance * 0.015));
  GameKit::DrawImageRotatedAboutPoint(x, y, 16, 16, 1.0, 0.0, squareFrameImage, 1);

  // The graded unit's reticle turns with the unit's age.
  if (unit.lockState >= 2) {
    GameKit::SetDrawTint(255, 0, 0);
    GameKit::SetBlendMode(Kit::BLEND_NONE, 255);
    GameKit::DrawImageRotatedAboutPoint(x, y, 16, 16, 1.0, unit.age * 10 / 180.0, targetLockImage, 1);
  }

  // The locked unit's outer reticle turns the other way and flashes large when the lock changes.
  if (unit.lockState == 3) {
    GameKit::SetDrawTint(255, 0, 0);
    double scale = 0.75;
    if (lockFlashAge < LOCK_FLASH_FRAMES) {
      GameKit::SetBlendMode(Kit::BLEND_ADD, (LOCK_FLASH_FRAMES - lockFlashAge) * 255);
      scale = (LOCK_FLASH_FRAMES - lockFlashAge) * 0.1 + 0.75;
    } else {
      GameKit::SetBlendMode(Kit::BLEND_ADD, 255);
    }
    GameKit::DrawImageRotatedAboutPoint(x, y, 64, 64, scale, unit.age * -10 / 180.0, targetLock2Image, 1);
  }

  // HP ring from green through yellow to red (the kit clamps the channels), then the
  // leader line to the distance readout.
  if (unit.lockState >= 2) {
    const double r = HealthShare(unit);
    GameKit::SetBlendMode(Kit::BLEND_NONE, 255);
    GameKit::SetDrawTint(ToScreenInt(255 - 128 * r), ToScreenInt(1024 * r - 64),
                        ToScreenInt(384 * r - 128));
    GameKit::DrawRadialGauge(x, y, r * 100, vitalCircleImages[1], 0.0, 1.0);
    GameKit::SetBlendMode(Kit::BLEND_ADD, 64);
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::DrawLineSegment(x, y, 750, 480, Kit::MakePackedColor(33, 255, 255), 1);
    GameKit::DrawLineSegment(751, 480, 945, 480, Kit::MakePackedColor(52, 255, 255), 1);
    GameKit::DrawFormattedText(755, 464, Kit::MakePackedColor(52, 255, 255), "DISTANCE: %f",
                              static_cast<double>(unit.playerDistance));
  }
}

}  // namespace

// Markers over every living unit in front of the camera.
void DrawTargetMarkers() {
  for (const EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (const EnemyUnit& unit : group.units) {
      if (Living(unit) && DepthInView(unit.screenPos.z)) DrawUnitMarkers(unit);
    }
  }
}
