// The kit's 2D side: images, render targets, 2D drawing, blend and tint.
//
// Every call returns 0 on success and -1 on failure unless it says otherwise. An image
// handle of -1 (a load that failed), a stale handle or a handle of another kind draws
// nothing and makes queries fail. All calls are for the main thread, except that
// LoadImageFile may run its decoding on the loader threads (background loading).
// Coordinates are pixels of the current draw target, origin top left.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace Kit {

// Packed colour for 2D drawing and text: 0x00RRGGBB, channels clamped to 0..255.
uint32_t MakePackedColor(int r, int g, int b);

// ---- Images -------------------------------------------------------------------------

// Loads a PNG, JPEG, BMP or TGA picture through Kit::ReadAssetFile. `flags` is kept for
// callers that pass 0. With background loading on, the handle is returned at once, the
// decoding runs on a loader thread and counts in CountPendingLoads, and the picture
// draws once its texture is made on the main thread. -1 (and one log line) when the
// file is missing or corrupt (a background load that fails logs and leaves an image
// that draws nothing and whose size query fails).
ObjectHandle LoadImageFile(const char* path, int flags = 0);
// An image of the given size, cleared to transparent black; it can take screen copies,
// filter output and be drawn. `hasAlpha` 0 makes it opaque when drawn.
ObjectHandle CreateBlankImage(int width, int height, int hasAlpha = 0);
// An image that can be selected as the draw target (SelectRenderTarget).
ObjectHandle CreateRenderTarget(int width, int height, int hasAlpha = 0);
// A view of the rectangle (x, y, width, height) of an image; it shares the parent's
// pixels and stays valid after the parent's handle is released.
ObjectHandle CreateSubImage(int x, int y, int width, int height, ObjectHandle source);
// Size of an image in pixels.
int QueryImageSize(ObjectHandle image, int* width, int* height);
// Copies the rectangle (x1, y1)-(x2, y2) (right and bottom exclusive) of the current draw
// target into the image's top-left corner.
int CopyScreenToImage(int x1, int y1, int x2, int y2, ObjectHandle image);

// Image filters (FilterImage works in place, FilterImageInto writes into `target`).
enum ImageFilterKind : int {
  IMAGE_FILTER_MONOCHROME = 0,  // p0, p1: blue-difference and red-difference tint (-255..255)
  IMAGE_FILTER_GAUSSIAN = 1,    // p0: width in pixels (8, 16 or 32), p1: strength (100 per pixel of sigma)
  IMAGE_FILTER_DOWNSCALE = 2,   // p0: factor (2, 4 or 8); the target is the smaller size
  IMAGE_FILTER_BRIGHT_CLIP = 3, // p0: comparison, p1: threshold 0..255, p2: fill on/off,
                                // p3: fill colour (packed), p4: fill alpha 0..255
};
// Comparisons of the bright clip: a pixel whose brightness compares true against the
// threshold is clipped (replaced by the fill colour when fill is on, else cleared).
enum ImageCompare : int {
  IMAGE_COMPARE_NEVER = 1,
  IMAGE_COMPARE_LESS = 2,
  IMAGE_COMPARE_EQUAL = 3,
  IMAGE_COMPARE_LESS_EQUAL = 4,
  IMAGE_COMPARE_GREATER = 5,
  IMAGE_COMPARE_NOT_EQUAL = 6,
  IMAGE_COMPARE_GREATER_EQUAL = 7,
  IMAGE_COMPARE_ALWAYS = 8,
};
int FilterImage(ObjectHandle image, int kind, int p0 = 0, int p1 = 0, int p2 = 0, int p3 = 0,
                int p4 = 0);
int FilterImageInto(ObjectHandle source, ObjectHandle target, int kind, int p0 = 0, int p1 = 0,
                    int p2 = 0, int p3 = 0, int p4 = 0);

// Releases one handle of any kind the kit knows: images here; other kinds go to the
// releaser their module registers with SetHandleReleaser.
int ReleaseHandle(ObjectHandle handle);
using HandleReleaser = int (*)(ObjectHandle handle);
void SetHandleReleaser(int kind, HandleReleaser releaser);
// Releases every image (render targets and sub-images included; never the screen).
// A released render target that is selected falls back to the screen.
int ReleaseAllImages();

// ---- Targets, clear and present -----------------------------------------------------

