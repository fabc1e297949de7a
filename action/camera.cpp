// The camera: one eye for every play and talk frame. The mode comes from the current boss
// record (0 chase, 1 orbit at the boss's entrance, 2 orbit at its death, 3 fixed, 4 turn
// only); any hit can shake it for ten frames.
#include "action/camera.h"

#include <cmath>

#include "action/action_bits.h"
#include "action/angles.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "services/game_kit.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace {

constexpr double kYawStep = 0.047123888476198986;
constexpr double kPitchStep = 0.03141592565079932;
constexpr double kPitchLow = -0.1570796341056689;
constexpr double kPitchHigh = 0.6283185364226757;
constexpr int kDescentFrames = 180;
constexpr float kDescentHeight = 18000.0f;
constexpr double kBossOrbitStep = 0.003141592784517643;
constexpr double kTalkOrbitStep = 0.0015707963922588215;
constexpr float kArenaCentre = 12800.0f;

BossRecord& CurrentBoss() { return bossRecords[stageIndex]; }

// The eye goes to cameraPos and the kit looks from it at the target.
void LookFrom(Vector3 eye, Vector3 target) {
  cameraPos = eye;
  GameKit::SetCameraLookAt(eye, target);
}

// The chase camera behind and above the heroine, turned by the four camera actions.
void ChasePlayer() {
  if (ActionHeld(ACTION_CAM_TURN_LEFT)) cameraYaw += kYawStep;
  if (ActionHeld(ACTION_CAM_TURN_RIGHT)) cameraYaw -= kYawStep;
  // Each bound is tested before the step, so the pitch may end one step beyond it.
  if (ActionHeld(ACTION_CAM_TURN_DOWN) && cameraPitch > kPitchLow) cameraPitch -= kPitchStep;
  if (ActionHeld(ACTION_CAM_TURN_UP) && cameraPitch < kPitchHigh) cameraPitch += kPitchStep;
  // The yaw is wrapped only once the player has let go of both turn actions.
  if (!ActionHeld(ACTION_CAM_TURN_LEFT) && !ActionHeld(ACTION_CAM_TURN_RIGHT)) cameraYaw = WrapAngle(cameraYaw);

  const double d = (1.0 - cameraPitch) * 1000.0;
  double eyeY = playerPos.y + 500.0 + std::sin(cameraPitch + PI_D) * 750.0;
  // Opening descent: the camera starts 18000 higher and sinks onto its place.
  if (frameCounter < kDescentFrames) {
    const double s = std::sin(static_cast<double>(static_cast<float>(frameCounter) / 360.0f) * PI_D);
    eyeY = kDescentHeight - kDescentHeight * s * s + eyeY;
  }
  const Vector3 eye{static_cast<float>(playerPos.x + std::cos(cameraYaw + PI_D) * d), static_cast<float>(eyeY),
                    static_cast<float>(playerPos.z + std::sin(cameraYaw + PI_D) * d)};
  const Vector3 target{static_cast<float>(playerPos.x + 2000.0 * std::cos(cameraYaw)),
                       static_cast<float>(playerPos.y + 2000.0 * cameraPitch),
                       static_cast<float>(playerPos.z + 2000.0 * std::sin(cameraYaw))};
  LookFrom(eye, target);
  savedCameraYaw = cameraYaw;
}

// Behind the heroine at the given yaw, level, with any shake dropped.
void PlaceBehindPlayer(double yaw) {
  GameKit::SetCameraClipRange(nearClip, farClip);
  cameraYaw = yaw;
  cameraPitch = 0.0;
  shakeSavedPitch = 0.0f;
  shakeActive = 0;
  shakeAge = 0;
  // The eye stands 1000 behind along -z whatever the yaw; the target follows the yaw.
  const Vector3 eye{playerPos.x, playerPos.y + 500.0f, playerPos.z - 1000.0f};
  const Vector3 target{static_cast<float>(playerPos.x + 2000.0 * std::cos(yaw)), playerPos.y,
                       static_cast<float>(playerPos.z + 2000.0 * std::sin(yaw))};
  LookFrom(eye, target);
}

