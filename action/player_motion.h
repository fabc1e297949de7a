// The heroine's control and motion: the per-frame update of play frames, the input-free
// step of talk frames, the two turning rules, the dash and dodge, and her model.
#pragma once
#include <string>

#include "state/combat_pools.h"

// The player's motion files, one per motion from MOTION_STAND to MOTION_STAND_UP.
constexpr int PLAYER_MOTION_FILE_COUNT = 22;
// The path of motion file i (empty outside 0..21).
std::string PlayerMotionFilePath(int index);

// One play frame: actions masked by her state, cheese, item gauge, dash, turning, jump,
// melee start, speed decay, gravity, floor and arena edges, then her model.
void UpdatePlayer();
// Talk frames: base motion, speed decay, gravity, floor and edges, then her model.
void StepPlayerPhysics();
// Running and turning by the move actions under automatic aim (eases toward the target).
void TurnPlayerAutoAim();
// The same under manual aim (fixed turn steps).
void TurnPlayerFreeAim();
// Starts the dash burst, moves it on to the sustained dash, runs out of stamina.
void StartDash();
// One frame of the dash states, stamina recovery and the dash's fine steering.
void UpdateDashStates();
// Draws her floor shadow and the current motion model.
void PlacePlayerModel();

// The first unit (groups in table order, then slots) of an active group whose lock state is
// at least minLock and, when living is set, whose state is 1 or more; null when none.
EnemyUnit* FindLockedUnit(int minLock, bool living);
