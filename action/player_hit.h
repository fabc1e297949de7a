// The heroine's hit and down states: stagger, knock-back (flying, lying, getting up) and the
// down sequence that ends in the retry menu.
#pragma once

// Player state values.
enum PlayerStateValue : int {
  PLAYER_NORMAL = 0,
  PLAYER_STAGGER = 1,
  PLAYER_KNOCKBACK = 5,
  PLAYER_FLYING_BACK = 6,
  PLAYER_GETTING_UP = 7,
  PLAYER_DOWN = 8,
  PLAYER_FADING_OUT = 9,
};

// One play frame of the hit and down states; false once the down sequence has finished
// (the stage loop then opens the retry menu).
bool UpdatePlayerDownState();
