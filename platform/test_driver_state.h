// Kit-internal view of the test driver's state, read by the clock, input and window code.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"
#include "platform/test_driver.h"

namespace Kit::TestDriver {

struct DriverState {
  bool enabled = false;
  int64_t nowMs = 0;
  int64_t pumps = 0;
  int64_t presents = 0;
  bool closeRequested = false;
  bool keyboardFailing = false;
  bool drawingSuppressed = false;
  uint8_t keys[256] = {};
  int padCount = 0;
  PadRawState pads[16] = {};
  FrameCallback callback;
};

DriverState& State();
// Called by PumpMessages and PresentFrame.
void OnPump();
void OnPresent();

}  // namespace Kit::TestDriver
