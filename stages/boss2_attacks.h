// Boss 2's moves: the hand slams, the head drops, the dazes and the starters of its bullet
// emitters. The update step of stages/boss2.h dispatches the moves by state.
#pragma once

// Hand slams: phase 1 (states 2 and 3), phase 2 (6 and 7) and the final phase (12, the
// hand chosen by the slam counter).
void UpdateBoss2RightHandSlam();
void UpdateBoss2LeftHandSlam();
void UpdateBoss2RightHandSlamPhase2();
void UpdateBoss2LeftHandSlamPhase2();
void UpdateBoss2RightHandSlamFinal();
void UpdateBoss2LeftHandSlamFinal();

// The head falls off the body and hops after the heroine (states 4 and 8).
void UpdateBoss2HeadDrop();
void UpdateBoss2HeadDropPhase2();

// The head floats back onto the body under dazed stars while minions drop (states 5 and 9).
void UpdateBoss2HeadDazed();
void UpdateBoss2HeadDazedPhase2();

// One emitter each (a one-unit enemy group); a full enemy-group table drops it.
void SpawnBoss2SkullShot();        // a three-bullet volley from under the head
void SpawnBoss2RightHandImpact();  // a ring of 32 bullets ahead of the right hand
void SpawnBoss2LeftHandImpact();   // the same ahead of the left hand
void SpawnBoss2HeadDropImpact();   // eight homing bullets from the ground under the head
