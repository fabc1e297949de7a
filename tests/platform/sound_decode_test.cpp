// The WAV reader and the Ogg Vorbis decoder on files made at test time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/sound_decode.h"
#include "tools/lib/sound_writer.h"

using namespace Kit::SoundDecode;

namespace {

// A signal with distinct values per frame and channel, inside the 8-bit range's precision.
TestSound::Signal Ramp(int channels, int64_t frames) {
  // Mono or multi-channel at 22050 Hz with amplitude 0.8; adding the channel index to the phase
  // makes each channel differ, for example frame 0 is 0 on channel 0 and about 0.673 on channel 1.
  return TestSound::Generate(channels, 22050, frames, [](int64_t i, int c) {
    return static_cast<float>(std::sin(0.01 * static_cast<double>(i) + c) * 0.8);
  });
}

// Compares interleaved samples from index from onward, scaling the 16-bit value by 1/32768; 16384
// against 0.5 gives a difference of 0.
double RmsDifference(const std::vector<int16_t>& a, const std::vector<float>& b, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i) {
    double d = a[i] / 32768.0 - b[i];
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(count));
}

}  // namespace

struct WavCase {
  const char* name;
  // In the WAV standard, 1 is integer PCM and 3 is IEEE float.
  int formatCode;
  int bits;
  // When true, the writer uses the extensible fmt layout for the same format.
  bool extensible;
  int channels;
  double tolerance;  // in full-scale units
};

