/*
 * Defines the key snapshot, the frame and stage counters, and the action bindings and bit words.
 */
#include "state/shared_state.h"

uint8_t keyState[256];
int32_t frameCounter;
int32_t stageIndex;

Binding bindings[ACTION_COUNT];
int32_t heldActionBits;
int32_t actionBits;
