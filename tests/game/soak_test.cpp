// The soak: the real game from its entry played by seeded random input (keys and the first
// pad, each held a person's while, weighted toward confirm and the directions so that the
// title menu, the story, the stages, the pause menu and the retry menu all come up), with
// drawing kept off the GL. A program that quits through its title menu is started again.
// Each shard plays its share of frames from boot and checks that the game never crashed,
// hung or tripped the sanitizers (the run itself), and that every time the title menu opens
// after a stay in the story, the kit's live objects are the ones of the first such opening
// and, from the first opening that followed a stage (by then the buffers a stage fills
// have grown to their size), the heap holds what it held then.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/test_driver.h"
#include "shell/program_entry.h"
#include "state/player_state.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/game_run.h"

namespace {

constexpr int kShards = 4;
constexpr int64_t kFramesPerShard = 100000 / kShards;
constexpr int kFrameMs = 17;
// The heap may differ between two visits by what fills once on first use and is kept: the
// glyphs of texts shown for the first time, the sanitizer's and the drivers' bookkeeping
// (a few MB in these runs, once). A stage's assets left behind at each visit, or a
// stage's worth of data, is far beyond it.
constexpr double kHeapSlackMb = 12.0;

// One input a random player gives: what is held and for how long.
struct Grip {
  int key = -1;       // a key, or -1
  int button = -1;    // a pad button, or -1
  int x = 0, y = 0;   // left stick, -1..1
  int rx = 0, ry = 0; // right stick
  int holdMs = 0;
};

class RandomPlayer {
 public:
  explicit RandomPlayer(uint32_t seed) : random_(seed) {}

  // Picks the next input: in menus and talk confirm and the directions come most often; in
  // a stage's play the pad does, and PAUSE seldom, so that the play lasts long enough for
  // the heroine to go down now and then.
  Grip Next(bool inPlay) {
    struct Choice {
      int menuWeight;
      int playWeight;
      int key;
      int button;
    };
    static constexpr int kJump = 0, kRod = 1, kCheese = 2, kAim = 3, kDash = 4, kShot = 5, kPause = 7;
    static constexpr Choice kChoices[] = {
        {30, 4, KEY_Z, -1},   {5, 1, KEY_X, -1},    {7, 1, KEY_UP, -1},   {9, 1, KEY_DOWN, -1},
        {3, 0, KEY_LEFT, -1}, {3, 0, KEY_RIGHT, -1}, {2, 1, KEY_Q, -1},   {12, 20, -1, -1},  // the stick alone
        {6, 12, -1, kShot},   {5, 10, -1, kRod},    {3, 6, -1, kJump},    {3, 6, -1, kDash},
        {1, 2, -1, kAim},     {1, 1, -1, kCheese},  {4, 1, -1, kPause},
    };
    const auto weight = [inPlay](const Choice& c) { return inPlay ? c.playWeight : c.menuWeight; };
    int total = 0;
    for (const Choice& c : kChoices) total += weight(c);
    int pick = Uniform(0, total - 1);
    Grip g;
    for (const Choice& c : kChoices) {
      if (pick < weight(c)) {
        g.key = c.key;
        g.button = c.button;
        break;
      }
      pick -= weight(c);
    }
    // Play input comes with the stick most of the time; menus ignore it.
    if (g.key < 0 && Uniform(0, 3) != 0) {
      g.x = Uniform(-1, 1);
      g.y = Uniform(-1, 1);
      if (Uniform(0, 4) == 0) g.rx = Uniform(-1, 1);
    }
    g.holdMs = g.key >= 0 ? Uniform(70, 260) : Uniform(100, 1500);
    return g;
  }
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_;
};

struct Visit {
  GameRun::LiveObjects objects;
  size_t heap = 0;
};

class GameSoak : public GameRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(GameSoak, RandomPlayFromBootKeepsTheGameWholeAndItsTitleVisitsAlike) {
  const int shard = GetParam();
  RandomPlayer player(0x5eed0000u + static_cast<uint32_t>(shard));
  Kit::TestDriver::SetDrawingSuppressed(true);

