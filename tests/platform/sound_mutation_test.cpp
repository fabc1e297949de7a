// Seeded mutations of a WAV and an Ogg file: each loads as -1 or as a sound that plays,
// never a crash (the suite runs under the address and undefined-behaviour sanitizers).
#include <random>

#include "tests/platform/sound_test_support.h"

namespace {

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& base, std::mt19937& rng) {
  std::vector<uint8_t> f = base;
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  switch (rng() % 5) {
    case 0:  // flip a few bytes
      for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n && !f.empty(); ++i) f[pick(f.size())] ^= static_cast<uint8_t>(1 + rng() % 255);
      break;
    case 1:  // cut short
      f.resize(pick(f.size()));
      break;
    case 2: {  // a random 32-bit value over a header word
      size_t at = pick(std::min<size_t>(f.size(), 80));
      uint32_t v = rng();
      for (int i = 0; i < 4 && at + i < f.size(); ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
      break;
    }
    case 3: {  // insert junk
      size_t at = pick(f.size());
      std::vector<uint8_t> junk(1 + rng() % 64);
      for (auto& b : junk) b = static_cast<uint8_t>(rng());
      f.insert(f.begin() + static_cast<long>(at), junk.begin(), junk.end());
      break;
    }
    default:  // overwrite a run with one value
      for (size_t at = pick(f.size()), n = 1 + rng() % 200, i = 0; i < n && at + i < f.size(); ++i) f[at + i] = 0xFF;
      break;
  }
  return f;
}

}  // namespace

class SoundMutations : public HandRenderedSoundTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundMutations, LoadAsMinusOneOrAsAPlayableSound) {
  // Long enough for the Ogg file to span many pages, so damage to one page leaves others.
  TestSound::Signal signal = TestSound::Sine(2, 22050, 22050 * 3, 660.0, 0.5);
  bool ogg = std::string(GetParam()) == "Ogg";
  std::vector<uint8_t> base = ogg ? TestSound::MakeOgg(signal, {"LOOPSTART=100", "LOOPLENGTH=2000"})
                                  : TestSound::MakeWav(signal);
  std::mt19937 rng(ogg ? 20261213u : 4u);
  int loaded = 0, refused = 0;
  std::vector<float> spectrum(256);
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> bytes = Mutate(base, rng);
    // Half the damaged Ogg files get valid page checksums, so the damage reaches the decoder.
    if (ogg && rng() % 2) TestSound::FixOggChecksums(bytes);
    std::string path = Write("m" + std::to_string(round) + (ogg ? ".ogg" : ".wav"), bytes);
    Kit::ObjectHandle h = Kit::LoadSoundFile(path.c_str(), 3, -1);
    Kit::ObjectHandle pcm = Kit::LoadPcmBuffer(path.c_str());
    if (h == -1) {
      ++refused;
    } else {
      ++loaded;
      ASSERT_EQ(Kit::StartSound(h, Kit::SOUND_PLAY_LOOP, 1), 0);
      Kit::SoundTestHooks::Render(3000, nullptr);
      EXPECT_GE(Kit::GetSoundPlayPosition(h), 0);
      ASSERT_EQ(Kit::ReleaseSound(h), 0);
    }
    if (pcm != -1) {
      EXPECT_EQ(Kit::AnalyseSpectrum(pcm, 0, 1000, 512, spectrum.data(), 256), 0);
      ASSERT_EQ(Kit::ReleasePcmBuffer(pcm), 0);
    }
  }
  // Both outcomes occur: the mutations are neither all harmless nor all fatal.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundMutations, ::testing::Values("Wav", "Ogg"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
