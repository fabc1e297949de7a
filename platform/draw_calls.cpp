// Placeholder bodies of the image, 2D drawing and text calls until the renderer lands.
#include <cstdarg>
#include <cstdio>

#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/text.h"

namespace Kit {

// Each call that makes an image answers -1, the handle that FindImage (draw_internal.h) maps to no
// record, so later draws and queries on it find nothing to act on.
ObjectHandle LoadImageFile(const char*, int) { return -1; }
ObjectHandle CreateBlankImage(int, int, int) { return -1; }
ObjectHandle CreateRenderTarget(int, int, int) { return -1; }
ObjectHandle CreateSubImage(int, int, int, int, ObjectHandle) { return -1; }
// Queries, copies, filters and releases answer -1 and leave the width and height pointers
// unwritten, so a caller must not read them after a negative answer.
int QueryImageSize(ObjectHandle, int*, int*) { return -1; }
int CopyScreenToImage(int, int, int, int, ObjectHandle) { return -1; }
int FilterImage(ObjectHandle, int, int, int, int, int, int) { return -1; }
int FilterImageInto(ObjectHandle, ObjectHandle, int, int, int, int, int, int) { return -1; }
int ReleaseHandle(ObjectHandle) { return -1; }
void SetHandleReleaser(int, HandleReleaser) {}
// Releasing all images answers 0, and the setters below keep no blend mode, tint or filter, so
// nothing they set reaches a draw.
int ReleaseAllImages() { return 0; }
int SetBlendMode(int, int) { return 0; }
int SetDrawTint(int, int, int) { return 0; }
int SetTextureFilter(int) { return 0; }
// Image draws answer -1 while the shape draws from DrawRectangle on answer 0, so a caller checking
// for a negative result sees only the image draws fail.
int DrawImage(int, int, ObjectHandle, int) { return -1; }
int DrawImageRotated(int, int, double, double, ObjectHandle, int, int, int) { return -1; }
int DrawImageRotatedAboutPoint(int, int, int, int, double, double, ObjectHandle, int, int, int) { return -1; }
int DrawImageRotatedScaledXY(int, int, int, int, double, double, double, ObjectHandle, int, int, int) { return -1; }
int DrawImageStretched(int, int, int, int, ObjectHandle, int) { return -1; }
int DrawImageMirrored(int, int, ObjectHandle, int) { return -1; }
int DrawImageRegion(int, int, int, int, int, int, ObjectHandle, int) { return -1; }
int DrawRadialGauge(int, int, double, ObjectHandle, double, double, int, int) { return -1; }
int DrawRectangle(int, int, int, int, uint32_t, int) { return 0; }
int DrawRectangleSubpixel(float, float, float, float, uint32_t, int, float) { return 0; }
int DrawLineSegment(int, int, int, int, uint32_t, int) { return 0; }
int DrawScreenTriangle(int, int, int, int, int, int, uint32_t, int) { return 0; }

// Font settings and text calls answer 0 and read none of their variadic arguments, so
// MeasureFormattedText reports 0 for any format string.
int SetDefaultFontFace(const char*, int) { return 0; }
int SetDefaultFontStyle(int) { return 0; }
int SetDefaultFontSize(int) { return 0; }
int SetDefaultFontWeight(int) { return 0; }
int DrawFormattedText(int, int, uint32_t, const char*, ...) { return 0; }
int DrawTextLine(int, int, const char*, uint32_t, uint32_t) { return 0; }
int MeasureFormattedText(const char*, ...) { return 0; }

// No byte sequence is recognised, so a caller branching on the format always takes its unknown
// path.
ImageFileFormat DetectImageFormat(const uint8_t*, size_t) { return IMAGE_FORMAT_UNKNOWN; }
// Resets `out` to an empty picture before failing, so a caller reusing one RgbaImage never keeps
// pixels from an earlier decode; the error string is left untouched.
bool DecodeImageMemory(const uint8_t*, size_t, RgbaImage& out, std::string*) {
  out = RgbaImage{};
  return false;
}
bool DecodeImageFile(const char*, RgbaImage& out, std::string*) {
  out = RgbaImage{};
  return false;
}
RgbaImage ScaleImageBilinear(const RgbaImage&, int, int) { return {}; }
void RotateImage180(RgbaImage&) {}
// Every picture is classed opaque, while scaling returns an empty picture and rotation leaves its
// picture as given.
AlphaClass ClassifyImageAlpha(const RgbaImage&) { return ALPHA_OPAQUE; }
void ApplyAlphaPicture(RgbaImage&, const RgbaImage&) {}
ObjectHandle CreateImageFromRgba(const RgbaImage&, const RgbaImage*) { return -1; }
ObjectHandle CreateImageFromRgbaDeferred(RgbaImage, const RgbaImage*) { return -1; }
// Like the decoders, clears `out` before answering false, so no earlier pixels survive a failed
// read.
bool ReadImagePixels(ObjectHandle, RgbaImage& out) {
  out = RgbaImage{};
  return false;
}

}  // namespace Kit
