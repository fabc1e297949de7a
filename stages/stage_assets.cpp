// Stage asset loaders. The player and boss models load in the foreground, since their
// duplicates need the loaded data; everything else goes to the kit's background loaders
// while the loading screen runs.
#include "stages/stage_assets.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "action/effects.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/system.h"
#include "services/kit_adapter.h"
#include "stages/common_assets.h"
#include "state/asset_tables.h"
#include "state/player_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

enum class Load { Image, Model, Music };

// One file of a stage's list and the table slot its handle goes to.
struct AssetLoad {
  const char* path;
  Load kind;
  ObjectHandle* slot;
};

constexpr const char* PLAYER_FILE = "Vyk/3D_models/Player/tirw_02h_animation_05.mv1";
constexpr const char* FLOOR = "Vyk/3D_models/Floor/floor_003.mv1";
constexpr const char* STARS = "Vyk/3D_models/Object/stars.mv1";
constexpr const char* MARBLE = "Vyk/3D_models/Enemies/Marbl.png";
constexpr const char* ATTACK_FX = "Vyk/3D_models/Enemies/attackFX.png";
constexpr const char* CUBE = "Vyk/3D_models/Enemies/Cube/Enemy_Cube_01.mv1";
constexpr const char* OCTAHEDRON = "Vyk/3D_models/Enemies/Octahedron/Enemy_Octahedron01.mv1";
constexpr const char* SPHERE = "Vyk/3D_models/Enemies/Sphere/Enemy_sphere01.mv1";
constexpr const char* WHEEL = "Vyk/3D_models/Enemies/Wheel/Enemy_wheel01.mv1";
constexpr const char* SPIDER = "Vyk/3D_models/Enemies/Spider/spider03b.mv1";
constexpr const char* SPIDER_WALK = "Vyk/3D_models/Enemies/Spider/spider03b_walk.mv1";
constexpr const char* GRAVE_ENEMY = "Vyk/3D_models/Enemies/Grave/grave02b.mv1";
constexpr const char* BACKDROP = "Vyk/3D_models/Backscreen/backscreen_001.mv1";

// The heroine's six talk faces, loaded by every stage into talkFacesLeft[0..5].
constexpr AssetLoad kTalkFaces[] = {
    {"Vyk/img/Talking/Tirwen/01_nomal.png", Load::Image, &talkFacesLeft[0]},
    {"Vyk/img/Talking/Tirwen/02_komari.png", Load::Image, &talkFacesLeft[1]},
    {"Vyk/img/Talking/Tirwen/03_bikkuri.png", Load::Image, &talkFacesLeft[2]},
    {"Vyk/img/Talking/Tirwen/04_nikkori.png", Load::Image, &talkFacesLeft[3]},
    {"Vyk/img/Talking/Tirwen/05_niko.png", Load::Image, &talkFacesLeft[4]},
    {"Vyk/img/Talking/Tirwen/06_maitta.png", Load::Image, &talkFacesLeft[5]},
};

// Pieces the stages' lists share, each in the order the stages load it.
constexpr AssetLoad kFirstEnemies[] = {
    {CUBE, Load::Model, &enemyModels[0]},
    {OCTAHEDRON, Load::Model, &enemyModels[1]},
    {SPHERE, Load::Model, &enemyModels[2]},
    {WHEEL, Load::Model, &enemyModels[3]},
};

constexpr AssetLoad kLaterEnemies[] = {
    {SPIDER, Load::Model, &enemyModels[4]},
    {GRAVE_ENEMY, Load::Model, &enemyModels[5]},
    {SPIDER_WALK, Load::Model, &enemyAnimSources[4]},
};

constexpr AssetLoad kEnemyTextures[] = {
    {MARBLE, Load::Image, &enemyTextures[0]},
    {ATTACK_FX, Load::Image, &enemyTextures[1]},
};

// The floor and the eight decoration planes, separate loads of one plane file.
constexpr AssetLoad kFloorPlanes[] = {
    {FLOOR, Load::Model, &floorPlaneModel},
    {FLOOR, Load::Model, &decorPlaneModels[0]},
    {FLOOR, Load::Model, &decorPlaneModels[1]},
    {FLOOR, Load::Model, &decorPlaneModels[2]},
    {FLOOR, Load::Model, &decorPlaneModels[3]},
    {FLOOR, Load::Model, &decorPlaneModels[4]},
    {FLOOR, Load::Model, &decorPlaneModels[5]},
    {FLOOR, Load::Model, &decorPlaneModels[6]},
    {FLOOR, Load::Model, &decorPlaneModels[7]},
};

