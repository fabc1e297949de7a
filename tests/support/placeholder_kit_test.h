// Fixture of tests that load the placeholder data set through the kit as the game does: the
// kit on SDL's offscreen driver with the test driver, archives on with the extension "dat",
// working in the data set's folder, the kit's log in a file of the test's own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/file_access.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "tests/support/placeholder_fixture.h"

class PlaceholderKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = PlaceholderFixture::DataSetFolder();
    ASSERT_FALSE(folder_.empty()) << "the placeholder data set could not be made";
    oldDir_ = std::filesystem::current_path();
    logPath_ = (oldDir_ / ("placeholder_test_log_" + std::to_string(::getpid()) + ".txt")).string();
    std::filesystem::remove(logPath_);
    Kit::SetLogPath(logPath_);
    std::filesystem::current_path(folder_);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // As the game starts: archives on with the extension "dat", before the kit.
    EnableArchives(1);
    SetArchiveFileExtension("dat");
    Kit::TestDriver::Enable();
    Kit::SetScreenMode(1280, 720, 32, 60);
    ASSERT_EQ(Kit::InitializeKit(), 0);
  }
  void TearDown() override {
    Kit::ShutdownKit();
    EnableArchives(0);
    Kit::TestDriver::Disable();
    std::filesystem::current_path(oldDir_);
    Kit::SetLogPath("");
    std::filesystem::remove(logPath_);
  }
  std::string folder_;
  std::filesystem::path oldDir_;
  std::string logPath_;
};
