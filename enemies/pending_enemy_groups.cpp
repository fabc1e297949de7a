// Stand-in until the real routine lands.
#include "enemies/enemy_groups.h"

void SpawnWaveEnemies() {}
void ClearCombatTables() {}
