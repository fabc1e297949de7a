// Whether a configured action is held this frame (actionBits as masked so far).
#pragma once
#include "state/shared_state.h"

inline bool ActionHeld(int action) { return (actionBits & (1 << action)) != 0; }