int SetClearColor(int r, int g, int b);
// Clears the current draw target with the clear colour (and its depth).
int ClearRenderTarget();
// -2 selects the screen (back buffer); otherwise a render-target image.
int SelectRenderTarget(ObjectHandle target);
// Shows the screen picture; the picture itself stays until the next clear.
int PresentFrame();
// GL draw calls the kit has made since the last PresentFrame (the frame being drawn), and
// in the frame PresentFrame last showed. Every 2D sprite run, 3D primitive run, model mesh
// (and its outline) and image filter pass counts one; drawing still gathered in a batch
// counts once it is drawn out (at the latest by PresentFrame). For benchmarks and tests.
int CountDrawCallsThisFrame();
int CountDrawCallsLastFrame();

// ---- Draw state ---------------------------------------------------------------------

enum BlendMode : int {
  BLEND_NONE = 0,      // opaque (strength ignored)
  BLEND_ALPHA = 1,     // source alpha times strength / 255
  BLEND_ADD = 2,       // destination + source times strength / 255
  BLEND_SUBTRACT = 3,  // destination - source times strength / 255
};
// Strength is clamped to 0..255; an unknown mode is refused (-1).
int SetBlendMode(int mode, int strength);
// Colour every 2D draw (images, shapes, text) is multiplied by; channels clamped to 0..255.
int SetDrawTint(int r, int g, int b);
// 0 nearest, 1 bilinear, 2 anisotropic.
int SetTextureFilter(int mode);

// ---- Image drawing ------------------------------------------------------------------
// `transparent` 1 draws with the picture's alpha; 0 draws it as if opaque.
// Mirror flags flip the picture left-right (`mirrorX`) or upside down (`mirrorY`).

// Top-left corner at (x, y), natural size.
int DrawImage(int x, int y, ObjectHandle image, int transparent);
// Centred at (x, y), scaled, rotated clockwise on screen by `angle` radians.
int DrawImageRotated(int x, int y, double scale, double angle, ObjectHandle image, int transparent,
                     int mirrorX = 0, int mirrorY = 0);
// The picture's point (pivotX, pivotY) lands on (x, y); scale and rotation about it.
int DrawImageRotatedAboutPoint(int x, int y, int pivotX, int pivotY, double scale, double angle,
                               ObjectHandle image, int transparent, int mirrorX = 0, int mirrorY = 0);
// As DrawImageRotatedAboutPoint with separate x and y scales.
int DrawImageRotatedScaledXY(int x, int y, int pivotX, int pivotY, double scaleX, double scaleY,
                             double angle, ObjectHandle image, int transparent, int mirrorX = 0,
                             int mirrorY = 0);
// Stretched to the rectangle (x1, y1)-(x2, y2); x2 < x1 or y2 < y1 mirrors it.
int DrawImageStretched(int x1, int y1, int x2, int y2, ObjectHandle image, int transparent);
// Top-left corner at (x, y), mirrored left-right.
int DrawImageMirrored(int x, int y, ObjectHandle image, int transparent);
// The part (srcX, srcY, width, height) of the picture with its top-left corner at (x, y).
int DrawImageRegion(int x, int y, int srcX, int srcY, int width, int height, ObjectHandle image,
                    int transparent);
// A circular gauge: the part of the picture (centred at (x, y), scaled) swept clockwise
// from 12 o'clock, from `startPercent` to `percent` of the full turn (both clamped to
// 0..100). The mirror flags flip the picture; the sweep stays clockwise.
int DrawRadialGauge(int x, int y, double percent, ObjectHandle image, double startPercent = 0.0,
                    double scale = 1.0, int mirrorX = 0, int mirrorY = 0);

// ---- Shapes -------------------------------------------------------------------------
// Colours are packed (MakePackedColor); the tint and blend mode apply as to images.

// Rectangle (x1, y1)-(x2, y2), right and bottom exclusive; outline when `filled` is 0.
int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t color, int filled);
// The same in sub-pixel coordinates with an outline thickness.
int DrawRectangleSubpixel(float x1, float y1, float x2, float y2, uint32_t color, int filled,
                          float thickness = 1.0f);
// A line from (x1, y1) to (x2, y2).
int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t color, int thickness = 1);
// A triangle in screen pixels; outline when `filled` is 0.
int DrawScreenTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int filled);

}  // namespace Kit
