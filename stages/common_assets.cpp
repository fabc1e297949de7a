/*
 * Loads, releases and resets the resources and run state shared by the title screens and the
 * stages. LoadCommonAssets requests the common pictures and two models while background loading is
 * on, then runs a loading screen until no load is pending. The stage loaders add
 * LoadCommonStageHudImages and LoadCommonStageEffectsAndMotions, and ReleaseStageAssets later
 * frees those handles along with the stage's music and models. ResetRunState puts score, player,
 * boss records, effect pools and enemy tables back to the start of a run; it attaches animations,
 * so the player motion models and the boss models must already be loaded.
 */
#include "stages/common_assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "action/player_motion.h"
#include "model/animation.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "platform/services.h"

namespace {

// The handle comes back at once; pictures requested while background loading is on count among the
// pending loads that ShowLoadingScreen waits for.
ObjectHandle Image(const std::string& path) { return GameKit::LoadImageFile(path.c_str()); }

// Numbered("Vyk/img/num", 3, ".png") gives "Vyk/img/num3.png", with no zero padding, unlike the
// circle frames.
std::string Numbered(const char* prefix, int n, const char* suffix) {
  return prefix + std::to_string(n) + suffix;
}

// The loading screen of the common set: runs unpaced while loads are pending.
void ShowLoadingScreen(ObjectHandle logo) {
  // A non-zero answer from the message pump before the first frame skips the loading screen
  // altogether.
  if (Kit::PumpMessages() != 0) return;
  // Each pass clears, draws and presents a frame with no pacing, so the screen redraws as fast as
  // it can; k counts the drawn frames for DrawLoadingText, and the text shows the pending count at
  // that moment.
  for (int k = 0; GameKit::CountPendingLoads() != 0; ++k) {
    Kit::ClearRenderTarget();
    char text[64];
    std::snprintf(text, sizeof(text), "NowLoading %d", GameKit::CountPendingLoads());
    DrawLoadingText(k, text);
    GameKit::SetBlendMode(0, 255);
    GameKit::DrawImageRotated(640, 380, 0.5, 0.0, logo, 1);
    Kit::PresentFrame();
    // A non-zero pump result ends the wait even while loads are still pending.
    if (Kit::PumpMessages() != 0) break;
  }
}

}  // namespace

// Every debris burst back to its resting state at the arena corner.
void ResetDebrisBursts() {
  // Every piece starts at its burst's origin with a random heading: a whole-degree yaw up to 360
  // and pitch up to 180, each turned into radians.
  for (DebrisBurst& burst : debrisBursts) {
    burst.active = 0;
    burst.age = 0;
    burst.origin = Vector3{2500, 100, 2500};
    for (DebrisPiece& piece : burst.pieces) {
      piece.active = 0;
      piece.position = burst.origin;
      piece.speed = 7.5f;
      piece.scale = 2.5f;
      piece.yaw = static_cast<float>(Kit::RandomUpTo(360) * GAME_PI / 180.0);
      piece.pitch = static_cast<float>(Kit::RandomUpTo(180) * GAME_PI / 180.0);
    }
  }
}

// Groups are switched off and each member is reset too, so a group reused later starts with no
// live bullets or items.
void ClearBulletsDebrisAndItems() {
  for (BulletGroup& group : bulletGroups) {
    group.active = 0;
    for (Bullet& bullet : group.bullets) bullet.state = 0;
  }
  ResetDebrisBursts();
  for (ItemDrop& drop : itemDrops) {
    drop.active = 0;
    for (Item& item : drop.items) item.active = 0;
  }
}

