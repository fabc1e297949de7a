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
// Copies the screen target to the window and swaps.
void PresentScreen();
// Reads the screen target (RGBA8, top row first).
bool ReadScreenTarget(std::vector<uint8_t>& rgba);

}  // namespace Kit
