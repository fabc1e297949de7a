// Fixture of tests that load the placeholder data set through the kit as the game does: the
// kit on SDL's offscreen driver with the test driver, archives on with the extension "dat",
// working in the data set's folder, the kit's log in a file of the test's own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/services.h"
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
    Kit::TestDriver::Enable();
    std::string previous;
    ASSERT_TRUE(PlaceholderFixture::OpenKitInDataSet(previous)) << "the kit could not be opened";
  }
  void TearDown() override {
    PlaceholderFixture::CloseKitInDataSet(oldDir_.string());
    Kit::TestDriver::Disable();
    Kit::SetLogPath("");
    std::filesystem::remove(logPath_);
  }
  std::string folder_;
  std::filesystem::path oldDir_;
  std::string logPath_;
};
