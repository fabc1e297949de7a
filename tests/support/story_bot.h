// A scripted player for whole-game tests. Called from the test driver's frame callback, it
// reads the game's state to decide what a player would do next and acts only through the
// input a player has: keys (through SDL's event queue) and the first pad, each held for a
// person's duration. It never writes the game's state.
//
// From the title it starts the story and plays it through: talk is moved on a line at a
// time with Z; the tutorial's tasks are done as each instruction asks and the tutorial is
// left through its pause menu; stages are fought (moving, jumping, dashing, striking,
// shooting and turning the camera onto targets so the game locks on), their bosses beaten,
// their results and the end picture left with a button. A heroine who goes down takes the
// retry menu's first item. Back on the title it notes the title's objects and quits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit_types.h"
#include "state/shared_types.h"

namespace StoryBot {

// The first pad's raw state the bot wants this frame (axes and buttons), and a key tap.
class Hands {
 public:
  // Holds the pad as the bot wants it from now on.
  void SetPad(const Kit::PadRawState& pad);
  // A key held now and let go holdMs later on the game's clock; false while an earlier tap
  // is still held or too recent to tell apart.
  bool TapKey(int scanCode, int holdMs = 120);
  bool KeyBusy() const;

 private:
  int64_t keyFreeAt_ = 0;
};

// What the bot saw on the way, for the test's checks.
struct Sightings {
  bool prologueTalk = false;
  bool tutorial = false;
  std::vector<int> tutorialSteps;  // each step of the tutorial as it began
  bool tutorialLeft = false;       // the tutorial's pause menu was used to skip it
  int stageStarts[3] = {0, 0, 0};  // play frames seen per stage (set-up done, before the clear)
  bool bossSeen[3] = {false, false, false};
  bool bossBeaten[3] = {false, false, false};  // its defeat sequence ran
  int bossTimeAtClear[3] = {-1, -1, -1};
  bool results[3] = {false, false, false};
  bool endPicture = false;
  bool backOnTitle = false;
  int downs = 0;  // times the heroine went down (retry menu)
  int dodges = 0;  // frames she rolled out of a bullet's line
  // What a player did, counted in frames.
  int64_t framesMoving = 0;
  int64_t framesShooting = 0;
  int maxMeleeStep = 0;
  bool doubleJumped = false;
  bool dashed = false;
  bool lockedOn = false;
  bool shotHit = false;
  std::string failure;  // set when the game did something a story does not do
};

// The title scene's objects as the title draws them.
struct TitleObjects {
  Kit::ObjectHandle octahedron = -1;
  Kit::ObjectHandle sphere = -1;
  bool octahedronLive = false;
  bool sphereLive = false;
  int lights = -1;
};
TitleObjects LookAtTitle();

class Bot {
 public:
  enum class Phase { Splash, TitleToStory, Story, TitleAfterStory, Quitting, Done };

  // A bot that starts at `start` (the splash, or already in the story for a test that
  // enters a stage by its own set-up).
  explicit Bot(Phase start = Phase::Splash);
  // Once per pump of the game's messages (the test driver's frame callback).
  void OnPump(int64_t pump);

  Phase phase() const { return phase_; }
  const Sightings& seen() const { return seen_; }
  // The title as it was when the story was chosen, and when the title came back after it.
  const TitleObjects& titleBefore() const { return titleBefore_; }
  const TitleObjects& titleAfter() const { return titleAfter_; }
  std::string Where() const;

 private:
  struct Stick {
    int x = 0, y = 0, rx = 0, ry = 0;  // -1, 0, +1
  };
  struct Buttons {
    bool jump = false, rod = false, cheese = false, aim = false, dash = false, shot = false, pause = false;
  };

  void Menus();
  void Story();
  void Talk();
  void Tutorial();
  void Stage();
  void Fight(bool tutorialTarget);
  void LeaveScreenWithAButton();
  void Retry();
  void TitleAfter();

  // Steering.
  void FightWorm();
  bool FleeWormHead();
  void FaceCameraToward(double x, double z);
  // Runs toward (x, z) by the nearest of the eight directions whose way is clear of bullets
  // resting on the floor and of harmful floor objects; stands when none is, unless `mustMove`.
  void RunToward(double x, double z, bool mustMove = false);
  bool WayClear(double heading, double distance) const;
  bool NearestLivingUnit(int& group, int& unit) const;
  bool DodgeBullets();
  void HopOverLyingBullets();
  bool KeepClearOfBoss(const Vector3& at, const Vector3& step, double radius);
  void ShootByHand(const Vector3& at, const Vector3& step, double hitRadius, bool mayMove);
  void DoubleJump();
  void StrikeChain();
  bool BlowPending() const;
  void Apply();
  void Note();

  Phase phase_ = Phase::Splash;
  Hands hands_;
  Stick stick_;
  Buttons buttons_;
  Sightings seen_;
  TitleObjects titleBefore_, titleAfter_;
  int64_t now_ = 0;
  int64_t scriptAt_ = 0;  // game clock of the next scripted menu input
  int scriptStep_ = 0;
  int lastTutorialStep_ = -1;
  int64_t holdUntil_ = 0;  // a held intent (a dash, a jump) lasts until then
  int jumpPhase_ = 0;
  int heldIndex_ = 0;  // the direction a task has her hold
  int lastFrameCounter_ = 0;
  bool down_ = false;
  Vector3 lastBossPos_{0, 0, 0};
  bool lastBossPosValid_ = false;
  int bossStillFrames_ = 0;  // she is down (the retry menu is coming or open)
  int pausePhase_ = 0;
  int screensAfterClear_ = 0;
  int64_t rollUntil_ = 0;  // a roll out of danger is held until then
  double rollHeading_ = 0;
  int64_t wanderUntil_ = 0;
  double wanderX_ = 12800, wanderZ_ = 12800;
  uint32_t random_ = 12345;
};

}  // namespace StoryBot
