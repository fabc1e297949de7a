// The prologue: its loader, set-up, script and animated pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/sound_manager.h"
#include "services/talk_window.h"
#include "services/text_copy.h"
#include "shell/screen_texts.h"
#include "shell/screens.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

// The talkLine value at which RunPrologueTalk ends the script, one past the last line listed in
// kScript (0 to 19).
constexpr int kPrologueEndLine = 20;

// Draws a loading text with the count of pending background loads each frame until none are left.
// It returns at once, or stops early, when PumpMessages reports nonzero; k counts the frames drawn
// and is handed to DrawLoadingText.
void LoadingFrames() {
  if (Kit::PumpMessages() != 0) return;
  for (int k = 0; GameKit::CountPendingLoads() != 0; ++k) {
    Kit::ClearRenderTarget();
    char text[32];
    std::snprintf(text, sizeof(text), "NowLoading %d", GameKit::CountPendingLoads());
    DrawLoadingText(k, text);
    Kit::PresentFrame();
    if (Kit::PumpMessages() != 0) break;
  }
}

// One line of the prologue script: the portraits' modes and faces (-1 unchanged) and the
// sprite slots it shows.
struct ScriptLine {
  // A negative mode or face keeps the portrait's current value, through Apply.
  int leftMode, leftFace, rightMode, rightFace;
  // ApplyScriptLine only switches listed slots on, never off, so once shown a sprite stays active.
  int spriteA, spriteB;  // -1 none
};

// Indexed by talkLine. ApplyScriptLine reapplies the current line on every frame past frame 60, so
// each entry's settings hold for as long as its line is shown.
const ScriptLine kScript[PROLOGUE_LINE_COUNT] = {
    {-1, -1, -1, -1, -1, -1},  // 0 the place
    {1, 4, -1, -1, 4, -1},     // 1 heroine
    {1, 3, -1, -1, -1, -1},    // 2 heroine
    {0, -1, -1, -1, -1, -1},   // 3 the friend, off screen
    {1, 1, -1, -1, -1, -1},    // 4 heroine
    {0, -1, 1, 3, 5, -1},      // 5 the friend
    {1, -1, 0, -1, -1, -1},    // 6 heroine
    {1, -1, 0, -1, -1, -1},    // 7 heroine
    {0, -1, 1, 1, -1, -1},     // 8 the friend
    {-1, -1, -1, 4, 0, 3},     // 9 the friend: balloon and pagoda
    {1, 2, 0, -1, -1, -1},     // 10 heroine
    {0, 1, 1, 3, -1, -1},      // 11 the friend
    {-1, -1, -1, 1, -1, -1},   // 12 the friend
    {1, -1, 0, -1, -1, -1},    // 13 heroine
    {0, -1, 1, 2, -1, -1},     // 14 the friend
    {-1, -1, -1, -1, -1, -1},  // 15 the friend
    {1, 5, 0, -1, -1, -1},     // 16 heroine
    {1, 1, 0, -1, -1, -1},     // 17 heroine
    {1, 0, 0, -1, 1, 8},       // 18 heroine: frame and food
    {0, -1, 1, 5, -1, -1},     // 19 the friend; moves on by itself
};

// A negative value leaves the field as it is; this is how -1 means unchanged.
void Apply(int value, int32_t& field) {
  if (value >= 0) field = value;
}

void ApplyScriptLine(int line) {
  const ScriptLine& s = kScript[line];
  Apply(s.leftMode, leftPortrait.mode);
  Apply(s.leftFace, leftPortrait.face);
  Apply(s.rightMode, rightPortrait.mode);
  Apply(s.rightFace, rightPortrait.face);
  for (int slot : {s.spriteA, s.spriteB}) {
    if (slot >= 0) spriteSlots[slot].active = 1;
  }
  CopyTextBounded(talkText, PrologueLineText(line));
  if (line == 19 && talkAdvanceAge > 180) talkLine += 1;
}

}  // namespace

