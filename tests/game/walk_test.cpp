// The whole game from its entry, on the placeholder data set, with the offscreen video
// driver, the null sound output and the test driver playing the keys: boot, splash, title,
// the title menu, options with the key configuration and back, records and back, the story
// started and left through the pause menu twice, then quit. Checks the saved files, the log
// and the memory after each round trip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "services/screen_kit.h"
#include "shell/program_entry.h"
#include "shell/screens.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/shared_types.h"
#include "state/stage_state.h"
#include "tests/support/game_run.h"
#include "tests/support/placeholder_fixture.h"


namespace {

// A person's tap: pressed, held about seven frames, let go.
constexpr int kTapMs = 120;

// One move of the scripted player: once its condition holds, press `keys` (and the first
// pad's `padButton`) and let go `holdMs` later on the game's clock, whatever the game is
// doing by then.
struct Move {
  const char* what;
  bool newScreen;     // wait for a screen to start (the frame counter starting again)
  int minFrame;       // ... and for the frame counter to reach this
  int afterPumps;     // without a new screen: this many frames after the last move first
  std::vector<int> keys;
  int padButton = -1;
  int holdMs = kTapMs;
  bool sampleMemory = false;  // note the memory as this move starts
};

// Plays the walk frame by frame from the test driver's frame callback. It knows where the
// game is from the frame counter: every screen starts it again at 0.
class Walker {
 public:
  static constexpr int64_t kMaxPumps = 200000;  // a stuck walk closes the window

  struct Sample {
    size_t heap = 0;
    size_t resident = 0;
  };

  explicit Walker(std::vector<Move> moves) : moves_(std::move(moves)) {}

  void OnPump(int64_t pump) {
    // No picture is looked at here: each screen's first frames are drawn, so its drawing
    // runs on the GL, and the long stretches run with drawing off.
    Kit::TestDriver::SetDrawingSuppressed(!(frameCounter >= 5 && frameCounter <= 7));
    if (pump > kMaxPumps) {
      timedOut = true;
      Kit::TestDriver::RequestWindowClose();
      return;
    }
    if (frameCounter < lastFrameCounter_) screenStarts_ += 1;
    lastFrameCounter_ = frameCounter;

    if (Kit::TestDriver::Now() < releaseAt_) {
      lastMoveEnd_ = pump;
      return;
    }
    if (next >= moves_.size()) return;
    const Move& m = moves_[next];
    const bool ready = m.newScreen ? screenStarts_ > startsAtLastMove_ && frameCounter >= m.minFrame
                                   : pump - lastMoveEnd_ >= m.afterPumps && frameCounter >= m.minFrame;
    if (!ready) return;
    if (std::getenv("WALK_TRACE")) {
      std::printf("%8.1f s  pump %lld  %s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count(),
                  static_cast<long long>(pump), m.what);
    }
    if (m.sampleMemory) samples.push_back({GameRun::HeapInUse(), GameRun::ResidentBytes()});
    for (int key : m.keys) Kit::TestDriver::TapKey(key, m.holdMs);
    if (m.padButton >= 0) {
      Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
      pad.buttons[m.padButton] = 0x80;
      Kit::TestDriver::SetPadState(1, pad);
      Kit::TestDriver::SetPadStateAt(Kit::TestDriver::Now() + m.holdMs, 1, Kit::TestDriver::NeutralPadState());
    }
    releaseAt_ = Kit::TestDriver::Now() + m.holdMs;
    startsAtLastMove_ = screenStarts_;
    next += 1;
  }

  size_t next = 0;
  bool timedOut = false;
  std::vector<Sample> samples;

 private:
  std::vector<Move> moves_;
  int64_t releaseAt_ = 0;
  int lastFrameCounter_ = 0;
  int screenStarts_ = 0;
  int startsAtLastMove_ = 0;
  int64_t lastMoveEnd_ = 0;
  std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};

// Frames on which the key configuration drew its cursor mark on the "back" row: the
// screen stayed open after the tap that opened it and took the cancel.
int keyConfigBackRowMarks = 0;
int (*realTriangle)(int, int, int, int, int, int, uint32_t, int) = nullptr;
int WatchedTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour, int filled) {
  if (x1 == 90 && x2 == 90 && x3 == 97 && y1 == 100 + 30 * 15) keyConfigBackRowMarks += 1;
  return realTriangle(x1, y1, x2, y2, x3, y3, colour, filled);
}

class GameWalk : public GameRunTest {};

