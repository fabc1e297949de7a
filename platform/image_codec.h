// Image services for the kit's loaders (the model texture loader among them): decoding an
// image file held in memory, simple pixel work, and making image handles from pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace Kit {

// A decoded picture: RGBA8, top row first, width * height * 4 bytes.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  uint8_t* Pixel(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* Pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

enum ImageFileFormat : int {
  IMAGE_FORMAT_UNKNOWN = 0,
  IMAGE_FORMAT_PNG = 1,
  IMAGE_FORMAT_JPEG = 2,
  IMAGE_FORMAT_BMP = 3,
  IMAGE_FORMAT_TGA = 4,
};

// Pictures larger than this on either side are refused as corrupt.
constexpr int MAX_IMAGE_SIDE = 16384;

// Which format the bytes are in (by signature; TGA by a plausible header).
ImageFileFormat DetectImageFormat(const uint8_t* data, size_t size);
// Decodes PNG, JPEG, BMP or TGA bytes to RGBA8. Safe on any thread. On failure returns
// false, leaves `out` empty and, when `error` is given, describes the fault there (the
// caller logs it).
bool DecodeImageMemory(const uint8_t* data, size_t size, RgbaImage& out, std::string* error = nullptr);
// Reads the file through Kit::ReadAssetFile and decodes it. Safe on any thread.
bool DecodeImageFile(const char* path, RgbaImage& out, std::string* error = nullptr);

// Pixel services.
// Bilinear scaling to the new size (each side at least 1).
RgbaImage ScaleImageBilinear(const RgbaImage& source, int width, int height);
// Turns the picture by 180 degrees in place.
void RotateImage180(RgbaImage& image);
enum AlphaClass : int {
  ALPHA_OPAQUE = 0,      // every alpha is 255
  ALPHA_CUTOUT = 1,      // alphas are only 0 and 255
  ALPHA_TRANSLUCENT = 2, // some alpha between
};
AlphaClass ClassifyImageAlpha(const RgbaImage& image);
// Replaces the colour picture's alpha by the alpha picture's brightness (its red channel
// for grey pictures; the mean of r, g, b otherwise). The alpha picture is scaled to the
// colour picture's size when they differ.
void ApplyAlphaPicture(RgbaImage& colour, const RgbaImage& alphaPicture);

// An image handle from a picture (and an optional separate alpha picture). Main thread
// only: the texture is made at once. -1 when the picture is empty or too large.
ObjectHandle CreateImageFromRgba(const RgbaImage& colour, const RgbaImage* alpha = nullptr);
// The same, safe on any thread (loader threads included): the handle and its size exist
// at once; the texture upload is queued to the main thread through SubmitLoadJob's finish
// step and counts in CountPendingLoads until it has run. Until then the image draws
// nothing.
ObjectHandle CreateImageFromRgbaDeferred(RgbaImage colour, const RgbaImage* alpha = nullptr);
// Reads back an image's pixels (main thread). False for -1, stale or unloaded images.
bool ReadImagePixels(ObjectHandle image, RgbaImage& out);

}  // namespace Kit
