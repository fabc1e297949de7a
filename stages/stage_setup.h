// The per-stage reset and the set-up each stage adds to it.
#pragma once

// Puts the player, camera, lighting, gauges, counters, the current stage's boss record and
// every pool back to their start values and attaches the loaded models' animations. The
// caller sets stageIndex first.
void ResetStageState();

// The heroine on her feet, still, with full hit points and stamina (the stage start and
// the retry from the boss share it).
void ResetPlayerMotionState();

// Stage 1 begins the run: its set-up also resets the run's score, stock and results.
void InitStage1();
// The set-ups of stages 2 and 3 (between their asset loader and their opening talk).
void SetUpStage2();
void SetUpStage3();