void LoadCommonAssets() {
  // The loading logo is loaded with background loading off, so it can be drawn while everything
  // after it loads in the background.
  Kit::SetBackgroundLoading(0);
  const ObjectHandle loadingLogoImage = Image("Vyk/img/system/Kvo music_HX.png");
  Kit::SetBackgroundLoading(1);

  dotWhiteImage = Image("Vyk/img/dot_white.png");
  sparkleImage = Image("Vyk/img/kirakira.png");
  // The eliminated notice shares the sparkle picture's handle rather than loading its own.
  eliminatedNotice.image = sparkleImage;
  skirtImage = Image("Vyk/img/skirt.png");
  resultsShadowImage = Image("Vyk/img/effects/shadow1.png");
  stageClearImage = Image("Vyk/img/stage_clear_.png");
  // Stage clear numbers 1 to 6 fill indices 0 to 5.
  for (int i = 0; i < 6; ++i) stageNumberImages[i] = Image(Numbered("Vyk/img/stage_clear_", i + 1, ".png"));
  totalScoreImage = Image("Vyk/img/total_score.png");
  newRecordImage = Image("Vyk/img/hiscoreupdate.png");
  rankBarImage = Image("Vyk/img/rankbar.png");
  static const char* const kRanks[5] = {"S", "A", "B", "C", "D"};
  for (int i = 0; i < 5; ++i) rankImages[i] = Image(std::string("Vyk/img/rank_") + kRanks[i] + ".png");
  // hudImages is filled in several places: digits 0 to 9 here, 10 the black picture, 11 in
  // LoadCommonStageEffectsAndMotions, and 12 to 17 the bust pictures below.
  for (int i = 0; i < 10; ++i) hudImages[i] = Image(Numbered("Vyk/img/num", i, ".png"));
  hudImages[10] = Image("Vyk/img/system/black.png");
  // The HITS picture is requested twice; the first handle is dropped.
  hitsImage = Image("Vyk/img/HITS.png");
  hitsImage = Image("Vyk/img/HITS.png");
  for (int i = 0; i < 10; ++i) popupDigitImages[i] = Image(Numbered("Vyk/img/p_num_", i, ".png"));
  logoImage = Image("Vyk/img/system/logo.png");
  pushPromptImage = Image("Vyk/img/system/plz_push_2.png");
  makerLogoImage = Image("Vyk/img/system/Kvo.png");
  noticeSplashImage = Image("Vyk/img/system/fiction.png");
  static const char* const kTitleMenu[6] = {"title_menu_story.png", "title_menu_option.png",
                                            "title_menu_score.png", "title_menu_trophy.png",
                                            "title_menu_quit.png",  "bar2.png"};
  for (int i = 0; i < 6; ++i) titleMenuImages[i] = Image(std::string("Vyk/img/system/") + kTitleMenu[i]);
  static const char* const kOptions[8] = {"option_keyconfig.png", "option_sound.png", "option_screenmode.png",
                                          "option_talkscene.png", "option_mam.png",   "option_seclet.png",
                                          "option_tutorial.png",  "option_return.png"};
  const std::string optionFolder = "Vyk/img/Option/";
  for (int i = 0; i < 5; ++i) optionImages[i] = Image(optionFolder + kOptions[i]);
  optionImages[6] = Image(optionFolder + kOptions[6]);  // index 6 before index 5
  optionImages[5] = Image(optionFolder + kOptions[5]);
  optionImages[7] = Image(optionFolder + kOptions[7]);
  static const char* const kOptionValues[11] = {
      "option_frame.png",      "option_ON.png",       "option_OFF.png",       "option_BGM.png",
      "option_SE.png",         "option_fullscreen.png", "option_window1280.png", "option_kpo.png",
      "option_switching.png",  "option_notavailable.png", "option_option.png"};
  // The option values fill optionImages 11 to 21; indices 8 to 10 are not written here.
  for (int i = 0; i < 11; ++i) optionImages[11 + i] = Image(optionFolder + kOptionValues[i]);
  // Only the first left talk face is loaded here, while ReleaseStageAssets releases left faces 0
  // to 6 and right faces 0 to 7.
  talkFacesLeft[0] = Image("Vyk/img/Talking/Tirwen/01_nomal.png");
  gameOverImage = Image("Vyk/img/system/game_over.png");
  static const char* const kTalkItems[9] = {"hukidashi.png",     "waku.png",      "houtou2.png",
                                            "houtou_tensen2.png", "name_tirwen.png", "name_mave.png",
                                            "name_zozezaz.png",  "name_vazer.png", "oden.png"};
  for (int i = 0; i < 9; ++i) talkItemImages[i] = Image(std::string("Vyk/img/Talking/item/") + kTalkItems[i]);
  for (int i = 0; i < 6; ++i) hudImages[12 + i] = Image(Numbered("Vyk/img/bust_0", i, ".png"));
  // Only enemy model slots 1 and 2 are filled by the common set.
  enemyModels[1] = GameKit::LoadModelFile("Vyk/3D_models/Object/Title_Octahedron01.mv1");
  enemyModels[2] = GameKit::LoadModelFile("Vyk/3D_models/Object/sphere_pend.mv1");

  // The requests above stay queued; background loading is switched back off, the render target and
  // font are set, and the screen then waits for them.
  Kit::SetLoad3DSounds(0);
  Kit::SetBackgroundLoading(0);
  GameKit::SelectRenderTarget(-2);
  Kit::SetDefaultFontSize(16);
  ShowLoadingScreen(loadingLogoImage);
}

