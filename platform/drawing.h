// The kit's 2D side: images, render targets, 2D drawing, blend and tint.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace Kit {

// Packed colour for 2D drawing and text: 0x00RRGGBB.
uint32_t MakePackedColor(int r, int g, int b);

int SetClearColor(int r, int g, int b);
// Clears the current draw target with the clear colour (and its depth).
int ClearRenderTarget();
// -2 selects the screen (back buffer); otherwise a render-target image.
int SelectRenderTarget(ObjectHandle target);
// Shows the screen picture; the picture itself stays until the next clear.
int PresentFrame();

}  // namespace Kit
