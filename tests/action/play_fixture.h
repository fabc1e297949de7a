// Fixture of the play tests: every pool and counter the play shares back at zero, the
// play's kit calls recorded by FakePlayKit, the shell's sound calls by FakeShellKit, fixed
// asset handles so a test can tell which picture or model was used, and RandomUpTo answered
// by a script (all draws 0 unless the test says otherwise).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "services/kit_adapter.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/fake_play_kit.h"
#include "tests/support/fake_shell_kit.h"
#include "tests/support/random_script.h"

// Handles the fixture puts in the asset tables.
constexpr ObjectHandle kPlaneA = 9001;
constexpr ObjectHandle kPlaneB = 9002;
constexpr ObjectHandle kCircleBase = 9100;     // circleFrames[i] = kCircleBase + i
constexpr ObjectHandle kLightningBase = 9200;  // lightningFrames[i] = kLightningBase + i
constexpr ObjectHandle kSmokeImage = 9303;
constexpr ObjectHandle kFireImage = 9304;
constexpr ObjectHandle kHeartImage = 9305;
constexpr ObjectHandle kBulletImage = 9400;
constexpr ObjectHandle kSparkleImage = 9401;
constexpr ObjectHandle kShardModel = 9500;
constexpr ObjectHandle kPyramidModel = 9501;
constexpr uint32_t kWhiteColour = 0xFFFFFFu;

template <typename T, size_t N>
void ZeroTable(T (&table)[N]) {
  std::memset(static_cast<void*>(table), 0, sizeof(table));
}

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZeroTable(scorePopups);
    ZeroTable(banners);
    std::memset(static_cast<void*>(&eliminatedNotice), 0, sizeof(eliminatedNotice));
    std::memset(static_cast<void*>(&itemStockNotice), 0, sizeof(itemStockNotice));
    ZeroTable(fireSparks);
    ZeroTable(heartParticles);
    ZeroTable(smokePuffs);
    ZeroTable(sparkleBursts);
    ZeroTable(ringEffects);
    ZeroTable(lightningBolts);
    ZeroTable(expandingRings);
    ZeroTable(groundRings);
    ZeroTable(rayTargets);
    ZeroTable(enemyGroups);
    ZeroTable(bulletGroups);
    ZeroTable(playerShots);
    ZeroTable(debrisBursts);
    ZeroTable(itemDrops);
    ZeroTable(fieldObjectGroups);
    ZeroTable(chains);
    ZeroTable(stageProps);
    ZeroTable(bossRecords);
    ZeroTable(bossParts);
    ZeroTable(spriteSlots);
    frameCounter = 0;
    stageIndex = 0;
    soundRequest = 0;
    playerPos = Vector3{12800, 200, 6400};
    playerHeading = 0;
    cameraPos = Vector3{12800, 700, 5400};

    effectPlaneModels[0] = kPlaneA;
    effectPlaneModels[1] = kPlaneB;
    for (int i = 0; i < CIRCLE_FRAME_COUNT; ++i) circleFrames[i] = kCircleBase + i;
    for (int i = 0; i < LIGHTNING_FRAME_COUNT; ++i) lightningFrames[i] = kLightningBase + i;
    effectImages[3] = kSmokeImage;
    effectImages[4] = kFireImage;
    effectImages[5] = kHeartImage;
    bulletImage = kBulletImage;
    sparkleImage = kSparkleImage;
    shardModel = kShardModel;
    pyramidModel = kPyramidModel;
    expandingRingImage = 0;
    colourWhite = kWhiteColour;

    FakePlayKit::Install();
    FakeShellKit::Install();
    for (int i = 1; i < SOUND_EFFECT_COUNT; ++i) {
      soundHandles[i] = ShellKit::LoadSoundFile(("se" + std::to_string(i)).c_str(), 3, -1);
    }
    for (int i = 1; i < SOUND_3D_COUNT; ++i) {
      sound3dHandles[i] = ShellKit::LoadSoundFile(("se3d" + std::to_string(i)).c_str(), 3, -1);
    }
    random_.reset();  // the old script lets go of RandomUpTo before the new one takes it
    random_ = std::make_unique<TestRandom::ScriptedRandom>();
  }

  void TearDown() override {
    random_.reset();
    FakeShellKit::Uninstall();
    FakePlayKit::Uninstall();
  }

  // Replaces the random script: these draws first, then `then` for every further draw.
  void ScriptRandom(std::vector<int> draws, int then = 0) {
    random_.reset();
    random_ = std::make_unique<TestRandom::ScriptedRandom>(std::move(draws), then);
  }
  TestRandom::ScriptedRandom& Random() { return *random_; }

  // Times the sound file was started ("se9", "se3d10", ...).
  static int Starts(const std::string& path) {
    int n = 0;
    for (const std::string& line : FakeShellKit::Get().soundLog) n += line == "start " + path ? 1 : 0;
    return n;
  }

 private:
  std::unique_ptr<TestRandom::ScriptedRandom> random_;
};
