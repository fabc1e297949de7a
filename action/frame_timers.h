// The frame timers: every frame counter of the game is advanced here, at the end of a
// frame; other code only reads the counters or sets them back.
#pragma once

// The full pass, after every play frame of a stage or the tutorial.
void AdvanceFrameTimers();
// The reduced pass, after talk, intro, outro and pause frames; it also wraps frameCounter.
void AdvanceCutsceneTimers();
