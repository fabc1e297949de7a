// The bosses' states (BossRecord::state), one enumeration per boss. Every boss starts in
// its entrance and goes on to its first fighting state; 0 is a boss not on the field.
#pragma once

// The states every boss shares.
enum BossSharedState : int {
  BOSS_ENTRANCE_STATE = 1,
  BOSS_FIGHT_STATE = 2,
};

// Boss 1, the roller.
enum Boss1State : int {
  BOSS1_ENTRANCE = BOSS_ENTRANCE_STATE,
  BOSS1_ROLLING = BOSS_FIGHT_STATE,
  BOSS1_PAUSING = 3,
  BOSS1_CHARGING = 4,
  BOSS1_CHASING = 7,
  BOSS1_DEFEAT = 8,
  BOSS1_TIME_UP = 9,
};

// Boss 2, the giant with two arms.
enum Boss2State : int {
  BOSS2_RIGHT_SLAM = BOSS_FIGHT_STATE,
  BOSS2_LEFT_SLAM = 3,
  BOSS2_HEAD_DROP = 4,
  BOSS2_HEAD_DAZED = 5,
  BOSS2_RIGHT_SLAM_PHASE2 = 6,
  BOSS2_LEFT_SLAM_PHASE2 = 7,
  BOSS2_HEAD_DROP_PHASE2 = 8,
  BOSS2_HEAD_DAZED_PHASE2 = 9,
  BOSS2_FINAL_PHASE = 12,
  BOSS2_DEFEAT = 20,
  BOSS2_TIME_UP = 21,
};

// Boss 3, the worm: it stands between its phases, before and after losing half its hit points.
enum Boss3State : int {
  BOSS3_STANDING = BOSS_FIGHT_STATE,
  BOSS3_PHASE1 = 3,
  BOSS3_PHASE2 = 4,
  BOSS3_STANDING_AFTER_HALF = 5,
  BOSS3_DAZED = 6,
  BOSS3_PHASE3 = 7,
  BOSS3_FINAL_PHASE = 8,
  BOSS3_DEFEAT = 20,
  BOSS3_TIME_UP = 21,
};
