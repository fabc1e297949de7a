// Playback checked frame by frame on the hand-rendered output (44100 Hz stereo float).
#include <algorithm>
#include <thread>

#include "platform/system.h"
#include "tests/platform/sound_test_support.h"

namespace {

// A stereo signal whose left channel carries its own frame number: sample i is
// (i - 10000) / 32768 exactly, so the mixed output tells which frame is playing.
TestSound::Signal Numbered(int64_t frames) {
  return TestSound::Generate(2, 44100, frames, [](int64_t i, int c) {
    return c == 0 ? static_cast<float>((i - 10000) / 32767.0) : 0.0f;
  });
}

int64_t FrameNumberAt(const std::vector<float>& out, size_t frame) {
  return std::lround(out[2 * frame] * 32768.0) + 10000;
}

// Constant level on both channels (passes through unpanned).
TestSound::Signal Flat(int64_t frames, float level) {
  return TestSound::Generate(2, 44100, frames, [level](int64_t, int) { return level; });
}

}  // namespace

// Loops a 20000-frame numbered sound from a loop start of 4410. The first pass plays 20000 frames,
// and each later pass plays 20000 - 4410 = 15590 frames. Rendering 54200 frames therefore wraps at
// about output frames 20000, 35590 and 51180, plus the start offset, and ends about 3000 frames
// into a fourth pass.
TEST_F(HandRenderedSoundTest, LoopedSoundRestartsAtItsLoopStart) {
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("numbered.wav", TestSound::MakeWav(Numbered(20000))).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Kit::SetSoundLoopStart(100, h), 0);  // 100 ms = frame 4410
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  std::vector<float> out = Render(20000 + 15600 + 15600 + 3000);
  // Follow the frame numbers: every step is +1 except the wraps from 19999 to 4410.
  size_t first = 0;
  while (first < 200 && FrameNumberAt(out, first) != 0) ++first;
  // Up to 200 frames of lead-in before frame 0 are allowed for mixer latency. The scan below
  // starts at the first frame of the sound.
  ASSERT_LT(first, 200u) << "the sound does not begin at frame 0";
  int wraps = 0;
  for (size_t i = first + 1; i < out.size() / 2; ++i) {
    int64_t prev = FrameNumberAt(out, i - 1), cur = FrameNumberAt(out, i);
    if (cur == prev + 1) continue;
    // Any break in the +1 sequence must be exactly the jump from the last frame back to the loop
    // start, so a skipped, repeated or misplaced frame fails here.
    ASSERT_EQ(prev, 19999) << "output frame " << i;
    ASSERT_EQ(cur, 4410) << "output frame " << i;
    ++wraps;
  }
  EXPECT_EQ(wraps, 3);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
  // The play position tells the same frame as the output, to within a mixing step.
  int64_t last = FrameNumberAt(out, out.size() / 2 - 1);
  // The tolerance of 1024 frames allows the reported position to lag or lead the mixed output by
  // one mixing step.
  EXPECT_NEAR(Kit::GetSoundPlayPosition(h), last, 1024);
}

TEST_F(HandRenderedSoundTest, LoopStartChangedWhilePlayingTakesEffectAtTheNextWrap) {
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("numbered.wav", TestSound::MakeWav(Numbered(20000))).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  // Starts looping before any loop start is set, so the wrap at the end of the first pass may use
  // the earlier start.
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  std::vector<float> out = Render(5000);
  // Queued look-ahead keeps the old start for a wrap that is already queued.
  ASSERT_EQ(Kit::SetSoundLoopStart(300, h), 0);  // frame 13230
  // 5000 + 40000 frames cover the first pass and several 6770-frame loops from 13230 to 19999.
  std::vector<float> more = Render(40000);
  out.insert(out.end(), more.begin(), more.end());
  std::vector<std::pair<int64_t, int64_t>> jumps;
  for (size_t i = 1; i < out.size() / 2; ++i) {
    int64_t prev = FrameNumberAt(out, i - 1), cur = FrameNumberAt(out, i);
    if (cur != prev + 1) jumps.emplace_back(prev, cur);
  }
  ASSERT_FALSE(jumps.empty());
  // Only the last jump is checked, because a wrap queued before the change may still land on the
  // old start.
  EXPECT_EQ(jumps.back(), std::make_pair(int64_t{19999}, int64_t{13230}));
  // A loop start beyond the end loops the whole sound.
  ASSERT_EQ(Kit::SetSoundLoopStart(5000, h), 0);
  // 40000 frames span two full passes, so at least one wrap is rendered.
  out = Render(40000);
  bool wrappedToZero = false;
  for (size_t i = 1; i < out.size() / 2; ++i)
    if (FrameNumberAt(out, i - 1) == 19999 && FrameNumberAt(out, i) == 0) wrappedToZero = true;
  EXPECT_TRUE(wrappedToZero);
}

