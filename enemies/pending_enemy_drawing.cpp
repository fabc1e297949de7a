// Stand-in until the real routine lands.
#include "enemies/enemy_drawing.h"

void DrawEnemies() {}
