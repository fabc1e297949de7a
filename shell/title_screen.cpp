// The title scene (two turning objects over the stripe backdrop, with a bloom glow and the
// logo), the stripe backdrop the menu screens share, and the title menu's arc of planes.
#include <cmath>

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/system.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/sound_manager.h"
#include "shell/screens.h"
#include "stages/common_assets.h"
#include "state/asset_tables.h"
#include "state/pi.h"
#include "state/saved_records.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

namespace {

// Frames the menu runs, counted from its opening, before it fades back to the title.
constexpr int kTitleMenuIdleFrames = 10800;
// One instance of this model is loaded per menu item each time the menu opens.
constexpr const char* kMenuPlaneModel = "Vyk/3D_models/Floor/chouhoukei.mv1";

// The trophy item is offered only once the first trophy flag is set; otherwise both the cursor and
// the carousel skip item 3.
bool TrophyItemOffered() { return saveData.trophyFlags[0] != 0; }

// A direction counts if either the pad bit is set or the key's state is exactly 1.
bool UpHeld(int pad) { return (pad & PAD_UP) != 0 || keyState[KEY_UP] == 1; }
bool DownHeld(int pad) { return (pad & PAD_DOWN) != 0 || keyState[KEY_DOWN] == 1; }

// The planes are loaded when the menu opens and released whenever it ends, so opening the
// menu again and again does not pile up model instances.
void ReleaseMenuPlanes() {
  // A model of -1 means none is loaded; resetting it to -1 means a second call releases nothing
  // twice.
  for (TitleMenuPlane& plane : titleMenuPlanes) {
    if (plane.model != -1) GameKit::ReleaseModel(plane.model);
    plane.model = -1;
    plane.active = 0;
  }
}

// Every exit from the menu except the story's goes through here, so the planes are always
// released.
int LeaveTitleMenu(int result) {
  ReleaseMenuPlanes();
  return result;
}

}  // namespace

// Each handle is released only if set and then reset to -1, so calling this twice in a row is
// harmless.
void ReleaseTitleWorkScreens() {
  for (ObjectHandle* screen : {&titleSceneScreen, &titleBrightScreen, &titleSmallScreen, &titleBlurScreen}) {
    if (*screen != -1) GameKit::ReleaseHandle(*screen);
    *screen = -1;
  }
}

void SetupTitleScene() {
  // Read as the gaussian strength of the bloom blur in DrawTitleScene.
  titleBlurStrength = 20000;

  const ObjectHandle octahedron = enemyModels[1];
  GameKit::SetModelPosition(octahedron, Vector3{0, 0, 0});
  GameKit::SetModelScale(octahedron, Vector3{25, 20, 25});
  GameKit::SetMaterialEmissiveColor(octahedron, 0, FloatColor{0.5f, 0.5f, 1.0f, 1.0f});
  GameKit::SetModelOpacity(octahedron, 0.9f);

  const ObjectHandle sphere = enemyModels[2];
  GameKit::SetModelPosition(sphere, Vector3{0, 0, 0});
  GameKit::SetModelScale(sphere, Vector3{10, 10, 10});
  GameKit::SetMaterialEmissiveColor(sphere, 0, FloatColor{1.0f, 1.0f, 1.0f, 1.0f});
  GameKit::SetModelOpacity(sphere, 0.9f);

  // DrawTitleScene sets its own field of view every frame, so this value holds only until the
  // first draw.
  GameKit::SetCameraFieldOfView(0.235619455575943f);
  GameKit::SetCameraLookAt(Vector3{0, 20, -150}, Vector3{0, 0, 0});
  GameKit::SetClearColor(0, 0, 0);

  // The title's two extra lights replace any left from an earlier title start (the idle
  // timeout restarts the title without passing through the menu, which removes them).
  GameKit::DeleteAllExtraLights();
  GameKit::EnableLighting(1);
  GameKit::EnableDefaultLight(1);
  GameKit::SetDefaultLightDirection(Vector3{0, 0, -1});
  GameKit::CreatePointLight(Vector3{35, 35, -35}, 100.0f, 0.5f, 0.01f, 0.0f);
  GameKit::CreateSpotLight(Vector3{0, -45, 0}, Vector3{0, 1, 0}, 0.942477822303772f, 0.6283185482025146f, 200.0f,
                             0.1f, 0.01f, 0.0f);

  // New work screens at every title start; the previous ones go first.
  ReleaseTitleWorkScreens();
  // The two full-size targets hold the scene and its bright pixels; the two small ones are a
  // quarter of the size in each direction, matching the downscale by 4 in the bloom.
  titleSceneScreen = GameKit::CreateRenderTarget(1280, 720);
  titleBrightScreen = GameKit::CreateRenderTarget(1280, 720);
  titleSmallScreen = GameKit::CreateRenderTarget(320, 180);
  titleBlurScreen = GameKit::CreateRenderTarget(320, 180);
}