TEST_F(GameWalk, MenusKeyConfigurationRecordsTwoStoryRoundTripsAndQuit) {
  constexpr int kPause = 7;  // the pause action's default binding: the first pad's button 7
  // Each move waits only as long as the screen needs before it takes that input (menus
  // move after 11 frames and confirm after 31, options confirm after 21, the key
  // configuration after 16, the pause menu after 11, play input after frame 180).
  // A tap that leaves a screen for the title is still held when the title first looks at
  // the keys, and opens the title menu at once, as it does for a person; after a fade the
  // key is long let go and the title waits for its own tap.
  const std::vector<Move> story = {
      {"menu: story", true, 32, 0, {KEY_Z}},
      {"prologue: pause", true, 182, 0, {}, kPause},
      {"pause: down to the title item", false, 0, 12, {KEY_DOWN}},
      {"pause: back to the title", false, 0, 12, {KEY_Z}},
  };
  std::vector<Move> moves = {
      {"splash: hold confirm past frame 31, let go", false, 35, 0, {KEY_Z}, -1, 170},
      {"title: open the menu", true, 3, 0, {KEY_Z}},
      {"menu: down to options", true, 12, 0, {KEY_DOWN}},
      {"menu: options", false, 32, 0, {KEY_Z}},
      {"options: key configuration", true, 22, 0, {KEY_Z}},
      {"key configuration: cancel to back", true, 17, 0, {KEY_X}},
      {"key configuration: back", false, 0, 17, {KEY_Z}},
      {"options: cancel to return", false, 0, 22, {KEY_X}},
      {"options: return (the held tap opens the title menu)", false, 0, 22, {KEY_Z}},
      {"menu: down to options", true, 12, 0, {KEY_DOWN}},
      {"menu: down to records", false, 0, 12, {KEY_DOWN}},
      {"menu: records", false, 32, 0, {KEY_Z}},
      {"records: back (the held tap opens the title menu)", true, 32, 0, {KEY_X}},
  };
  moves.insert(moves.end(), story.begin(), story.end());
  moves.push_back({"title: open the menu", true, 3, 0, {KEY_Z}, -1, kTapMs, true});  // after round trip 1
  moves.insert(moves.end(), story.begin(), story.end());
  moves.push_back({"title: open the menu", true, 3, 0, {KEY_Z}, -1, kTapMs, true});  // after round trip 2
  moves.push_back({"menu: up to quit", true, 12, 0, {KEY_UP}});
  moves.push_back({"menu: quit", false, 32, 0, {KEY_Z}});

  Walker walker(moves);
  Kit::TestDriver::SetFrameCallback([&](int64_t pump) { walker.OnPump(pump); });
  keyConfigBackRowMarks = 0;
  realTriangle = ScreenKit::CurrentOps().DrawScreenTriangle;
  ScreenKit::CurrentOps().DrawScreenTriangle = WatchedTriangle;

  const int result = WinMain();
  ScreenKit::CurrentOps().DrawScreenTriangle = realTriangle;
  ASSERT_EQ(result, 0);
  ASSERT_FALSE(walker.timedOut) << "the walk got stuck before: "
                                << (walker.next < moves.size() ? moves[walker.next].what : "the end");
  EXPECT_EQ(walker.next, moves.size()) << "the game ended before: " << moves[walker.next].what;
  EXPECT_GE(keyConfigBackRowMarks, 17) << "the key configuration did not stay open after the tap that opened it";

  // "config.dat" is written at the orderly end, with the first start's settings.
  const std::vector<uint8_t> configBytes = GameRun::ReadBytes(SavedFile("config.dat"));
  ASSERT_EQ(configBytes.size(), sizeof(ConfigRecord));
  ConfigRecord written;
  std::memcpy(&written, configBytes.data(), sizeof(written));
  EXPECT_EQ(written.talkScenes, 1);
  EXPECT_EQ(written.tutorialPending, 1);
  EXPECT_EQ(written.screenMode, SCREEN_MODE_WINDOW);
  EXPECT_EQ(written.aimMode, AIM_MODE_TOGGLE);
  EXPECT_FLOAT_EQ(written.bgmVolume, 0.7f);
  EXPECT_FLOAT_EQ(written.seVolume, 1.0f);
  EXPECT_DOUBLE_EQ(written.windowScale, 1.0);
  // The key-configuration screen wrote the bindings it was left with: the defaults.
  const std::string keys = PlaceholderFixture::ReadText(SavedFile("KeyConfig.ini").string());
  EXPECT_EQ(keys.rfind("PadNo = 0  DirectInputType = 0  SubInfo0 = -1  SubInfo1 = 0 ", 0), 0u) << keys;
  EXPECT_NE(keys.find("PadNo = 0  DirectInputType = 7  SubInfo0 = 7  SubInfo1 = 0 "), std::string::npos) << keys;
  size_t lines = 0;
  for (char c : keys) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 15u);
  // "save.dat" was written by the pause menu's way back to the title, with the run's
  // score (none) added and the records of a first start.
  const std::vector<uint8_t> saveBytes = GameRun::ReadBytes(SavedFile("save.dat"));
  ASSERT_EQ(saveBytes.size(), sizeof(SaveRecord));
  SaveRecord save;
  std::memcpy(&save, saveBytes.data(), sizeof(save));
  EXPECT_EQ(save.accumulatedScore, 0);
  EXPECT_EQ(save.finalHighScore, 0);
  EXPECT_EQ(save.finalRank, RANK_D);
  for (int stage = 0; stage < SAVED_STAGE_COUNT; ++stage) {
    EXPECT_EQ(save.stageRank[stage], RANK_NONE);
    EXPECT_EQ(save.stageHighScore[stage], 0);
    EXPECT_GE(save.stageDate[stage].year, 2024);
  }

  // No asset failed to load: the kit's loaders name the path of every file they refuse.
  EXPECT_EQ(FailedAssetLines(), "");

  // Memory after the second round trip through the story is within a few MB of that
  // after the first.
  ASSERT_EQ(walker.samples.size(), 2u);
  const Walker::Sample& first = walker.samples[0];
  const Walker::Sample& second = walker.samples[1];
  const auto mb = [](size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
  std::cout << "heap after round trip 1: " << mb(first.heap) << " MB, after round trip 2: " << mb(second.heap)
            << " MB; resident " << mb(first.resident) << " MB and " << mb(second.resident) << " MB\n";
  constexpr double kAllowedMb = 4.0;
  EXPECT_LT(mb(second.heap) - mb(first.heap), kAllowedMb);
  if (!GameRun::UnderAddressSanitizer()) {
    // Under the address sanitizer freed blocks wait in its quarantine, so only the heap in
    // use says anything there.
    EXPECT_LT(mb(second.resident) - mb(first.resident), kAllowedMb);
  }
}

