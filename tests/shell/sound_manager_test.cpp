/*
 * Tests the sound manager against the recording kit fake. LoadSoundAssets fills the effect,
 * positional and music handle tables. PlayRequestedSound and PlayRequestedSoundAt each consume the
 * shared soundRequest. UpdateMusic follows musicSlot, fadeLevel and fadeActive. FadeOutTransition
 * runs real frames on the test driver. Most cases set the fake's recorded state for one sound
 * right before the call, so each check sees only that call's effect.
 */
#include <gtest/gtest.h>

#include "services/kit_adapter.h"
#include "services/sound_manager.h"
#include "shell_fixture.h"

namespace {

using FakeShellKit::Get;

// No kit is opened here, only the data folder and the fake. The effect volume of 0.5 makes the
// scaling of effect volumes visible in the recorded numbers.
class SoundEffects : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    LoadSoundAssets();
    config.seVolume = 0.5f;
    config.bgmVolume = 1.0f;
  }
  // Both look up the fake's record through the handle the loader stored for that id, so they only
  // work after LoadSoundAssets.
  FakeShellKit::SoundState& Effect(int id) { return Get().sounds[soundHandles[id]]; }
  FakeShellKit::SoundState& Positional(int id) { return Get().sounds[sound3dHandles[id]]; }
};

TEST_F(SoundEffects, LoadsEveryEffectAndTheCommonMusicInOrder) {
  EXPECT_EQ(soundHandles[0], 0);
  EXPECT_EQ(Effect(1).path, "Vyk/sound/attack_hit2.wav");
  EXPECT_EQ(Effect(4).path, "Vyk/sound/item.ogg");
  EXPECT_EQ(Effect(45).path, "Vyk/sound/trophy2.wav");
  EXPECT_EQ(Positional(3).path, "Vyk/sound/fumikiri.wav");
  EXPECT_EQ(Positional(11).path, "Vyk/sound/water_03.wav");
  EXPECT_EQ(Get().sounds[bgmHandles[MUSIC_TITLE]].path, "Vyk/BGM/title01c2.ogg");
  EXPECT_EQ(Get().sounds[bgmHandles[MUSIC_GAME_OVER]].path, "Vyk/BGM/game_over01_m.ogg");
}

TEST_F(SoundEffects, VolumeFactorsAndRestartRules) {
  struct Case {
    int id;
    bool playingBefore;
    int volume;  // expected volume after the call, -1 none set
    int starts;
    int stops;
  };
  const Case cases[] = {
      {29, false, 22, 1, 0},   // 0.5 x 45 = 22.5
      {28, false, 120, 1, 0},  // 0.5 x 240
      {17, false, 75, 1, 0},
      {2, false, -1, 1, 0},    // plain effect keeps its volume
      {2, true, -1, 1, 1},     // a playing effect restarts from the beginning
      {1, true, 100, 1, 1},
      {20, true, -1, 0, 0},    // the train is never restarted while it plays
      {20, false, -1, 1, 0},
  };
  // Volume is reset to -1 and the counters to 0, so -1 after the call means no volume was set and
  // the counts belong to this call alone. The playing flag stages the restart rule.
  for (const Case& c : cases) {
    FakeShellKit::SoundState& s = Effect(c.id);
    s.playing = c.playingBefore;
    s.volume = -1;
    s.starts = s.stops = 0;
    soundRequest = c.id;
    PlayRequestedSound();
    EXPECT_EQ(soundRequest, 0);
    EXPECT_EQ(s.volume, c.volume) << c.id;
    EXPECT_EQ(s.starts, c.starts) << c.id;
    EXPECT_EQ(s.stops, c.stops) << c.id;
    if (c.starts) {
      EXPECT_EQ(s.lastMode, 1) << "played in the background";
    }
  }
}

// Test 239 shows the effect table ends at id 45, so 0, 46 and above, and negatives fall outside
// it. The request is still cleared, and nothing reaches the fake's log.
TEST_F(SoundEffects, RequestsOutsideTheTableAreClearedSilently) {
  for (int id : {0, 46, 47, -1, 1000}) {
    Get().soundLog.clear();
    soundRequest = id;
    PlayRequestedSound();
    EXPECT_EQ(soundRequest, 0);
    EXPECT_TRUE(Get().soundLog.empty()) << id;
  }
}

