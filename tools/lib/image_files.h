// Data tools (the placeholder data and the tests): encoders that make small picture files
// (PNG, JPEG, BMP, TGA) from RGBA8 pictures, and a few picture makers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace TestImages {

std::vector<uint8_t> EncodePng(const Kit::RgbaImage& picture);
std::vector<uint8_t> EncodeJpeg(const Kit::RgbaImage& picture, int quality = 95, bool progressive = false);
// bitsPerPixel 24 or 32 (32 keeps alpha through bit-field masks); topDown stores rows top first.
std::vector<uint8_t> EncodeBmp(const Kit::RgbaImage& picture, int bitsPerPixel = 24, bool topDown = false);
// 8-bit palette BMP of a picture with at most 256 colours.
std::vector<uint8_t> EncodeBmpPalette(const Kit::RgbaImage& picture);
// 32-bit TGA, raw or run-length coded, bottom-left origin unless topOrigin.
std::vector<uint8_t> EncodeTga(const Kit::RgbaImage& picture, bool rle, bool topOrigin = false);

// A picture filled with one colour.
Kit::RgbaImage Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// Four quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
Kit::RgbaImage Quadrants(int width, int height);
// A soft disc: alpha falls off toward the edge, colours run across it (sprites, sparkles).
Kit::RgbaImage SoftDisc(int side);
// Sets one pixel.
void Put(Kit::RgbaImage& picture, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace TestImages
