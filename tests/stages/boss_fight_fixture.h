// Fixture of the boss-fight runs: a stage set up by its own loader and set-up, the play
// clock put on the boss's frame (as the retry from the boss does), the game's random
// generator seeded, and the real play frame run again and again while a scripted heroine
// moves, dashes, jumps, strikes and shoots at the boss through the first pad. After every
// frame the boss record, every boss part, the enemies, the bullets and the field objects
// are checked for values that are not finite and for indices out of range. The run reports
// how the fight ended (defeat or time-out) and on which frame. Drawing stays off the GL.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/kit_types.h"
#include "tests/stages/stage_loop_fixture.h"

namespace boss_fight {

// How a boss fight run ended.
enum class FightEnd {
  kRunning,    // the frames ran out with the boss still on the field
  kDefeated,   // the hit points ran out and the defeat sequence cleared the stage
  kTimedOut,   // the time-up state came first and its defeat sequence cleared the stage
  kSceneLeft,  // a play frame left the stage (closed window, pause or retry menu)
};
const char* FightEndName(FightEnd end);

struct FightOptions {
  int stage = 0;           // 0..2
  uint32_t seed = 1;       // the game's generator and the attacker's choices
  int frames = 20000;      // play frames at most, the boss's arrival frame first
  bool attack = true;      // false: the heroine stands still and never touches the pad
  bool keepHeroineUp = true;  // her hit points are topped up before each frame, so no
                              // blow puts her down and the retry menu never opens
  bool waves = false;      // the stage's spawn schedule runs too (it is quiet by default)
  // Runs before and after each play frame (the frame's index from 0); for a test's own
  // probes. A false return from afterFrame stops the run.
  std::function<void(int frame)> beforeFrame;
  std::function<bool(int frame)> afterFrame;
  // A boss's own checks of its records, run after each frame next to the shared ones; each
  // fault found is appended as one line.
  std::function<void(std::vector<std::string>& faults)> extraChecks;
  // Where the attacker aims (the boss record's pos when empty), e.g. one of a boss's parts.
  std::function<Vector3()> target;
};

struct FightReport {
  FightEnd end = FightEnd::kRunning;
  int framesRun = 0;
  int arrivalFrame = -1;     // frameCounter of the frame the boss spawned in
  int timeUpFrame = -1;      // frameCounter of the first frame that ended in the time-up state
  int defeatFrame = -1;      // frameCounter of the first frame that ended in the defeat state
  int clearedFrame = -1;     // frameCounter of the frame that cleared the stage
  int sceneResult = STAGE_FRAME_GO_ON;  // the code of a frame that left the stage
  float lowestHp = 0;        // the boss's lowest hit points seen
  std::vector<int> statesSeen;   // each boss state in the order first seen
  std::vector<std::string> faults;  // the first faults found by the checks, with their frame
  int faultyFrames = 0;
};

// The records of the current stage's boss, its parts, the enemies, the bullets and the
// field objects: every float finite, every index the play reads in range. Each fault is
// appended as one line naming the record and field.
void CheckFightRecords(int stage, std::vector<std::string>& faults);

// The heroine's hands on the first pad: toward the target she walks, and near it she
// strikes with the rod in taps (so the combo goes on), farther away she shoots; now and
// then she dashes or jumps. Her choices come from her own generator, so the game's draws
// stay the game's.
class ScriptedAttacker {
 public:
  explicit ScriptedAttacker(uint32_t seed) : random_(seed) {}
  // The pad for the coming frame, aiming at `target`.
  Kit::PadRawState NextPad(const Vector3& target);

 private:
  std::mt19937 random_;
  int frame_ = 0;
  int tapLeft_ = 0;      // frames the current dash or jump button stays held
  int tapButton_ = -1;
};

class BossFightTest : public StageLoopTest {
 protected:
  // Loads and sets up the stage (without its spawn schedule unless `waves`), seeds the
  // game's generator and puts the play clock on the boss's frame, as the retry from the boss
  // does: the boss arrives in the next play frame. Returns the stage's calls for the frames.
  static StageCalls StartFight(int stage, uint32_t seed, bool waves = false);
  // One real play frame; with `keepHeroineUp` her hit points are topped up first.
  static int PlayFightFrame(const StageCalls& calls, bool keepHeroineUp = true);
  // StartFight, then the frames of the options with the attacker and the checks.
  FightReport RunBossFight(const FightOptions& options);
};

}  // namespace boss_fight