void DrawTitleScene() {
  GameKit::SetDrawTint(255, 255, 255);
  // The scene is drawn off screen first so the bloom filters can read it back.
  GameKit::SelectRenderTarget(titleSceneScreen);
  Kit::ClearRenderTarget();
  GameKit::SetCameraClipRange(1.0f, 10000.0f);
  GameKit::SetCameraFieldOfView(0.471238911151886f);
  GameKit::SetCameraLookAt(Vector3{0, 20, -150}, Vector3{0, 0, 0});

  DrawStripeBackground();

  // Both models turn by 0.01 radians a frame about y, e.g. by 1.0 at frame 100; since frameCounter
  // restarts at 0 when the menu opens, so does the turn.
  const float t = static_cast<float>(frameCounter);
  const Vector3 turn{0.0f, t * 0.01f, -0.1f};
  GameKit::SetModelRotationXYZ(enemyModels[2], turn);
  GameKit::DrawModel(enemyModels[2]);
  GameKit::SetModelRotationXYZ(enemyModels[1], turn);
  GameKit::DrawModel(enemyModels[1]);

  // Bloom: keep the brightest pixels, shrink them, blur them and add them back twice.
  GameKit::FilterImageInto(titleSceneScreen, titleBrightScreen, Kit::IMAGE_FILTER_BRIGHT_CLIP,
                             Kit::IMAGE_COMPARE_GREATER, 230, 1, 0, 255);
  GameKit::FilterImageInto(titleBrightScreen, titleSmallScreen, Kit::IMAGE_FILTER_DOWNSCALE, 4);
  GameKit::FilterImageInto(titleSmallScreen, titleBlurScreen, Kit::IMAGE_FILTER_GAUSSIAN, 8, titleBlurStrength);

  GameKit::SelectRenderTarget(-2);
  GameKit::DrawImage(0, 0, titleSceneScreen, 0);
  GameKit::SetTextureFilter(1);
  GameKit::SetBlendMode(2, 255);
  GameKit::DrawImageStretched(0, 0, 1280, 720, titleBlurScreen, 0);
  GameKit::DrawImageStretched(0, 0, 1280, 720, titleBlurScreen, 0);

  GameKit::SetBlendMode(1, 255);
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::DrawImageRotated(213, 72, 0.75, 0.0, logoImage, 1);
}

