// Amplitude spectra of PCM buffers (the music room's spectrum display), through FFTW.
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound.h"
#include "platform/sound_internal.h"

namespace Kit {

namespace {

constexpr int MAX_SPECTRUM_SAMPLES = 65536;

// One real-to-complex plan per transform size, made once. FFTW's planner is not
// thread-safe, so plans are made and run under one lock.
struct SpectrumPlan {
  int size = 0;
  float* input = nullptr;
  fftwf_complex* output = nullptr;
  fftwf_plan plan = nullptr;
  std::vector<float> window;
  float windowSum = 0.0f;

  SpectrumPlan() = default;
  SpectrumPlan(const SpectrumPlan&) = delete;
  SpectrumPlan& operator=(const SpectrumPlan&) = delete;
  ~SpectrumPlan() {
    if (plan) fftwf_destroy_plan(plan);
    fftwf_free(input);
    fftwf_free(output);
  }
};

std::mutex& PlanMutex() {
  static std::mutex mutex;
  return mutex;
}

SpectrumPlan* PlanFor(int size) {
  static std::map<int, std::unique_ptr<SpectrumPlan>> plans;
  auto it = plans.find(size);
  if (it != plans.end()) return it->second.get();
  auto made = std::make_unique<SpectrumPlan>();
  SpectrumPlan& p = *made;
  p.size = size;
  p.input = fftwf_alloc_real(static_cast<size_t>(size));
  p.output = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
  if (!p.input || !p.output) return nullptr;
  p.plan = fftwf_plan_dft_r2c_1d(size, p.input, p.output, FFTW_ESTIMATE);
  if (!p.plan) return nullptr;
  // A Hann window keeps a tone's energy in its own bins.
  p.window.resize(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) {
    p.window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
    p.windowSum += p.window[static_cast<size_t>(i)];
  }
  return plans.emplace(size, std::move(made)).first->second.get();
}

}  // namespace

int AnalyseSpectrum(ObjectHandle pcm, int channel, int startFrame, int sampleCount, float* out, int outCount) {
  if (!out || outCount < 0) return -1;
  std::memset(out, 0, sizeof(float) * static_cast<size_t>(outCount));
  if (sampleCount < 2 || sampleCount > MAX_SPECTRUM_SAMPLES || (sampleCount & (sampleCount - 1)) != 0) return -1;
  auto data = SoundInternal::PcmBufferData(pcm);
  if (!data) return -1;
  // A mono buffer serves as both channels.
  if (channel < 0 || channel > 1 || (channel >= data->channels && data->channels != 1)) return -1;
  if (data->channels == 1) channel = 0;

  std::lock_guard<std::mutex> lock(PlanMutex());
  SpectrumPlan* plan = PlanFor(sampleCount);
  if (!plan) return -1;
  const int channels = data->channels;
  for (int i = 0; i < sampleCount; ++i) {
    int64_t frame = static_cast<int64_t>(startFrame) + i;
    float v = 0.0f;
    if (frame >= 0 && frame < data->frames)
      v = data->samples[static_cast<size_t>(frame * channels + channel)] / 32768.0f;
    plan->input[i] = v * plan->window[static_cast<size_t>(i)];
  }
  fftwf_execute(plan->plan);
  // Scaled so that a full-scale sine on a bin's frequency gives 1 there.
  const int bins = sampleCount / 2 + 1;
  const float scale = 2.0f / plan->windowSum;
  for (int i = 0; i < outCount && i < bins; ++i) {
    float re = plan->output[i][0], im = plan->output[i][1];
    float amplitude = std::sqrt(re * re + im * im) * scale;
    if (i == 0 || i == sampleCount / 2) amplitude *= 0.5f;
    out[i] = amplitude;
  }
  return 0;
}

}  // namespace Kit