// The chain plane and the dazed stars; then the two ground-effect planes.
constexpr AssetLoad kChainAndStars[] = {
    {FLOOR, Load::Model, &chainPlaneModel},
    {STARS, Load::Model, &starsModel},
};
constexpr AssetLoad kGroundEffectPlanes[] = {
    {FLOOR, Load::Model, &effectPlaneModels[0]},
    {FLOOR, Load::Model, &effectPlaneModels[1]},
};

constexpr AssetLoad kBackdrop[] = {{BACKDROP, Load::Model, &backdropModel}};

constexpr AssetLoad kStage1Decor[] = {
    {"Vyk/img/back/velden_m_000.png", Load::Image, &decorTextures[0]},
    {"Vyk/img/back/velden_m_001.png", Load::Image, &decorTextures[1]},
    {"Vyk/img/back/velden_m_002.png", Load::Image, &decorTextures[2]},
    {"Vyk/img/back/velden_m_003.png", Load::Image, &decorTextures[3]},
    {"Vyk/img/back/velden_m_004.png", Load::Image, &decorTextures[4]},
    {"Vyk/img/back/velden_m_005.png", Load::Image, &decorTextures[5]},
    {"Vyk/img/back/velden_m_006.png", Load::Image, &decorTextures[6]},
    {"Vyk/img/back/velden_m_007.png", Load::Image, &decorTextures[7]},
};

constexpr AssetLoad kStage1Boss[] = {
    {"Vyk/3D_models/Boss/Boss01/Big_sphere_anim_01.mv1", Load::Model, &bossRecords[0].animSources[0]},
};

constexpr AssetLoad kStage1Sky[] = {{"Vyk/3D_models/Backscreen/IMG_3593x.jpg", Load::Image, &backdropImage}};

constexpr AssetLoad kRecoverRing[] = {{"Vyk/3D_models/Object/recover.mv1", Load::Model, &recoverRingModel}};

constexpr AssetLoad kStage1Music[] = {
    {"Vyk/BGM/undercard_01a_loop.ogg", Load::Music, &bgmHandles[MUSIC_STAGE_AMBIENCE]},
    {"Vyk/BGM/Velden03c_loop.ogg", Load::Music, &bgmHandles[MUSIC_STAGE_THEME]},
    {"Vyk/BGM/vesperaQ01bn_01_loop3.ogg", Load::Music, &bgmHandles[MUSIC_BOSS_THEME]},
};

constexpr AssetLoad kStage2Ground[] = {
    {"Vyk/img/back/zassou_000a.png", Load::Image, &decorTextures[0]},
    {"Vyk/img/back/shiba_001.png", Load::Image, &decorTextures[1]},
    {"Vyk/img/back/jari_001.png", Load::Image, &decorTextures[2]},
    {"Vyk/img/back/senro_001.png", Load::Image, &railTexture},
    {"Vyk/3D_models/Object/fumikiri_00.png", Load::Image, &crossingTextures[0]},
    {"Vyk/3D_models/Object/fumikiri_01.png", Load::Image, &crossingTextures[1]},
    {"Vyk/3D_models/Object/fumikiri_02.png", Load::Image, &crossingTextures[2]},
    {"Vyk/3D_models/Object/fumikiri_03.png", Load::Image, &crossingTextures[3]},
    {"Vyk/3D_models/Object/fumikiri_04.png", Load::Image, &crossingTextures[4]},
};

// The skull's motions, then its body, arm bones and hands (3 and 7 are the elbow spheres).
constexpr AssetLoad kStage2Boss[] = {
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_head_03a_animation.mv1", Load::Model, &bossRecords[1].animSources[0]},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_head_03a_close.mv1", Load::Model, &bossRecords[1].animSources[1]},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_head_03a_open.mv1", Load::Model, &bossRecords[1].animSources[2]},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_body_03a.mv1", Load::Model, &bossParts[0].model},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_right_hand_01.mv1", Load::Model, &bossParts[1].model},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_right_zenwan_01.mv1", Load::Model, &bossParts[2].model},
    {SPHERE, Load::Model, &bossParts[3].model},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_right_johwan_01.mv1", Load::Model, &bossParts[4].model},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_left_hand_01.mv1", Load::Model, &bossParts[5].model},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_left_zenwan_01.mv1", Load::Model, &bossParts[6].model},
    {SPHERE, Load::Model, &bossParts[7].model},
    {"Vyk/3D_models/Boss/Boss02/gashadokuro_left_johwan_01.mv1", Load::Model, &bossParts[8].model},
};

