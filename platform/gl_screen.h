// Kit-internal: the GL context and the 1280x720 screen target the game draws into.
// The screen target survives PresentFrame and is scaled to the window when presented.
#pragma once
#include <cstdint>
#include <vector>

namespace Kit {

bool CreateGlScreen(int width, int height);
void DestroyGlScreen();
unsigned ScreenFramebuffer();
unsigned ScreenColorTexture();
int ScreenWidth();
int ScreenHeight();
// Binds the screen target as the draw framebuffer with its viewport.
void BindScreenTarget();
// Every viewport the kit sets goes through here, so that the 3D side reads the viewport
// without asking the GL at each draw.
void SetGlViewport(int x, int y, int width, int height);
// The viewport last set: x, y, width, height.
void CurrentGlViewport(int out[4]);
// Copies the screen target to the window, scaled to the window's real drawable size with
// its shape kept (black bars where the shapes differ), and swaps.
void PresentScreen();

// Where a picture of pictureW x pictureH lands in a drawable of drawableW x drawableH: as
// large as fits with its shape kept, centred. x and y count from the drawable's top left.
struct PictureRect {
  int x, y, width, height;
};
PictureRect FitPicture(int drawableW, int drawableH, int pictureW, int pictureH);

// The window's drawable size as the window system has it, which is not always what SDL
// believes: a window manager may refuse a size or full screen that SDL has already
// counted as granted, and with no window manager nothing is granted at all.
void QueryDrawableSize(int& width, int& height);
// PresentScreen keeps the drawable size between frames and asks again after any window
// event; the kit calls this when it asks the window system for another size or mode.
void ForgetDrawableSize();
// How many times PresentScreen has asked the window system for the drawable size (tests).
int64_t DrawableSizeQueries();
// Reads the screen target (RGBA8, top row first).
bool ReadScreenTarget(std::vector<uint8_t>& rgba);

}  // namespace Kit
