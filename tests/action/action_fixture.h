// Shared fixture of the play tests: a cleared play state, a recorder of the HUD's kit calls
// that notes the blend mode and tint each draw is made with, and a log of the sound effects
// played through the shell.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit_types.h"
#include "state/combat_pools.h"
#include "state/shared_types.h"

namespace ActionTest {

// One draw call as the overlay made it.
struct Draw {
  std::string op;        // "image", "stretched", "region", "rotated", "about", "scaledxy", "gauge",
                         // "rect", "line", "text"
  Kit::ObjectHandle image = -1;
  int x = 0, y = 0, x2 = 0, y2 = 0;
  int pivotX = 0, pivotY = 0;
  double scale = 0, angle = 0, percent = 0;
  uint32_t colour = 0;
  int filled = 0;
  std::string text;
  int blendMode = -1, blendStrength = -1;
  int tintR = -1, tintG = -1, tintB = -1;
};

// Records the overlay's calls while installed.
class OverlayRecorder {
 public:
  OverlayRecorder();
  ~OverlayRecorder();
  const std::vector<Draw>& Draws() const;
  void Clear();
  // The draws of one picture, in order.
  std::vector<Draw> DrawsOf(Kit::ObjectHandle image) const;
  // The pictures drawn, in order.
  std::vector<Kit::ObjectHandle> Images() const;
  std::vector<std::string> Texts() const;
  // Width every measured text reports.
  static constexpr int TEXT_WIDTH = 100;
};

// Sound effects (ids 1..45) played through the shell while installed.
class SoundLog {
 public:
  SoundLog();
  ~SoundLog();
  const std::vector<int>& Played() const;
  void Clear();
};

// Fake picture handles of the play's images: each image slot the overlay draws gets a
// distinct value, so a recorded draw tells which picture it was.
void GiveImagesFakeHandles();

// Clears every play table and sets the player, score and boss to a quiet stage start that
// is past its opening (frame 1000, full HP and stamina, no immunity, chase camera).
void ResetPlayState();

// Places a living unit (state 2) in group g, slot u.
EnemyUnit& PlaceUnit(int g, int u, Vector3 pos, float radius = 100, float hp = 10);

}  // namespace ActionTest