// The train, the two crossing barriers (one model each) and the grave.
constexpr AssetLoad kStage2Props[] = {
    {"Vyk/3D_models/Object/train03c.mv1", Load::Model, &propModels[0]},
    {"Vyk/3D_models/Object/fumikiri01a.mv1", Load::Model, &propModels[1]},
    {"Vyk/3D_models/Object/fumikiri01a.mv1", Load::Model, &propModels[2]},
    {"Vyk/3D_models/Object/grave02a.mv1", Load::Model, &propModels[3]},
};

constexpr AssetLoad kStage2Music[] = {
    {"Vyk/BGM/tessmar_wind.ogg", Load::Music, &bgmHandles[MUSIC_STAGE_AMBIENCE]},
    {"Vyk/BGM/tessmar02_m.ogg", Load::Music, &bgmHandles[MUSIC_STAGE_THEME]},
    {"Vyk/BGM/amberlanterns02d_loop.ogg", Load::Music, &bgmHandles[MUSIC_BOSS_THEME]},
};

constexpr AssetLoad kStage3Ground[] = {
    {"Vyk/img/back/sabaku_000a.png", Load::Image, &decorTextures[0]},
    {"Vyk/img/back/sabaku_001a.png", Load::Image, &decorTextures[1]},
    {"Vyk/img/back/sabaku_002a.png", Load::Image, &decorTextures[2]},
    {"Vyk/img/back/sabaku_003a.png", Load::Image, &decorTextures[3]},
    {"Vyk/img/back/zassou_002a.png", Load::Image, &decorTextures[4]},
    {"Vyk/img/back/stage3_back.png", Load::Image, &decorTextures[5]},
    {"Vyk/img/effects/yuki_000.png", Load::Image, &snowTextures[0]},
    {"Vyk/img/effects/yuki_001.png", Load::Image, &snowTextures[1]},
};

// The worm's motions, then its tail and body segment.
constexpr AssetLoad kStage3Boss[] = {
    {"Vyk/3D_models/Boss/Boss03/sandwarm01d_slow.mv1", Load::Model, &bossRecords[2].animSources[0]},
    {"Vyk/3D_models/Boss/Boss03/sandwarm_head02a_middle.mv1", Load::Model, &bossRecords[2].animSources[1]},
    {"Vyk/3D_models/Boss/Boss03/sandwarm_head02a_fast.mv1", Load::Model, &bossRecords[2].animSources[2]},
    {"Vyk/3D_models/Boss/Boss03/sandwarm_head02a_verryfast.mv1", Load::Model, &bossRecords[2].animSources[3]},
    {"Vyk/3D_models/Boss/Boss03/sandwarm_tail02a.mv1", Load::Model, &bossParts[0].model},
    {"Vyk/3D_models/Boss/Boss03/sandwarm_body02a.mv1", Load::Model, &bossParts[1].model},
};

constexpr AssetLoad kStage3Sky[] = {{"Vyk/img/back/stage3_back.png", Load::Image, &backdropImage}};

constexpr AssetLoad kStage3Props[] = {
    {"Vyk/3D_models/Object/Cactus01a.mv1", Load::Model, &propModels[4]},
    {"Vyk/3D_models/Object/Cactus01a.mv1", Load::Model, &propModels[5]},
};

// Stage 3 has no ambience track.
constexpr AssetLoad kStage3Music[] = {
    {"Vyk/BGM/Pelno02b.ogg", Load::Music, &bgmHandles[MUSIC_STAGE_THEME]},
    {"Vyk/BGM/windhollowsprites02b_loop.ogg", Load::Music, &bgmHandles[MUSIC_BOSS_THEME]},
};

using AssetList = std::span<const AssetLoad>;

// Each stage's list after the common stage set, piece by piece in load order; every stage
// ends with the talk faces.
constexpr AssetList kStage1[] = {kStage1Decor, kFirstEnemies,  kEnemyTextures,      kStage1Boss,
                                 kBackdrop,    kStage1Sky,     kFloorPlanes,        kChainAndStars,
                                 kGroundEffectPlanes, kRecoverRing, kStage1Music,   kTalkFaces};
constexpr AssetList kStage2[] = {kStage2Ground, kFirstEnemies,  kLaterEnemies,       kEnemyTextures,
                                 kStage2Boss,   kFloorPlanes,   kStage2Props,        kChainAndStars,
                                 kGroundEffectPlanes, kStage2Music, kTalkFaces};
