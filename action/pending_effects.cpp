// Stand-in until the real routine lands.
#include "action/effects.h"

void DrawGroundRings() {}