// Range is reset to 0, so 0 means no range was set. Ids 1, 6 and 8 are left alone while playing,
// but id 9 starts again.
TEST_F(SoundEffects, PositionalEffectsByTheirRules) {
  struct Case {
    int id;
    bool playingBefore;
    bool started;
    float range;
  };
  const Case cases[] = {
      {1, false, true, 25600}, {1, true, false, 0},   {3, false, true, 16000}, {6, true, false, 0},
      {7, false, true, 25600}, {8, true, false, 0},   {9, true, true, 25600},  {11, false, true, 25600},
  };
  for (const Case& c : cases) {
    FakeShellKit::SoundState& s = Positional(c.id);
    s.playing = c.playingBefore;
    s.starts = 0;
    s.range = 0;
    soundRequest = c.id;
    PlayRequestedSoundAt(Vector3{1, 2, 3});
    EXPECT_EQ(soundRequest, 0);
    EXPECT_EQ(s.starts, c.started ? 1 : 0) << c.id;
    EXPECT_EQ(s.range, c.range) << c.id;
  }
  // Id 12 is past the last positional effect loaded (11), so it is dropped without a kit call.
  soundRequest = 12;
  Get().soundLog.clear();
  PlayRequestedSoundAt(Vector3{0, 0, 0});
  EXPECT_EQ(soundRequest, 0);
  EXPECT_TRUE(Get().soundLog.empty());
}

TEST_F(SoundEffects, MusicFollowsTheSlot) {
  config.bgmVolume = 0.5f;
  musicSlot = MUSIC_TITLE;
  UpdateMusic();
  FakeShellKit::SoundState& title = Get().sounds[bgmHandles[MUSIC_TITLE]];
  EXPECT_TRUE(title.playing);
  EXPECT_EQ(title.lastMode, 3);  // looped
  // 0.5 x 255 = 127.5, truncated to 127.
  EXPECT_EQ(title.volume, 127);
  UpdateMusic();
  EXPECT_EQ(title.starts, 1) << "a playing track is not restarted";

  // Changing the slot stops the old track, starts the new one and puts the fade back to full and
  // inactive.
  fadeLevel = 40;
  fadeActive = 1;
  musicSlot = MUSIC_VICTORY;
  UpdateMusic();
  EXPECT_FALSE(title.playing);
  EXPECT_TRUE(Get().sounds[bgmHandles[MUSIC_VICTORY]].playing);
  EXPECT_EQ(fadeLevel, 100) << "a new track starts at full level";
  EXPECT_EQ(fadeActive, 0);

  musicSlot = MUSIC_NONE;
  fadeLevel = 10;
  fadeActive = 1;
  UpdateMusic();
  EXPECT_FALSE(Get().sounds[bgmHandles[MUSIC_VICTORY]].playing);
  EXPECT_EQ(fadeLevel, 100);
  EXPECT_EQ(fadeActive, 0);
}

