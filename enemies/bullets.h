// Enemy bullets.
#pragma once

void UpdateBulletGroups();
void MoveDrawAndReclaimBullets();
