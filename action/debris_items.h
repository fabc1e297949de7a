// What a defeated enemy leaves behind: a burst of spinning shards, a flash ring and a drop
// of eight pickup items that scatter, bounce, home in on the player and shed sparkles.
#pragma once

// One frame: at most one dying unit turned into effects, debris and items moved, then drawn.
void UpdateDebrisAndItems();
// One frame of the items' sparkles: spawn, move, draw.
void UpdateDrawItemSparkles();
