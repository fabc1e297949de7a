// The melee chain: a press starts it (UpdatePlayer), releasing and pressing again within
// the window of the next step continues it, and each step strikes once on its ninth frame
// (the combat pass). Each swing leaves a trail of glowing capsules.
#include "action/melee.h"

#include <cmath>

#include "action/action_bits.h"
#include "action/angles.h"
#include "action/player_shots.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"

namespace {

constexpr int kChainEnd = 45;        // a step not continued ends after this frame
constexpr int kSwingHoldFrame = 12;  // the swing's motion gives way to its hold after this
constexpr int kFinisherTopFrame = 16;
constexpr int kLungeFrames = 11;
constexpr float kLungeMinDistance = 400.0f;
constexpr int kTrailFrames = 15;  // trail points are added during a step's first frames
constexpr int kPointLife = 14;
constexpr float kArcReach = 300.0f;

// Motions of the swing steps 1, 3, 5 and of their holds.
int SwingMotion(int step, int t) {
  const int pair = (step - 1) / 2;  // 0, 1, 2
  return t > kSwingHoldFrame ? MOTION_ATTACK1_WAIT + pair : MOTION_ATTACK1 + pair;
}

// Sets one trail point from the heroine's place, heading and the step's swing.
void SetArcPoint(SlashArcPoint& point) {
  const int t = meleeFrame;
  const double h = playerHeading;
  point.active = 1;
  point.age = 0;
  point.width = 30.0f;
  if (meleeStep <= 2) {
    point.pitch = static_cast<float>(t * PI_D / 12);
    point.yaw = static_cast<float>(h - PI_D + t * PI_D / 12);
  } else if (meleeStep <= 4) {
    point.pitch = 0.15f;
    point.yaw = static_cast<float>(h + PI_D - t * PI_D / 12);
  } else if (meleeStep <= 6) {
    point.pitch = -0.471238911151886f;
    point.yaw = static_cast<float>(h + 2 * t * PI_D / 12);
  } else {
    point.yaw = static_cast<float>(h);
    point.pitch = static_cast<float>(1.25 * t * PI_D / 12 - HALF_PI_D);
  }
  const double yaw = point.yaw;
  const double pitch = point.pitch;
  if (meleeStep == MELEE_FINISHER) {
    // The finisher sweeps upward in front of her, from her waist.
    point.position = Vector3{static_cast<float>(playerPos.x + kArcReach * std::cos(yaw) * std::cos(pitch)),
                             static_cast<float>(playerPos.y + kArcReach * std::sin(pitch) + 200.0),
                             static_cast<float>(playerPos.z + kArcReach * std::sin(yaw) * std::cos(pitch))};
  } else {
    point.position = Vector3{static_cast<float>(playerPos.x + kArcReach * std::cos(yaw)),
                             static_cast<float>(playerPos.y + kArcReach * std::sin(pitch)),
                             static_cast<float>(playerPos.z + kArcReach * std::sin(yaw))};
  }
}

// New trail points during a step's first 15 frames: a new arc at its frame 0, then one
// point for every active arc.
void AddArcPoints() {
  if (meleeStep < 1 || meleeFrame >= kTrailFrames) return;
  if (meleeFrame == 0) {
    for (SlashArc& arc : slashArcs) {
      if (arc.active != 0) continue;
      arc.active = 1;
      break;
    }
  }
  for (SlashArc& arc : slashArcs) {
    if (arc.active == 0) continue;
    for (SlashArcPoint& point : arc.points) {
      if (point.active != 0) continue;
      SetArcPoint(point);
      break;
    }
  }
}

}  // namespace

// The chain's step changes, top to bottom in one pass, then the step's motion and speed.
void UpdateMeleeChain() {
  const bool rod = ActionHeld(ACTION_ROD_ATTACK);
  // Each swing (1, 3, 5) waits for a release; its hold (2, 4, 6) takes the next press
  // within the window and starts the next swing, the last one the finisher.
  for (int swing = 1; swing <= 5; swing += 2) {
    if (meleeStep == swing) {
      if (meleeFrame == 0) playerMotionTime = 0.0;
      if (!rod) meleeStep = swing + 1;
    }
    if (meleeStep == swing + 1 && rod && meleeFrame >= MELEE_WINDOW_FIRST && meleeFrame <= MELEE_WINDOW_LAST) {
      meleeStep = swing + 2;
      meleeFrame = 0;
      playerMotionTime = 0.0;
    }
  }
  if (meleeStep == MELEE_FINISHER && meleeFrame == 0) playerMotionTime = 0.0;

  const int t = meleeFrame;
  if (meleeStep == MELEE_FINISHER) {
    if (playerPos.y <= PLAYER_GROUND_Y && t > kFinisherTopFrame) {
      meleeFrame = t + kChainEnd;  // back on the floor: the chain ends below
    } else {
      // She rises with the upward swing (gravity acts on top of it).
      playerMotion = t > kFinisherTopFrame ? MOTION_FALL : MOTION_ATTACK4;
      playerPos.y += static_cast<float>(100 - 2 * t);
    }
  } else {
    const int swing = meleeStep % 2 == 1 ? meleeStep : meleeStep - 1;
    playerMotion = SwingMotion(swing, t);
    playerSpeed = static_cast<float>(80.0 / (0.5 * t + 1.0));
  }
  if (meleeFrame > kChainEnd) {
    meleeStep = 0;
    meleeFrame = 0;
  }
}

// The glowing trails of the swings: points are added during each step's first frames and
// fade over 15 frames; an arc is freed once it and every arc before it has no live point.
void UpdateSlashArcs() {
  AddArcPoints();

  BeginGlowingCapsules(Kit::MakeFloatColor(0.0f, 0.25f, 1.0f, 1.0f), 255);
  const uint32_t black = Kit::MakePackedColor(0, 0, 0);
  int live = 0;  // counts over the whole pass, not per arc
  for (SlashArc& arc : slashArcs) {
    if (arc.active == 0) continue;
    for (int i = 0; i < 32; ++i) {
      SlashArcPoint& point = arc.points[i];
      if (point.active != 1) continue;
      if (i > 0) {
        Kit::DrawCapsule(point.position, arc.points[i - 1].position, point.width - 2.0f * point.age, 1, black, black,
                         1);
      }
      if (point.age > kPointLife) point.active = 0;
      point.age += 1;
      live += 1;
    }
    if (live == 0) arc.active = 0;
  }
}

// The lunge: during a step's first 12 frames, each active group's locked unit farther than
// 400 turns her toward it and pulls her a twelfth of its distance.
void LungeTowardTarget() {
  if (meleeStep < 1 || meleeFrame > kLungeFrames) return;
  for (EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (EnemyUnit& unit : group.units) {
      if (unit.state < 1 || unit.lockState != 3 || unit.playerDistance <= kLungeMinDistance) continue;
      playerHeading =
          std::atan2(static_cast<double>(unit.pos.z - playerPos.z), static_cast<double>(unit.pos.x - playerPos.x));
      const float heading = static_cast<float>(playerHeading);
      playerPos.x += std::cos(heading) * unit.playerDistance / 12.0f;
      playerPos.z += std::sin(heading) * unit.playerDistance / 12.0f;
      break;
    }
  }
}
