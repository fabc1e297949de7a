// The heroine's hit and down states: stagger, knock-back (flying, lying, getting up) and the
// down sequence that ends in the retry menu.
#pragma once

// One play frame of the hit and down states; false once the down sequence has finished
// (the stage loop then opens the retry menu).
bool UpdatePlayerDownState();
