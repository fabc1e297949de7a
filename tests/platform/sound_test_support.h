// Fixtures for the sound tests: the kit opened on a chosen sound output, sound files
// written to a scratch folder, and level measurements on hand-rendered output.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/sound.h"
#include "platform/sound_test_hooks.h"
#include "tests/platform/kit_fixture.h"
#include "tools/lib/sound_writer.h"

class SoundKitTest : public KitTest {
 protected:
  using Output = Kit::SoundTestHooks::Output;

  explicit SoundKitTest(Output output = Output::Device) : output_(output) {}

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("sound_test_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    logPath_ = (dir_ / "Log.txt").string();
    Kit::SetLogPath(logPath_);
    Kit::SoundTestHooks::SetOutput(output_);
    KitTest::SetUp();
  }

  void TearDown() override {
    KitTest::TearDown();
    Kit::SoundTestHooks::SetOutput(Output::Device);
    Kit::SetLogPath("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    EXPECT_TRUE(TestSound::WriteFile(path, bytes));
    return path;
  }

  // Lines of the kit's log that mention `text`.
  int LogLinesWith(const std::string& text) {
    std::ifstream in(logPath_);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

  Output output_;
  std::filesystem::path dir_;
  std::string logPath_;
};

// Hand-rendered output: time moves only when the test renders.
class HandRenderedSoundTest : public SoundKitTest {
 protected:
  HandRenderedSoundTest() : SoundKitTest(Output::ManualLoopback) {}

  std::vector<float> Render(int frames) {
    std::vector<float> out;
    Kit::SoundTestHooks::Render(frames, &out);
    return out;
  }
};

// Root mean square of one channel (0 left, 1 right, -1 both) of stereo frames [from, to).
inline double Level(const std::vector<float>& stereo, size_t from, size_t to, int channel = -1) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && 2 * i + 1 < stereo.size(); ++i) {
    for (int c = 0; c < 2; ++c) {
      if (channel >= 0 && c != channel) continue;
      sum += static_cast<double>(stereo[2 * i + c]) * stereo[2 * i + c];
      ++n;
    }
  }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}
