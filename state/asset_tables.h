// The game's asset tables: every loaded picture, sound and model is kept here as a kit
// handle (-1 when its load failed). The sound tables live in state/sound_state.h.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr int ENEMY_MODEL_COUNT = 16;
constexpr int LIGHTNING_FRAME_COUNT = 48;
constexpr int CIRCLE_FRAME_COUNT = 15;
constexpr int SNAPSHOT_SCREEN_COUNT = 7;
constexpr int PAD_BASELINE_COUNT = 16;

// Common pictures and models (loaded at boot and by every full reload).
extern ObjectHandle dotWhiteImage;
extern ObjectHandle skirtImage;
extern ObjectHandle resultsShadowImage;
extern ObjectHandle stageClearImage;
extern ObjectHandle stageNumberImages[6];
extern ObjectHandle totalScoreImage;
extern ObjectHandle newRecordImage;
extern ObjectHandle rankBarImage;
extern ObjectHandle rankImages[5];
extern ObjectHandle hudImages[18];
extern ObjectHandle hitsImage;
extern ObjectHandle popupDigitImages[10];
extern ObjectHandle logoImage;
extern ObjectHandle pushPromptImage;
extern ObjectHandle makerLogoImage;
extern ObjectHandle noticeSplashImage;
extern ObjectHandle titleMenuImages[6];
extern ObjectHandle optionImages[22];
extern ObjectHandle talkFacesLeft[8];
extern ObjectHandle talkFacesRight[8];
extern ObjectHandle gameOverImage;
extern ObjectHandle talkItemImages[9];
extern ObjectHandle enemyModels[ENEMY_MODEL_COUNT];
extern ObjectHandle endPictureImage;
extern ObjectHandle trophyImages[10];
// The boot picture "kirakira" of the sparkle bursts; the eliminated notice starts with it too.
extern ObjectHandle sparkleImage;

// Pictures and models every stage loads.
extern ObjectHandle siteImage;
extern ObjectHandle backscreenImage;
extern ObjectHandle getReadyImage;
extern ObjectHandle getStartImage;
extern ObjectHandle warningImage;
extern ObjectHandle gaugeImage;
extern ObjectHandle fieldMeshImage;
extern ObjectHandle backCircleImage;
extern ObjectHandle talkBoxImage;
extern ObjectHandle noTargetImage;
extern ObjectHandle cheeseImage;
extern ObjectHandle cheeseGainImage;
extern ObjectHandle eliminatedAllImage;
extern ObjectHandle floorTextureImage;
extern ObjectHandle blockTextureImage;
extern ObjectHandle bombTextureImage;
extern ObjectHandle dangerZoneImage;
extern ObjectHandle effectImages[16];
extern ObjectHandle fieldTileImage;
extern ObjectHandle fieldRedImage;
extern ObjectHandle radarCameraImage;
extern ObjectHandle shadowImage;
extern ObjectHandle bulletImage;
extern ObjectHandle squareFrameImage;
extern ObjectHandle targetLockImage;
extern ObjectHandle targetLock2Image;
extern ObjectHandle vitalCircleImages[2];
extern ObjectHandle circleFrames[CIRCLE_FRAME_COUNT];
extern ObjectHandle lightningFrames[LIGHTNING_FRAME_COUNT];
extern ObjectHandle magicCircleModel;
extern ObjectHandle shardModel;
extern ObjectHandle pyramidModel;
// The picture of the expanding rings; no loader fills it.
extern ObjectHandle expandingRingImage;

// Tables of the stage loaders.
extern ObjectHandle playerModel;
extern ObjectHandle bossBaseModels[7];
extern ObjectHandle enemyAnimSources[ENEMY_MODEL_COUNT];
extern int32_t enemyAnimIndex[ENEMY_MODEL_COUNT];
extern float enemyAnimLength[ENEMY_MODEL_COUNT];
extern ObjectHandle enemyTextures[16];
extern ObjectHandle decorTextures[16];
extern ObjectHandle decorPlaneModels[8];
extern ObjectHandle floorPlaneModel;
extern ObjectHandle chainPlaneModel;
extern ObjectHandle effectPlaneModels[2];
extern ObjectHandle starsModel;
extern ObjectHandle recoverRingModel;
extern ObjectHandle propModels[16];
extern ObjectHandle backdropModel;
extern ObjectHandle backdropImage;
extern ObjectHandle crossingTextures[5];
extern ObjectHandle railTexture;
extern ObjectHandle snowTextures[2];
// Models of field-object kinds that no loader fills; drawing an empty slot does nothing.
extern ObjectHandle orbModel;
extern ObjectHandle pillarModel;
extern ObjectHandle strikeModel;
extern ObjectHandle domeModel;

// Work screens: the last frame of each cleared stage, for the results screen.
extern ObjectHandle snapshotScreens[SNAPSHOT_SCREEN_COUNT];

// Colours made at boot.
extern uint32_t colourWhite;
extern uint32_t colourBlue;

// Key-configuration baselines: pads and keyboard as they were when the capture opened.
extern Kit::PadRawState padBaselines[PAD_BASELINE_COUNT];
extern uint8_t keyBaseline[256];
