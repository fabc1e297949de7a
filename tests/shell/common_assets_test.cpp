/*
 * Tests the shell's common asset set and run reset against the fake kit, which records each image,
 * sound and model load and release. Loading asks for each common picture once and leaves stage
 * pictures out; a full reload releases everything, loads anew and drops the music slot unless the
 * keeping variant is used. Resetting a run puts scores, pools, particles and sound settings back
 * to their start values and replaces its work screens, releasing the old ones. The frame-rate
 * display is checked against the test driver's advancing clock.
 */
#include <gtest/gtest.h>

#include <set>

#include <algorithm>

#include "services/kit_adapter.h"
#include "services/sound_manager.h"
#include "shell_fixture.h"
#include "stages/common_assets.h"
#include "state/combat_pools.h"

namespace {

using CommonAssets = ShellKitTest;

TEST_F(CommonAssets, LoadRequestsTheWholeCommonSetOnce) {
  LoadCommonAssets();
  const auto& loads = FakeShellKit::Get().imageLoads;
  for (const char* path : {"Vyk/img/system/Kvo music_HX.png", "Vyk/img/dot_white.png", "Vyk/img/rank_D.png",
                           "Vyk/img/num9.png", "Vyk/img/p_num_0.png", "Vyk/img/system/fiction.png",
                           "Vyk/img/system/bar2.png", "Vyk/img/Option/option_tutorial.png",
                           "Vyk/img/Option/option_option.png", "Vyk/img/Talking/item/oden.png",
                           "Vyk/img/bust_05.png", "Vyk/img/stage_clear_6.png"}) {
    // A path missing from the map counts as zero loads, so a picture never asked for fails here
    // instead of throwing from at().
    EXPECT_EQ(loads.count(path) ? loads.at(path) : 0, 1) << path;
  }
  // The one picture the common set asks for twice.
  EXPECT_EQ(loads.at("Vyk/img/HITS.png"), 2);
  EXPECT_EQ(loads.count("Vyk/img/sankaku.png"), 0u) << "a stage picture";
  EXPECT_EQ(FakeShellKit::Get().modelLoads.size(), 2u);
  // The two model loads fill enemy model slots 1 and 2 with valid handles.
  EXPECT_GT(enemyModels[1], 0);
  EXPECT_GT(enemyModels[2], 0);
}

TEST_F(CommonAssets, FullReloadReplacesEveryHandle) {
  LoadCommonAssets();
  LoadSoundAssets();
  const ObjectHandle oldLogo = logoImage;
  const ObjectHandle oldTitleMusic = bgmHandles[MUSIC_TITLE];
  const ObjectHandle oldModel = enemyModels[1];
  musicSlot = MUSIC_TITLE;
  ReloadCommonAssets();
  const auto& fake = FakeShellKit::Get();
  // A full reload clears the music slot, so no old music handle is taken as still playing.
  EXPECT_EQ(musicSlot, MUSIC_NONE);
  EXPECT_EQ(fake.releaseAllImages, 1);
  EXPECT_EQ(fake.releaseAllSounds, 1);
  EXPECT_EQ(fake.releaseAllModels, 1);
  // Two loads of the logo show the reload loaded it again after releasing all images.
  EXPECT_EQ(fake.imageLoads.at("Vyk/img/system/logo.png"), 2);
  EXPECT_NE(logoImage, oldLogo);
  EXPECT_NE(bgmHandles[MUSIC_TITLE], oldTitleMusic);
  EXPECT_NE(enemyModels[1], oldModel);

  musicSlot = MUSIC_GAME_OVER;
  ReloadCommonAssetsKeepingMusicSlot();
  // The keeping variant reloads as well but leaves the chosen slot as it was.
  EXPECT_EQ(musicSlot, MUSIC_GAME_OVER);
}

TEST_F(CommonAssets, RunResetPutsTheRunBackToItsStart) {
  LoadSoundAssets();
  config.seVolume = 0.5f;
  score = 999;
  stageIndex = 2;
  // Every field set here is away from its start value, so the reset has to write each one to pass.
  cheeseStock = 0;
  playerHp = 3;
  musicSlot = MUSIC_BOSS_THEME;
  fadeLevel = 4;
  fadeActive = 1;
  soundRequest = 9;
  lockedGroup = 5;
  for (BossRecord& b : bossRecords) {
    b.active = 1;
    b.bossFrame = 3600;
  }
  enemyGroups[7].active = 1;
  enemyGroups[7].units[3].state = 2;
  bulletGroups[500].bullets[127].state = 1;
  itemDrops[255].active = 1;
  fieldDecor[191].kind = 0;
  // Kind 0 is set so the reset's kind of 1 can be told apart from what was there.
  fieldDecor[191].active = 1;

  ResetRunState();

  EXPECT_EQ(score, 0);
  EXPECT_EQ(stageIndex, 0);
  EXPECT_EQ(cheeseStock, 3);
  EXPECT_EQ(playerHp, 100.0f);
  EXPECT_EQ(playerPos.z, 6400.0f);
  // Compared exactly: the reset must store this very constant, not a value merely close to it.
  EXPECT_EQ(cameraYaw, 1.57079631765);
  // The speed is a float widened to double, so it equals 0.3f, not 0.3.
  EXPECT_EQ(particleSpeed, static_cast<double>(0.3f));
  EXPECT_EQ(musicSlot, MUSIC_TITLE);
  EXPECT_EQ(fadeLevel, 100);
  EXPECT_EQ(fadeActive, 0);
  EXPECT_EQ(soundRequest, 0);
  EXPECT_EQ(lockedGroup, NO_LOCKED_GROUP);
  EXPECT_EQ(lockedUnit, NO_LOCKED_UNIT);
  for (const BossRecord& b : bossRecords) {
    EXPECT_EQ(b.active, 0);
    EXPECT_EQ(b.bossFrame, -1);
  }
  EXPECT_EQ(enemyGroups[7].active, 0);
  EXPECT_EQ(enemyGroups[7].units[3].state, 0);
  EXPECT_EQ(bulletGroups[500].bullets[127].state, 0);
  EXPECT_EQ(itemDrops[255].active, 0);
  EXPECT_EQ(fieldDecor[191].active, 0);
  EXPECT_EQ(fieldDecor[191].kind, 1);
  // Trail entries of -1 mark an empty trail after the reset.
  EXPECT_EQ(lightParticles[39].trail[5], -1);
  const DebrisBurst& burst = debrisBursts[127];
  EXPECT_EQ(burst.origin.x, 2500.0f);
  EXPECT_EQ(burst.pieces[31].speed, 7.5f);
  EXPECT_EQ(burst.pieces[31].position.y, 100.0f);
  // The tolerance lets a yaw reach just past a full turn through float rounding.
  EXPECT_LE(burst.pieces[31].yaw, 2 * GAME_PI + 1e-4f);
  // Effect volumes: (int)(0.5 x 255) on every effect; music loop starts.
  auto& sounds = FakeShellKit::Get().sounds;
  EXPECT_EQ(sounds[soundHandles[13]].volume, 127);
  EXPECT_EQ(sounds[sound3dHandles[11]].volume, 127);
  EXPECT_EQ(sounds[bgmHandles[MUSIC_TITLE]].loopStartMs, 14505);
  EXPECT_EQ(sounds[bgmHandles[MUSIC_VICTORY]].loopStartMs, 16815);
  EXPECT_EQ(sounds[bgmHandles[MUSIC_GAME_OVER]].loopStartMs, 11500);
}

TEST_F(CommonAssets, RunResetKeepsOneSetOfWorkScreens) {
  std::vector<ObjectHandle> released;
  // The lambda captures nothing, so it reaches the vector through a static pointer.
  static std::vector<ObjectHandle>* sink;
  sink = &released;
  ShellKit::CurrentOps().ReleaseHandle = [](ObjectHandle h) {
    sink->push_back(h);
    return 0;
  };
  ResetRunState();
  const std::vector<ObjectHandle> first(std::begin(snapshotScreens), std::end(snapshotScreens));
  ResetRunState();
  for (ObjectHandle h : first) {
    EXPECT_NE(std::find(released.begin(), released.end(), h), released.end()) << "old work screen released";
  }
  // Seven distinct handles after the second reset: one set of new screens, none shared with
  // another.
  EXPECT_EQ(std::set<ObjectHandle>(std::begin(snapshotScreens), std::end(snapshotScreens)).size(), 7u);
}

TEST_F(CommonAssets, FrameRateShowsZeroUntilFiftyFramesHavePassed) {
  colourWhite = 0xFFFFFF;
  // Each of these 49 frames moves the clock 19 ms; the display stays at zero until the 50th frame
  // completes the count.
  for (int frame = 0; frame < 49; ++frame) {
    DrawFrameRate();
    Kit::TestDriver::AdvanceClock(19);
  }
  EXPECT_EQ(FakeShellKit::Get().texts.back(), "FPS 0.0");
  DrawFrameRate();
  // 49 intervals took 932 ms (one more for the first clock read), taken over 50 frames:
  // 1000 / (932 / 50).
  EXPECT_EQ(FakeShellKit::Get().texts.back(), "FPS 53.6");
  // These 49 frames leave the next count one frame short, so the old rate stays shown.
  for (int frame = 0; frame < 49; ++frame) DrawFrameRate();
  EXPECT_EQ(FakeShellKit::Get().texts.back(), "FPS 53.6") << "kept until the next 50 frames";
}

}  // namespace
