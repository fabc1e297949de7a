// The camera: chase, boss orbits, talk orbit and shake.
#pragma once

// Starts a shake of the given strength (restarting any shake that runs).
void StartCameraShake(float strength);
