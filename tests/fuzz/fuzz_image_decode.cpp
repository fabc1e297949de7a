// libFuzzer target: picture files of every format through the decoder and the pixel
// services that run on decoded pictures.
#include <cstddef>
#include <cstdint>

#include "platform/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kit::RgbaImage picture;
  std::string error;
  if (!Kit::DecodeImageMemory(data, size, picture, &error)) {
    if (!picture.pixels.empty()) __builtin_trap();
    return 0;
  }
  if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 4) __builtin_trap();
  Kit::ClassifyImageAlpha(picture);
  Kit::RgbaImage small = Kit::ScaleImageBilinear(picture, 3, 2);
  Kit::RotateImage180(small);
  Kit::ApplyAlphaPicture(small, picture);
  return 0;
}
