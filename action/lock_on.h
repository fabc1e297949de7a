// Lock-on: grading the living enemy units by sight and distance, and the target markers.
#pragma once

// Grades every living unit: 1 on screen, 2 the nearest on screen within 6400, 3 that unit
// within 2000 (locked); remembers the locked unit and restarts its flash on a change.
void UpdateLockOn();
// Draws the marker over every living unit on screen, and the reticles, HP ring and
// distance readout over the graded ones.
void DrawTargetMarkers();
