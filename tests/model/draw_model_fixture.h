// Model tests that draw: the kit open on the offscreen driver with the model system.
#pragma once
#include <cstdlib>

#include <functional>

#include "model/frame_update.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/scene.h"
#include "platform/test_driver.h"
#include "tests/model/model_fixture.h"

namespace model_test {

class DrawModelTest : public ModelTest {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kit::TestDriver::Enable();
    Kit::SetScreenMode(1280, 720, 32, 60);
    ASSERT_EQ(Kit::InitializeKit(), 0);
    ModelTest::SetUp();
    // Looking along +Z from the origin.
    Kit::SetCameraFieldOfView(1.0471976f);
    Kit::SetCameraClipRange(1.0f, 10000.0f);
    Kit::SetCameraLookAt({0, 0, -100}, {0, 0, 0});
  }
  void TearDown() override {
    ModelTest::TearDown();
    Kit::ShutdownKit();
    Kit::TestDriver::Disable();
  }
  // Mesh indices handed to the renderer, in order, since the last clear.
  std::vector<int> DrawnMeshes() {
    std::vector<int> out;
    for (const auto& c : Kit::GetModelBackendCalls())
      if (c.name == "DrawModelMeshOnDevice") out.push_back(c.handle);
    return out;
  }
  int CountCalls(const char* name) {
    int n = 0;
    for (const auto& c : Kit::GetModelBackendCalls()) n += c.name == name;
    return n;
  }
};

}  // namespace model_test
