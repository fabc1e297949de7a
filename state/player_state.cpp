/*
 * Defines the heroine, camera, score, combo and lock-on globals, and two resets that start a run,
 * stage or retry. PlacePlayerAtStart sets position, heading and camera. ResetPlayerMotion sets the
 * motion, jump, dash and vital state. Neither resets what the other sets, so a full start calls
 * both.
 */
#include "state/player_state.h"

Vector3 playerPos;
Vector3 previousPlayerPos;
double playerHeading;
float relativeHeading;
float playerSpeed;
float playerVerticalSpeed;
float platformRiseSpeed;
int32_t fallCounter;
int32_t jumpState;
int32_t dashState;
int32_t dashStateAge;
float playerStamina;
float playerHp;
int32_t playerState;
int32_t playerStateAge;
int32_t playerMotion;
double playerMotionTime;
int32_t meleeStep;
int32_t meleeFrame;
int32_t cheeseStock;
int32_t cheeseCooldown;
int32_t itemGauge;
// Auto-aim starts on; the unset globals here start at zero.
uint8_t autoAim = 1;
int32_t edgeAxis;
int32_t shotEnableWord;
int32_t damageFlashAge;
uint8_t noDamageThisStage;
int32_t aimToggleAge;
double particleSpeed;

ObjectHandle playerMotionModels[PLAYER_MOTION_COUNT];
ObjectHandle playerAnimSources[PLAYER_MOTION_COUNT];
int32_t playerMotionAttach[PLAYER_MOTION_COUNT];
float playerMotionLength[PLAYER_MOTION_COUNT];

Vector3 cameraPos;
double cameraYaw;
double cameraPitch;
double savedCameraYaw;
int32_t shakeActive;
int32_t shakeAge;
float shakeStrength;
float shakeSavedPitch;
float nearClip;
float farClip;

int32_t score;
int32_t killCount;
int32_t comboCount;
int32_t comboDisplayAge;
int32_t bestCombo;
int32_t bestComboRun;
int32_t comboBonusTotal;
int32_t itemsCollected;
int32_t stageScore;
int32_t bossTime;
int32_t spawnedEnemyTotal;
uint8_t eliminatedAllThisStage;

int32_t comboDigitsShown[COMBO_DIGIT_COUNT];

// The run starts with no target locked, marked by these sentinels.
int32_t lockedGroup = NO_LOCKED_GROUP;
int32_t lockedUnit = NO_LOCKED_UNIT;
int32_t lockFlashAge;

int32_t pauseDebounce;

void PlacePlayerAtStart() {
  // The camera sits 1000 back along z and 500 above her, which is the chase position for yaw half
  // pi.
  playerPos = Vector3{12800, 200, 6400};
  playerHeading = HALF_PI_D;
  cameraYaw = HALF_PI_D;
  cameraPitch = 0;
  cameraPos = Vector3{12800, 700, 5400};
  // The strength goes back to 1 and the shake is stopped, so the first hit of the stage starts
  // from a still camera.
  shakeStrength = 1;
  shakeActive = 0;
  shakeAge = 0;
  // The play's view range, from 200 to 51200 (twice the arena side).
  farClip = 51200;
  nearClip = 200;
}

// Leaves position, heading and camera alone; only the motion, jump, dash, fall, melee and vital
// state are reset.
void ResetPlayerMotion() {
  fallCounter = 0;
  meleeStep = 0;
  meleeFrame = 0;
  dashState = 0;
  playerMotionTime = 0;
  playerState = PLAYER_NORMAL;
  playerStateAge = 0;
  playerMotion = 0;
  jumpState = 0;
  dashStateAge = 0;
  // Stamina and HP both go back to their full value of 100.
  playerStamina = 100;
  playerSpeed = 0;
  playerHp = 100;
}