void DrawStripeBackground() {
  // Back to at most 10000 a step at a time, passing the window messages at each step; a
  // closing window ends the steps.
  int t = frameCounter;
  // E.g. 25000 becomes 15000, then 5000.
  while (t > 10000) {
    if (Kit::PumpMessages() != 0) break;
    t -= 10000;
  }

  int w = 0, h = 0;
  const ObjectHandle source = talkFacesLeft[0];
  // Without a usable picture there are no rows to show (and nothing to divide by).
  if (GameKit::QueryImageSize(source, &w, &h) == 0 && w > 0 && h > 0) {
    // The double modulo keeps the row in 0..h-1 even for a negative t: for t = -3 and h = 100, -3
    // % 100 is -3, plus 100 gives 97.
    const int rowA = ((t % h) + h) % h;
    // The second row runs 500 rows ahead of the first; e.g. with h = 256 and t = 0 it is row 500 %
    // 256 = 244.
    const int rowB = (((t + 500) % h) + h) % h;
    // Two one-pixel strips, made anew each frame and released below, so the handles do not
    // accumulate; the second is stretched twice as wide and starts off screen to the left.
    const ObjectHandle first = GameKit::CreateSubImage(0, rowA, w, 1, source);
    const ObjectHandle second = GameKit::CreateSubImage(0, rowB, w, 1, source);
    GameKit::SetDrawTint(32, 32, 64);
    GameKit::SetBlendMode(2, 255);
    GameKit::SetTextureFilter(1);
    GameKit::DrawImageStretched(0, 0, 1280, 720, first, 0);
    GameKit::DrawImageStretched(-1280, 0, 2560, 720, second, 0);
    if (first != -1) GameKit::ReleaseHandle(first);
    if (second != -1) GameKit::ReleaseHandle(second);
  }
  // Set whether or not rows were drawn, because callers rely on this blending and tint being left
  // behind.
  GameKit::SetDrawTint(96, 128, 255);
  GameKit::SetBlendMode(2, 255);
}

void DrawTitleMenuCarousel(int cursor) {
  for (int i = 0; i < TITLE_MENU_ITEM_COUNT; ++i) {
    TitleMenuPlane& plane = titleMenuPlanes[i];
    // d is the item's offset from the cursor; the plane's target lies on a circle of radius 350
    // around (640, 480), 0.1 pi further round for each step of d.
    const int d = i - cursor;
    const double theta = static_cast<double>(static_cast<float>(d) * -0.1f) * GAME_PI_D;
    // Each frame a plane closes a tenth of the gap to its target: with cursor 0, plane 0 aims at x
    // = 990, so from 640 it moves to 675 on the first frame.
    plane.x = static_cast<float>(plane.x + (640.0 + 350.0 * std::cos(theta) - plane.x) / 10.0);
    plane.y = static_cast<float>(plane.y + (480.0 + 350.0 * std::sin(theta) - plane.y) / 10.0);
    plane.z = static_cast<float>(plane.z + (200.0 * std::sin(theta) - plane.z) / 10.0);
    // Roll eases the same way, toward -d x 0.1 pi.
    plane.roll -= (plane.roll + static_cast<double>(static_cast<float>(d) * 0.1f) * GAME_PI_D) / 10.0;
  }
  // e stays equal to i - cursor; when item 3 is hidden, the jump to i = 4 bumps e too, so plane 4
  // keeps its own yaw and plane 3 is not drawn.
  int e = -cursor;
  for (int i = 0; i < TITLE_MENU_ITEM_COUNT; ++i) {
    if (!TrophyItemOffered() && i == 3) {
      i = 4;
      e += 1;
    }
    const TitleMenuPlane& plane = titleMenuPlanes[i];
    const float yaw = static_cast<float>(static_cast<double>(static_cast<float>(e) * -0.01f) * GAME_PI_D);
    GameKit::SetModelPosition(plane.model, Vector3{plane.x, plane.y, plane.z});
    GameKit::SetModelScale(plane.model, Vector3{100, 100, 100});
    GameKit::SetModelRotationXYZ(plane.model, Vector3{-1.036725640296936f, yaw, static_cast<float>(plane.roll / 3.0)});
    GameKit::SetMaterialEmissiveColor(plane.model, 0, FloatColor{1, 1, 1, 1});
    GameKit::SetModelOpacity(plane.model, 0.9f);
    GameKit::DrawModel(plane.model);
    e += 1;
  }
}

