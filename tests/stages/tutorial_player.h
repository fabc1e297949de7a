// A scripted player of the tutorial for the tests that play it through the test driver: the
// pad's sticks and buttons and the Z key held for human durations, the talk moved on line
// by line, each task done in turn as a person watching the screen would, and the tutorial
// left through its pause menu.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/test_driver.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "state/tutorial_state.h"

namespace tutorial_test {


using Kit::TestDriver::Now;
constexpr double kPi = 3.1415926353;

constexpr int kTapMs = 120;
constexpr int kPadJump = 0;
constexpr int kPadPause = 7;
constexpr int kPadShot = 5;
constexpr int kPadRod = 1;
constexpr int kPadDash = 4;
constexpr int kPadAim = 3;

// One thing the player does with the pad: the stick or buttons as `set` leaves them, held
// `holdMs`, then let go; the next one waits `gapMs` after that.
struct PadMove {
  std::function<void(Kit::PadRawState&)> set;
  int holdMs = kTapMs;
  int gapMs = 150;
  int key = -1;  // a key tapped instead
};

PadMove Stick(int32_t Kit::PadRawState::*axis, int32_t value, int holdMs = 300) {
  return {[axis, value](Kit::PadRawState& p) { p.*axis = value; }, holdMs};
}
PadMove Button(int button, int holdMs = kTapMs, int gapMs = 150) {
  return {[button](Kit::PadRawState& p) { p.buttons[button] = 0x80; }, holdMs, gapMs};
}
PadMove Key(int key, int gapMs = 300) { return {nullptr, kTapMs, gapMs, key}; }

// Plays the tutorial from the frame callback. The talk is moved on with Z; each task gets
// its moves in order, started again while the task is still shown (a person tries again).
class TutorialPlayer {
 public:
  void OnPump() {
    const int64_t now = Now();
    if (std::getenv("TUTORIAL_TRACE") && frameCounter % 60 == 0) {
      std::printf("fc %d step %d talk %d line %d ok %d age %d pos %.0f %.0f %.0f aim %d melee %d kills %d checks %d%d%d%d g0 %d\n",
                  frameCounter, tutorialStep, talkActive, talkLine, taskSucceeded, successAge, playerPos.x,
                  playerPos.y, playerPos.z, autoAim, meleeStep, killCount, taskChecks[0], taskChecks[1],
                  taskChecks[2], taskChecks[3], enemyGroups[0].active);
      if (const EnemyUnit* t = Target()) std::printf("   target %.0f %.0f %.0f yaw %.2f pitch %.2f pstate %d bits %x dash %d jump %d hp %.0f\n", t->pos.x, t->pos.y, t->pos.z, cameraYaw, cameraPitch, playerState, actionBits, dashState, jumpState, playerHp);
    }
    if (now < busyUntil_) return;
    // Hints show only in the talk; until the opening's first frame (420) has cleared them
    // the slots hold what an earlier screen left in them.
    for (int i = 0; i < TUTORIAL_HINT_COUNT; ++i) {
      if (talkActive == 1 && frameCounter > 420 && spriteSlots[i].active == 1 && hintFirstLine[i] < 0) {
        hintFirstLine[i] = talkLine;
      }
    }
    if (!leaving_) {
      if (musicSlot == MUSIC_STAGE_AMBIENCE) ambienceStarted = true;
      if (ambienceStarted && musicSlot != MUSIC_STAGE_AMBIENCE) musicChanged = true;
    }
    if (leaving_) {
      // The notice that follows the skip is dismissed with Z.
      if (config.tutorialPending == 1) Tap(KEY_Z, 400);
      return;
    }
    if (leaveAtOnce_) {
      // In the tutorial, once its pause menu can open.
      if (musicSlot != MUSIC_STAGE_AMBIENCE || tutorialStep != 0 || frameCounter < 340) return;
    }
    if (talkActive == 1) {
      stepSeen_ = -1;
      queue_.clear();
      talkLinesSeen.push_back(talkLine);
      Tap(KEY_Z, 350);
      return;
    }
    if (taskSucceeded == 1) return;
    if (tutorialStep != stepSeen_) {
      stepSeen_ = tutorialStep;
      queue_.clear();
      stepsSeen.push_back(tutorialStep);
    }
    // A run of moves is played to its end before the next is chosen.
    if (queue_.empty()) queue_ = leaveAtOnce_ ? LeaveMoves() : MovesOf(tutorialStep);
    if (queue_.empty()) return;
    const PadMove m = queue_.front();
    queue_.erase(queue_.begin());
    if ((tutorialStep == 9 || leaveAtOnce_) && queue_.empty()) leaving_ = true;
    if (m.key >= 0) {
      Tap(m.key, m.gapMs);
      return;
    }
    Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
    m.set(pad);
    Kit::TestDriver::SetPadState(1, pad);
    Kit::TestDriver::SetPadStateAt(now + m.holdMs, 1, Kit::TestDriver::NeutralPadState());
    // The let-go lands before the next move is made, or it would undo that move.
    busyUntil_ = now + m.holdMs + std::max(m.gapMs, 20);
  }

  // Once free practice has begun: opens the pause menu, moves down `downs` items and
  // confirms (1 the skip item, 2 the title item); -1 presses Esc instead.
  void LeaveBy(int downs) { leaveDowns_ = downs; }
  // The same as soon as the pause menu can open, without doing any task.
  void LeaveAtOnce(int downs) {
    leaveDowns_ = downs;
    leaveAtOnce_ = true;
  }

  std::vector<int> stepsSeen;
  std::vector<int> talkLinesSeen;
  int hintFirstLine[TUTORIAL_HINT_COUNT] = {-1, -1, -1, -1};
  bool ambienceStarted = false;  // the stage-1 ambience was asked for
  bool musicChanged = false;     // ... and something else before the player left  // the talk line each hint first showed on