// Queues the pictures, the ambience loop and twelve portrait faces under background loading, then
// turns background loading off and waits in LoadingFrames. The left and right faces come from two
// folders, stored in the order of their name arrays.
void LoadPrologueAssets() {
  Kit::SetBackgroundLoading(1);
  gaugeImage = GameKit::LoadImageFile("Vyk/img/gauge.png");
  fieldMeshImage = GameKit::LoadImageFile("Vyk/img/field/field_mesh.png");
  backCircleImage = GameKit::LoadImageFile("Vyk/img/back_circle.png");
  talkBoxImage = GameKit::LoadImageFile("Vyk/img/system/black.png");
  noTargetImage = GameKit::LoadImageFile("Vyk/img/no_target.png");
  backdropImage = GameKit::LoadImageFile("Vyk/img/back/prologue_back.png");
  bgmHandles[MUSIC_STAGE_AMBIENCE] = GameKit::LoadSoundFile("Vyk/BGM/brak2_c_loop.ogg", 3, -1);
  static const char* const kLeftFaces[6] = {"01_nomal.png",    "02_komari.png", "03_bikkuri.png",
                                            "04_nikkori.png", "05_niko.png",   "06_maitta.png"};
  static const char* const kRightFaces[6] = {"01_nomal.png",    "05_fuman.png", "03_naki.png",
                                             "02_nikkori.png", "04_niko.png",  "06_oden.png"};
  for (int i = 0; i < 6; ++i) {
    talkFacesLeft[i] = GameKit::LoadImageFile((std::string("Vyk/img/Talking/Tirwen/") + kLeftFaces[i]).c_str());
  }
  for (int i = 0; i < 6; ++i) {
    talkFacesRight[i] = GameKit::LoadImageFile((std::string("Vyk/img/Talking/Mave/") + kRightFaces[i]).c_str());
  }
  Kit::SetBackgroundLoading(0);
  GameKit::SelectRenderTarget(-2);
  Kit::SetDefaultFontSize(16);
  LoadingFrames();
}

// Resets the player, lighting, fog, talk and lock state and the banner and sprite slots, so the
// prologue starts the same each time. The fog range is set, but fog itself is left off.
void SetupPrologueScene() {
  particleSpeed = static_cast<double>(0.7f);
  PlacePlayerAtStart();
  previousPlayerPos = playerPos;
  savedCameraYaw = HALF_PI_D;

  GameKit::EnableLighting(1);
  GameKit::EnableDefaultLight(0);
  GameKit::SetDefaultLightDirection(Vector3{0, 1, 0});
  GameKit::SetDefaultLightDiffuse(FloatColor{1, 1, 1, 1});
  fogStart = 6400;
  fogEnd = 12800;
  GameKit::EnableFog(0);
  GameKit::SetFogRgb(96, 96, 127);
  GameKit::SetFogRange(6400, 12800);

  CopyTextBounded(talkText, "");
  playerState = PLAYER_NORMAL;
  playerStateAge = 0;
  pauseDebounce = 0;
  damageFlashAge = 100;
  soundRequest = 0;
  stageCleared = 0;
  stageIndex = 0;
  lockFlashAge = 0;
  lockedGroup = NO_LOCKED_GROUP;
  lockedUnit = NO_LOCKED_UNIT;
  talkActive = 0;
  talkLine = 0;
  talkAdvanceAge = 0;

  // Both portraits start in mode 2 with face 0: the left at x -600, beyond the left edge of the
  // 1280-wide screen, and the right at x 1280, beyond the right edge.
  leftPortrait = TalkPortrait{2, 0, -600, 160};
  rightPortrait = TalkPortrait{2, 0, 1280, 80};

  for (int i = 0; i < BANNER_COUNT; ++i) {
    banners[i].image = trophyImages[i];
    banners[i].active = 0;
    banners[i].age = 0;
  }
  for (SpriteSlot& slot : spriteSlots) {
    slot.age = 0;
    slot.active = 0;
  }

  GameKit::SetSoundLoopStart(16444, bgmHandles[MUSIC_STAGE_AMBIENCE]);
  fadeLevel = 100;
  musicSlot = MUSIC_STAGE_AMBIENCE;
  fadeActive = 0;

  GameKit::EnableDepthTest3D(1);
  GameKit::EnableDepthWrite3D(1);
}