// One random jitter of the shake: formed in single precision, scaled by pi in double.
double ShakeJitter(int t) {
  const float factor =
      (5.0f - 0.5f * static_cast<float>(t) - static_cast<float>(Kit::RandomUpTo(10 - t))) * 0.005f * shakeStrength;
  return static_cast<double>(factor) * PI_D;
}

}  // namespace

// The play frame's camera: the boss record chooses the mode, then the shake.
void UpdateGameplayCamera() {
  GameKit::SetCameraClipRange(nearClip, farClip);
  switch (CurrentBoss().cameraMode) {
    case 1:
      OrbitCameraAroundBoss(3600.0);
      break;
    case 2:
    case 4:
      OrbitCameraByBossTimer();
      break;
    case 3:
      break;  // fixed: the view stays where the last mode left it
    default:
      ChasePlayer();
      break;
  }
  ApplyCameraShake();
}

// Called when an opening talk ends, after the results and by the story run.
void ResetCameraBehindPlayer() { PlaceBehindPlayer(HALF_PI_D); }

// Called by the boss code when its entrance ends: the chase camera's yaw comes back.
void RestoreCameraBehindPlayer() { PlaceBehindPlayer(savedCameraYaw); }

// The boss's entrance: a slow circle around it whose height equals its radius.
void OrbitCameraAroundBoss(double radius) {
  const BossRecord& boss = CurrentBoss();
  if (boss.stateTimer == 1) cameraYaw = HALF_PI_D;
  cameraYaw += kBossOrbitStep;
  const Vector3 eye{static_cast<float>(boss.pos.x + std::cos(cameraYaw + PI_D) * radius), static_cast<float>(radius),
                    static_cast<float>(boss.pos.z + std::sin(cameraYaw + PI_D) * radius)};
  LookFrom(eye, boss.pos);
}

// The boss's death: the eye rises and circles with the boss's state timer (mode 2), or
// stays put and only turns to the boss (mode 4); the yaw follows the view either way.
void OrbitCameraByBossTimer() {
  const BossRecord& boss = CurrentBoss();
  Vector3 eye = cameraPos;
  if (boss.cameraMode == 2) {
    const int t = boss.stateTimer;
    const double a = static_cast<double>(static_cast<float>(t) / 360.0f) * PI_D - boss.yaw - HALF_PI_D;
    eye = Vector3{static_cast<float>(boss.pos.x + std::cos(a) * 6400.0), static_cast<float>(t * 10 + 1500),
                  static_cast<float>(boss.pos.z + std::sin(a) * 6400.0)};
  }
  LookFrom(eye, boss.pos);
  cameraYaw = std::atan2(static_cast<double>(boss.pos.z - eye.z), static_cast<double>(boss.pos.x - eye.x));
}

// Talk frames: a wide slow circle around the arena centre.
void OrbitCameraDuringIntroTalk() {
  GameKit::SetCameraClipRange(nearClip, farClip);
  cameraYaw += kTalkOrbitStep;
  const double d = (1.0 - cameraPitch) * 6400.0;
  const Vector3 eye{static_cast<float>(kArenaCentre + std::cos(cameraYaw + PI_D) * d), 3000.0f,
                    static_cast<float>(kArenaCentre + std::sin(cameraYaw + PI_D) * d)};
  LookFrom(eye, Vector3{kArenaCentre, 0.0f, kArenaCentre});
  ApplyCameraShake();
}

// A running shake jitters yaw and pitch, less and less; on the tenth frame it ends and the
// pitch comes back (the yaw's jitter averages out).
void ApplyCameraShake() {
  // A shake whose tenth frame went by without a camera step (frames that advance the timers
  // but not the camera, such as a paused game) ends now; run on, its jitter would only grow.
  if (shakeActive == 1 && shakeAge > 10) {
    shakeActive = 0;
    cameraPitch = shakeSavedPitch;
    return;
  }
  if (shakeActive == 1) {
    const int t = shakeAge;
    cameraYaw += ShakeJitter(t);
    cameraPitch += ShakeJitter(t);
  }
  if (shakeAge == 10) {
    shakeActive = 0;
    cameraPitch = shakeSavedPitch;
  }
}

// Every hit, impact or slam starts its shake this way.
void StartCameraShake(float strength) {
  shakeActive = 1;
  shakeAge = 0;
  shakeStrength = strength;
  shakeSavedPitch = static_cast<float>(cameraPitch);
}