struct OggLoopCase {
  const char* name;
  double seconds;  // longer than ten seconds streams from the decoder
};

// Runs the same Ogg loop test once for each OggLoopCase.
class OggLoopComments : public HandRenderedSoundTest, public ::testing::WithParamInterface<OggLoopCase> {};

// Tone for the first second, silence for the second, tone again after. The comments loop
// the silent second, so once the intro has played the tone never comes back.
TEST_P(OggLoopComments, AreHonoured) {
  // Gives 132300 frames for 3.0 s and 463050 frames for 10.5 s.
  const int64_t total = static_cast<int64_t>(GetParam().seconds * 44100);
  TestSound::Signal signal = TestSound::Generate(1, 44100, total, [](int64_t i, int) {
    // Frames [44100, 88200) are the silent second.
    bool silent = i >= 44100 && i < 88200;
    return silent ? 0.0f : static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
  });
  // The comments mark frames 44100 to 88199 as the loop, which is exactly the silent second.
  std::vector<uint8_t> ogg = TestSound::MakeOgg(signal, {"LOOPSTART=44100", "LOOPLENGTH=44100"});
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("music.ogg", ogg).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  std::vector<float> out = Render(44100);
  // A sine at 0.5 amplitude has an RMS level of about 0.35, well above 0.1.
  EXPECT_GT(Level(out, 2000, 40000), 0.1);  // the intro
  for (int second = 1; second < 5; ++second) {
    out = Render(44100);
    // In the first looped second, the first 3000 frames may still carry the end of the intro tone,
    // so the measurement skips them.
    size_t skip = second == 1 ? 3000 : 0;  // the codec's tail of the intro
    EXPECT_LT(Level(out, skip, 44100), 0.01) << "second " << second;
    // The play position must stay inside the looped second, frames 44100 to 88199.
    int p = Kit::GetSoundPlayPosition(h);
    EXPECT_GE(p, 44100) << "second " << second;
    EXPECT_LT(p, 88200) << "second " << second;
  }
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
  // Played once (not looped) the same file runs to its end, tail tone included.
  ASSERT_EQ(Kit::StopSound(h), 0);
  // A fresh background play from the start ignores the loop comments and plays straight through.
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  // Renders 4410 extra frames (100 ms) so that the sound has ended by the last frame.
  out = Render(static_cast<int>(total) + 4410);
  // Measures the tail tone after frame 88200, from 92000 to 1000 frames before the end. For 3.0 s,
  // that is frames 92000 to 131300.
  EXPECT_GT(Level(out, 92000, total - 1000), 0.1);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
}

// The test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Sound, OggLoopComments,
                         ::testing::Values(OggLoopCase{"Decoded", 3.0}, OggLoopCase{"Streamed", 10.5}),
                         [](const ::testing::TestParamInfo<OggLoopCase>& info) { return std::string(info.param.name); });