// The prologue as a player meets it: Z moves the talk on a line once the window is open,
// and PAUSE opens the pause menu once play input is taken (after frame 180), its debounce
// counted by the talk frames' timers, not by the test.
TEST_F(GameWalk, PrologueAdvancesALineOnZAndOpensThePauseMenu) {
  constexpr int kPause = 7;
  const std::vector<Move> moves = {
      {"splash: hold confirm past frame 31, let go", false, 35, 0, {KEY_Z}, -1, 10},
      {"title: open the menu", true, 3, 0, {KEY_Z}},
      {"menu: story", true, 32, 0, {KEY_Z}},
      {"prologue: Z once the window is open", true, 150, 0, {KEY_Z}},
      {"prologue: pause", false, 200, 0, {}, kPause},
      {"pause: down to the title item", false, 0, 12, {KEY_DOWN}},
      {"pause: back to the title", false, 0, 12, {KEY_Z}},
      {"title: open the menu", true, 3, 0, {KEY_Z}},
      {"menu: up to quit", true, 12, 0, {KEY_UP}},
      {"menu: quit", false, 32, 0, {KEY_Z}},
  };
  constexpr size_t kZMove = 3;
  constexpr size_t kPauseMove = 4;
  Walker walker(moves);
  int lineBeforeZ = -1;
  int lineAfterZ = -1;
  int frameAtPause = -1;
  int framesInPause = 0;
  Kit::TestDriver::SetFrameCallback([&](int64_t pump) {
    if (walker.next == kZMove && frameCounter < 150) lineBeforeZ = talkLine;
    if (walker.next == kPauseMove) lineAfterZ = talkLine;
    walker.OnPump(pump);
    // While the menu is open the prologue's frames stand still.
    if (walker.next == kPauseMove + 1) {
      if (frameAtPause < 0) frameAtPause = frameCounter;
      framesInPause += frameCounter == frameAtPause ? 1 : 0;
    }
  });
  const int result = WinMain();
  ASSERT_EQ(result, 0);
  ASSERT_FALSE(walker.timedOut) << "the walk got stuck before: "
                                << (walker.next < moves.size() ? moves[walker.next].what : "the end");
  EXPECT_EQ(walker.next, moves.size()) << "the game ended before: " << moves[walker.next].what;
  EXPECT_EQ(lineBeforeZ, 0);
  EXPECT_EQ(lineAfterZ, 1);
  EXPECT_GE(framesInPause, 11) << "the pause menu did not hold the prologue";
}

}  // namespace
