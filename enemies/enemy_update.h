// The enemy update.
#pragma once

void UpdateEnemies();