void LoadCommonStageAssets() {
  // A stage's shared set: the HUD pictures first, then the full effects and motions with stageSet
  // true.
  LoadCommonStageHudImages();
  LoadCommonStageEffectsAndMotions(true);
}

void LoadCommonStageHudImages() {
  siteImage = Image("Vyk/img/back/site.png");
  backscreenImage = Image("Vyk/3D_models/Backscreen/IMG_3593x.jpg");
  getReadyImage = Image("Vyk/img/system/get_ready.png");
  getStartImage = Image("Vyk/img/system/get_start.png");
  warningImage = Image("Vyk/img/warning_.png");
  gaugeImage = Image("Vyk/img/gauge.png");
  fieldMeshImage = Image("Vyk/img/field/field_mesh.png");
  backCircleImage = Image("Vyk/img/back_circle.png");
  talkBoxImage = Image("Vyk/img/system/black.png");
  noTargetImage = Image("Vyk/img/no_target.png");
  cheeseImage = Image("Vyk/img/cheese.png");
}

// With stageSet false, the cheese gain, elimination, bomb and danger-zone pictures, the last four
// effect pictures and all lightning frames are left out.
void LoadCommonStageEffectsAndMotions(bool stageSet) {
  if (stageSet) {
    cheeseGainImage = Image("Vyk/img/cheese_gain.png");
    eliminatedAllImage = Image("Vyk/img/perfect_elimin.png");
  }
  floorTextureImage = Image("Vyk/3D_models/Floor/field_004.png");
  blockTextureImage = Image("Vyk/3D_models/Floor/block_001.png");
  if (stageSet) {
    bombTextureImage = Image("Vyk/3D_models/Object/tex_bomb2.png");
    dangerZoneImage = Image("Vyk/img/effects/danger_zone.png");
  }
  static const char* const kEffects[8] = {"light2.png", "shadow1.png", "damage.png",   "smoke1.png",
                                          "fire.png",   "heart.png",   "shuuchuu.png", "yajirushi_ue.png"};
  // Fire, hearts, focus lines and the arrow belong to the stages' enemies and bosses.
  const int effectCount = stageSet ? 8 : 4;
  for (int i = 0; i < effectCount; ++i) effectImages[i] = Image(std::string("Vyk/img/effects/") + kEffects[i]);
  fieldTileImage = Image("Vyk/img/field/field_003.png");
  fieldRedImage = Image("Vyk/img/field/red.png");
  hudImages[11] = Image("Vyk/img/sankaku.png");
  radarCameraImage = Image("Vyk/img/map_camera_direct.png");
  shadowImage = Image("Vyk/img/effects/shadow.png");
  bulletImage = Image("Vyk/img/bullet2.png");
  squareFrameImage = Image("Vyk/img/disp_sikaku.png");
  targetLockImage = Image("Vyk/img/target_rock.png");
  targetLock2Image = Image("Vyk/img/target_lock2_.png");
  vitalCircleImages[0] = Image("Vyk/img/vit_circle.png");
  vitalCircleImages[1] = Image("Vyk/img/vit_circle.png");
  // Circle frames are zero padded to three digits: circle_000.png, circle_001.png and so on.
  for (int i = 0; i < CIRCLE_FRAME_COUNT; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "Vyk/img/effects/circle_%03d.png", i);
    circleFrames[i] = Image(name);
  }
  // stageSet sits in the loop condition, so false skips every lightning set. Set s, frame n lands
  // at 12 * s + n - 1; for example s = 2, n = 5 gives index 28.
  for (int s = 0; stageSet && s < 4; ++s) {
    for (int n = 1; n <= 12; ++n) {
      char name[64];
      std::snprintf(name, sizeof(name), "Vyk/img/effects/thunder/lightning_%d_%d.png", s, n);
      lightningFrames[12 * s + n - 1] = Image(name);
    }
  }
  for (int i = 0; i < PLAYER_MOTION_FILE_COUNT; ++i) {
    playerAnimSources[i] = GameKit::LoadModelFile(PlayerMotionFilePath(i).c_str());
  }
  magicCircleModel = GameKit::LoadModelFile("Vyk/3D_models/mahoujin.mqo");
  shardModel = GameKit::LoadModelFile("Vyk/3D_models/hahen.mqo");
  pyramidModel = GameKit::LoadModelFile("Vyk/3D_models/sankakusui2.x");
}

