// Fixture of the stage tests: the screen fixture (kit open with the test driver, recording
// fakes of the shell's kit calls), the default key bindings on one pad, drawing kept off
// the GL, and helpers that hold pad buttons and step the stage's frames.
#pragma once
#include <cstring>
#include <functional>

#include "platform/test_driver.h"
#include "services/key_bindings.h"
#include "stages/stage_loop.h"
#include "state/player_state.h"
#include "state/stage_state.h"
#include "tests/shell/screen_fixture.h"

class StageLoopTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
    Kit::TestDriver::SetPadCount(1);
    Kit::TestDriver::SetDrawingSuppressed(true);
    config.talkScenes = 0;
    config.aimMode = AIM_MODE_TOGGLE;
    SetFrameScript(nullptr, kLongWalk);
  }
  static constexpr int64_t kLongWalk = 1000000;  // the waits for a boss's time-out
  void TearDown() override {
    Kit::TestDriver::SetDrawingSuppressed(false);
    Kit::TestDriver::ReleaseAllKeys();
    ScreenTest::TearDown();
  }


 public:
  // Holds the first pad's button (-1 releases every button).
  static void HoldPadButton(int button) {
    Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
    if (button >= 0) pad.buttons[button] = 0x80;
    Kit::TestDriver::SetPadState(1, pad);
  }

 protected:
  // The kit and the test driver afresh (a closed window stays closed until then).
  void RestartKit() {
    Kit::ShutdownKit();
    Kit::TestDriver::Disable();
    Kit::TestDriver::Enable();
    ASSERT_EQ(Kit::InitializeKit(), 0);
    Kit::TestDriver::SetPadCount(1);
    Kit::TestDriver::SetDrawingSuppressed(true);
    SetFrameScript(nullptr, kLongWalk);
  }

  // A stage's calls without its spawn schedule: no waves come, so the heroine stands
  // unharmed through the long waits for the boss.
  static StageCalls QuietCalls(int stage) {
    StageCalls calls = StageCallsOf(stage);
    calls.runSpawnSchedule = [] {};
    return calls;
  }

  // Her hit points back at full before a frame, so that in the long waits for a boss's
  // time-out its blows never put her down (the retry menu would open and wait for a choice).
  static void KeepHeroineStanding() {
    if (playerState < 8) playerHp = 100;
  }

  // Loads and sets the stage up as its screen does, then starts the play phase.
  static void EnterPlay(const StageCalls& calls) {
    calls.loadAssets();
    calls.setUp();
    musicSlot = 5;
  }

  // Play frames until `until` holds before a frame, or a frame ends the phase; returns
  // that frame's result (STAGE_FRAME_GO_ON when `until` stopped it).
  static int PlayUntil(const StageCalls& calls, const std::function<bool()>& until, int maxFrames = 60000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (until()) return STAGE_FRAME_GO_ON;
      const int result = RunStagePlayFrame(calls);
      if (result != STAGE_FRAME_GO_ON) return result;
    }
    ADD_FAILURE() << "no end after " << maxFrames << " play frames";
    return STAGE_FRAME_GO_ON;
  }
};

constexpr int kPadPause = 7;  // the pause action's default binding
constexpr int kPadJump = 0;
