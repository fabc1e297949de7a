// Enemy groups and wave spawning.
#pragma once

void SpawnWaveEnemies();
// Frees every enemy group and bullet group.
void ClearCombatTables();
