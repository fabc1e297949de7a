// The options menu and its value screens: sound volumes, screen mode, talk scenes and the
// manual-aim mode. Values change in memory; "config.dat" is written on "return".
#include <cmath>
#include <cstdio>

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/menu_input.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "shell/screens.h"
#include "shell/stage_entries.h"
#include "stages/common_assets.h"
#include "stages/stage_loops.h"
#include "state/asset_tables.h"
#include "state/pi.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

namespace {


// A pulse with a period of 120 counts: cos(count / 60 x pi) x amplitude.
float Pulse(int count, double amplitude) {
  // For example, count 0 gives +amplitude and count 60 gives cos(π) × amplitude = -amplitude. One
  // cycle is 120 frames.
  return static_cast<float>(std::cos(static_cast<double>(static_cast<float>(count) / 60.0f) * GAME_PI_D) * amplitude);
}

void FinishMenuFrame() {
  PlayRequestedSound();
  DrawFrameRate();
  Kit::PresentFrame();
}

// One value screen: the field it edits, its range and where its arrows go.
struct ValueScreen {
  // get and set read and write one config field. The value wraps within low to high. pageCursor is
  // the row marked on the options page. arrowY is the y position of both arrows, and rightBase and
  // rightTip are the x positions of the right arrow.
  int32_t (*get)();
  void (*set)(int32_t v);
  int32_t low, high;
  int pageCursor;
  int arrowY;
  int rightBase, rightTip;
  bool screenMode;
};

// Returns true when the value is accepted or the window closes, and false only when Esc is held.
bool RunValueScreen(const ValueScreen& screen) {
  int32_t v = screen.get();
  int h = 0;
  frameCounter = 0;
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return true;
    DrawStripeBackground();
    const MenuInput in = ReadMenuInput();

    if (h > 10) {
      StepOnHeldDirection(in.Right(), +1, in.Left(), -1, v, h);
    }
    // The value wraps at both ends. For a two-value range, stepping right from high gives low.
    if (v > screen.high) v = screen.low;
    if (v < screen.low) v = screen.high;

    // The value is written to config every frame, so a change is live before it is confirmed.
    // Cancel does not undo it.
    screen.set(v);
    // Choosing the window mode resets the scale to 1 at once, before any confirm.
    if (screen.screenMode && v == SCREEN_MODE_WINDOW) {
      config.windowScale = 1.0;
      Kit::SetWindowScale(1.0, -1.0);
    }

    if (h > 10 && (in.Confirm() || in.Cancel())) {
      PlaySoundNow(4);
      if (screen.screenMode) {
        // After the mode change, all images are released and the common set is read again, and the
        // run state is reset.
        Kit::ChangeWindowMode(v == SCREEN_MODE_FULL ? 0 : 1);
        GameKit::ReleaseAllImages();
        LoadCommonAssets();
        ResetRunState();
      }
      return true;
    }

    DrawOptionsPage(screen.pageCursor);
    const int y = screen.arrowY;
    const float r = Pulse(h, 12.0);
    // The arrow heights pulse with h, by ±12 px around y. The left arrow always spans x 620 to
    // 630.
    const int up = static_cast<int>(y + r);
    const int down = static_cast<int>(y - r);
    GameKit::DrawScreenTriangle(630, up, 630, down, 620, y, colourWhite, 1);
    GameKit::DrawScreenTriangle(screen.rightBase, up, screen.rightBase, down, screen.rightTip, y, colourWhite, 1);

    FinishMenuFrame();
    frameCounter += 1;
    h += 1;
    if (EscHeld()) return false;
    WaitFrameEnd(start);
  }
}

void ApplyEffectVolumes() {
  // For example, seVolume 0.5 gives 127 on each effect handle.
  const int volume = static_cast<int>(config.seVolume * 255.0f);
  for (ObjectHandle h : soundHandles) GameKit::SetSoundVolume(volume, h);
  for (ObjectHandle h : sound3dHandles) GameKit::SetSoundVolume(volume, h);
}

void ApplyMusicVolume() {
  const int q = fadeLevel / 100;  // 1 at the full level, 0 while faded
  // For example, bgmVolume 0.7 at the full fade level gives 0.7 × 255 = 178 after truncation.
  GameKit::SetSoundVolume(static_cast<int>(static_cast<float>(q) * 255.0f * config.bgmVolume), bgmHandles[MUSIC_TITLE]);
}

}  // namespace

void PlaySoundNow(int id) {
  // The request is played immediately instead of at the end of the frame.
  soundRequest = id;
  PlayRequestedSound();
}

