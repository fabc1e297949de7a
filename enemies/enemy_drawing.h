// Enemy drawing: every living unit with its group's model kind. The units of one kind share
// one model instance, re-posed and re-tinted for each unit in table order.
#pragma once

// Once per play frame after the enemy update: the ground rings of the entries, then the
// units.
void DrawEnemies();
