/*
 * Fakes the shell's kit table. Loads count their paths and hand out fresh handles, each loaded
 * sound gets a SoundState that records play, stop, volume, loop start and range, and text lines
 * are collected. Install resets the state, starts from the default table and swaps in these fakes,
 * then installs FakeScreenKit, which overrides the blank-image, release and model entries. Sound
 * calls on a handle that was never loaded, or was dropped by ReleaseAllSounds, return -1.
 */
#include "fake_shell_kit.h"

#include "fake_screen_kit.h"
#include "services/kit_adapter.h"

namespace FakeShellKit {

namespace {

using Kit::ObjectHandle;

State& S() {
  static State state;
  return state;
}

// The counter is shared with FakeScreenKit's handles.
ObjectHandle NewHandle(int kind) { return Kit::MakeObjectHandle(kind, 1, S().nextHandle++); }

// Returns null for a handle that was never loaded or was cleared by ReleaseAllSounds.
SoundState* Find(ObjectHandle h) {
  auto it = S().sounds.find(h);
  return it == S().sounds.end() ? nullptr : &it->second;
}

// Image files are only counted by path, not tracked as live.
ObjectHandle LoadImage(const char* path) {
  ++S().imageLoads[path];
  return NewHandle(Kit::HANDLE_KIND_IMAGE);
}
ObjectHandle Blank(int, int) {
  ObjectHandle h = NewHandle(Kit::HANDLE_KIND_IMAGE);
  S().liveBlankImages.insert(h);
  return h;
}
int ReleaseHandle(ObjectHandle h) { return S().liveBlankImages.erase(h) ? 0 : -1; }
int ReleaseAllImages() {
  ++S().releaseAllImages;
  S().liveBlankImages.clear();
  return 0;
}
int DrawTextLine(int, int, uint32_t, const char* text) {
  S().texts.emplace_back(text);
  return 0;
}
// With failSoundLoads set, every load gives -1 without using up a handle number.
ObjectHandle LoadSound(const char* path, int, int) {
  if (S().failSoundLoads) return -1;
  ObjectHandle h = NewHandle(Kit::HANDLE_KIND_SOUND);
  S().sounds[h].path = path;
  return h;
}
// The third argument is ignored. Starting a sound that is already playing just counts and logs
// another start.
int StartSound(ObjectHandle h, int mode, int) {
  SoundState* s = Find(h);
  if (!s) return -1;
  s->playing = true;
  s->lastMode = mode;
  ++s->starts;
  S().soundLog.push_back("start " + s->path);
  return 0;
}
int StopSound(ObjectHandle h) {
  SoundState* s = Find(h);
  if (!s) return -1;
  s->playing = false;
  ++s->stops;
  S().soundLog.push_back("stop " + s->path);
  return 0;
}
int IsPlaying(ObjectHandle h) {
  SoundState* s = Find(h);
  if (!s) return -1;
  return s->playing ? 1 : 0;
}
// Volume comes first and the handle second. Only accepted values reach volumeLog.
int SetVolume(int v, ObjectHandle h) {
  SoundState* s = Find(h);
  if (!s) return -1;
  s->volume = v;
  S().volumeLog.push_back(v);
  return 0;
}
int SetLoopStart(int ms, ObjectHandle h) {
  SoundState* s = Find(h);
  if (!s) return -1;
  s->loopStartMs = ms;
  return 0;
}
int SetRange(float r, ObjectHandle h) {
  SoundState* s = Find(h);
  if (!s) return -1;
  s->range = r;
  return 0;
}
// Drops every SoundState, so later calls on old handles return -1 and LastSoundHandle gives -1.
int ReleaseAllSounds() {
  ++S().releaseAllSounds;
  S().sounds.clear();
  return 0;
}
ObjectHandle LoadModel(const char* path) {
  ++S().modelLoads[path];
  return NewHandle(Kit::HANDLE_KIND_MODEL);
}
int ReleaseAllModels() {
  ++S().releaseAllModels;
  return 0;
}

}  // namespace

void Install() {
  S() = State{};
  ShellKit::Ops& ops = ShellKit::CurrentOps();
  ops = ShellKit::DefaultOps();
  ops.LoadImageFile = LoadImage;
  ops.CreateBlankImage = Blank;
  ops.ReleaseHandle = ReleaseHandle;
  ops.ReleaseAllImages = ReleaseAllImages;
  ops.DrawTextLine = DrawTextLine;
  ops.LoadSoundFile = LoadSound;
  ops.StartSound = StartSound;
  ops.StopSound = StopSound;
  ops.IsSoundPlaying = IsPlaying;
  ops.SetSoundVolume = SetVolume;
  ops.SetSoundLoopStart = SetLoopStart;
  ops.SetSoundRange3D = SetRange;
  ops.ReleaseAllSounds = ReleaseAllSounds;
  ops.LoadModelFile = LoadModel;
  ops.ReleaseAllModels = ReleaseAllModels;
  // The screens' own kit calls are faked too, so no test draws a real title scene.
  FakeScreenKit::Install();
}

void Uninstall() {
  ShellKit::RestoreDefaultOps();
  FakeScreenKit::Uninstall();
}
State& Get() { return S(); }

// Keeps the last match in the map's handle order, or -1 when no sound has that path.
ObjectHandle LastSoundHandle(const std::string& path) {
  ObjectHandle found = -1;
  for (auto& [h, s] : S().sounds) {
    if (s.path == path) found = h;
  }
  return found;
}

// Clears only the playing flag, with no stop count or log entry, so tests can tell a sound that
// played out from StopSound. Unknown handles are ignored.
void FinishSound(ObjectHandle h) {
  if (SoundState* s = Find(h)) s->playing = false;
}

}  // namespace FakeShellKit
