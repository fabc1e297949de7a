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

// A busy machine makes the output late, and OpenAL Soft's null output then rushes through
// the time it lost (a sound started meanwhile jumps ahead), so the checks are loose but
// still catch a sound that plays at twice its speed, stands still or ends early: the
// position stays within half a second of the clock, it keeps moving, and the sound ends no
// sooner than half a second before its length (and within a few seconds). The frame-exact
// checks are made on the hand-rendered output.
TEST_P(SoundTiming, PlayingStateAndPositionAdvanceWithTime) {
  ASSERT_EQ(Kit::SoundTestHooks::CurrentOutput(), GetParam());
  Kit::ObjectHandle h = LoadTone("tone.wav", 1200);
  ASSERT_NE(h, -1);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
  auto start = Clock::now();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
  int previous = 0, polls = 0, advances = 0, endedAt = -1;
  while (ElapsedMs(start) < 8000) {
    SleepMs(20);
    int playing = Kit::IsSoundPlaying(h);
    int p = Kit::GetSoundPlayPosition(h);
    int now = ElapsedMs(start);
    if (playing == 0) {
      endedAt = now;
      break;
    }
    EXPECT_LE(p, (now + 500) * 44.1) << "at " << now << " ms";
    ++polls;
    if (p > previous) ++advances;
    previous = p;
  }
  ASSERT_NE(endedAt, -1) << "the sound never ended";
  EXPECT_GE(endedAt, 1200 - 500);
  // Two polls may fall within one mixing step; a stuck position fails this.
  EXPECT_GE(advances, polls / 3) << polls << " polls";
  EXPECT_EQ(Kit::GetSoundPlayPosition(h), 0);
}

TEST_P(SoundTiming, WaitModeReturnsAfterTheSoundsLength) {
  Kit::ObjectHandle h = LoadTone("tone.wav", 1000);
  ASSERT_NE(h, -1);
  auto start = Clock::now();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_WAIT, 1), 0);
  int elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 1000 - 500);
  EXPECT_LE(elapsed, 6000);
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
  while (Kit::SoundTestHooks::CurrentOutput() != Output::TimedLoopback && ElapsedMs(start) < 10000) SleepMs(5);
  ASSERT_EQ(Kit::SoundTestHooks::CurrentOutput(), Output::TimedLoopback);
  EXPECT_EQ(LogLinesWith("audio device is gone"), 1);
  // The play that was going on has ended; the sound itself is still loaded and plays on
  // with its timing.
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
  start = Clock::now();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_WAIT, 1), 0);
  EXPECT_GE(ElapsedMs(start), 300 - 100);
  start = Clock::now();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  int p = 0;
  while (p == 0 && ElapsedMs(start) < 3000) {
    SleepMs(20);
    p = Kit::GetSoundPlayPosition(h);
  }
  EXPECT_GT(p, 0);
  EXPECT_LE(p, (ElapsedMs(start) + 500) * 44.1);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundTiming, ::testing::Values(Output::Device, Output::TimedLoopback),
                         [](const ::testing::TestParamInfo<Output>& info) {
                           return std::string(info.param == Output::Device ? "NullDevice" : "TimedLoopback");
                         });

// The game thread starting, stopping, releasing and loading sounds while the output's
// thread refills their queues and background loads finish.
TEST_F(DeviceSoundTest, SoundsChurnWhileTheOutputRuns) {
  std::string wav = Write("tone.wav", TestSound::MakeWav(TestSound::Sine(1, 22050, 2205, 440.0, 0.3)));
  std::string music = Write("music.ogg", TestSound::MakeOgg(TestSound::Sine(2, 8000, 8000 * 11, 200.0, 0.3)));
  Kit::ObjectHandle track = Kit::LoadSoundFile(music.c_str(), 3, -1);
  ASSERT_NE(track, -1);
  ASSERT_EQ(Kit::SetSoundLoopStart(1000, track), 0);
  ASSERT_EQ(Kit::StartSound(track, Kit::SOUND_PLAY_LOOP, 1), 0);
  std::vector<Kit::ObjectHandle> effects;
  for (int round = 0; round < 300; ++round) {
    Kit::SetBackgroundLoading(round % 3 == 0);
    if (effects.size() < 12) effects.push_back(Kit::LoadSoundFile(wav.c_str(), 3, -1));
    Kit::SetBackgroundLoading(0);
    Kit::ObjectHandle h = effects[static_cast<size_t>(round) % effects.size()];
    switch (round % 5) {
      case 0:
      case 1:
        Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1);
        break;
      case 2:
        Kit::SetSoundVolume(round % 256, h);
        Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1);
        break;
      case 3:
        Kit::StopSound(h);
        break;
      default:
        Kit::ReleaseSound(h);
        effects.erase(effects.begin() + round % static_cast<int>(effects.size()));
        break;
    }
    EXPECT_NE(Kit::IsSoundPlaying(track), -1);
    Kit::GetSoundPlayPosition(track);
    Kit::CountPendingLoads();
    if (round % 50 == 0) SleepMs(20);
  }
  Kit::WaitForPendingLoads();
  EXPECT_EQ(Kit::IsSoundPlaying(track), 1);
  int p = Kit::GetSoundPlayPosition(track);
  EXPECT_GE(p, 0);
  EXPECT_LT(p, 8000 * 11);
  EXPECT_EQ(Kit::ReleaseAllSounds(), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(track), -1);
}
