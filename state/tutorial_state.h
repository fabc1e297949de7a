// The tutorial's task state and its pictures.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr int TUTORIAL_TASK_CHECK_COUNT = 4;
constexpr int TUTORIAL_HINT_COUNT = 4;

extern int32_t tutorialStep;      // the current task; 0 until the opening talk ends
extern uint8_t taskSucceeded;     // 1 from a success until its picture has run
extern int32_t successAge;        // play frames since the last success or the reset
extern uint8_t taskChecks[TUTORIAL_TASK_CHECK_COUNT];  // latched sub-conditions
extern ObjectHandle successImage;
// 0 stamina gauge, 1 sight, 2 items, 3 cheese.
extern ObjectHandle tutorialHintImages[TUTORIAL_HINT_COUNT];
