/*
 * Defines the raw pad states and the keyboard snapshot that action polling reads.
 */
#include "state/input_state.h"

Kit::PadRawState padStates[POLLED_PAD_COUNT];
uint8_t pollKeys[256];
