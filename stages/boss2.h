// Boss 2, the giant with two arms: its spawn-and-draw step, its update step and the skeleton
// step that places its head, arm roots, elbows and arm bones.
#pragma once

// Boss 2's moving parts in bossParts. The elbows are positions only and are not drawn.
enum Boss2Part : int {
  BOSS2_BODY = 0,
  BOSS2_RIGHT_HAND = 1,
  BOSS2_RIGHT_FOREARM = 2,  // anchored at the hand, pointing at the elbow
  BOSS2_RIGHT_ELBOW = 3,
  BOSS2_RIGHT_UPPER_ARM = 4,  // anchored at the arm root, pointing at the elbow
  BOSS2_LEFT_HAND = 5,
  BOSS2_LEFT_FOREARM = 6,
  BOSS2_LEFT_ELBOW = 7,
  BOSS2_LEFT_UPPER_ARM = 8,
  BOSS2_PART_COUNT = 9,
};

void SpawnAndDrawBoss2();
void UpdateBoss2();
// Sway, body and head turn, head on the body, arm roots, both two-bone arms with the drift
// of an unreachable hand, and the body's walk toward the heroine.
void UpdateBoss2Skeleton();
