// Enemy drawing.
#pragma once

void DrawEnemies();
