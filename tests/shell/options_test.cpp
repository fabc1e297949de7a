/*
 * Tests for the options menu and its value screens, which are driven by scripted keys. Confirming
 * Return writes the global config to config.dat as the raw bytes of a ConfigRecord, and Esc leaves
 * without writing. The value screens change config in memory, and only a later Return in the menu
 * writes it. Sound starts are counted by number: 4 is the confirm, 5 a refusal, 6 a move or a
 * cancel, and 19 a volume step.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "stages/common_assets.h"
#include "shell/screens.h"
#include "screen_fixture.h"

namespace {

class Options : public ScreenTest {
 protected:
  std::string ConfigPath() const { return PathOf("config.dat"); }
  // The file must be exactly one record in size. A shorter file leaves the missing bytes zero in
  // the record returned.
  ConfigRecord WrittenConfig() {
    ConfigRecord written{};
    const std::vector<uint8_t> bytes = ReadBytes(ConfigPath());
    EXPECT_EQ(bytes.size(), sizeof(ConfigRecord));
    std::memcpy(&written, bytes.data(), std::min(bytes.size(), sizeof(written)));
    return written;
  }
};

TEST_F(Options, UpFromTheFirstItemWrapsToReturnWhichWritesTheSettings) {
  config.bgmVolume = 0.4f;
  config.talkScenes = 0;
  Script({{KEY_UP, 0, 10}, {KEY_Z, 21, 22}});
  EXPECT_EQ(RunOptionsMenu(), SCENE_TITLE);
  const ConfigRecord written = WrittenConfig();
  EXPECT_EQ(std::memcmp(&written, &config, sizeof(config)), 0);
  EXPECT_EQ(Starts(6), 1);
  EXPECT_EQ(Starts(4), 1);
}

TEST_F(Options, CancelOnlyMovesToReturnAndTheUnavailableItemOnlyRefuses) {
  // Five moves down to the unavailable item, confirm it, then cancel, then Esc.
  Script({{KEY_DOWN, 0, MoveFrame(8, 5) + 1}, {KEY_Z, 50, 51}, {KEY_X, 80, 81}, {KEY_ESCAPE, 120, 121}});
  EXPECT_EQ(RunOptionsMenu(), SCENE_QUIT);
  EXPECT_EQ(Starts(5), 1);
  EXPECT_EQ(Starts(4), 0);
  // The cancel moves the cursor to Return and does not leave the menu.
  EXPECT_EQ(Starts(6), 6);  // five moves and the cancel
  EXPECT_FALSE(std::filesystem::exists(ConfigPath())) << "Esc leaves without writing";
}

TEST_F(Options, ValueScreensWrapAndOnlyReturnWritesTheirValues) {
  struct Case {
    bool (*screen)();
    int key;
    std::function<int()> field;
    int expected;
  };
  config.screenMode = SCREEN_MODE_WINDOW;
  config.talkScenes = 1;
  config.aimMode = AIM_MODE_TOGGLE;
  // Each run starts from the value the previous case left. A two-value setting therefore flips on
  // either arrow: talk scenes go 1, 0, 1, 0, and aim mode goes toggle, hold, toggle, hold.
  const Case cases[] = {
      {RunTalkSceneOption, KEY_RIGHT, [] { return config.talkScenes; }, 0},
      {RunTalkSceneOption, KEY_RIGHT, [] { return config.talkScenes; }, 1},
      {RunTalkSceneOption, KEY_LEFT, [] { return config.talkScenes; }, 0},
      {RunAimModeOption, KEY_RIGHT, [] { return config.aimMode; }, AIM_MODE_HOLD},
      {RunAimModeOption, KEY_LEFT, [] { return config.aimMode; }, AIM_MODE_TOGGLE},
      {RunAimModeOption, KEY_LEFT, [] { return config.aimMode; }, AIM_MODE_HOLD},
  };
  for (const Case& c : cases) {
    Script({{c.key, 11, 12}, {KEY_Z, 23, 24}});
    // Confirming with Z makes the screen return true.
    EXPECT_TRUE(c.screen());
    EXPECT_EQ(c.field(), c.expected);
    // No file yet: only the menu's Return writes the file.
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
  }
  Script({{KEY_UP, 0, 10}, {KEY_Z, 21, 22}});
  ASSERT_EQ(RunOptionsMenu(), SCENE_TITLE);
  const ConfigRecord written = WrittenConfig();
  EXPECT_EQ(written.talkScenes, 0);
  EXPECT_EQ(written.aimMode, AIM_MODE_HOLD);
}

TEST_F(Options, ScreenModeWindowResetsTheScaleAtOnceEvenWhenLeftWithEsc) {
  config.screenMode = SCREEN_MODE_FULL;
  config.windowScale = 2.0;
  Script({{KEY_RIGHT, 11, 12}, {KEY_ESCAPE, 14, 15}});
  // Esc makes the screen return false, but switching to window mode has already reset the scale to
  // 1.0.
  EXPECT_FALSE(RunScreenModeOption());
  EXPECT_EQ(config.screenMode, SCREEN_MODE_WINDOW);
  EXPECT_EQ(config.windowScale, 1.0);
}

TEST_F(Options, ConfirmingTheScreenModeReloadsTheCommonPictures) {
  config.screenMode = SCREEN_MODE_WINDOW;
  const int releases = FakeShellKit::Get().releaseAllImages;
  const int logoLoads = FakeShellKit::Get().imageLoads["Vyk/img/system/logo.png"];
  Script({{KEY_Z, 11, 12}});
  EXPECT_TRUE(RunScreenModeOption());
  EXPECT_EQ(FakeShellKit::Get().releaseAllImages, releases + 1);
  EXPECT_EQ(FakeShellKit::Get().imageLoads["Vyk/img/system/logo.png"], logoLoads + 1);
  // The title music slot shows that the per-run reset ran after the reload.
  EXPECT_EQ(musicSlot, MUSIC_TITLE) << "the per-run reset ran";
}

TEST_F(Options, VolumeStepsInSinglePrecisionAndStopsAtItsLimits) {
  struct Case {
    bool effects;
    float start;
    int key;
    int steps;
    float expected;
    int stepSounds;     // sound 19
    int refusals;       // sound 5 (the limit; the cancel adds one more)
  };
  // Each step adds or subtracts 0.1 in float, and there is no rounding. For example, 0.3 stepped
  // down three times gives 1.49e-08, not 0. A fourth step is refused, leaves the value at 0, and
  // plays sound 5 instead of sound 19.
  const Case cases[] = {
      {false, 0.7f, KEY_UP, 3, 1.0f, 3, 0},
      {false, 0.7f, KEY_UP, 4, 1.0f, 3, 1},
      {false, 1.0f, KEY_UP, 1, 1.0f, 0, 1},
      {true, 0.3f, KEY_DOWN, 3, 1.4901161193847656e-08f, 3, 0},  // not snapped to tenths
      {true, 0.3f, KEY_DOWN, 4, 0.0f, 3, 1},
      {true, 0.0f, KEY_DOWN, 2, 0.0f, 0, 2},
  };
  for (const Case& c : cases) {
    config.bgmVolume = c.effects ? 0.5f : c.start;
    config.seVolume = c.effects ? c.start : 0.5f;
    // On the effects row, Right on frame 11 comes first, so its key starts one frame later.
    const int first = c.effects ? 12 : 11;  // effects: Right on frame 11 first
    // A held key repeats every 11 frames: three steps from frame 11 fall on frames 11, 22 and 33.
    const int last = first + 11 * (c.steps - 1);
    // The X two frames after the hold cancels, and it adds one more refusal sound.
    std::vector<KeyHold> holds = {{c.key, first, last + 1}, {KEY_X, last + 3, last + 4}};
    if (c.effects) holds.push_back({KEY_RIGHT, 11, 12});
    Script(holds);
    const int steps = Starts(19), refusals = Starts(5);
    EXPECT_EQ(RunSoundVolumeOption(), 0);
    const float value = c.effects ? config.seVolume : config.bgmVolume;
    EXPECT_EQ(value, c.expected) << c.effects << " " << c.start << " x" << c.steps;
    EXPECT_EQ(Starts(19) - steps, c.stepSounds) << c.start;
    EXPECT_EQ(Starts(5) - refusals, c.refusals + 1) << c.start;
    if (c.effects) {
      // The volume is scaled to 0 to 255 and truncated, then set on both the plain and the 3D
      // effect handles.
      const int volume = static_cast<int>(config.seVolume * 255.0f);
      EXPECT_EQ(FakeShellKit::Get().sounds[soundHandles[2]].volume, volume);
      EXPECT_EQ(FakeShellKit::Get().sounds[sound3dHandles[11]].volume, volume);
    } else {
      EXPECT_EQ(FakeShellKit::Get().sounds[bgmHandles[MUSIC_TITLE]].volume, static_cast<int>(255.0f * config.bgmVolume));
    }
  }
}

TEST_F(Options, HeldUpArrowTurnsBlue) {
  // Up is held on one frame only, so exactly one blue up arrow (at y 140) is drawn.
  Script({{KEY_UP, 5, 6}, {KEY_X, 8, 9}});
  config.bgmVolume = 0.5f;
  EXPECT_EQ(RunSoundVolumeOption(), 0);
  int blue = 0;
  for (const auto& t : FakeScreenKit::Get().triangles) {
    if (t.y3 == 140 && t.colour == colourBlue) ++blue;
  }
  EXPECT_EQ(blue, 1);
}

}  // namespace
