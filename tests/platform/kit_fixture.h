// Opens the kit on SDL's offscreen driver with the test driver on, once per test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system.h"
#include "platform/test_driver.h"

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kit::TestDriver::Enable();
    Kit::SetScreenMode(1280, 720, 32, 60);
    ASSERT_EQ(Kit::InitializeKit(), 0);
  }
  void TearDown() override {
    Kit::ShutdownKit();
    Kit::TestDriver::Disable();
  }
};
