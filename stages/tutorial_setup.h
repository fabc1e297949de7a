// The tutorial's own counterparts of a stage's set-up: its reset, its reduced stage-1 asset
// set with the tutorial pictures, and the stage-1 scenery closed in by four pulsing walls.
#pragma once

// The play state at the tutorial's start: the stage reset's steps with the tutorial's
// differences (no boss, the fog colour set but off, the heroine immune for a moment, three
// cheeses, the stage-1 ambience playing).
void ResetTutorialState();
// The player model in the foreground, then the tutorial pictures and the stage-1 share in
// the background behind the loading screen.
void LoadTutorialAssets();
// Once per play and talk frame, right after the camera.
void DrawTutorialScenery();
