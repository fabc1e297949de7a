// The three bosses as the shared life cycle alone, until their own moves are written:
// each spawns on its frame, makes its entrance, stands through the fight with its HP bar,
// and is defeated when its hit points run out or its time is up.
#include "stages/boss1.h"
#include "stages/boss2.h"
#include "stages/boss3.h"
#include "stages/boss_framework.h"

void SpawnAndDrawBoss1() { SpawnAndDrawFrameworkBoss(0); }
void UpdateBoss1() { UpdateFrameworkBoss(0); }
void SpawnAndDrawBoss2() { SpawnAndDrawFrameworkBoss(1); }
void UpdateBoss2() { UpdateFrameworkBoss(1); }
