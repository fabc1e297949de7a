/*
 * Tests for the extras menu, each run by scripted key holds until Esc or a cancel makes the menu
 * return. The tests cover the trophy grid cursor, the trophy texts chosen by the earned flags, the
 * move into the music room, track switching with its sample buffers, and the spectrum bars. Walk
 * taps its keys, closes the menu and hands back every text drawn during that run, and LastCell
 * picks the cursor's cell out of those texts. Each menu run starts fresh, but globals such as
 * saveData and musicSlot stay as the test sets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "shell/screen_texts.h"
#include "shell/screens.h"
#include "screen_fixture.h"
#include "state/screen_state.h"

namespace {

using FakeGameKit::Get;

class Extras : public ScreenTest {
 protected:
  // Taps the keys one per move (a move every 9 frames), then Esc; returns the texts drawn.
  std::vector<std::string> Walk(const std::vector<int>& keys) {
    // Key i is held for one frame at frame 9 × (i + 1), so with two keys the taps fall on frames 9
    // and 18.
    std::vector<KeyHold> holds;
    for (size_t i = 0; i < keys.size(); ++i) {
      const int frame = 9 * static_cast<int>(i + 1);
      holds.push_back({keys[i], frame, frame + 1});
    }
    // Esc comes two frames after the next free slot, so after two keys it falls on 9 × 3 + 2 = 29,
    // when no arrow key is down.
    const int end = 9 * static_cast<int>(keys.size() + 1) + 2;
    holds.push_back({KEY_ESCAPE, end, end + 1});
    Script(holds);
    // Only the texts drawn by this run are returned, because anything drawn before it is cleared
    // first.
    FakeGameKit::Get().texts.clear();
    EXPECT_EQ(RunExtrasMenu(), SCENE_QUIT);
    return FakeGameKit::Get().texts;
  }
  // Scans from the end so the latest cursor text wins, and returns what follows its 8-character
  // prefix. It gives "none" when no such text was drawn.
  static std::string LastCell(const std::vector<std::string>& texts) {
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
      // An rfind from position 0 matches only at the start, which makes it a prefix test.
      if (it->rfind("sellect ", 0) == 0) return it->substr(8);
    }
    return "none";
  }
};

TEST_F(Extras, TrophyCursorMoves) {
  struct Case {
    std::vector<int> keys;
    const char* cell;
  };
  // Each case opens the menu anew from its starting cell. The expected cells show that the cursor
  // wraps: Left from the start lands on 9, and Up lands on the same cell as Down.
  const Case cases[] = {
      {{KEY_DOWN}, "5"},
      {{KEY_UP}, "5"},
      {{KEY_LEFT}, "9"},
      {{KEY_DOWN, KEY_LEFT}, "4"},
      {{KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_DOWN}, "2"},  // down from 7
      {{KEY_RIGHT, KEY_UP}, "6"},                         // up from 1
      {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_LEFT}, "9"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> texts = Walk(c.keys);
    // The key count is streamed so a failing case can be told apart.
    EXPECT_EQ(LastCell(texts), c.cell) << c.keys.size();
  }
}

TEST_F(Extras, RightFromTheGridEntersTheMusicRoomAndLockedTrophiesShowTheirHints) {
  // Down, then five Rights: the last Right leaves the grid for the music room.
  const std::vector<std::string> texts = Walk({KEY_DOWN, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT});
  EXPECT_NE(std::find(texts.begin(), texts.end(), "MUSIC ROOM"), texts.end());
  // The first track's note is the last text drawn.
  EXPECT_EQ(texts.back(), MusicTrackNote(0));
  EXPECT_NE(std::find(texts.begin(), texts.end(), TrophyText(0)), texts.end());
  // With no trophy flags set, the hints are drawn, and the earned text TrophyText(1) is not.
  EXPECT_NE(std::find(texts.begin(), texts.end(), TrophyText(18)), texts.end()) << "cell 9 locked: its hint";
  EXPECT_EQ(std::find(texts.begin(), texts.end(), TrophyText(1)), texts.end());
}

TEST_F(Extras, EarnedTrophyShowsItsEarnedText) {
  // Earning trophy 0 replaces hint text 0 with text 1.
  saveData.trophyFlags[0] = 1;
  // With no keys, Esc falls on frame 11 and the menu just opens and closes.
  const std::vector<std::string> texts = Walk({});
  EXPECT_NE(std::find(texts.begin(), texts.end(), TrophyText(1)), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), TrophyText(0)), texts.end());
}

TEST_F(Extras, MusicRoomSwitchesTrackAndKeepsOneSampleBuffer) {
  std::vector<KeyHold> holds;
  // Five Rights on frames 9 to 45 reach the music room; Down at 54 and Z at 60 then act inside it.
  for (int i = 0; i < 5; ++i) holds.push_back({KEY_RIGHT, 9 * (i + 1), 9 * (i + 1) + 1});
  holds.push_back({KEY_DOWN, 54, 55});
  holds.push_back({KEY_Z, 60, 61});
  // X stays held long enough for the room's exit to run through.
  holds.push_back({KEY_X, 200, 3000});
  Script(holds);
  // The title slot is set first so the test can check that leaving the room restores it.
  musicSlot = MUSIC_TITLE;
  EXPECT_EQ(RunExtrasMenu(), SCENE_TITLE);
  EXPECT_EQ(Get().pcmLoads["Vyk/BGM/title01c2.ogg"], 1);
  EXPECT_EQ(Get().pcmLoads["Vyk/BGM/brak2_c_loop.ogg"], 1);
  EXPECT_EQ(musicRoomCurrent, 1);
  // Only one sample buffer remains, because the title theme's buffer is released before the
  // track's is loaded.
  EXPECT_EQ(Get().livePcm.size(), 1u) << "the title theme's samples went before the track's were loaded";
  const auto& room = FakeGameKit::Get().sounds[bgmHandles[MUSIC_ROOM_TRACK]];
  EXPECT_EQ(room.loopStartMs, 16444);
  EXPECT_EQ(room.path, "pcm");
  EXPECT_EQ(musicSlot, MUSIC_TITLE) << "leaving from the music room brings the title music back";

  // A second visit does not pile up sample buffers.
  Script({{KEY_ESCAPE, 3, 4}});
  // The second visit closes at once on Esc, and the buffer count must stay at one.
  EXPECT_EQ(RunExtrasMenu(), SCENE_QUIT);
  EXPECT_EQ(Get().livePcm.size(), 1u);
}

TEST_F(Extras, SpectrumBarsAndAFailedAnalysis) {
  InitMusicRoomTracks();
  Get().spectrumFails = true;
  FakeGameKit::ClearLogs();
  // A failed analysis draws no bars at all.
  DrawSpectrum();
  EXPECT_TRUE(Get().rectangles.empty());

  Get().spectrumFails = false;
  Get().spectrumValue = 0.01f;
  DrawSpectrum();
  // There are two rectangles for each of the 61 x positions, and the positions run from 40 to 1240
  // in steps of 1200 / 60 = 20.
  ASSERT_EQ(Get().rectangles.size(), 122u);
  std::set<int> xs;
  for (const auto& r : Get().rectangles) {
    xs.insert(r.x1);
    // Each bar is 3 pixels wide and ends at y 482.
    EXPECT_EQ(r.x2, r.x1 + 3);
    EXPECT_EQ(r.y2, 482);
  }
  EXPECT_EQ(xs.size(), 61u);
  EXPECT_EQ(*xs.begin(), 40);
  EXPECT_EQ(*xs.rbegin(), 1240);
  // The first bar (bin 0): gain 1 x 1 + 150 = 151, height 151 x 0.01 x 3 = 4.53.
  EXPECT_EQ(Get().rectangles[0].y1, 477);
  EXPECT_EQ(Get().rectangles[1].y1, 486);
}

}  // namespace
