// Enemy groups and wave spawning.
#pragma once

// Empties every enemy group and unit, every bullet group and every player shot.
void ClearCombatTables();
