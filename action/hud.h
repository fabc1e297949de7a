// The head-up display: arena walls, damage flash, sight, bust, bars, cheese, combo counter,
// start banners, boss warning and bars; then the radar and the score line.
#pragma once
#include <cstdint>

// Digit pictures (0-9, 10 for none) last shown for the ones, tens and hundreds of the combo
// counter; they stay on screen while the paid combo fades.
extern int32_t comboDigitsShown[3];

// The glowing arena walls and the 2D HUD over the picture.
void DrawArenaWallsAndHud();
// The radar with the enemy count (chase camera only) and the score line.
void DrawRadarAndScore();
