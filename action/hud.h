// The head-up display: arena walls, damage flash, sight, bust, bars, cheese, combo counter,
// start banners, boss warning and bars; then the radar and the score line.
#pragma once

// The glowing arena walls and the 2D HUD over the picture.
void DrawArenaWallsAndHud();
// The radar with the enemy count (chase camera only) and the score line.
void DrawRadarAndScore();

// A screen coordinate or strength from a float: NaN gives 0 and values beyond the int
// range stop at its ends, so a unit far off to the side never overflows the conversion.
int ToScreenInt(double value);
