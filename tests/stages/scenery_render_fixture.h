// Fixture of the rendering tests of the stage and tutorial scenery: the placeholder data
// set read through the archives, the real kit on the offscreen driver with the test driver,
// the stage tables at rest, the camera and light of the stage reset, and counts of the lit
// and changed pixels of presented pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "archive/file_access.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "stages/common_assets.h"
#include "tests/stages/stage_fixture.h"
#include "tests/support/placeholder_fixture.h"

namespace stage_test {

class SceneryRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = PlaceholderFixture::DataSetFolder();
    ASSERT_FALSE(folder.empty()) << "the placeholder data set could not be made";
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    EnableArchives(1);
    SetArchiveFileExtension("dat");
    Kit::TestDriver::Enable();
    Kit::SetScreenMode(1280, 720, 32, 60);
    ASSERT_EQ(Kit::InitializeKit(), 0);
    started_ = true;
    ZeroTable(fieldDecor);
    ZeroTable(stageProps);
    ZeroTable(fieldObjectGroups);
    ZeroTable(snowFlakes);
    ZeroTable(lightParticles);
    ZeroTable(smokePuffs);
    ZeroTable(bossRecords);
    playerPos = {12800, 200, 6400};
    cameraPos = {12800, 1400, 3400};
    cameraYaw = 1.57079631765;
    particleSpeed = static_cast<double>(0.7f);
    groundTint = {0.7f, 0.6f, 0.2f};
    stageCleared = 0;
  }
  void TearDown() override {
    if (started_) {
      ReleaseStageAssets();
      Kit::ShutdownKit();
    }
    EnableArchives(0);
    Kit::TestDriver::Disable();
    if (!oldDir_.empty()) std::filesystem::current_path(oldDir_);
  }

  // The camera and light the stage reset gives, looking at the player.
  void StartFrame() {
    Kit::SelectRenderTarget(-2);
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
    Kit::SetCameraClipRange(200, 51200);
    Kit::SetCameraLookAt(cameraPos, playerPos);
    Kit::EnableLighting(1);
    Kit::EnableDefaultLight(1);
    Kit::SetDefaultLightDirection({0, 1, 0});
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(1);
  }
  std::vector<uint8_t> Present() {
    Kit::PresentFrame();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    return rgba;
  }

  // Decorations laid out as the stage set-ups lay them, from a fixed pattern in place of
  // the random draws.
  static void LayDecor(int stage) {
    for (int i = 0; i < FIELD_DECOR_COUNT; ++i) {
      FieldDecor& d = fieldDecor[i];
      d.active = 1;
      d.kind = 1;
      d.variant = i % 4;
      const float x = static_cast<float>((i * 7919) % 25600);
      const float z = static_cast<float>((i * 104729) % 25600);
      if (stage == 0) {
        d.phase = i * 13 % 3000;
        d.texture = decorTextures[i % 8];
        d.pos = {x, -2000.0f - 2000.0f * d.variant, z};
      } else if (stage == 1) {
        d.texture = decorTextures[i % 3];
        d.yaw = static_cast<float>(i % 180) / 180.0f * 3.1415926f;
        d.pos = {x, -2.0f * (i % 3) - 1, z};
      } else if (i < 169) {
        d.texture = i % 4;
        d.pos = {(i % 13) * 3200.0f - 6400, 2, (i / 13) * 3200.0f - 6400};
      } else {
        d.texture = 4;
        d.pos = {x, 0, z};
      }
    }
    if (stage == 0) {
      for (int i = 0; i < 8; ++i) Kit::SetModelTextureImage(decorPlaneModels[i], 0, decorTextures[i], 1);
    }
  }

  std::filesystem::path oldDir_;
  bool started_ = false;
  TestRandom::ScriptedRandom random_{{}, 1};
};

// Pixels that are not black.
inline int LitPixels(const std::vector<uint8_t>& rgba) {
  int n = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) n += (rgba[i] | rgba[i + 1] | rgba[i + 2]) > 8 ? 1 : 0;
  return n;
}

// Pixels of two 1280 by 720 pictures that differ, within the rectangle x1 <= x < x2,
// y1 <= y < y2 (the whole picture by default).
inline int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1 = 0, int y1 = 0,
                           int x2 = 1280, int y2 = 720) {
  int n = 0;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      const size_t i = (static_cast<size_t>(y) * 1280 + x) * 4;
      if (i + 3 >= a.size() || i + 3 >= b.size()) return n;
      const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
      n += d > 24 ? 1 : 0;
    }
  }
  return n;
}

}  // namespace stage_test