// With bossFrame 3600, the fade starts at frame 3100, 500 frames ahead. Stages 0 and 2 fade. Stage
// 1 does not fade during talk or after a clear, and stage 3 does not fade.
TEST_F(SoundEffects, BossApproachFadesTheStageMusicOverAHundredFrames) {
  struct Case {
    int stage;
    uint8_t talk, cleared;
    bool fades;
  };
  const Case cases[] = {{0, 0, 0, true}, {2, 0, 0, true}, {1, 1, 0, false}, {1, 0, 1, false}, {3, 0, 0, false}};
  for (const Case& c : cases) {
    // The theme is loaded again in each case, so its start count begins fresh and must stay at 1
    // through the fade.
    bgmHandles[MUSIC_STAGE_THEME] = ShellKit::LoadSoundFile("Vyk/BGM/stage.ogg", 3, -1);
    stageIndex = c.stage;
    bossRecords[c.stage].bossFrame = 3600;
    talkActive = c.talk;
    stageCleared = c.cleared;
    config.bgmVolume = 1.0f;
    musicSlot = MUSIC_STAGE_THEME;
    fadeLevel = 100;
    fadeActive = 0;
    FakeShellKit::SoundState& theme = Get().sounds[bgmHandles[MUSIC_STAGE_THEME]];
    std::vector<int> volumes;
    for (frameCounter = 3000; frameCounter < 3250; ++frameCounter) {
      UpdateMusic();
      volumes.push_back(theme.volume);
    }
    if (!c.fades) {
      EXPECT_EQ(volumes.back(), 255) << c.stage;
      EXPECT_EQ(fadeLevel, 100);
      continue;
    }
    // Frame 3100 starts the fade: 99% on that frame, 0 from frame 3199 on, still playing.
    EXPECT_EQ(volumes[99], 255) << c.stage;
    // volumes[i] is frame 3000 + i. At frame 3100 the level is 99, and 99 / 100 x 255 = 252.45, so
    // 252. At frame 3150 the level is 49, giving 124.
    EXPECT_EQ(volumes[100], static_cast<int>(99.0f / 100.0f * 255.0f));
    EXPECT_EQ(volumes[150], static_cast<int>(49.0f / 100.0f * 255.0f));
    EXPECT_EQ(volumes[199], 0);
    EXPECT_EQ(volumes[249], 0);
    EXPECT_TRUE(theme.playing);
    EXPECT_EQ(theme.starts, 1);
    EXPECT_EQ(fadeActive, 0);
    for (int i = 101; i < 200; ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
  }
}

using Fades = ShellKitTest;

// Reinstalling the fake each round lets failSoundLoads make every load fail. The fade still takes
// 99 presents and must release its snapshot image.
TEST_F(Fades, EndInAHundredFramesWithOrWithoutMusic) {
  struct Case {
    int slot;
    bool missingFile;
    const char* what;
  };
  const Case cases[] = {
      {MUSIC_TITLE, false, "title music playing"},
      {MUSIC_TITLE, true, "title music file missing"},
      {MUSIC_NONE, false, "no music slot"},
  };
  for (const Case& c : cases) {
    FakeShellKit::Install();
    FakeShellKit::Get().failSoundLoads = c.missingFile;
    LoadSoundAssets();
    config.bgmVolume = 1.0f;
    musicSlot = c.slot;
    UpdateMusic();
    const int64_t before = Kit::TestDriver::PresentCount();
    EXPECT_EQ(FadeOutTransition(), 0) << c.what;
    EXPECT_EQ(Kit::TestDriver::PresentCount() - before, 99) << c.what;
    EXPECT_EQ(musicSlot, MUSIC_NONE);
    EXPECT_LE(fadeLevel, 0);
    EXPECT_TRUE(FakeShellKit::Get().liveBlankImages.empty()) << c.what << ": the snapshot was kept";
  }
}

TEST_F(Fades, EscCutsTheFadeShortAndKeepsTheMusic) {
  LoadSoundAssets();
  config.bgmVolume = 1.0f;
  musicSlot = MUSIC_TITLE;
  UpdateMusic();
  // Key 0x01 is pressed on the tenth message pass. The result of 1, a level between 80 and 100 and
  // fadeActive still 1 show the fade stopped partway without touching the slot.
  SetFrameScript([](int64_t pump) {
    if (pump == 10) Kit::TestDriver::SetKey(0x01, true);
  });
  EXPECT_EQ(FadeOutTransition(), 1);
  EXPECT_TRUE(FakeShellKit::Get().liveBlankImages.empty());
  EXPECT_EQ(musicSlot, MUSIC_TITLE);
  EXPECT_GT(fadeLevel, 80);
  EXPECT_LT(fadeLevel, 100);
  EXPECT_EQ(fadeActive, 1);
}

TEST_F(Fades, ClosedWindowEndsTheFade) {
  musicSlot = MUSIC_NONE;
  // A close request on the fifth pass ends the fade with the same result, 0, as a finished fade.
  SetFrameScript([](int64_t pump) {
    if (pump == 5) Kit::TestDriver::RequestWindowClose();
  });
  EXPECT_EQ(FadeOutTransition(), 0);
  EXPECT_EQ(musicSlot, MUSIC_NONE);
}

}  // namespace