void ReleaseStageAssets() {
  // Frees the music slots from MUSIC_STAGE_AMBIENCE through MUSIC_BOSS_THEME in enum order, both
  // ends included; the slots outside that range stay loaded.
  for (int slot = MUSIC_STAGE_AMBIENCE; slot <= MUSIC_BOSS_THEME; ++slot) GameKit::ReleaseHandle(bgmHandles[slot]);

  GameKit::ReleaseModel(floorPlaneModel);
  // Each player motion model is released with its animation source.
  for (int i = 0; i < PLAYER_MOTION_COUNT; ++i) {
    GameKit::ReleaseModel(playerMotionModels[i]);
    GameKit::ReleaseModel(playerAnimSources[i]);
  }
  // Runs over all seven boss entries, not just the current stage's, freeing each base model and
  // every motion model and source.
  for (int b = 0; b < 7; ++b) {
    GameKit::ReleaseModel(bossBaseModels[b]);
    for (int i = 0; i < BOSS_MOTION_COUNT; ++i) {
      GameKit::ReleaseModel(bossRecords[b].models[i]);
      GameKit::ReleaseModel(bossRecords[b].animSources[i]);
    }
  }
  for (BossPart& part : bossParts) GameKit::ReleaseModel(part.model);
  for (int i = 0; i < ENEMY_MODEL_COUNT; ++i) {
    GameKit::ReleaseModel(enemyModels[i]);
    GameKit::ReleaseModel(enemyAnimSources[i]);
  }
  GameKit::ReleaseModel(playerModel);
  for (int i = 0; i < 8; ++i) GameKit::ReleaseModel(propModels[i]);
  GameKit::ReleaseModel(magicCircleModel);
  GameKit::ReleaseModel(shardModel);
  GameKit::ReleaseModel(pyramidModel);

  // The stage pictures. The five pictures every stage loader requests first (site,
  // backscreen, get-ready, get-start, warning) go too, so they do not pile up stage by stage.
  for (ObjectHandle h : {siteImage, backscreenImage, getReadyImage, getStartImage, warningImage, gaugeImage,
                         fieldMeshImage, backCircleImage, talkBoxImage, noTargetImage, cheeseImage, cheeseGainImage,
                         eliminatedAllImage, floorTextureImage, blockTextureImage, bombTextureImage, dangerZoneImage,
                         backdropImage, railTexture}) {
    GameKit::ReleaseHandle(h);
  }
  for (ObjectHandle h : effectImages) GameKit::ReleaseHandle(h);
  for (ObjectHandle h : decorTextures) GameKit::ReleaseHandle(h);
  for (ObjectHandle h : enemyTextures) GameKit::ReleaseHandle(h);
  for (ObjectHandle h : crossingTextures) GameKit::ReleaseHandle(h);
  for (ObjectHandle h : snowTextures) GameKit::ReleaseHandle(h);
  for (ObjectHandle h : decorPlaneModels) GameKit::ReleaseModel(h);
  for (ObjectHandle h : effectPlaneModels) GameKit::ReleaseModel(h);
  for (ObjectHandle h : propModels) GameKit::ReleaseModel(h);
  for (ObjectHandle h : {chainPlaneModel, starsModel, recoverRingModel, backdropModel}) GameKit::ReleaseModel(h);

  for (ObjectHandle h : {fieldTileImage, fieldRedImage, hudImages[11], radarCameraImage, shadowImage, bulletImage,
                         squareFrameImage, targetLockImage, targetLock2Image, vitalCircleImages[0],
                         vitalCircleImages[1]}) {
    GameKit::ReleaseHandle(h);
  }
  for (ObjectHandle h : circleFrames) GameKit::ReleaseHandle(h);
  for (ObjectHandle h : lightningFrames) GameKit::ReleaseHandle(h);
  // Both bounds are inclusive: left faces 0 to 6 and right faces 0 to 7.
  for (int i = 0; i <= 6; ++i) GameKit::ReleaseHandle(talkFacesLeft[i]);
  for (int i = 0; i <= 7; ++i) GameKit::ReleaseHandle(talkFacesRight[i]);
}