TEST_F(HandRenderedSoundTest, OneEffectOverlapsItselfOnThreePlayBuffers) {
  // The flat level makes overlapping plays add exactly: two copies at 0.1 give 0.2.
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("flat.wav", TestSound::MakeWav(Flat(20000, 0.1f))).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  std::vector<double> levels;
  // Each play renders 2000 frames of a 20000-frame sound, so every earlier play is still sounding
  // when the next one is measured.
  for (int play = 0; play < 4; ++play) {
    ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
    std::vector<float> out = Render(2000);
    levels.push_back(Level(out, 1000, 2000));
  }
  EXPECT_NEAR(levels[0], 0.1, 0.002);
  EXPECT_NEAR(levels[1], 0.2, 0.004);
  EXPECT_NEAR(levels[2], 0.3, 0.006);
  // A fourth play takes over the oldest buffer: still three at once.
  EXPECT_NEAR(levels[3], 0.3, 0.006);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
  ASSERT_EQ(Kit::StopSound(h), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
  // Stopping the sound silences every overlapping play, and the output is silent from frame 500
  // on.
  EXPECT_LT(Level(Render(2000), 500, 2000), 1e-6);
}

TEST(SoundVolume, TableMapsVolumesToDecibels) {
  struct Case {
    int volume;
    float decibels;
  };
  // The table values match 40 * log10(volume / 255). For 128, that is 40 * log10(0.502) = -11.97
  // dB. Volumes above 255 clamp to 0 dB, and zero or any negative volume gives -10000 dB.
  const Case cases[] = {{255, 0.0f},   {300, 0.0f},        {128, -11.974f}, {64, -24.011f},
                        {1, -96.27f},  {0, -10000.0f},     {-7, -10000.0f}, {INT32_MIN, -10000.0f}};
  for (const Case& c : cases) EXPECT_NEAR(Kit::SoundVolumeToDecibels(c.volume), c.decibels, 0.01f) << c.volume;
  // The level must rise strictly at each step from 0 to 255.
  for (int v = 1; v <= 255; ++v) EXPECT_GT(Kit::SoundVolumeToDecibels(v), Kit::SoundVolumeToDecibels(v - 1)) << v;
}

TEST_F(HandRenderedSoundTest, VolumeScalesTheOutputByItsDecibels) {
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("flat.wav", TestSound::MakeWav(Flat(44100, 0.5f))).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  // 999 must act as full volume, and -1 must act as silence.
  for (int volume : {255, 128, 64, 10, 0, 999, -1}) {
    ASSERT_EQ(Kit::SetSoundVolume(volume, h), 0);
    std::vector<float> out = Render(3000);  // the mixer eases into a new gain
    // Converts decibels back to gain. For volume 128, the gain is 10^(-11.974 / 20) = 0.252, so
    // the expected level is 0.126. Volumes of zero or less expect exact silence.
    double expected = 0.5 * (volume <= 0 ? 0.0 : std::pow(10.0, Kit::SoundVolumeToDecibels(volume) / 20.0));
    // Frames 2000 to 3000 are measured after the gain ramp has settled.
    EXPECT_NEAR(Level(out, 2000, 3000), expected, 0.002 + expected * 0.01) << "volume " << volume;
  }
  // A plain mono sound is as loud on each side as the same stereo sound.
  TestSound::Signal mono = TestSound::Generate(1, 44100, 4000, [](int64_t, int) { return 0.5f; });
  // The loop h is still playing, so it is muted below to leave only the mono sound.
  Kit::ObjectHandle m = Kit::LoadSoundFile(Write("mono.wav", TestSound::MakeWav(mono)).c_str(), 3, -1);
  ASSERT_EQ(Kit::StartSound(m, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  ASSERT_EQ(Kit::SetSoundVolume(0, h), 0);
  std::vector<float> out = Render(3000);
  // Mono is not halved across the two sides: each side carries the full 0.5.
  EXPECT_NEAR(Level(out, 1000, 3000, 0), 0.5, 0.002);
  EXPECT_NEAR(Level(out, 1000, 3000, 1), 0.5, 0.002);
  ASSERT_EQ(Kit::StopSound(m), 0);
  // The volume belongs to the sound: a new play keeps it.
  ASSERT_EQ(Kit::SetSoundVolume(64, h), 0);
  ASSERT_EQ(Kit::StopSound(h), 0);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  // Volume 64 scales 0.5 by (64/255)^2, giving about 0.0315.
  EXPECT_NEAR(Level(Render(2000), 500, 2000), 0.5 * std::pow(64 / 255.0, 2), 0.002);
}

TEST_F(HandRenderedSoundTest, PositionalSoundsFadeWithDistanceToTheirRange) {
  // Loading as positional applies only while this is set, so it is cleared right after the load.
  Kit::SetLoad3DSounds(1);
  // A stereo file becomes a mono positional sound.
  TestSound::Signal tone = TestSound::Sine(2, 44100, 44100, 1000.0, 0.5);
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("tone.wav", TestSound::MakeWav(tone)).c_str(), 3, -1);
  Kit::SetLoad3DSounds(0);
  ASSERT_NE(h, -1);
  // The listener stands at the origin and faces +Z.
  ASSERT_EQ(Kit::SetListenerPose({0, 0, 0}, {0, 0, 1000}), 0);
  // Gain falls to zero at 16000 units.
  ASSERT_EQ(Kit::SetSoundRange3D(16000.0f, h), 0);
  // Each probe moves the sound, plays it fresh for 4000 frames, stops it, and measures frames 1000
  // to 4000 on the chosen channel (-1 for both).
  auto levelAt = [&](Kit::Vector3 p, int channel) {
    EXPECT_EQ(Kit::SetSoundPosition3D(p, h), 0);
    EXPECT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
    std::vector<float> out = Render(4000);
    EXPECT_EQ(Kit::StopSound(h), 0);
    return Level(out, 1000, 4000, channel);
  };
  // Straight ahead, the level falls linearly to nothing at the range.
  double near = levelAt({0, 0, 1600}, -1);
  ASSERT_GT(near, 0.05);
  struct Case {
    float distance, gain;
  };
  for (Case c : {Case{4000, 0.75f}, Case{8000, 0.5f}, Case{14400, 0.1f}, Case{16000, 0.0f}, Case{40000, 0.0f}}) {
    double level = levelAt({0, 0, c.distance}, -1);
    // Levels are compared as ratios to the 1600-unit reference. At 4000 units, the gain is 0.75,
    // so the ratio is 0.75 / 0.9 = 0.83. Distances at or beyond the range give 0.
    EXPECT_NEAR(level / near, c.gain / 0.9, 0.02) << "distance " << c.distance;
  }
  // Facing +Z with Y up, +X is on the right.
  double rightOfRight = levelAt({3000, 0, 0}, 1), leftOfRight = levelAt({3000, 0, 0}, 0);
  // Channel 1 is right and channel 0 is left. A sound 3000 units along +X must be more than twice
  // as loud on the right.
  EXPECT_GT(rightOfRight, 2 * leftOfRight);
  // Turned to face -Z from elsewhere, the same side of the world is on the left.
  ASSERT_EQ(Kit::SetListenerPose({0, 0, 5000}, {0, 0, 0}), 0);
  double rightNow = levelAt({3000, 0, 5000}, 1), leftNow = levelAt({3000, 0, 5000}, 0);
  EXPECT_GT(leftNow, 2 * rightNow);
  // Plain sounds have no position or range.
  Kit::ObjectHandle flat = Kit::LoadSoundFile(Write("flat.wav", TestSound::MakeWav(Flat(100, 0.1f))).c_str(), 3, -1);
  // A sound not loaded as positional refuses both position and range.
  EXPECT_EQ(Kit::SetSoundPosition3D({1, 2, 3}, flat), -1);
  EXPECT_EQ(Kit::SetSoundRange3D(100.0f, flat), -1);
  // A zero range and a NaN coordinate are refused on a positional sound.
  EXPECT_EQ(Kit::SetSoundRange3D(0.0f, h), -1);
  EXPECT_EQ(Kit::SetSoundPosition3D({NAN, 0, 0}, h), -1);
}

TEST_F(HandRenderedSoundTest, StoppedSoundResumesWhereItStopped) {
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("numbered.wav", TestSound::MakeWav(Numbered(30000))).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  std::vector<float> out = Render(10000);
  // The numbered signal makes the last mixed output frame tell which source frame played last.
  int64_t lastPlayed = FrameNumberAt(out, 9999);
  ASSERT_EQ(Kit::StopSound(h), 0);
  int stoppedAt = Kit::GetSoundPlayPosition(h);
  EXPECT_NEAR(stoppedAt, lastPlayed, 512);
  // A last argument of 0 resumes from the stopped position instead of restarting.
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 0), 0);
  out = Render(2000);
  // 1000 output frames after resuming, playback should be about 1000 frames past the stop point.
  EXPECT_NEAR(FrameNumberAt(out, 1000), stoppedAt + 1000, 512);
  // From the start again (stopped first, or the resumed play would go on beside it).
  ASSERT_EQ(Kit::StopSound(h), 0);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  out = Render(2000);
  // A last argument of 1 restarts at frame 0, so 1000 frames in it reads about frame 1000.
  EXPECT_NEAR(FrameNumberAt(out, 1000), 1000, 512);
}

