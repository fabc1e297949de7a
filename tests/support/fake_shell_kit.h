// A recording stand-in for the kit calls the shell makes (images, text, sound, models):
// loads hand out fresh handles, sounds keep a playing flag and a volume, and every call
// the tests look at is counted or logged.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace FakeShellKit {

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

struct State {
  std::map<std::string, int> imageLoads;   // path -> times requested
  std::map<std::string, int> modelLoads;
  std::map<Kit::ObjectHandle, SoundState> sounds;
  std::vector<std::string> texts;          // DrawTextLine texts in order
  std::vector<int> volumeLog;              // every SetSoundVolume value in order
  std::vector<std::string> soundLog;       // "start <path>", "stop <path>"
  std::set<Kit::ObjectHandle> liveBlankImages;  // made by CreateBlankImage, not yet released
  int releaseAllImages = 0;
  int releaseAllSounds = 0;
  int releaseAllModels = 0;
  int nextHandle = 1;
  bool failSoundLoads = false;             // LoadSoundFile gives -1 (missing files)
};

// Installs the fake in the shell's kit table with a fresh state.
void Install();
// Puts the default table back.
void Uninstall();
State& Get();

// The handle the last load of this path gave (-1 when never loaded).
Kit::ObjectHandle LastSoundHandle(const std::string& path);
// Ends a sound as if it had played out.
void FinishSound(Kit::ObjectHandle handle);

}  // namespace FakeShellKit
