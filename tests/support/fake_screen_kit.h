// A recording stand-in for the screens' kit calls (services/screen_kit.h) that also watches
// the images and models the screens make and release through the shell's table, so tests
// can count what is alive. Install after FakeShellKit::Install.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace FakeScreenKit {

struct Triangle {
  int x1, y1, x2, y2, x3, y3;
  uint32_t colour;
};

struct Rectangle {
  int x1, y1, x2, y2;
};

struct State {
  // Live handles made by the screens, by kind of object.
  std::set<Kit::ObjectHandle> liveImages;  // blank images, render targets, sub-images
  std::set<Kit::ObjectHandle> liveModels;
  std::set<Kit::ObjectHandle> livePcm;
  int liveLights = 0;
  std::map<std::string, int> pcmLoads;     // path -> times loaded
  std::vector<Kit::ObjectHandle> modelDraws;
  std::vector<Triangle> triangles;
  std::vector<Rectangle> rectangles;       // filled rectangles (shell table)
  int stretchedDraws = 0;
  int subImages = 0;
  std::vector<int> subImageRows;           // top row of each sub-image, in order
  int imageWidth = 64, imageHeight = 64;   // what QueryImageSize reports
  bool spectrumFails = false;
  float spectrumValue = 0.01f;             // every bin of a successful analysis
  int spectrumCalls = 0;
};

void Install();
void Uninstall();
State& Get();
// Clears the per-frame logs (draws, triangles, rectangles).
void ClearLogs();

}  // namespace FakeScreenKit
