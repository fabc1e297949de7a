// The rod's melee chain (three swing-and-hold pairs and a rising finisher), its glowing
// slash arcs, and the lunge toward the locked target.
#pragma once

// Steps of the chain: swings 1, 3, 5 and the finisher 7; 2, 4, 6 wait for the next press.
constexpr int MELEE_FINISHER = 7;
// A press continues the chain between these frames of the previous step.
constexpr int MELEE_WINDOW_FIRST = 13;
constexpr int MELEE_WINDOW_LAST = 44;

// One frame of the chain; called by UpdatePlayer while a step runs.
void UpdateMeleeChain();
// Adds this frame's trail points and draws every arc; called by UpdatePlayer each frame.
void UpdateSlashArcs();
// During a step's first frames, pulls the heroine toward the locked unit.
void LungeTowardTarget();
