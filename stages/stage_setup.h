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

// The steps of the stage reset that the tutorial's own reset shares.
// Where the heroine and the camera stand when a stage begins.
void PlacePlayerAndCamera();
// A plain light from straight above.
void ResetLighting();
// The heroine, gauges and score counters, all but the aim-toggle and cheese clocks and the
// count of spawned enemies.
void ResetPlayerAndScoreKeepingAimCheeseAndSpawns();
// The stage's score, combo, boss time, kill and item tallies back to their start.
void ResetStageTallies();
// No target locked.
void ResetLockOn();
// The heroine's shots, hit sparks and the effect pools of the play, with the ten banners.
void ClearPlayerEffectPools();
// Field objects, props, enemies, bullets, debris, items and the rising lights.
void ClearFieldAndEnemyPools();
// The talk window closed, its line and text cleared, both portraits slid out.
void ResetTalkWindow();
// Animation 0 of each loaded motion attached: the heroine's, the current boss's and the
// enemy kinds'.
void AttachPlayerBossAndEnemyMotions();
// Loop starts of the ambience, stage theme and boss theme (ms); a negative value leaves
// that track alone.
void SetMusicLoopStarts(int ambience, int theme, int boss);
// The meadow pictures far below the stage-1 floor, at random places.
void PlaceStage1Decorations();
