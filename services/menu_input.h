// The menu inputs of the options, key-configuration and extras screens: the first pad's
// bits and the keyboard, read as levels.
#pragma once
#include "platform/input.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

struct MenuInput {
  int pad;
  bool Up() const { return (pad & PAD_UP) != 0 || keyState[KEY_UP] == 1; }
  bool Down() const { return (pad & PAD_DOWN) != 0 || keyState[KEY_DOWN] == 1; }
  bool Left() const { return (pad & PAD_LEFT) != 0 || keyState[KEY_LEFT] == 1; }
  bool Right() const { return (pad & PAD_RIGHT) != 0 || keyState[KEY_RIGHT] == 1; }
  bool Confirm() const { return keyState[KEY_Z] == 1 || (pad & PAD_BUTTON_0) != 0; }
  bool Cancel() const { return keyState[KEY_X] == 1 || (pad & PAD_BUTTON_1) != 0; }
};

inline MenuInput ReadMenuInput() { return MenuInput{Kit::ReadPadBits(1)}; }

// A held direction moves `value` by its step (the first one wins when both are held),
// requests the cursor sound and starts the screen's cooldown `counter` again. The caller
// tests the counter against its screen's threshold first.
inline void StepOnHeldDirection(bool firstHeld, int firstStep, bool secondHeld, int secondStep, int& value,
                                int& counter) {
  if (!firstHeld && !secondHeld) return;
  value += firstHeld ? firstStep : secondStep;
  soundRequest = 6;
  counter = 0;
}