constexpr AssetList kStage3[] = {kStage3Ground, kFirstEnemies, kLaterEnemies, kEnemyTextures, kStage3Boss,
                                 kBackdrop,     kStage3Sky,    kFloorPlanes,  kStage3Props,   kChainAndStars,
                                 kGroundEffectPlanes, kStage3Music, kTalkFaces};
// The tutorial's share of stage 1: no boss motion, chain plane, stars or recovery ring.
constexpr AssetList kTutorialField[] = {kFirstEnemies, kEnemyTextures,      kBackdrop,    kStage1Sky,
                                        kFloorPlanes,  kGroundEffectPlanes, kStage1Music, kTalkFaces};

// What each stage loads in the foreground, before its list.
struct StageAssetSet {
  int stage;  // stage index: the boss record and base model slot
  const char* bossFile;
  bool enemyTexturesFirst;  // stage 3 loads the enemy textures before its boss file
  std::span<const AssetList> list;
  bool stageOneScreen;  // stage 1's loading screen sets a white tint and draws the banners
};

void LoadOne(const AssetLoad& a) {
  switch (a.kind) {
    case Load::Image: *a.slot = ShellKit::LoadImageFile(a.path); break;
    case Load::Model: *a.slot = ShellKit::LoadModelFile(a.path); break;
    case Load::Music: *a.slot = ShellKit::LoadSoundFile(a.path, 3, -1); break;
  }
}

void LoadPieces(std::span<const AssetList> list) {
  for (AssetList piece : list) {
    for (const AssetLoad& a : piece) LoadOne(a);
  }
}

}  // namespace

void ShowStageLoadingScreen(bool stageOne) {
  const uint32_t white = Kit::MakePackedColor(255, 255, 255);
  for (int t = 0; Kit::PumpMessages() == 0 && Kit::CountPendingLoads() != 0; ++t) {
    Kit::ClearRenderTarget();
    if (stageOne) ShellKit::SetDrawTint(255, 255, 255);
    // A strength from 0 to 256; the kit clamps it to 255.
    ShellKit::SetBlendMode(Kit::BLEND_ALPHA, static_cast<int>(std::sin(t * 0.05) * 128 + 128));
    char text[32];
    std::snprintf(text, sizeof(text), "NowLoading %d", Kit::CountPendingLoads());
    ShellKit::DrawTextLine(1120, 688, white, text);
    if (stageOne) DrawNotificationBanners();
    Kit::PresentFrame();
  }
}

void LoadPlayerModelAndMotions() {
  playerModel = ShellKit::LoadModelFile(PLAYER_FILE);
  for (ObjectHandle& motion : playerMotionModels) motion = Kit::DuplicateModel(playerModel);
}

void LoadStage1FieldOfTutorial() { LoadPieces(kTutorialField); }

void LoadStage1DecorTextures() {
  for (const AssetLoad& a : kStage1Decor) LoadOne(a);
}

namespace {

void LoadStageAssets(const StageAssetSet& set) {
  // The player and the boss load in the foreground: their duplicates need the data.
  Kit::SetBackgroundLoading(0);
  LoadPlayerModelAndMotions();
  if (set.enemyTexturesFirst) {
    for (const AssetLoad& a : kEnemyTextures) LoadOne(a);
  }
  bossBaseModels[set.stage] = ShellKit::LoadModelFile(set.bossFile);
  for (ObjectHandle& model : bossRecords[set.stage].models) model = Kit::DuplicateModel(bossBaseModels[set.stage]);

  Kit::SetBackgroundLoading(1);
  LoadCommonStageAssets();
  LoadPieces(set.list);

  Kit::SetBackgroundLoading(0);
  Kit::SelectRenderTarget(-2);
  ShellKit::SetDefaultFontSize(16);
  ShowStageLoadingScreen(set.stageOneScreen);
}

}  // namespace

// Stage 1: the meadow, the rolling sphere boss and the four enemy kinds of the first waves.
void LoadStage1Assets() {
  LoadStageAssets({0, "Vyk/3D_models/Boss/Boss01/Big_sphere.mv1", false, kStage1, true});
}

// Stage 2: the railway, its trains, crossings and graves, and the skeleton boss's parts.
void LoadStage2Assets() {
  LoadStageAssets({1, "Vyk/3D_models/Boss/Boss02/gashadokuro_head_03a.mv1", false, kStage2, false});
}

// Stage 3: the snowy desert, its cacti and the sand worm's body.
void LoadStage3Assets() {
  LoadStageAssets({2, "Vyk/3D_models/Boss/Boss03/sandwarm_head02a.mv1", true, kStage3, false});
}
