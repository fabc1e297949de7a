// Test access to the sound output. Tests pick the output before InitializeKit and, with
// the hand-rendered output, read back exactly what the mixer produced.
#pragma once
#include <cstdint>
#include <vector>

namespace Kit::SoundTestHooks {

enum class Output {
  // The system's default device; OpenAL Soft's null output when ALSOFT_DRIVERS=null.
  Device,
  // A loopback device rendered in real time by a timer thread, the output discarded (what
  // the kit falls back to when no device opens).
  TimedLoopback,
  // A loopback device that renders only when the test calls Render: time stands still
  // between calls, so every frame of output can be checked.
  ManualLoopback,
};

// Takes effect at the next InitializeKit; Device is the default.
void SetOutput(Output output);
// The output that is open now (meaningful while the kit runs).
Output CurrentOutput();

// Makes the device output behave as if its device had been unplugged.
void SimulateDeviceLoss();

// Hand-rendered output: renders `frames` frames (44100 Hz stereo float, interleaved) and
// appends them to `captured` when given.
void Render(int frames, std::vector<float>* captured);
// Frames rendered by hand since the output was opened (waits render too).
int64_t RenderedFrames();

}  // namespace Kit::SoundTestHooks