TEST_F(HandRenderedSoundTest, WaitModeRendersExactlyTheSoundsLength) {
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("flat.wav", TestSound::MakeWav(Flat(12345, 0.1f))).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  // The count of hand-rendered frames is taken before and after, so the frames rendered during the
  // blocking call can be measured.
  int64_t before = Kit::SoundTestHooks::RenderedFrames();
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_WAIT, 1), 0);
  int64_t rendered = Kit::SoundTestHooks::RenderedFrames() - before;
  // Wait mode must render at least the whole 12345 frames, and may overshoot by less than 1500
  // frames of mixing granularity.
  EXPECT_GE(rendered, 12345);
  EXPECT_LT(rendered, 12345 + 1500);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 0);
}

TEST_F(HandRenderedSoundTest, SoundMadeFromPcmPlaysTheBufferAndOutlivesIt) {
  std::string path = Write("numbered.wav", TestSound::MakeWav(Numbered(30000)));
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(path.c_str());
  ASSERT_NE(pcm, -1);
  EXPECT_EQ(Kit::HandleKindOf(pcm), Kit::HANDLE_KIND_PCM_BUFFER);
  Kit::ObjectHandle h = Kit::CreateSoundFromPcm(pcm, 3);
  ASSERT_NE(h, -1);
  EXPECT_EQ(Kit::HandleKindOf(h), Kit::HANDLE_KIND_SOUND);
  // Loops the whole buffer from frame 0.
  ASSERT_EQ(Kit::SetSoundLoopStart(0, h), 0);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  std::vector<float> out = Render(5000);
  EXPECT_NEAR(Kit::GetSoundPlayPosition(h), FrameNumberAt(out, 4999), 1024);
  // Releasing the PCM buffer must not stop a sound made from it. A second release and a new sound
  // from the released handle are both refused.
  ASSERT_EQ(Kit::ReleasePcmBuffer(pcm), 0);
  EXPECT_EQ(Kit::ReleasePcmBuffer(pcm), -1);
  EXPECT_EQ(Kit::CreateSoundFromPcm(pcm, 3), -1);
  out = Render(5000);
  // The next 5000 frames (source frames about 5000 to 10000 of 30000) must still read as one
  // unbroken run, so the samples outlive the buffer.
  EXPECT_EQ(FrameNumberAt(out, 4999), FrameNumberAt(out, 0) + 4999);
  EXPECT_EQ(Kit::IsSoundPlaying(h), 1);
}

