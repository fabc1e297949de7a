// Scalars and tables shared by the whole game; they live for the whole run.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

extern uint8_t keyState[256];
extern int32_t frameCounter;
extern int32_t stageIndex;

extern Binding bindings[ACTION_COUNT];
extern int32_t heldActionBits;
extern int32_t actionBits;
