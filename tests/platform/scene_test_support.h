// Helpers for the offscreen 3D tests: a picture read back after present, and a blend/tint
// source and image source the tests control.
#pragma once
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/scene_internal.h"
#include "platform/test_driver.h"

namespace scene_test {

// Pixels read back after a present: rgba holds four bytes per pixel, row after row, so its size is
// width * height * 4.
struct Picture {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  struct Rgb {
    int r, g, b;
  };
  Rgb At(int x, int y) const {
    // Outside the picture every channel is -1, a value no real channel can have, so a colour check
    // fails instead of reading past the buffer.
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    // Byte offset is (y * width + x) * 4; with width 4, pixel (1, 2) starts at (2 * 4 + 1) * 4 =
    // 36. The size_t cast widens y before the multiply.
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // The float coordinates are truncated toward zero, so a screen point at x = 3.9 reads column 3.
  Rgb At(Kit::Vector3 screen) const { return At(int(screen.x), int(screen.y)); }
};

// The frame must be presented before the driver can hand back its pixels.
inline Picture Present() {
  Kit::PresentFrame();
  Picture p;
  Kit::TestDriver::ReadPresentedPicture(p.rgba, p.width, p.height);
  return p;
}

// One function-local state is shared by every test in the process; InstallTestSources resets it to
// default.
inline Kit::Scene::BlendTint& TestBlend() {
  static Kit::Scene::BlendTint state;
  return state;
}
// Copies whatever TestBlend holds at the moment of the call, so a test may change TestBlend
// between frames.
inline void TestBlendSource(Kit::Scene::BlendTint& out) { out = TestBlend(); }

// Images made straight from pixels for the billboard tests.
inline std::map<Kit::ObjectHandle, Kit::Scene::ImageTexture>& TestImages() {
  static std::map<Kit::ObjectHandle, Kit::Scene::ImageTexture> images;
  return images;
}
// An unknown handle returns false and leaves out as it was.
inline bool TestImageSource(Kit::ObjectHandle h, Kit::Scene::ImageTexture& out) {
  auto it = TestImages().find(h);
  if (it == TestImages().end()) return false;
  out = it->second;
  return true;
}
// rgba top row first.
inline Kit::ObjectHandle MakeTestImage(int w, int h, const std::vector<uint32_t>& rgbaPixels) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  std::vector<uint8_t> bytes;
  // Each pixel is packed as 0xRRGGBBAA and unpacked high byte first, so 0xFF0000FF becomes the
  // bytes 255, 0, 0, 255: opaque red.
  for (uint32_t p : rgbaPixels) {
    bytes.push_back(uint8_t(p >> 24));
    bytes.push_back(uint8_t(p >> 16));
    bytes.push_back(uint8_t(p >> 8));
    bytes.push_back(uint8_t(p));
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  // The slot is the map size plus one, so after InstallTestSources clears the map the first image
  // gets slot 1 and the second slot 2; the check number is always 1.
  Kit::ObjectHandle handle = Kit::MakeObjectHandle(Kit::HANDLE_KIND_IMAGE, 1, int(TestImages().size()) + 1);
  Kit::Scene::ImageTexture t;
  t.texture = tex;
  t.width = w;
  t.height = h;
  TestImages()[handle] = t;
  return handle;
}

// Both stores are emptied before the sources are installed, so no image or tint from an earlier
// test is visible.
inline void InstallTestSources() {
  TestBlend() = Kit::Scene::BlendTint{};
  TestImages().clear();
  Kit::Scene::SetBlendTintSource(TestBlendSource);
  Kit::Scene::SetImageTextureSource(TestImageSource);
}

}  // namespace scene_test
