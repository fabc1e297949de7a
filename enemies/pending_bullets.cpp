// Stand-in until the real routine lands.
#include "enemies/bullets.h"

void UpdateBulletGroups() {}
void MoveDrawAndReclaimBullets() {}
