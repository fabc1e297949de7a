// The tutorial's field: the reset, the loader and the scenery. Each is built from the steps
// of its stage counterpart; only the differences are written out here.
#include "platform/text.h"
#include "services/game_kit.h"
#include "stages/tutorial_setup.h"

#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/system.h"
#include "stages/common_assets.h"
#include "stages/scenery.h"
#include "stages/stage_assets.h"
#include "stages/stage_setup.h"
#include "state/asset_tables.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "state/tutorial_state.h"

namespace {


// The four walls on the arena's edges: position and rotation.
struct Wall {
  Vector3 pos;
  Vector3 rotation;
};
constexpr Wall kWalls[] = {
    {{12800, 0, 25600}, {-HALF_PI_F, 0, 0}},
    {{12800, 0, 0}, {HALF_PI_F, 0, 0}},
    {{0, 0, 12800}, {0, 0, -HALF_PI_F}},
    {{25600, 0, 12800}, {0, 0, HALF_PI_F}},
};

struct PictureLoad {
  const char* path;
  ObjectHandle* slot;
};
constexpr PictureLoad kTutorialPictures[] = {
    {"Vyk/img/Tutorial/sucsess.png", &successImage},
    {"Vyk/img/Tutorial/tuto_sutamina.png", &tutorialHintImages[0]},
    {"Vyk/img/Tutorial/tuto_site.png", &tutorialHintImages[1]},
    {"Vyk/img/Tutorial/tuto_item.png", &tutorialHintImages[2]},
    {"Vyk/img/Tutorial/tuto_cheese.png", &tutorialHintImages[3]},
};

// No boss comes: the record is only put at rest. Its hit points and part counter stay.
void ResetTutorialBoss() {
  BossRecord& boss = bossRecords[0];
  boss.active = 0;
  boss.state = 0;
  boss.bossFrame = 0;
  boss.cameraMode = 0;
  ResetLockOn();
}

}  // namespace

void ResetTutorialState() {
  PlacePlayerAndCamera();
  tutorialStep = 0;
  taskSucceeded = 0;
  successAge = 0;

  ResetLighting();
  // The fog's colour and range are set, but it stays off.
  fogStart = 6400;
  fogEnd = 12800;
  GameKit::EnableFog(0);
  GameKit::SetFogRgb(96, 96, 127);
  GameKit::SetFogRange(6400, 12800);

  ResetPlayerAndScoreKeepingAimCheeseAndSpawns();
  playerStateAge = 200;  // no blinking immunity at the start
  score = 0;
  autoAim = 1;
  cheeseStock = 3;
  stageIndex = 0;

  ResetTutorialBoss();
  ClearPlayerEffectPools();
  ClearFieldAndEnemyPools();
  PlaceStage1Decorations();
  // The hint slots are cleared on the opening talk's first frame.
  ResetTalkWindow();
  stageCleared = 0;
  AttachPlayerBossAndEnemyMotions();

  // The stage-1 ambience plays through the whole tutorial.
  SetMusicLoopStarts(13636, 10909, 20454);
  fadeLevel = 100;
  musicSlot = MUSIC_STAGE_AMBIENCE;
  fadeActive = 0;
  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(1);
}

void LoadTutorialAssets() {
  Kit::SetBackgroundLoading(0);
  LoadPlayerModelAndMotions();

  Kit::SetBackgroundLoading(1);
  // The stage set's release leaves these alone: the last run's go here, so playing the
  // tutorial again and again from the options does not pile them up (a handle already gone
  // is refused harmlessly).
  for (const PictureLoad& p : kTutorialPictures) {
    GameKit::ReleaseHandle(*p.slot);
    *p.slot = GameKit::LoadImageFile(p.path);
  }
  LoadCommonStageHudImages();
  LoadStage1DecorTextures();
  LoadCommonStageEffectsAndMotions(false);
  LoadStage1FieldOfTutorial();

  Kit::SetBackgroundLoading(0);
  GameKit::SelectRenderTarget(-2);
  Kit::SetDefaultFontSize(16);
  ShowStageLoadingScreen(false);
}

void DrawTutorialScenery() {
  DrawSkyBackdrop(0.0f);
  for (int i = 0; i < FIELD_DECOR_COUNT; ++i) GameKit::SetModelTextureFilter(decorPlaneModels[i % 8], 0, 0);
  // Each slot's picture is set as it is drawn, so a change of a slot's texture shows at once.
  DrawMeadowDecorations(true);
  DrawArenaEffects(2);

  // The walls pulse with the floor grid; their picture is not semi-transparent.
  SetPulsingGridLook(0);
  for (const Wall& wall : kWalls) {
    GameKit::SetModelPosition(floorPlaneModel, wall.pos);
    GameKit::SetModelScale(floorPlaneModel, Vector3{19200, 0, 19200});
    GameKit::SetModelRotationXYZ(floorPlaneModel, wall.rotation);
    GameKit::DrawModel(floorPlaneModel);
  }
}