void DrawOptionsPage(int cursor) {
  // A volume built from steps of 0.1f can land just under a tenth, for example 0.29999998. Without
  // the 0.1 offset it truncates to 2; with it, it gives 3.
  const int b = static_cast<int>(config.bgmVolume * 10.0f + 0.1f);
  const int s = static_cast<int>(config.seVolume * 10.0f + 0.1f);
  GameKit::SetDrawTint(160, 192, 255);
  GameKit::SetBlendMode(2, 255);
  const float w = Pulse(frameCounter, 16.0);

  GameKit::DrawImage(96, 36, optionImages[21], 1);
  // The eight rows are 56 px apart. The cursor triangle below sits at 144 + 56 × cursor, 16 px
  // below each row's top, so row 7 is at 536.
  for (int k = 0; k < 8; ++k) GameKit::DrawImage(128, 128 + 56 * k, optionImages[k], 1);

  GameKit::DrawImage(640, 186, optionImages[14], 1);
  GameKit::DrawImage(810, 186, optionImages[15], 1);
  if (config.screenMode == SCREEN_MODE_FULL) GameKit::DrawImage(640, 242, optionImages[16], 1);
  if (config.screenMode == SCREEN_MODE_WINDOW) GameKit::DrawImage(640, 242, optionImages[17], 1);
  if (config.talkScenes == 1) GameKit::DrawImage(640, 298, optionImages[12], 1);
  if (config.talkScenes == 0) GameKit::DrawImage(640, 298, optionImages[13], 1);
  if (config.aimMode == AIM_MODE_HOLD) GameKit::DrawImage(640, 354, optionImages[18], 1);
  if (config.aimMode == AIM_MODE_TOGGLE) GameKit::DrawImage(640, 354, optionImages[19], 1);
  GameKit::DrawImage(640, 410, optionImages[20], 1);

  // Each bar grows upward from y 212 by volume × 72 px, so full volume reaches y 140.
  GameKit::DrawRectangleSubpixel(740.0f, 212.0f - config.bgmVolume * 72.0f, 760.0f, 212.0f, colourWhite, 1);
  GameKit::DrawRectangleSubpixel(870.0f, 212.0f - config.seVolume * 72.0f, 890.0f, 212.0f, colourWhite, 1);
  char text[16];
  std::snprintf(text, sizeof(text), "%d", b);
  // A two-digit "10" is shifted 6 px left. Each number sits 14 px above the top of its bar.
  GameKit::DrawTextLine(b == 10 ? 739 : 745, static_cast<int>(198.0f - config.bgmVolume * 72.0f), text, colourWhite);
  std::snprintf(text, sizeof(text), "%d", s);
  GameKit::DrawTextLine(s == 10 ? 869 : 875, static_cast<int>(198.0f - config.seVolume * 72.0f), text, colourWhite);

  const int y = 144 + 56 * cursor;
  GameKit::DrawScreenTriangle(100, static_cast<int>(y + w), 122, y, 100, static_cast<int>(y - w), colourWhite, 1);
}

bool RunScreenModeOption() {
  // The arrows are at y 255, one above the page cursor's 144 + 56 × 2 = 256. The right arrow runs
  // from x 980 to 990.
  static const ValueScreen screen{
      [] { return config.screenMode; }, [](int32_t v) { config.screenMode = v; }, SCREEN_MODE_FULL,
      SCREEN_MODE_WINDOW, 2, 255, 980, 990, true};
  return RunValueScreen(screen);
}

bool RunTalkSceneOption() {
  // talkScenes is stored in one byte, so the value is cast in both directions.
  static const ValueScreen screen{[] { return static_cast<int32_t>(config.talkScenes); },
                                  [](int32_t v) { config.talkScenes = static_cast<uint8_t>(v); },
                                  0, 1, 3, 311, 720, 730, false};
  return RunValueScreen(screen);
}

bool RunAimModeOption() {
  static const ValueScreen screen{
      [] { return config.aimMode; }, [](int32_t v) { config.aimMode = v; }, AIM_MODE_HOLD, AIM_MODE_TOGGLE, 4, 367,
      920, 930, false};
  return RunValueScreen(screen);
}