TEST_F(HandRenderedSoundTest, MissingOrCorruptFilesGiveMinusOneAndOneLogLine) {
  // 300 bytes of one repeated value stand for a file with no valid header.
  std::vector<uint8_t> junk(300, 0x5A);
  std::string corrupt = Write("corrupt.wav", junk);
  std::vector<uint8_t> oggHead = TestSound::MakeOgg(TestSound::Sine(1, 22050, 4000, 440, 0.5));
  // Keeps only the first 100 bytes of a valid Ogg file.
  oggHead.resize(100);
  std::string cutOgg = Write("cut.ogg", oggHead);
  // This path is never written, so the file does not exist.
  std::string missing = (dir_ / "missing.wav").string();
  for (const std::string& path : {missing, corrupt, cutOgg}) {
    EXPECT_EQ(Kit::LoadSoundFile(path.c_str(), 3, -1), -1) << path;
    EXPECT_EQ(Kit::LoadPcmBuffer(path.c_str()), -1) << path;
    std::string name = std::filesystem::path(path).filename().string();
    // LoadSoundFile and LoadPcmBuffer each log one line that names the file, so each path gives
    // two lines.
    EXPECT_EQ(LogLinesWith(name), 2) << path;
  }
}

TEST_F(HandRenderedSoundTest, EveryCallOnABadHandleFailsCleanly) {
  Kit::ObjectHandle h = Kit::LoadSoundFile(Write("flat.wav", TestSound::MakeWav(Flat(1000, 0.1f))).c_str(), 3, -1);
  ASSERT_NE(h, -1);
  Kit::ObjectHandle released = h;
  ASSERT_EQ(Kit::ReleaseSound(released), 0);
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(Write("pcm.wav", TestSound::MakeWav(Flat(1000, 0.1f))).c_str());
  ASSERT_NE(pcm, -1);
  // -1, a released handle, a handle of another kind, and made-up handles.
  for (Kit::ObjectHandle bad : {-1, released, pcm, Kit::MakeObjectHandle(Kit::HANDLE_KIND_SOUND, 1, 999), 0x7FFFFFFF}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Kit::StartSound(bad, Kit::SOUND_PLAY_BACKGROUND, 1), -1);
    EXPECT_EQ(Kit::StartSound(bad, Kit::SOUND_PLAY_WAIT, 1), -1);
    EXPECT_EQ(Kit::StopSound(bad), -1);
    EXPECT_EQ(Kit::IsSoundPlaying(bad), -1);
    EXPECT_EQ(Kit::SetSoundVolume(100, bad), -1);
    EXPECT_EQ(Kit::SetSoundLoopStart(100, bad), -1);
    EXPECT_EQ(Kit::SetSoundPosition3D({0, 0, 0}, bad), -1);
    EXPECT_EQ(Kit::SetSoundRange3D(100.0f, bad), -1);
    EXPECT_EQ(Kit::GetSoundPlayPosition(bad), -1);
    EXPECT_EQ(Kit::ReleaseSound(bad), -1);
    // For the PCM case, -1 is passed instead, because a PCM buffer is a valid source for
    // CreateSoundFromPcm.
    EXPECT_EQ(Kit::CreateSoundFromPcm(bad == pcm ? -1 : bad, 3), -1);
  }
  float spectrum[8];
  // The spectrum accepts only PCM buffers, so -1 and a released sound are refused.
  EXPECT_EQ(Kit::AnalyseSpectrum(-1, 0, 0, 16, spectrum, 8), -1);
  EXPECT_EQ(Kit::AnalyseSpectrum(released, 0, 0, 16, spectrum, 8), -1);
  EXPECT_EQ(Kit::ReleasePcmBuffer(-1), -1);
  // Unknown play modes and a reused handle are refused.
  Kit::ObjectHandle good = Kit::LoadSoundFile(Write("good.wav", TestSound::MakeWav(Flat(1000, 0.1f))).c_str(), 3, -1);
  // Play mode 2 is not a known mode.
  EXPECT_EQ(Kit::StartSound(good, 2, 1), -1);
  // Loading into a handle that is already in use is refused, as is a null path.
  EXPECT_EQ(Kit::LoadSoundFile((dir_ / "good.wav").c_str(), 3, good), -1);
  EXPECT_EQ(Kit::LoadSoundFile(nullptr, 3, -1), -1);
}