class WavFormats : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavFormats, DecodesToSixteenBitSamples) {
  const WavCase& c = GetParam();
  TestSound::Signal signal = Ramp(c.channels, 1000);
  std::vector<uint8_t> file = TestSound::MakeWav(signal, {c.formatCode, c.bits, c.extensible});
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(DecodeWav(file.data(), file.size(), pcm, error)) << error;
  EXPECT_EQ(pcm.channels, c.channels);
  EXPECT_EQ(pcm.sampleRate, 22050);
  ASSERT_EQ(pcm.frames, 1000);
  ASSERT_EQ(pcm.samples.size(), signal.samples.size());
  double worst = 0;
  for (size_t i = 0; i < pcm.samples.size(); ++i)
    worst = std::max(worst, std::fabs(pcm.samples[i] / 32768.0 - signal.samples[i]));
  EXPECT_LT(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, WavFormats,
    ::testing::Values(WavCase{"Pcm8Mono", 1, 8, false, 1, 1.0 / 200}, WavCase{"Pcm16Stereo", 1, 16, false, 2, 1.0 / 8000},
                      WavCase{"Pcm24Stereo", 1, 24, false, 2, 1.0 / 8000}, WavCase{"Pcm32Mono", 1, 32, false, 1, 1.0 / 8000},
                      WavCase{"Float32Stereo", 3, 32, false, 2, 1.0 / 8000}, WavCase{"Float64Mono", 3, 64, false, 1, 1.0 / 8000},
                      WavCase{"Extensible16Stereo", 1, 16, true, 2, 1.0 / 8000},
                      WavCase{"ExtensibleFloatMono", 3, 32, true, 1, 1.0 / 8000}),
    [](const ::testing::TestParamInfo<WavCase>& info) { return std::string(info.param.name); });

TEST(SoundDecode, FloatWavOutsideFullScaleIsClamped) {
  // Three mono float frames of silence; the data chunk ends the file, so its 12 sample bytes are
  // the file's last 12.
  TestSound::Signal signal = TestSound::Generate(1, 8000, 3, [](int64_t i, int) { return 0.0f; });
  std::vector<uint8_t> file = TestSound::MakeWav(signal, {3, 32, false});
  // Overwrite the three samples with 2.0, -3.0 and NaN (the writer clamps, the reader must too).
  const float values[3] = {2.0f, -3.0f, std::nanf("")};
  std::memcpy(file.data() + file.size() - 12, values, 12);
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(DecodeWav(file.data(), file.size(), pcm, error)) << error;
  // 2.0 clamps to 32767, while -3.0 and NaN both come out as -32768.
  EXPECT_EQ(pcm.samples, (std::vector<int16_t>{32767, -32768, -32768}));
}

TEST(SoundDecode, WavDataChunkLongerThanTheFileKeepsTheWholeFrames) {
  TestSound::Signal signal = Ramp(2, 100);
  std::vector<uint8_t> file = TestSound::MakeWav(signal);
  // At 16 bits, 2 channels take 4 bytes per frame: 400 data bytes minus 7 leaves 393, which holds
  // 98 whole frames.
  file.resize(file.size() - 7);  // cut inside a frame; the data size still says 100 frames
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(DecodeWav(file.data(), file.size(), pcm, error)) << error;
  EXPECT_EQ(pcm.frames, 98);
}

struct BadWav {
  const char* name;
  // Edits the valid file in place before it is decoded.
  std::function<void(std::vector<uint8_t>&)> damage;
};

class BadWavFiles : public ::testing::TestWithParam<BadWav> {};

// Offsets in the writer's plain 16-bit layout: fmt chunk at 12 (body at 20), then a LIST
// chunk at 36 (14 bytes with its pad), then data at 50.
TEST_P(BadWavFiles, AreRefusedWithAReason) {
  // 50 mono frames give 100 data bytes.
  std::vector<uint8_t> file = TestSound::MakeWav(Ramp(1, 50));
  GetParam().damage(file);
  PcmData pcm;
  std::string error;
  EXPECT_FALSE(DecodeWav(file.data(), file.size(), pcm, error));
  EXPECT_FALSE(error.empty());
  // A refused file leaves no frames behind.
  EXPECT_EQ(pcm.frames, 0);
}

// In these offsets, byte 16 is the fmt chunk size, 20 the format code, 22 the channel count, 24
// the sample rate, 34 the bits per sample, and 54 the data chunk size; overwriting "fmt " at 12
// leaves a file with no format chunk before the data.
INSTANTIATE_TEST_SUITE_P(
    Sound, BadWavFiles,
    ::testing::Values(
        BadWav{"Empty", [](std::vector<uint8_t>& f) { f.clear(); }},
        BadWav{"NotWave", [](std::vector<uint8_t>& f) { std::memcpy(f.data() + 8, "AVI ", 4); }},
        BadWav{"HeaderOnly", [](std::vector<uint8_t>& f) { f.resize(12); }},
        BadWav{"NoDataChunk", [](std::vector<uint8_t>& f) { f.resize(50); }},
        BadWav{"DataBeforeFormat", [](std::vector<uint8_t>& f) { std::memcpy(f.data() + 12, "junk", 4); }},
        BadWav{"FormatTooShort", [](std::vector<uint8_t>& f) { f[16] = 8; }},
        BadWav{"TwelveBits", [](std::vector<uint8_t>& f) { f[34] = 12; }},
        BadWav{"Compressed", [](std::vector<uint8_t>& f) { f[20] = 2; }},
        BadWav{"ThreeChannels", [](std::vector<uint8_t>& f) { f[22] = 3; }},
        BadWav{"NoChannels", [](std::vector<uint8_t>& f) { f[22] = 0; }},
        BadWav{"RateZero", [](std::vector<uint8_t>& f) { std::memset(f.data() + 24, 0, 4); }},
        BadWav{"RateHuge", [](std::vector<uint8_t>& f) { std::memset(f.data() + 24, 0x7F, 4); }},
        BadWav{"NoSamples", [](std::vector<uint8_t>& f) { f.resize(58); std::memset(f.data() + 54, 0, 4); }}),
    [](const ::testing::TestParamInfo<BadWav>& info) { return std::string(info.param.name); });

// 30000 stereo frames at 44100 Hz; the RMS check covers interleaved samples 2000 to 51999, that is
// frames 1000 to 25999.
TEST(SoundDecode, OggRoundTripKeepsLengthLayoutAndSignal) {
  TestSound::Signal signal = TestSound::Sine(2, 44100, 30000, 440.0, 0.5);
  std::vector<uint8_t> file = TestSound::MakeOgg(signal);
  ASSERT_FALSE(file.empty());
  PcmData pcm;
  LoopTags tags;
  std::string error;
  ASSERT_TRUE(DecodeOgg(file.data(), file.size(), pcm, tags, error)) << error;
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.sampleRate, 44100);
  EXPECT_EQ(pcm.frames, 30000);
  // With no loop comments in the file, both tags stay -1.
  EXPECT_EQ(tags.start, -1);
  EXPECT_EQ(tags.length, -1);
  EXPECT_LT(RmsDifference(pcm.samples, signal.samples, 2000, 50000), 0.02);
}

// ProbeOgg and DecodeSoundFile must both read the same loop comments; the TITLE comment is
// ignored.
TEST(SoundDecode, OggLoopCommentsAreRead) {
  TestSound::Signal signal = TestSound::Sine(1, 22050, 5000, 300.0, 0.3);
  std::vector<uint8_t> file = TestSound::MakeOgg(signal, {"TITLE=x", "LOOPSTART=1234", "LOOPLENGTH=2000"});
  OggInfo info;
  std::string error;
  ASSERT_TRUE(ProbeOgg(file.data(), file.size(), info, error)) << error;
  EXPECT_EQ(info.frames, 5000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.tags.start, 1234);
  EXPECT_EQ(info.tags.length, 2000);
  PcmData pcm;
  LoopTags tags;
  ASSERT_TRUE(DecodeSoundFile(file.data(), file.size(), pcm, tags, error)) << error;
  EXPECT_EQ(tags.start, 1234);
  EXPECT_EQ(tags.length, 2000);
}