// Returns false only when the script is over. The talk window opens at frame 60 with
// talkAdvanceAge set to -60, script lines apply from frame 61 on, and the sprites are drawn every
// frame.
bool RunPrologueTalk() {
  AdvanceTalkLine();
  if (frameCounter > 60) {
    // Past the last line the script is over; two advances on one frame (Z and Q together)
    // can step over line 20, so every later line ends it too.
    if (talkLine >= kPrologueEndLine || talkLine < 0) {
      CopyTextBounded(talkText, "");
      talkActive = 0;
      return false;
    }
    ApplyScriptLine(talkLine);
  }
  if (frameCounter == 60) {
    talkBoxWidth = 0;
    talkActive = 1;
    talkAdvanceAge = -60;
  }
  if (talkActive == 1) DrawTalkWindow();
  DrawPrologueSprites();
  return true;
}

// On frame 0 it places the moving slots: 1 and 8 below their resting height, 4 and 5 at their
// start x. Each active slot then gets its position and image by index, using slot.age, which this
// function reads but does not advance.
void DrawPrologueSprites() {
  if (frameCounter == 0) {
    spriteSlots[1].y = 480;
    spriteSlots[8].y = 480;
    spriteSlots[4].x = 340;
    spriteSlots[4].y = 480;
    spriteSlots[5].x = 1040;
    spriteSlots[5].y = 480;
  }
  for (int i = 0; i < SPRITE_SLOT_COUNT; ++i) {
    SpriteSlot& slot = spriteSlots[i];
    if (slot.active == 0) continue;
    const int a = slot.age;
    switch (i) {
      case 0:
      case 3: {
        slot.x = rightPortrait.x;
        // Slots 0 and 3 follow the right portrait's x and bob 20 pixels around y 120, one full
        // swing every 360 frames of age; slot 3 swaps its image every 60 frames.
        const double phase = static_cast<double>(static_cast<float>(a) / 180.0f) * GAME_PI_D;
        slot.y = static_cast<int>(std::sin(phase) * 20.0 + 120.0);
        if (i == 0) {
          slot.image = talkItemImages[0];
        } else {
          slot.image = (a % 120) < 60 ? talkItemImages[3] : talkItemImages[2];
        }
        break;
      }
      case 1:
      case 8:
        slot.x = 640;
        // Slots 1 and 8 rise towards y 360 by a twentieth of the gap in whole pixels: from 480 the
        // first step is 6. Once the gap is under 20 the step is 0, so they stop at y 379.
        if (slot.y > 360) slot.y -= (slot.y - 360) / 20;
        slot.image = talkItemImages[i];
        break;
      case 4:
        // Slots 4 and 5 slide apart one pixel a frame, except at ages 60 to 180, where they hold
        // still.
        if (a < 60 || a > 180) slot.x -= 1;
        slot.image = talkItemImages[4];
        break;
      case 5:
        if (a < 60 || a > 180) slot.x += 1;
        slot.image = talkItemImages[5];
        break;
      default:
        continue;  // slots 2, 6 and 7 belong to the tutorial's hints
    }
    // Blend strength grows by 9 per frame of age, then from age 181 falls by 8 a frame: age 100
    // gives 900, age 190 gives 175, and it reaches 0 near age 212.
    GameKit::SetBlendMode(1, a > 180 ? 1695 - 8 * a : 9 * a);
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::DrawImageRotated(slot.x, slot.y, 1.0, 0.0, slot.image, 1);
  }
}