TEST_F(HandRenderedSoundTest, ReleaseAllSoundsEndsEverySoundButKeepsPcmBuffers) {
  std::string path = Write("flat.wav", TestSound::MakeWav(Flat(44100, 0.1f)));
  Kit::ObjectHandle a = Kit::LoadSoundFile(path.c_str(), 3, -1);
  Kit::ObjectHandle b = Kit::LoadSoundFile(path.c_str(), 1, -1);
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(path.c_str());
  ASSERT_EQ(Kit::StartSound(a, Kit::SOUND_PLAY_LOOP, 1), 0);
  ASSERT_EQ(Kit::StartSound(b, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  Render(1000);
  // Ends every sound at once, including one that is looping.
  ASSERT_EQ(Kit::ReleaseAllSounds(), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(a), -1);
  EXPECT_EQ(Kit::IsSoundPlaying(b), -1);
  // After the release, the output is silent and both handles are dead.
  EXPECT_LT(Level(Render(2000), 500, 2000), 1e-6);
  // The PCM buffer survives the release, and the new sound gets a handle different from the
  // released one.
  Kit::ObjectHandle again = Kit::CreateSoundFromPcm(pcm, 3);
  EXPECT_NE(again, -1);
  EXPECT_NE(again, a);
}

TEST_F(HandRenderedSoundTest, BackgroundLoadsCountAsPendingUntilFinished) {
  std::string wav = Write("flat.wav", TestSound::MakeWav(Flat(4410, 0.1f)));
  std::string ogg = Write("tone.ogg", TestSound::MakeOgg(TestSound::Sine(2, 44100, 44100, 440, 0.3)));
  std::string missing = (dir_ / "nothing.ogg").string();
  // While background loading is on, each load returns a handle at once, even for a missing file.
  // Loading is switched off again right after the four loads.
  Kit::SetBackgroundLoading(1);
  Kit::ObjectHandle a = Kit::LoadSoundFile(wav.c_str(), 3, -1);
  Kit::ObjectHandle b = Kit::LoadSoundFile(ogg.c_str(), 3, -1);
  Kit::ObjectHandle c = Kit::LoadSoundFile(missing.c_str(), 3, -1);
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(ogg.c_str());
  Kit::SetBackgroundLoading(0);
  for (Kit::ObjectHandle h : {a, b, c, pcm}) ASSERT_NE(h, -1);
  // Settings made while loading are kept.
  EXPECT_EQ(Kit::SetSoundVolume(128, a), 0);
  // The pending count is never negative.
  EXPECT_GE(Kit::CountPendingLoads(), 0);
  while (Kit::CountPendingLoads() != 0) std::this_thread::yield();
  EXPECT_EQ(Kit::IsSoundPlaying(a), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(b), 0);
  // A load that failed leaves a dead handle and one log line.
  EXPECT_EQ(Kit::IsSoundPlaying(c), -1);
  EXPECT_EQ(Kit::StartSound(c, Kit::SOUND_PLAY_BACKGROUND, 1), -1);
  EXPECT_EQ(LogLinesWith("nothing.ogg"), 1);
  ASSERT_EQ(Kit::StartSound(a, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  // Volume 128 gives 0.1 * (128/255)^2, about 0.0252.
  EXPECT_NEAR(Level(Render(3000), 2000, 3000), 0.1 * std::pow(128 / 255.0, 2), 0.002);
  EXPECT_EQ(Kit::StartSound(b, Kit::SOUND_PLAY_BACKGROUND, 1), 0);
  EXPECT_NE(Kit::CreateSoundFromPcm(pcm, 3), -1);
}

TEST_F(HandRenderedSoundTest, SoundReleasedWhileLoadingIsDroppedQuietly) {
  std::string ogg = Write("tone.ogg", TestSound::MakeOgg(TestSound::Sine(2, 44100, 44100, 440, 0.3)));
  Kit::SetBackgroundLoading(1);
  Kit::ObjectHandle h = Kit::LoadSoundFile(ogg.c_str(), 3, -1);
  Kit::SetBackgroundLoading(0);
  ASSERT_NE(h, -1);
  // Releasing the handle before its load completes succeeds. The finished load is then discarded
  // without logging.
  EXPECT_EQ(Kit::ReleaseSound(h), 0);
  Kit::WaitForPendingLoads();
  EXPECT_EQ(Kit::IsSoundPlaying(h), -1);
  EXPECT_EQ(LogLinesWith("tone.ogg"), 0);
}

TEST_F(HandRenderedSoundTest, SoundsEndWithTheKitAndCallsFailCleanlyWithoutIt) {
  std::string path = Write("flat.wav", TestSound::MakeWav(Flat(44100, 0.1f)));
  Kit::ObjectHandle h = Kit::LoadSoundFile(path.c_str(), 3, -1);
  ASSERT_NE(h, -1);
  ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
  // After shutdown, handles are dead and loads fail with a single log line. ReleaseAllSounds still
  // succeeds.
  ASSERT_EQ(Kit::ShutdownKit(), 0);
  EXPECT_EQ(Kit::IsSoundPlaying(h), -1);
  EXPECT_EQ(Kit::LoadSoundFile(path.c_str(), 3, -1), -1);
  EXPECT_EQ(LogLinesWith("sound is not running"), 1);
  EXPECT_EQ(Kit::SetListenerPose({0, 0, 0}, {1, 0, 0}), -1);
  EXPECT_EQ(Kit::ReleaseAllSounds(), 0);
  // Decoded samples need no output.
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(path.c_str());
  EXPECT_NE(pcm, -1);
  EXPECT_EQ(Kit::CreateSoundFromPcm(pcm, 3), -1);
  EXPECT_EQ(Kit::ReleasePcmBuffer(pcm), 0);
}
