// Amplitude spectra of PCM buffers.
#include <algorithm>

#include "tests/platform/sound_test_support.h"

namespace {

// When several bins share the highest value, max_element returns the first of them.
int PeakBin(const std::vector<float>& spectrum) {
  return static_cast<int>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
}

}  // namespace

TEST_F(HandRenderedSoundTest, SineSpectrumPeaksInItsBin) {
  // Left 1 kHz at half scale, right 3 kHz at a quarter, for two seconds at 44.1 kHz.
  TestSound::Signal signal = TestSound::Generate(2, 44100, 88200, [](int64_t i, int c) {
    double hz = c == 0 ? 1000.0 : 3000.0, amplitude = c == 0 ? 0.5 : 0.25;
    return static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / 44100.0));
  });
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(Write("sines.wav", TestSound::MakeWav(signal)).c_str());
  ASSERT_NE(pcm, -1);
  // The outputs are filled with -1 so that any entry the call leaves unwritten shows up.
  std::vector<float> left(3200, -1.0f), right(3200, -1.0f);
  // Analyses channel 0 over 4096 samples from frame 10000, into 3200 output slots.
  ASSERT_EQ(Kit::AnalyseSpectrum(pcm, 0, 10000, 4096, left.data(), 3200), 0);
  ASSERT_EQ(Kit::AnalyseSpectrum(pcm, 1, 10000, 4096, right.data(), 3200), 0);
  // Bin k holds k * 44100 / 4096 Hz: 1 kHz is bin 92.9, 3 kHz bin 278.6.
  EXPECT_EQ(PeakBin(left), 93);
  EXPECT_EQ(PeakBin(right), 279);
  // The scale makes a sine centred on a bin read about its own amplitude.
  EXPECT_NEAR(left[93], 0.5, 0.05);
  EXPECT_NEAR(right[279], 0.25, 0.05);
  // Far from the tone there is next to nothing, and nothing above the half rate.
  EXPECT_LT(left[400], 0.001);
  EXPECT_LT(right[40], 0.001);
  // A 4096-sample window yields bins 0 to 2048. Every output slot beyond bin 2048 is set to 0.
  for (int i = 2049; i < 3200; ++i) ASSERT_EQ(left[i], 0.0f) << i;
  // A window reaching past the end counts the missing samples as silence.
  ASSERT_EQ(Kit::AnalyseSpectrum(pcm, 0, 88200 - 1024, 4096, left.data(), 3200), 0);
  EXPECT_EQ(PeakBin(left), 93);
  EXPECT_LT(left[93], 0.3);
  // Windows lying wholly after the end or wholly before the start are all silence.
  ASSERT_EQ(Kit::AnalyseSpectrum(pcm, 0, 500000, 4096, left.data(), 3200), 0);
  EXPECT_EQ(*std::max_element(left.begin(), left.end()), 0.0f);
  ASSERT_EQ(Kit::AnalyseSpectrum(pcm, 0, -100000, 4096, left.data(), 3200), 0);
  EXPECT_EQ(*std::max_element(left.begin(), left.end()), 0.0f);
}

TEST_F(HandRenderedSoundTest, SpectrumOfAMonoBufferServesBothChannels) {
  // The signal is a mono 2 kHz sine at 22050 Hz, decoded from Ogg.
  TestSound::Signal signal = TestSound::Sine(1, 22050, 8192, 2000.0, 0.8);
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(Write("mono.ogg", TestSound::MakeOgg(signal)).c_str());
  ASSERT_NE(pcm, -1);
  std::vector<float> a(512), b(512);
  ASSERT_EQ(Kit::AnalyseSpectrum(pcm, 0, 1000, 1024, a.data(), 512), 0);
  ASSERT_EQ(Kit::AnalyseSpectrum(pcm, 1, 1000, 1024, b.data(), 512), 0);
  // Either channel index reads the single mono channel, so the two results are identical.
  EXPECT_EQ(a, b);
  EXPECT_EQ(PeakBin(a), 93);  // 2000 * 1024 / 22050 = 92.9
}

TEST_F(HandRenderedSoundTest, SpectrumRefusesBadArguments) {
  TestSound::Signal signal = TestSound::Sine(2, 44100, 5000, 1000.0, 0.5);
  std::string path = Write("tone.wav", TestSound::MakeWav(signal));
  Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(path.c_str());
  Kit::ObjectHandle sound = Kit::LoadSoundFile(path.c_str(), 3, -1);
  ASSERT_NE(pcm, -1);
  std::vector<float> out(64, 7.0f);
  struct Case {
    Kit::ObjectHandle handle;
    int channel, samples;
    float* out;
    int outCount;
  };
  // The refused cases are channels 2 and -1, windows of 100, 0 and 131072 samples, a null output,
  // a negative output count, a sound handle, and -1. A window of 128 is accepted.
  const Case cases[] = {
      {pcm, 2, 128, out.data(), 64},  {pcm, -1, 128, out.data(), 64},     {pcm, 0, 100, out.data(), 64},
      {pcm, 0, 0, out.data(), 64},    {pcm, 0, 1 << 17, out.data(), 64},  {pcm, 0, 128, nullptr, 64},
      {pcm, 0, 128, out.data(), -1},  {sound, 0, 128, out.data(), 64},    {-1, 0, 128, out.data(), 64},
  };
  for (const Case& c : cases) {
    // The output is refilled with 7 before each call, so a value left over from an earlier call
    // would be detected.
    std::fill(out.begin(), out.end(), 7.0f);
    EXPECT_EQ(Kit::AnalyseSpectrum(c.handle, c.channel, 0, c.samples, c.out, c.outCount), -1)
        << c.channel << " " << c.samples << " " << c.outCount;
    if (c.out && c.outCount > 0) {
      EXPECT_EQ(out[0], 0.0f) << "a refused call leaves silence, not old values";
    }
  }
}