  int64_t frames = 0;
  int boots = 0, stagePlayFrames = 0, pauses = 0, retries = 0, titleVisits = 0;
  const auto begun = std::chrono::steady_clock::now();
  while (frames < kFramesPerShard) {
    boots += 1;
    // State of this run of the program.
    int64_t releaseAt = 0, nextAt = 0;
    bool menuWasOpen = false, storySinceVisit = false, stageSinceVisit = false, pauseSeen = false, downSeen = false;
    int heapBaseline = -1;  // the first visit after a stage
    std::vector<Visit> visits;
    const int64_t presentsBefore = Kit::TestDriver::PresentCount();
    Kit::TestDriver::SetFrameCallback([&](int64_t) {
      const int64_t now = Kit::TestDriver::Now();
      const int64_t played = frames + (Kit::TestDriver::PresentCount() - presentsBefore);
      if (played >= kFramesPerShard) {
        Kit::TestDriver::RequestWindowClose();
        return;
      }
      // Where the game is, read for the checks only.
      const bool inStage = bossRecords[stageIndex >= 0 && stageIndex < 3 ? stageIndex : 0].bossFrame > 0;
      bool menuOpen = false;
      for (const TitleMenuPlane& plane : titleMenuPlanes) menuOpen = menuOpen || plane.active != 0;
      if (musicSlot != MUSIC_TITLE && musicSlot != MUSIC_NONE) storySinceVisit = true;
      if (inStage) stageSinceVisit = true;
      const bool inPlay = inStage && stageCleared == 0 && talkActive == 0;
      if (inPlay) {
        stagePlayFrames += 1;
        if (pauseDebounce == 0 && !pauseSeen) pauses += 1;
        pauseSeen = pauseDebounce == 0;
        if (playerState >= 8 && !downSeen) retries += 1;
        downSeen = playerState >= 8;
      }
      if (menuOpen && !menuWasOpen && storySinceVisit) {
        // The title menu has just opened after a stay in the story.
        titleVisits += 1;
        visits.push_back({GameRun::CountLiveObjects(), GameRun::HeapInUse()});
        if (heapBaseline < 0 && stageSinceVisit) heapBaseline = static_cast<int>(visits.size()) - 1;
        storySinceVisit = false;
        stageSinceVisit = false;
      }
      menuWasOpen = menuOpen;

      // The random player's hands.
      if (now < nextAt) return;
      if (now >= releaseAt) {
        Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
        const Grip g = player.Next(inPlay);
        if (g.key >= 0) Kit::TestDriver::TapKey(g.key, g.holdMs);
        Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
        pad.x = g.x * 1000;
        pad.y = g.y * 1000;
        pad.rx = g.rx * 1000;
        pad.ry = g.ry * 1000;
        if (g.button >= 0) pad.buttons[g.button] = 0x80;
        Kit::TestDriver::SetPadState(1, pad);
        releaseAt = now + g.holdMs;
        nextAt = releaseAt + player.Uniform(0, 4) * kFrameMs;
      }
    });
    const int result = WinMain();
    Kit::TestDriver::SetFrameCallback(nullptr);
    ASSERT_EQ(result, 0) << "boot " << boots;
    frames += Kit::TestDriver::PresentCount() - presentsBefore;

    for (size_t i = 0; i < visits.size(); ++i) {
      std::cout << "boot " << boots << ", title visit " << i + 1 << (static_cast<int>(i) == heapBaseline ? " (heap baseline)" : "")
                << ": heap " << visits[i].heap << ", " << GameRun::Describe(visits[i].objects) << "\n";
    }
    // Every visit of this run against the first.
    for (size_t i = 1; i < visits.size(); ++i) {
      SCOPED_TRACE("boot " + std::to_string(boots) + ", title visit " + std::to_string(i + 1));
      EXPECT_EQ(visits[i].objects, visits[0].objects)
          << GameRun::Describe(visits[i].objects) << " against " << GameRun::Describe(visits[0].objects);
      if (heapBaseline < 0 || static_cast<int>(i) <= heapBaseline) continue;
      const Visit& base = visits[heapBaseline];
      const double mb = (static_cast<double>(visits[i].heap) - static_cast<double>(base.heap)) / (1024.0 * 1024.0);
      EXPECT_LT(mb, kHeapSlackMb) << "heap " << visits[i].heap << " against " << base.heap;
    }
    // A closed window has to be opened again for the next boot.
    Kit::TestDriver::Disable();
    Kit::TestDriver::Enable();
    Kit::TestDriver::SetPadCount(1);
    Kit::TestDriver::SetDrawingSuppressed(true);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  std::cout << "shard " << shard << ": " << frames << " frames in " << seconds << " s, " << boots << " boots, "
            << stagePlayFrames << " stage play frames, " << pauses << " pauses, " << retries << " retry menus, "
            << titleVisits << " title visits after the story\n";
  EXPECT_GT(stagePlayFrames, 0) << "the random player never reached a stage";
  EXPECT_EQ(FailedAssetLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Shards, GameSoak, ::testing::Range(0, kShards));

}  // namespace
