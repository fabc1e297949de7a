// The stage screens the shell enters: the tutorial and the three stages, each returning its
// scene result. The story and the options reach them through this table, which holds the
// stages' own entries; a test puts screens of its own in their place.
#pragma once

struct StageEntries {
  int (*tutorial)();
  int (*stage1)();
  int (*stage2)();
  int (*stage3)();
};

extern StageEntries stageEntries;
