/*
 * Defines the tutorial's task state and pictures, with the picture handles starting at -1.
 */
#include "state/tutorial_state.h"

int32_t tutorialStep;
uint8_t taskSucceeded;
int32_t successAge;
uint8_t taskChecks[TUTORIAL_TASK_CHECK_COUNT];
ObjectHandle successImage = -1;
ObjectHandle tutorialHintImages[TUTORIAL_HINT_COUNT] = {-1, -1, -1, -1};
