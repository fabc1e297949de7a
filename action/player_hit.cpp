// The states a hurt leaves the heroine in. The combat pass sets state 1 (stagger), 5
// (knock-back, with the flight's speeds) or 8 (down); this walks them through their fixed
// motions and frame limits.
#include "action/player_hit.h"

#include "state/player_state.h"

namespace {

// A hurt that reaches this pass restarts the red flash and spoils the no-damage record.
void NoteHurt() {
  damageFlashAge = 0;
  noDamageThisStage = 0;
}

void EnterState(int state) {
  playerState = state;
  playerStateAge = 0;
}

}  // namespace

// By state, with t the frames spent in it.
bool UpdatePlayerDownState() {
  if (playerState == PLAYER_STAGGER) {
    // The stagger ends at once; the immunity window starts from this age 0.
    EnterState(PLAYER_NORMAL);
    NoteHurt();
    return true;
  }
  if (playerState == PLAYER_KNOCKBACK) {
    EnterState(PLAYER_FLYING_BACK);
    NoteHurt();  // then the flight's first step below
  }
  const int t = playerStateAge;
  switch (playerState) {
    case PLAYER_FLYING_BACK:
      if (playerPos.y >= 201.0f && t <= 120) {
        playerMotion = MOTION_BLOWN_OFF;
      } else {
        // Down on the floor (or in the air too long): lie, then get up.
        playerMotion = MOTION_DEAD;
        if (t > 60) EnterState(PLAYER_GETTING_UP);
      }
      return true;
    case PLAYER_GETTING_UP:
      playerMotion = t > 60 ? MOTION_STAND_UP : MOTION_DEAD;
      if (t > 105) EnterState(PLAYER_NORMAL);
      return true;
    case PLAYER_DOWN:
      playerMotion = MOTION_DYING;
      if (t > 120) {
        EnterState(PLAYER_FADING_OUT);
        damageFlashAge = 0;
        playerMotion = MOTION_DEAD;
      }
      return true;
    case PLAYER_FADING_OUT:
      playerMotion = MOTION_DEAD;
      return t <= 64;
    default:
      return true;
  }
}
