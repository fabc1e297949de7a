// The menu inputs of the options, key-configuration and extras screens: the first pad's
// bits and the keyboard, read as levels.
#pragma once
#include "platform/input.h"
#include "state/shared_state.h"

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

// Plays an effect at once.
void PlaySoundNow(int id);
