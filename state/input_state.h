// What the action polling reads: raw pad states and its own keyboard state.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

constexpr int POLLED_PAD_COUNT = 16;

extern Kit::PadRawState padStates[POLLED_PAD_COUNT];
extern uint8_t pollKeys[256];
