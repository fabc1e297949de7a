// The whole story played from the program's entry on the placeholder data set, as a
// player would play it: a scripted player starts the story on the title, reads the talk,
// does the tutorial's tasks, fights through the three stages and beats their bosses, goes
// through the results and the end picture and is back on the title, then quits. Checks
// the screens seen on the way, the records left in "save.dat", the log, and that the title
// looks as it did before the story.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/test_driver.h"
#include "services/saved_files.h"
#include "shell/program_entry.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/stage_state.h"
#include "tests/support/game_run.h"
#include "tools/lib/image_files.h"
#include "tests/support/story_bot.h"

namespace {

using StoryBot::Bot;

// The picture the title presented on its 60th frame.
struct TitlePicture {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
};

// Pixels whose colour differs by more than a rounding step between two pictures, outside
// the frame-rate display in the bottom right corner (it shows the real time a frame took).
int DifferingPixels(const TitlePicture& a, const TitlePicture& b) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty() || a.width != b.width) return -1;
  int differing = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (x >= 1100 && y >= 680) continue;
      const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > 2) {
          differing += 1;
          break;
        }
      }
    }
  }
  return differing;
}

void SavePicture(const TitlePicture& picture, const std::filesystem::path& path) {
  Kit::RgbaImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.pixels = picture.rgba;
  const std::vector<uint8_t> png = TestImages::EncodePng(image);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

class GamePlaythrough : public GameRunTest {};

TEST_F(GamePlaythrough, TheStoryFromTheTitleThroughTheThreeStagesToTheEndPictureAndBack) {
  constexpr int64_t kMaxPumps = 400000;  // about four times a whole story; a stuck story closes the window
  Bot bot;
  bool timedOut = false;
  TitlePicture titleBefore, titleAfter;
  const auto begun = std::chrono::steady_clock::now();
  // PLAYTHROUGH_TRACE=n prints where the player is every n pumps.
  const int64_t traceEvery = std::getenv("PLAYTHROUGH_TRACE") ? std::atoll(std::getenv("PLAYTHROUGH_TRACE")) : 0;
  Bot::Phase lastPhase = bot.phase();
  Kit::TestDriver::SetDrawingSuppressed(true);
  Kit::TestDriver::SetFrameCallback([&](int64_t pump) {
    if (pump > kMaxPumps) {
      timedOut = true;
      Kit::TestDriver::RequestWindowClose();
      return;
    }
    // The title's 60th frame is drawn and kept, before the story and after it; so are the
    // first frames of each screen. The long stretches run with drawing off.
    const bool onTitle = bot.phase() == Bot::Phase::TitleToStory || bot.phase() == Bot::Phase::TitleAfterStory;
    if (onTitle && frameCounter == 61) {
      TitlePicture& picture = bot.phase() == Bot::Phase::TitleToStory ? titleBefore : titleAfter;
      if (picture.rgba.empty()) {
        Kit::TestDriver::ReadPresentedPicture(picture.rgba, picture.width, picture.height);
      }
    }
    Kit::TestDriver::SetDrawingSuppressed(!(frameCounter >= 5 && frameCounter <= 7) && !(onTitle && frameCounter == 60));
    bot.OnPump(pump);
    if (traceEvery > 0 && (bot.phase() != lastPhase || pump % traceEvery == 0)) {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
      std::printf("%7.1f s  pump %lld  %s\n", s, static_cast<long long>(pump), bot.Where().c_str());
      std::fflush(stdout);
      lastPhase = bot.phase();
    }
  });

  const int result = WinMain();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  std::cout << "the story took " << Kit::TestDriver::PresentCount() << " presented frames, " << seconds << " s\n";
  ASSERT_EQ(result, 0);
  ASSERT_FALSE(timedOut) << "the player got stuck: " << bot.Where();
  const StoryBot::Sightings& seen = bot.seen();
  EXPECT_EQ(seen.failure, "") << bot.Where();
  EXPECT_EQ(bot.phase(), Bot::Phase::Done) << bot.Where();

  // The screens of the story, in order: the prologue's talk, the tutorial's tasks in their
  // order and its way out by the pause menu's skip item, the stages.
  EXPECT_TRUE(seen.prologueTalk);
  EXPECT_EQ(seen.tutorialSteps, (std::vector<int>{0, 1, 2, 3, 5, 8, 7, 9}));
  EXPECT_TRUE(seen.tutorialLeft);
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE("stage " + std::to_string(s + 1));
    EXPECT_GT(seen.stageStarts[s], 0);
    EXPECT_TRUE(seen.bossSeen[s]);
    EXPECT_TRUE(seen.bossBeaten[s]);
    EXPECT_TRUE(seen.results[s]);
    std::cout << "stage " << s + 1 << ": boss beaten after " << seen.bossTimeAtClear[s] << " frames\n";
  }
  EXPECT_TRUE(seen.endPicture);
  EXPECT_TRUE(seen.backOnTitle);
  std::cout << "the heroine went down " << seen.downs << " times\n";

  // The player did what a player does.
  EXPECT_GT(seen.framesMoving, 0);
  EXPECT_GT(seen.framesShooting, 0);
  EXPECT_TRUE(seen.shotHit);
  EXPECT_EQ(seen.maxMeleeStep, 7);
  EXPECT_TRUE(seen.dashed);
  EXPECT_TRUE(seen.doubleJumped);
  EXPECT_TRUE(seen.lockedOn);

  // "save.dat" holds the records of the three clears, field by field at their places in
  // the file, and nothing for the stages this edition does not have.
  const std::vector<uint8_t> save = GameRun::ReadBytes(SavedFile("save.dat"));
  ASSERT_EQ(save.size(), 284u);
  EXPECT_EQ(std::memcmp(save.data(), &saveData, sizeof(saveData)), 0) << "the file holds what the game holds";
  for (int s = 0; s < SAVED_STAGE_COUNT; ++s) {
    SCOPED_TRACE("stage " + std::to_string(s + 1));
    const int32_t highScore = GameRun::Int32At(save, 28 + 4 * s);
    const int32_t rank = GameRun::Int32At(save, 56 + 4 * s);
    const int32_t year = GameRun::Int32At(save, 92 + 24 * s);
    const int32_t month = GameRun::Int32At(save, 92 + 24 * s + 4);
    if (s < 3) {
      // A first clear is a new record: at least the stage's clear bonus.
      EXPECT_GE(highScore, (s + 1) * 10000);
      EXPECT_GE(rank, RANK_S);
      EXPECT_LE(rank, RANK_D);
      EXPECT_GE(year, 2024);
      EXPECT_GE(month, 1);
      EXPECT_LE(month, 12);
    } else {
      EXPECT_EQ(highScore, 0);
      EXPECT_EQ(rank, RANK_NONE);
    }
  }
  if (seen.downs == 0) {
    EXPECT_EQ(GameRun::Int32At(save, 24), 0) << "no retry, no game over: nothing accumulated";
  }

  // Skipping the tutorial cleared its flag in "config.dat", written at the skip and at the end.
  const std::vector<uint8_t> config = GameRun::ReadBytes(SavedFile("config.dat"));
  ASSERT_EQ(config.size(), 32u);
  EXPECT_EQ(config[0], 1) << "talk scenes on";
  EXPECT_EQ(config[1], 0) << "no tutorial pending";

  // Every asset loaded.
  EXPECT_EQ(FailedAssetLines(), "");

  // The title after the story is the title before it, its two turning objects included.
  const StoryBot::TitleObjects& before = bot.titleBefore();
  const StoryBot::TitleObjects& after = bot.titleAfter();
  EXPECT_TRUE(before.octahedronLive && before.sphereLive);
  EXPECT_TRUE(after.octahedronLive) << "the title's octahedron is gone after the story";
  EXPECT_TRUE(after.sphereLive) << "the title's sphere is gone after the story";
  EXPECT_EQ(after.lights, before.lights);
  ASSERT_FALSE(titleBefore.rgba.empty());
  ASSERT_FALSE(titleAfter.rgba.empty());
  const int differing = DifferingPixels(titleBefore, titleAfter);
  std::cout << "the title's 60th frame after the story differs from the one before it in " << differing
            << " pixels\n";
  // The stages load their own copies of the title's two models into the same slots; the
  // end picture reads the common set again, so the title looks as it did.
  EXPECT_EQ(differing, 0) << "the title's 60th frame looks different after the story (pictures kept in "
                          << work_.string() << ")";
  if (differing != 0) {
    SavePicture(titleBefore, work_ / "title_before.png");
    SavePicture(titleAfter, work_ / "title_after.png");
  }
}

}  // namespace