// Returns a TitleMenuResult; every path releases the planes, and only the story, options, score
// and trophy paths also delete the title's extra lights.
int RunTitleMenu() {
  // frameCounter also drives the title's turn, the stripe rows and the menu clocks below, so all
  // of them restart here.
  frameCounter = 0;
  // Planes still loaded from an earlier opening are released before new ones are loaded.
  ReleaseMenuPlanes();
  for (int i = 0; i < TITLE_MENU_ITEM_COUNT; ++i) {
    TitleMenuPlane& plane = titleMenuPlanes[i];
    plane.active = 1;
    plane.image = titleMenuImages[i];
    plane.model = GameKit::LoadModelFile(kMenuPlaneModel);
    plane.x = 640;
    plane.y = 480;
    plane.z = 0;
    plane.roll = 0;
    GameKit::SetModelTextureImage(plane.model, 0, plane.image, 1);
    GameKit::SetMaterialBlendMode(plane.model, 0, 2);
    GameKit::SetModelOpacity(plane.model, 0.9f);
  }
  int cursor = 0;
  int repeat = 0;
  for (;;) {
    int start = 0;
    // A frame that cannot begin ends the menu as Quit.
    if (!BeginFrame(start)) return LeaveTitleMenu(TITLE_ITEM_QUIT);
    DrawTitleScene();
    DrawTitleMenuCarousel(cursor);

    const int pad = Kit::ReadPadBits(1);
    // A held direction moves the cursor at most once every 11 frames, because repeat restarts at 0
    // on each move and rises once a frame.
    if (repeat > 10) {
      if (UpHeld(pad)) {
        cursor -= 1;
        soundRequest = 6;
        repeat = 0;
        // Without the trophy item, moving up from 4 lands on 3, which is then skipped to 2; moving
        // down from 2 skips to 4 the same way.
        if (!TrophyItemOffered() && cursor == 3) cursor = 2;
      } else if (DownHeld(pad)) {
        cursor += 1;
        soundRequest = 6;
        repeat = 0;
        if (!TrophyItemOffered() && cursor == 3) cursor = 4;
      }
    }
    // The wrap runs after the skip: up from 0 gives -1, which becomes 4; down from 4 gives 5,
    // which becomes 0.
    if (cursor > 4) cursor = 0;
    if (cursor < 0) cursor = 4;

    GameKit::SetBlendMode(2, 128);
    GameKit::DrawImage(890, 210, titleMenuImages[5], 1);

    // Input is ignored for the first 31 frames, so a button still held when the menu opens does
    // not pick an item.
    if (frameCounter > 30 && ConfirmOrCancelHeld()) {
      soundRequest = 4;
      PlayRequestedSound();
      switch (cursor) {
        case TITLE_ITEM_STORY:
          // The story path releases the planes itself before the fade, and so returns directly
          // instead of through LeaveTitleMenu.
          ReleaseMenuPlanes();
          FadeOutTransition();
          GameKit::DeleteAllExtraLights();
          return TITLE_ITEM_STORY;
        case TITLE_ITEM_OPTIONS:
        case TITLE_ITEM_SCORE:
        case TITLE_ITEM_TROPHY:
          // Quit, the default, leaves the extra lights in place; these three items remove them.
          GameKit::DeleteAllExtraLights();
          return LeaveTitleMenu(cursor);
        default:
          return LeaveTitleMenu(TITLE_ITEM_QUIT);
      }
    }

    // Plays the move sound requested above; a choice returns before this point after playing its
    // own sound.
    PlayRequestedSound();
    UpdateMusic();
    GameKit::SetDrawTint(255, 255, 255);
    DrawFrameRate();
    Kit::PresentFrame();
    repeat += 1;
    frameCounter += 1;
    if (EscHeld()) return LeaveTitleMenu(TITLE_ITEM_QUIT);
    // Nothing in this loop resets frameCounter on a cursor move, so the timeout counts from the
    // menu's opening.
    if (frameCounter > kTitleMenuIdleFrames) {
      // Only a fade that returns 0 ends the menu; otherwise the loop goes on, and the check runs
      // again on the next frame.
      if (FadeOutTransition() == 0) {
        ReleaseMenuPlanes();
        ReloadCommonAssets();
        return TITLE_MENU_TIMEOUT;
      }
    }
    // Uses the start value filled in by BeginFrame to finish the frame's timing.
    WaitFrameEnd(start);
  }
}