 private:
  void Tap(int key, int gapMs) {
    Kit::TestDriver::TapKey(key, kTapMs);
    busyUntil_ = Now() + kTapMs + gapMs;
  }

  std::vector<PadMove> MovesOf(int step) {
    using P = Kit::PadRawState;
    switch (step) {
      case 1:
        return {Stick(&P::y, -1000), Stick(&P::y, 1000), Stick(&P::x, 1000), Stick(&P::x, -1000)};
      case 2:
        return {Stick(&P::rx, -1000), Stick(&P::rx, 1000), Stick(&P::ry, 1000), Stick(&P::ry, -1000)};
      case 3:
        // A jump, a second jump in the air, and a roll once she has landed.
        return {Button(kPadJump, kTapMs, 60), Button(kPadJump, kTapMs, 1500), Button(kPadDash, kTapMs, 1000)};
      case 5:
        return {Button(kPadDash, 1200, 1500)};
      case 8:
        return FightMoves();
      case 7:
        return AimedShotMoves();
      case 9:
        return LeaveMoves();
      default:
        return {};
    }
  }

  std::vector<PadMove> LeaveMoves() {
    if (leaveDowns_ < 0) return {Key(KEY_ESCAPE)};
    // The pause menu takes no input in its first frames.
    std::vector<PadMove> moves = {Button(kPadPause, kTapMs, 400)};
    for (int i = 0; i < leaveDowns_; ++i) moves.push_back(Key(KEY_DOWN));
    moves.push_back(Key(KEY_Z));
    return moves;
  }

  // The practice target, or null while there is none.
  static const EnemyUnit* Target() {
    for (const EnemyUnit& unit : enemyGroups[0].units) {
      if (enemyGroups[0].active == 1 && unit.state >= 1 && unit.dying == 0) return &unit;
    }
    return nullptr;
  }

  static double Wrapped(double a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
  }

  // The stick toward a world bearing, as the camera shows it: one of eight directions.
  static PadMove Walk(double bearing, int holdMs) {
    const int octant = static_cast<int>(std::lround(Wrapped(bearing - cameraYaw) / (kPi / 4)));
    const int32_t x = octant >= 1 && octant <= 3 ? -1000 : octant <= -1 && octant >= -3 ? 1000 : 0;
    const int32_t y = std::abs(octant) <= 1 ? -1000 : std::abs(octant) >= 3 ? 1000 : 0;
    return {[x, y](Kit::PadRawState& p) {
              p.x = x;
              p.y = y;
            },
            holdMs, 0};
  }

  // The camera turned toward a world bearing: a turn held for as many frames as it needs.
  static std::vector<PadMove> FaceCamera(double bearing) {
    const double turn = Wrapped(bearing - cameraYaw);
    if (std::abs(turn) < 0.06) return {};
    const int frames = static_cast<int>(std::abs(turn) / 0.0471);
    return {Stick(&Kit::PadRawState::rx, turn > 0 ? -1000 : 1000, std::max(frames, 1) * 17)};
  }

  static double BearingOf(const EnemyUnit& unit) {
    return std::atan2(unit.pos.z - playerPos.z, unit.pos.x - playerPos.x);
  }

  // Up to the target with the camera on it; shots until it falls; close in and the rod's
  // whole combo on the next one.
  std::vector<PadMove> FightMoves() {
    const EnemyUnit* target = Target();
    if (!target) return {{[](Kit::PadRawState&) {}, 100, 0}};
    const double bearing = BearingOf(*target);
    const double distance = std::hypot(target->pos.x - playerPos.x, target->pos.z - playerPos.z);
    const bool shotsDone = taskChecks[0] == 1 && taskChecks[3] == 1;
    if (distance > 300) {
      if (std::vector<PadMove> turn = FaceCamera(bearing); !turn.empty()) return turn;
    }
    if (distance > (shotsDone ? 600 : 3000)) return {Walk(bearing, 200)};
    if (!shotsDone) return {Button(kPadShot, 1000, 200)};
    // Each press of the combo lands in the window of the step before.
    return {Button(kPadRod, 100, 250), Button(kPadRod, 100, 250), Button(kPadRod, 100, 250),
            Button(kPadRod, 100, 900)};
  }

  // Manual aim: the camera ahead of the circling target by its flight time, raised so the
  // shot's arc falls through it, and a burst of shots.
  std::vector<PadMove> AimedShotMoves() {
    if (autoAim == 1) return {Button(kPadAim, kTapMs, 300)};
    const EnemyUnit* target = Target();
    if (!target) return {{[](Kit::PadRawState&) {}, 100, 0}};
    const double distance = std::hypot(target->pos.x - playerPos.x, target->pos.z - playerPos.z);
    const double frames = distance / 250.0;
    if (std::vector<PadMove> turn = FaceCamera(BearingOf(*target) + 0.005 * frames); !turn.empty()) return turn;
    const double rise = target->pos.y - playerPos.y + 5.0 * frames * (frames - 1);
    const double pitch = std::atan2(rise, distance) - 0.1570796341056689;
    if (std::abs(pitch - cameraPitch) > 0.035) {
      return {Stick(&Kit::PadRawState::ry, pitch > cameraPitch ? -1000 : 1000, 17)};
    }
    return {Button(kPadShot, 300, 0)};
  }

  int64_t busyUntil_ = 0;
  int stepSeen_ = -1;
  std::vector<PadMove> queue_;
  int leaveDowns_ = 1;
  bool leaveAtOnce_ = false;
  bool leaving_ = false;
};

}  // namespace tutorial_test
