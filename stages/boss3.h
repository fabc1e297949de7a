// Boss 3, the burrowing worm: its draw step (which begins with its spawn) and its update step,
// the body and movement steps its attack timelines are built from, and the head trail.
//
// The head is the boss record; bossParts[0] is the root in or under the sand and parts 1 to
// 15 are the segments between root and head (1 next to the root, 15 next to the head).
#pragma once

// The sounds of the worm's moves.
enum Boss3Sound {
  BOSS3_SOUND_RUMBLE = 21,        // underground
  BOSS3_SOUND_BURST_OUT = 23,     // out of the sand into a coil
  BOSS3_SOUND_DIVE = 24,          // dives, surfaces or changes phase
  BOSS3_SOUND_BLAST_STRIKE = 25,  // a sand blast strikes
  BOSS3_SOUND_BLAST_BURST = 26,   // a sand blast bursts
  BOSS3_SOUND_LOB = 27,           // lobbed shots
};

// The entry points the stage loop calls every play frame.
void DrawBoss3();
void UpdateBoss3();
void SpawnBoss3();

// The root's pitch, a slow sway with a period of 120 frames.
double Boss3RootSway();
// The standing worm: the root sways and turns to the heroine, the head rides on it and the
// segments hang between them.
void UpdateBoss3Body();

// One frame of each move the timelines combine; k is the head-trail phase of the frame.
void MoveBoss3PullBack();
void MoveBoss3BurrowCharge(int k);
void MoveBoss3BurrowTrail(int k);
void TurnBoss3ToPlayerUnderground();
void TurnBoss3ToCentreUnderground();
void SpinBoss3Coil();
void SpinBoss3CoilWithBob();

// A sand blast keyed to the state timer value a: called every frame, it acts only in the 21
// frames from a on.
void TriggerBoss3SandBlast(int a);
// Removes the boss's radar unit (every group of pattern 100) while the worm is underground.
void ClearPattern100Groups();

// Emitters and floor zones started at the head.
void SpawnBoss3RandomBurst();
void SpawnBoss3LobbedRing();
void SpawnBoss3DangerZones();

// The head trail, boss3HeadTrail: a ring of the head's recent positions written backwards,
// one entry per timeline frame.
// The trail phase k of a frame with state timer t: t up to 300, then 1..300 round again.
int Boss3TrailPhase(int t);
// Where a frame of phase k writes the head (-1: a phase-0 frame writes nothing).
int Boss3TrailWriteIndex(int k);
// Where the head of n frames ago is, seen from a frame of phase k.
int Boss3TrailIndex(int k, int n);

// Into a fighting state: the state with both clocks at 0, the head's motion, its
// underground speed and a sound request (0 for none).
void EnterBoss3State(int state, int modelSlot, float speed, int sound);