int RunSoundVolumeOption() {
  frameCounter = 0;
  int selection = 0;  // 0 music, 1 effects
  int h = 0, u = 0;
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return 0;
    DrawStripeBackground();
    const MenuInput in = ReadMenuInput();

    if (h > 10) {
      // Left and right switch between the music and effects bars, and the selection wraps over the
      // two.
      StepOnHeldDirection(in.Right(), +1, in.Left(), -1, selection, h);
    }
    if (selection > 1) selection = 0;
    if (selection < 0) selection = 1;

    float& field = selection == 0 ? config.bgmVolume : config.seVolume;
    float v = field;
    // u starts at 0, so the first frame applies the stored volumes before any key is pressed.
    bool changed = u == 0;
    // Holding Up and Down together changes v by +0.1 then -0.1 in the same frame.
    if (u > 10) {
      if (in.Up()) {
        v += 0.1f;
        soundRequest = 19;
        changed = true;
      }
      if (in.Down()) {
        v -= 0.1f;
        soundRequest = 19;
        changed = true;
      }
    }
    // The clamp runs after the step. Stepping up from 1.0 gives 1.1, which is clamped back, and
    // request 5 replaces 19.
    if (v > 1.0f) {
      v = 1.0f;
      soundRequest = 5;
    } else if (!(v >= 0.0f)) {  // below 0, or not a number from a damaged file
      v = 0.0f;
      soundRequest = 5;
    }
    field = v;

    if (changed) {
      if (selection == 1) {
        ApplyEffectVolumes();
      } else {
        ApplyMusicVolume();
      }
      // u restarts only after a change, so a held Up steps once every 11 frames. For example, 0.5
      // goes to 0.6, then to 0.7.
      u = 0;
    }

    // Cancel is not gated by a counter, and it leaves on the first frame it is held. Confirm does
    // nothing here.
    if (in.Cancel()) {
      PlaySoundNow(5);
      return 0;
    }

    DrawOptionsPage(1);
    const int x = selection == 0 ? 780 : 910;
    const float w = Pulse(h, 10.0);
    const uint32_t upColour = in.Up() ? colourBlue : colourWhite;
    // When Up and Down are both held, only the up arrow turns blue.
    const uint32_t downColour = (!in.Up() && in.Down()) ? colourBlue : colourWhite;
    GameKit::DrawScreenTriangle(static_cast<int>(x + w), 170, static_cast<int>(x - w), 170, x, 140, upColour, 1);
    GameKit::DrawScreenTriangle(static_cast<int>(x + w), 180, static_cast<int>(x - w), 180, x, 210, downColour, 1);

    FinishMenuFrame();
    frameCounter += 1;
    h += 1;
    u += 1;
    if (EscHeld()) return SCENE_QUIT;
    WaitFrameEnd(start);
  }
}

int RunOptionsMenu() {
  frameCounter = 0;
  Kit::SetDefaultFontSize(16);
  int cursor = 0;
  int m = 0, c = 0;
  for (;;) {
    int start = 0;
    // A window closing returns SCENE_TITLE without writing config.
    if (!BeginFrame(start)) return SCENE_TITLE;
    DrawStripeBackground();
    const MenuInput in = ReadMenuInput();

    if (m > 8) {
      StepOnHeldDirection(in.Up(), -1, in.Down(), +1, cursor, m);
    }
    if (cursor > 7) cursor = 0;
    if (cursor < 0) cursor = 7;

    // Confirm and Cancel wait until c passes 20. Cancel jumps to row 7, the save-and-return row.
    if (c > 20) {
      if (in.Cancel()) {
        cursor = 7;
        soundRequest = 6;
        c = 0;
      }
      if (in.Confirm()) {
        c = 0;
        switch (cursor) {
          case 0: {
            PlaySoundNow(4);
            const int r = RunKeyConfigScreen();
            // Only a title or quit result leaves the menu. Any other result comes back to it.
            if (r == SCENE_TITLE || r == SCENE_QUIT) return r;
            break;
          }
          case 1: {
            PlaySoundNow(4);
            const int r = RunSoundVolumeOption();
            if (r == SCENE_TITLE || r == SCENE_QUIT) return r;
            break;
          }
          case 2:
          case 3:
          case 4: {
            PlaySoundNow(4);
            const bool stay = cursor == 2 ? RunScreenModeOption() : cursor == 3 ? RunTalkSceneOption()
                                                                                : RunAimModeOption();
            // The value screens return false only on Esc.
            if (!stay) return SCENE_QUIT;
            break;
          }
          // Row 5 only plays a sound.
          case 5:
            PlaySoundNow(5);
            break;
          case 6: {
            PlaySoundNow(4);
            FadeOutTransition();
            const int r = stageEntries.tutorial();
            // SCENE_NEXT means the tutorial ended normally and the menu stays open.
            if (r == SCENE_NEXT) {
              // The tutorial read the stage set over the title's models and pictures: the
              // common set is read again, as on every other way from the play back to the
              // title, before the title music starts again.
              ReloadCommonAssets();
              musicSlot = MUSIC_TITLE;
              UpdateMusic();
            } else if (r == SCENE_TITLE || r == SCENE_QUIT) {
              return r;
            }
            break;
          }
          // Row 7 lands here, since the cursor wraps over rows 0 to 7. This is the only path that
          // writes config.dat. Esc leaves with SCENE_QUIT without writing it.
          default:
            WriteConfigFile();
            PlaySoundNow(4);
            return SCENE_TITLE;
        }
      }
    }

    DrawOptionsPage(cursor);
    FinishMenuFrame();
    frameCounter += 1;
    m += 1;
    c += 1;
    if (EscHeld()) return SCENE_QUIT;
    WaitFrameEnd(start);
  }
}