TEST(SoundDecode, LoopCommentParsing) {
  struct Case {
    std::vector<std::string> comments;
    int64_t start, length;
  };
  // Keys match regardless of case; a negative value, a non-integer, an empty value, a missing '=',
  // a longer key and a value too large for int64 all leave -1; with a repeated key the last value
  // wins.
  const Case cases[] = {
      {{"LOOPSTART=10", "LOOPLENGTH=20"}, 10, 20},
      {{"loopstart=7", "LoopLength=8"}, 7, 8},
      {{"LOOPSTART=-5", "LOOPLENGTH=1e3"}, -1, -1},
      {{"LOOPSTART=", "LOOPLENGTH", "LOOPSTARTX=3"}, -1, -1},
      {{"LOOPSTART=99999999999999999999999"}, -1, -1},
      {{"LOOPSTART=4", "LOOPSTART=6"}, 6, -1},
  };
  for (const Case& c : cases) {
    LoopTags tags = ParseLoopComments(c.comments);
    // The first comment is printed on failure to show which case failed.
    EXPECT_EQ(tags.start, c.start) << c.comments[0];
    EXPECT_EQ(tags.length, c.length) << c.comments[0];
  }
}

TEST(SoundDecode, StreamingReaderSeeksToTheSameSamplesAsAWholeDecode) {
  TestSound::Signal signal = TestSound::Sine(2, 44100, 60000, 523.0, 0.4);
  // The reader shares ownership of the encoded bytes through the shared pointer.
  auto bytes = std::make_shared<const std::vector<uint8_t>>(TestSound::MakeOgg(signal));
  PcmData whole;
  LoopTags tags;
  std::string error;
  ASSERT_TRUE(DecodeOgg(bytes->data(), bytes->size(), whole, tags, error)) << error;
  auto reader = MakeOggReader(bytes);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->channels(), 2);
  // Seek and Read count frames; the buffer holds 2 samples per frame, and at 59000 exactly the
  // last 1000 frames remain.
  for (int64_t at : {int64_t{0}, int64_t{31337}, int64_t{12000}, int64_t{59000}}) {
    ASSERT_TRUE(reader->Seek(at));
    std::vector<int16_t> got(2 * 1000);
    int64_t n = reader->Read(got.data(), 1000);
    ASSERT_EQ(n, std::min<int64_t>(1000, 60000 - at)) << at;
    int worst = 0;
    for (int64_t i = 0; i < n * 2; ++i)
      worst = std::max(worst, std::abs(got[i] - whole.samples[static_cast<size_t>(at * 2 + i)]));
    EXPECT_LE(worst, 2) << "at " << at;
  }
  // Reading past the end gives nothing.
  ASSERT_TRUE(reader->Seek(60000));
  std::vector<int16_t> tail(2 * 10);
  EXPECT_EQ(reader->Read(tail.data(), 10), 0);
}

TEST(SoundDecode, OggDamageIsRefusedOrDecodesWithinBounds) {
  TestSound::Signal signal = TestSound::Sine(1, 22050, 8000, 440.0, 0.5);
  std::vector<uint8_t> file = TestSound::MakeOgg(signal);
  PcmData pcm;
  LoopTags tags;
  std::string error;
  // The identification header alone.
  std::vector<uint8_t> head(file.begin(), file.begin() + 58);
  EXPECT_FALSE(DecodeOgg(head.data(), head.size(), pcm, tags, error));
  // Audio cut in half still decodes what is there, never more than the whole.
  std::vector<uint8_t> half(file.begin(), file.begin() + static_cast<long>(file.size() / 2));
  // A cut file may be refused; only when it decodes must the frame count lie strictly between 0
  // and the full 8000.
  if (DecodeOgg(half.data(), half.size(), pcm, tags, error)) {
    EXPECT_GT(pcm.frames, 0);
    EXPECT_LT(pcm.frames, 8000);
  }
  // Not an Ogg file at all.
  EXPECT_FALSE(DecodeSoundFile(reinterpret_cast<const uint8_t*>("hello"), 5, pcm, tags, error));
  // DetectKind recognises the file as Ogg from its bytes alone.
  EXPECT_EQ(DetectKind(file.data(), file.size()), FileKind::Ogg);
}
