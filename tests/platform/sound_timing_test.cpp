// Sounds keep their timing on a machine without a sound card: on OpenAL Soft's null output
// and on the kit's timed silent output alike, in real time.
#include <chrono>
#include <thread>

#include "tests/platform/sound_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using Kit::SoundTestHooks::Output;

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

class TimedSoundTest : public SoundKitTest {
 protected:
  using SoundKitTest::SoundKitTest;

  Kit::ObjectHandle LoadTone(const std::string& name, int ms) {
    TestSound::Signal tone = TestSound::Sine(1, 44100, 44100LL * ms / 1000, 440.0, 0.3);
    return Kit::LoadSoundFile(Write(name, TestSound::MakeWav(tone)).c_str(), 3, -1);
  }
};

class SoundTiming : public TimedSoundTest, public ::testing::WithParamInterface<Output> {
 protected:
  SoundTiming() : TimedSoundTest(GetParam()) {}
};

// On the device output (OpenAL Soft's null output in the tests).
class DeviceSoundTest : public TimedSoundTest {
 protected:
  DeviceSoundTest() : TimedSoundTest(Output::Device) {}
};

TEST_P(SoundTiming, PlayingStateAndPositionAdvanceWithTime) {
  ASSERT_EQ(Kit::SoundTestHooks::CurrentOutput(), GetParam());
  Kit::ObjectHandle h = LoadTone("tone.wav", 800);
  ASSERT_NE(h, -1);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
  auto start = Clock::now();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
  SleepMs(250);
  int p1 = Kit::GetSoundPlayPosition(h);
  int t1 = ElapsedMs(start);
  SleepMs(250);
  int p2 = Kit::GetSoundPlayPosition(h);
  int t2 = ElapsedMs(start);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
  // Positions follow the clock within the output's mixing granularity (tens of
  // milliseconds) and some slack for a busy machine.
  EXPECT_NEAR(p1, t1 * 44.1, 44.1 * 120) << "at " << t1 << " ms";
  EXPECT_NEAR(p2, t2 * 44.1, 44.1 * 120) << "at " << t2 << " ms";
  EXPECT_GT(p2, p1);
  // Well after its end it has stopped by itself.
  SleepMs(800 - ElapsedMs(start) + 200);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
  EXPECT_EQ(Kit::GetSoundPlayPosition(h), 0);
}

TEST_P(SoundTiming, WaitModeReturnsAfterTheSoundsLength) {
  Kit::ObjectHandle h = LoadTone("tone.wav", 400);
  ASSERT_NE(h, -1);
  auto start = Clock::now();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_WAIT, 1), 0);
  int elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 400 - 60);
  EXPECT_LE(elapsed, 400 + 300);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
}

TEST_P(SoundTiming, LoopedSoundPlaysOnUntilStopped) {
  Kit::ObjectHandle h = LoadTone("tone.wav", 150);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  SleepMs(500);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
  int p = Kit::GetSoundPlayPosition(h);
  EXPECT_GE(p, 0);
  EXPECT_LT(p, 44100 * 150 / 1000);
  EXPECT_EQ(Kit::StopSound(h), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
}

TEST_F(DeviceSoundTest, LostDeviceGivesWayToTheTimedOutput) {
  Kit::ObjectHandle h = LoadTone("tone.wav", 300);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Kit::SetListenerPose({0, 0, 0}, {0, 0, 100}), 0);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  Kit::SoundTestHooks::SimulateDeviceLoss();
  auto start = Clock::now();
  while (Kit::SoundTestHooks::CurrentOutput() != Output::TimedLoopback && ElapsedMs(start) < 2000) SleepMs(5);
  ASSERT_EQ(Kit::SoundTestHooks::CurrentOutput(), Output::TimedLoopback);
  EXPECT_EQ(LogLinesWith("audio device is gone"), 1);
  // The play that was going on has ended; the sound itself is still loaded and plays on
  // with its timing.
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
  start = Clock::now();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_WAIT, 1), 0);
  EXPECT_GE(ElapsedMs(start), 300 - 60);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  SleepMs(150);
  EXPECT_NEAR(Kit::GetSoundPlayPosition(h), 150 * 44.1, 44.1 * 120);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundTiming, ::testing::Values(Output::Device, Output::TimedLoopback),
                         [](const ::testing::TestParamInfo<Output>& info) {
                           return std::string(info.param == Output::Device ? "NullDevice" : "TimedLoopback");
                         });
