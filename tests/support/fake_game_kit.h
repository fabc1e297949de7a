// A recording stand-in for the game's door to the kit (services/game_kit.h).
//
// Install() fakes the loading, releasing, sound and screen calls: loads hand out fresh
// handles, sounds keep a playing flag and a volume, the images, models, PCM buffers and
// lights the game makes are watched so tests can count what is alive, and the calls the
// tests look at are counted or logged. RecordDrawing() then also logs every drawing and
// model call of the play with its arguments in order, and projects to the screen by a fixed
// shift, so tests can check what a pass draws without a window.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace FakeGameKit {

struct SoundState {
  std::string path;
  bool playing = false;
  int volume = -1;      // last volume set, -1 none
  int loopStartMs = -1;
  int starts = 0;       // StartSound calls
  int stops = 0;
  int lastMode = -1;
  float range = 0.0f;
};

struct Triangle {
  int x1, y1, x2, y2, x3, y3;
  uint32_t colour;
};

struct Rectangle {
  int x1, y1, x2, y2;
};

// One logged drawing call (RecordDrawing).
struct Call {
  std::string name;
  std::vector<double> args;  // numbers in argument order; vectors and colours spread out
  std::string text;          // DrawFormattedText
};

struct State {
  // Loads and releases.
  std::map<std::string, int> imageLoads;   // path -> times requested
  std::map<std::string, int> modelLoads;
  std::map<std::string, int> pcmLoads;
  std::set<Kit::ObjectHandle> liveImages;  // blank images, render targets, sub-images
  std::set<Kit::ObjectHandle> liveBlankImages;  // made by CreateBlankImage, not yet released
  std::set<Kit::ObjectHandle> liveModels;
  std::set<Kit::ObjectHandle> livePcm;
  int liveLights = 0;
  int releaseAllImages = 0;
  int releaseAllSounds = 0;
  int releaseAllModels = 0;
  int nextHandle = 1;
  // Sound.
  std::map<Kit::ObjectHandle, SoundState> sounds;
  std::vector<int> volumeLog;              // every SetSoundVolume value in order
  std::vector<std::string> soundLog;       // "start <path>", "stop <path>"
  bool failSoundLoads = false;             // LoadSoundFile gives -1 (missing files)
  // Screens.
  std::vector<std::string> texts;          // DrawTextLine texts in order
  std::vector<Kit::ObjectHandle> modelDraws;
  std::vector<Triangle> triangles;
  std::vector<Rectangle> rectangles;       // filled rectangles
  int stretchedDraws = 0;
  int subImages = 0;
  std::vector<int> subImageRows;           // top row of each sub-image, in order
  int imageWidth = 64, imageHeight = 64;   // what QueryImageSize reports
  bool spectrumFails = false;
  float spectrumValue = 0.01f;             // every bin of a successful analysis
  int spectrumCalls = 0;
  // The play's drawing (RecordDrawing).
  std::vector<Call> calls;
  Kit::Vector3 projectShift{0, 0, 0};      // ProjectWorldToScreen answers worldPos + projectShift
};

// Installs the fake in the game's kit table with a fresh state.
void Install();
// Also logs the play's drawing and model calls (after Install).
void RecordDrawing();
// Puts the kit's own drawing back (2D and 3D drawing, text, camera, lights, fog, model
// settings and model drawing) while loads, releases and sound stay faked: for tests that
// look at the picture.
void DrawForReal();
// Puts the default table back.
void Uninstall();
State& Get();

// The handle the last load of this path gave (-1 when never loaded).
Kit::ObjectHandle LastSoundHandle(const std::string& path);
// Ends a sound as if it had played out.
void FinishSound(Kit::ObjectHandle handle);
// Clears the per-frame logs (model draws, triangles, rectangles, stretched draws).
void ClearLogs();

// The logged drawing calls: all cleared, or those of one name in order.
void ClearCalls();
std::vector<Call> Named(const std::string& name);
size_t Count(const std::string& name);

}  // namespace FakeGameKit
