// Kit-internal view of the test driver's state, read by the clock, input and window code.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/kit_types.h"
#include "platform/test_driver.h"

namespace Kit::TestDriver {

// A scripted change of a device at a moment of the virtual clock.
struct ScheduledInput {
  int64_t atMs = 0;
  int padNumber = 0;  // 0: the key scanCode; else that pad
  int scanCode = 0;
  bool held = false;
  PadRawState pad{};
};

struct DriverState {
  bool enabled = false;
  int64_t nowMs = 0;
  int64_t waitedMs = 0;  // virtual time passed in WaitMilliseconds
  int64_t pumps = 0;
  int64_t presents = 0;
  bool closeRequested = false;
  bool keyboardFailing = false;
  bool drawingSuppressed = false;
  uint8_t keys[256] = {};         // the scripted keyboard as it is now
  uint8_t deliveredKeys[256] = {};  // what the kit has been sent of it
  uint8_t pressedUndelivered[256] = {};  // pressed since the kit was last sent the keyboard
  int padCount = 0;
  PadRawState pads[16] = {};      // the scripted pads as they are now
  PadRawState padsSeen[16] = {};  // as the kit last sampled them
  uint32_t padPressesUnseen[16] = {};  // buttons pressed since the kit last sampled the pad
  std::vector<ScheduledInput> scheduled;  // in the order of their moments
  int displayWidth = 0;   // a pretend display's room for the window; 0: none
  int displayHeight = 0;
  bool windowCapture = false;
  std::vector<uint8_t> windowPicture;  // RGBA8, bottom row first, as GL reads it
  int windowWidth = 0;
  int windowHeight = 0;
  FrameCallback callback;
};

DriverState& State();
// Called by PumpMessages and PresentFrame.
void OnPump();
void OnPresent();
// Called when the kit looks at its devices: applies the scheduled changes whose moment has
// come.
void ApplyDueInput();
// Called when the kit opens or closes its input devices: nothing has been sent yet.
void ForgetDeliveredInput();

}  // namespace Kit::TestDriver
