// The heroine, the camera, score and lock-on: plain globals for the whole run.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr float ARENA_SIZE = 25600.0f;
constexpr float PLAYER_GROUND_Y = 200.0f;
constexpr int32_t NO_LOCKED_GROUP = 129;
constexpr int32_t NO_LOCKED_UNIT = 33;
constexpr int PLAYER_MOTION_COUNT = 32;
constexpr int COMBO_DIGIT_COUNT = 3;

// Player motions: indexes of playerMotionModels, playerMotionAttach and playerMotionLength.
enum PlayerMotion : int32_t {
  MOTION_STAND = 0,
  MOTION_WALK = 1,
  MOTION_ROLL = 2,
  MOTION_FALL = 3,
  MOTION_ATTACK1 = 4,
  MOTION_ATTACK2 = 5,
  MOTION_ATTACK3 = 6,
  MOTION_ATTACK4 = 7,
  MOTION_ATTACK1_WAIT = 8,
  MOTION_ATTACK2_WAIT = 9,
  MOTION_ATTACK3_WAIT = 10,
  MOTION_SHOT_BACK = 11,
  MOTION_SHOT_LEFT = 12,
  MOTION_SHOT_RIGHT = 13,
  MOTION_DASH = 14,
  MOTION_DASH_STOP = 15,
  MOTION_LANDING = 16,
  MOTION_SHOT = 17,
  MOTION_DYING = 18,
  MOTION_DEAD = 19,
  MOTION_BLOWN_OFF = 20,
  MOTION_STAND_UP = 21,
};

// The heroine's states (playerState). She steers, jumps, dashes and strikes only below
// PLAYER_KNOCKBACK; from PLAYER_DOWN on nothing hurts her any more.
enum PlayerStateValue : int32_t {
  PLAYER_NORMAL = 0,
  PLAYER_STAGGER = 1,
  PLAYER_KNOCKBACK = 5,
  PLAYER_FLYING_BACK = 6,
  PLAYER_GETTING_UP = 7,
  PLAYER_DOWN = 8,
  PLAYER_FADING_OUT = 9,
};

// Player.
extern Vector3 playerPos;
extern Vector3 previousPlayerPos;
extern double playerHeading;
extern float relativeHeading;
extern float playerSpeed;
extern float playerVerticalSpeed;
extern float platformRiseSpeed;
extern int32_t fallCounter;
extern int32_t jumpState;
extern int32_t dashState;
extern int32_t dashStateAge;
extern float playerStamina;
extern float playerHp;
extern int32_t playerState;
extern int32_t playerStateAge;
extern int32_t playerMotion;
extern double playerMotionTime;
extern int32_t meleeStep;
extern int32_t meleeFrame;
extern int32_t cheeseStock;
extern int32_t cheeseCooldown;
extern int32_t itemGauge;
extern uint8_t autoAim;
extern int32_t edgeAxis;
extern int32_t shotEnableWord;  // the player shots' enable word
extern int32_t damageFlashAge;
extern uint8_t noDamageThisStage;
extern int32_t aimToggleAge;
extern double particleSpeed;

// Player motions: model instances with their animation attached, attach indexes and lengths.
extern ObjectHandle playerMotionModels[PLAYER_MOTION_COUNT];
extern ObjectHandle playerAnimSources[PLAYER_MOTION_COUNT];
extern int32_t playerMotionAttach[PLAYER_MOTION_COUNT];
extern float playerMotionLength[PLAYER_MOTION_COUNT];

// Camera.
extern Vector3 cameraPos;
extern double cameraYaw;
extern double cameraPitch;
extern double savedCameraYaw;
extern int32_t shakeActive;
extern int32_t shakeAge;
extern float shakeStrength;
extern float shakeSavedPitch;
extern float nearClip;
extern float farClip;

// Score and combat counters.
extern int32_t score;
extern int32_t killCount;
extern int32_t comboCount;
extern int32_t comboDisplayAge;
extern int32_t bestCombo;
extern int32_t bestComboRun;
extern int32_t comboBonusTotal;
extern int32_t itemsCollected;
extern int32_t stageScore;
extern int32_t bossTime;
extern int32_t spawnedEnemyTotal;
extern uint8_t eliminatedAllThisStage;

// The HUD's combo digits last shown (ones, tens, hundreds; 0-9, or 10 for none).
extern int32_t comboDigitsShown[COMBO_DIGIT_COUNT];

// Lock-on.
extern int32_t lockedGroup;
extern int32_t lockedUnit;
extern int32_t lockFlashAge;

// Menus.
extern int32_t pauseDebounce;

// The start pose of a run, a stage and a boss retry: the heroine at (12800, 200, 6400)
// facing into the arena, the camera behind her, unshaken, with the play's clip range.
// Each start adds what else it resets.
void PlacePlayerAtStart();
// The heroine standing still at full HP and stamina: no fall, jump, dash, strike or hurt
// under way, her motion at its start.
void ResetPlayerMotion();
