// Stand-in until the real routine lands.
#include "enemies/enemy_update.h"

void UpdateEnemies() {}
