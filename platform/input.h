// The kit's input side: keyboard by DirectInput scan code and game pads.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace Kit {

// Key and button reads report a key or button held while it is down, and also one that went
// down since the previous read and is already up again (a tap shorter than a frame): that
// tap is then reported by every read until the next PumpMessages.

// Fills 256 bytes, 1 while the key is held. Returns 0, or -1 when no state can be read.
int ReadKeyboardState(uint8_t keys[256]);

// Pad number 1 is the first pad. Bits: 0x1 down, 0x2 left, 0x4 right, 0x8 up,
// 0x10 << i for button i. A missing pad reads 0.
int ReadPadBits(int padNumber);

// Raw state of pad padNumber (1 is the first). Axes -1000..1000, hats in hundredths of a
// degree or -1, buttons 0x80 while held. A missing pad reads neutral. 0, or -1 when the
// pad does not exist.
int ReadPadRawState(int padNumber, PadRawState& state);

int CountPads();

// The DirectInput scan code for an SDL scancode (0 when the key has none).
int ScanCodeFromSdl(int sdlScancode);

}  // namespace Kit