// Releases every image, sound, model and model base, then reloads the common set and the sounds;
// musicSlot is left as it was, so the current music choice carries over.
void ReloadCommonAssetsKeepingMusicSlot() {
  GameKit::ReleaseAllImages();
  GameKit::ReleaseAllSounds();
  GameKit::ReleaseAllModels();
  Kit::ReleaseAllModelBases();
  LoadCommonAssets();
  LoadSoundAssets();
}

void ReloadCommonAssets() {
  // Setting MUSIC_NONE first means the reload leaves no music selected.
  musicSlot = MUSIC_NONE;
  ReloadCommonAssetsKeepingMusicSlot();
}

void ResetRunState() {
  // The constant passes through float first, so the stored value carries float rounding (about
  // 0.30000001) rather than exactly 0.3.
  particleSpeed = static_cast<double>(0.3f);
  PlacePlayerAtStart();
  savedCameraYaw = HALF_PI_D;

  shotEnableWord = 2;
  ResetPlayerMotion();

  score = 0;
  pauseDebounce = 0;
  aimToggleAge = 0;
  // A run starts with three cheese stocks.
  cheeseStock = 3;
  itemGauge = 0;
  soundRequest = 0;

  Kit::SetDefaultFontFace(Kit::Utf8ToCp932("メイリオ").c_str());
  Kit::SetDefaultFontStyle(2);

  // The stage goes back to 0, so the boss record whose animations are attached further down is
  // record 0.
  stageIndex = 0;
  lockFlashAge = 0;
  lockedGroup = NO_LOCKED_GROUP;
  lockedUnit = NO_LOCKED_UNIT;
  GameKit::SetDrawTint(255, 255, 255);

  for (BossRecord& boss : bossRecords) {
    boss.active = 0;
    // Every boss record ends inactive with a bossFrame of -1.
    boss.bossFrame = -1;
  }

  // The previous work screens are released before new ones are made, so returning to the
  // title again and again does not pile them up (a handle already gone is refused harmlessly).
  for (ObjectHandle& screen : snapshotScreens) {
    GameKit::ReleaseHandle(screen);
    screen = GameKit::CreateBlankImage(1280, 720);
  }

  for (PlayerShot& shot : playerShots) shot.active = 0;
  for (HitSpark& spark : hitSparks) spark.state = 0;
  for (SlashArc& arc : slashArcs) arc.active = 0;
  for (RingEffect& ring : ringEffects) ring.kind = 0;
  for (SmokePuff& puff : smokePuffs) puff.type = 0;
  for (GroundRing& ring : groundRings) ring.active = 0;
  for (EnemyGroup& group : enemyGroups) {
    group.active = 0;
    group.pattern = 0;
    group.age = 0;
    group.entryMode = 0;
    group.unitCount = 0;
    for (EnemyUnit& unit : group.units) {
      unit.state = 0;
      unit.age = 0;
      unit.dying = 0;
      unit.lockState = 0;
      unit.knockbackKind = 0;
      unit.timer = 0;
      unit.contactDamage = 0;
    }
  }
  ClearBulletsDebrisAndItems();
  for (LightParticle& light : lightParticles) {
    light.active = 0;
    // A trail entry of -1 marks an empty slot.
    std::fill(std::begin(light.trail), std::end(light.trail), -1);
  }
  for (FieldDecor& decor : fieldDecor) decor = FieldDecor{0, 0, 0, 1, 0, 0.0f, Vector3{0, 0, 0}};

  for (int i = 0; i < PLAYER_MOTION_COUNT; ++i) {
    // Animation 0 of each source is attached to its motion model, and its total time is kept;
    // DrawBossModel wraps boss animation time at that length.
    playerMotionAttach[i] = Kit::AttachAnimation(playerMotionModels[i], 0, playerAnimSources[i], 0);
    playerMotionLength[i] = Kit::GetAttachedAnimTotalTime(playerMotionModels[i], playerMotionAttach[i]);
  }
  BossRecord& boss = bossRecords[stageIndex];
  for (int i = 0; i < BOSS_MOTION_COUNT; ++i) {
    boss.animIndex[i] = Kit::AttachAnimation(boss.models[i], 0, boss.animSources[i], 0);
    boss.animLength[i] = Kit::GetAttachedAnimTotalTime(boss.models[i], boss.animIndex[i]);
  }

  // Loop start points for the title, victory and game-over music, in the units the sound library
  // takes.
  GameKit::SetSoundLoopStart(14505, bgmHandles[MUSIC_TITLE]);
  GameKit::SetSoundLoopStart(16815, bgmHandles[MUSIC_VICTORY]);
  GameKit::SetSoundLoopStart(11500, bgmHandles[MUSIC_GAME_OVER]);
  // The title music is selected at fade level 100 with no fade running.
  fadeLevel = 100;
  musicSlot = MUSIC_TITLE;
  fadeActive = 0;

  // seVolume is scaled by 255 and truncated, so 0.5 gives 127; the same volume goes to every plain
  // and 3D sound handle.
  const int volume = static_cast<int>(config.seVolume * 255.0f);
  for (ObjectHandle h : soundHandles) GameKit::SetSoundVolume(volume, h);
  for (ObjectHandle h : sound3dHandles) GameKit::SetSoundVolume(volume, h);

  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(1);

  // At most PAD_BASELINE_COUNT pads are read, and pad ids passed to the library are 1-based.
  const int pads = std::min(Kit::CountPads(), PAD_BASELINE_COUNT);
  for (int i = 0; i < pads; ++i) Kit::ReadPadRawState(i + 1, padBaselines[i]);
  // The raw pad and keyboard states at reset are kept as baselines.
  Kit::ReadKeyboardState(keyBaseline);
}

void DrawFrameRate() {
  static int count = 0;
  static int startMs = 0;
  static double rate = 0.0;
  // Measures over cycles of 50 calls: the start is stamped at count 0 and the rate is worked out
  // at count 49, then the cycle restarts. If 833 ms pass, the interval is 16.66 and the rate about
  // 60.0.
  if (count == 0) startMs = Kit::GetMillisecondClock();
  if (count == 49) {
    const float interval = static_cast<float>(Kit::GetMillisecondClock() - startMs) / 50.0f;
    // A zero interval gives a rate of 0 instead of dividing by zero.
    rate = interval > 0.0f ? static_cast<double>(1000.0f / interval) : 0.0;
    count = 0;
  } else {
    ++count;
  }
  if (rate != 0.0) GameKit::SetBlendMode(0, 0);
  Kit::SetDefaultFontSize(16);
  Kit::SetDefaultFontWeight(6);
  char text[32];
  // Until the first cycle ends the rate is 0, so "FPS 0.0" is shown.
  std::snprintf(text, sizeof(text), "FPS %.1f", rate);
  GameKit::DrawTextLine(1160, 700, text, colourWhite);
}
