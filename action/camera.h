// The camera of play and talk frames: the chase camera behind the heroine, the orbits of a
// boss's entrance and death, the circling of the opening talk, and the shake.
#pragma once

// One play frame of the camera: the mode of the current boss record, then the shake.
void UpdateGameplayCamera();
// Behind the heroine looking along +z, shake cleared.
void ResetCameraBehindPlayer();
// The same with the chase camera's last yaw (the end of a boss's entrance).
void RestoreCameraBehindPlayer();
// Mode 1: circles the boss at the given radius and height.
void OrbitCameraAroundBoss(double radius);
// Modes 2 and 4: the orbit of a boss's death, driven by its state timer (mode 4 only turns).
void OrbitCameraByBossTimer();
// Talk frames: circles the arena centre, then the shake.
void OrbitCameraDuringIntroTalk();
// One step of a running shake; ends it on its tenth frame.
void ApplyCameraShake();
// Starts a shake of this strength, remembering the pitch to restore.
void StartCameraShake(float strength);
