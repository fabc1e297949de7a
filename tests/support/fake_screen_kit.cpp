/*
 * Fakes the screens' kit table and patches the image, model and rectangle entries of the shell's
 * table. Live images, models, PCM buffers and lights are tracked in this file's own State, so
 * tests can count what was never released. Triangles, filled rectangles, model draws, stretched
 * draws and sub-image rows are logged. Handles are numbered from FakeShellKit's counter, and
 * sounds made from PCM are entered in FakeShellKit's sound map so the shell's sound fakes can
 * drive them. FakeShellKit::Install calls Install at its end, after its own entries are set, so
 * the overrides here win.
 */
#include "fake_screen_kit.h"

#include <algorithm>

#include "fake_shell_kit.h"
#include "services/kit_adapter.h"
#include "services/screen_kit.h"

namespace FakeScreenKit {

namespace {

using Kit::ObjectHandle;

// A function-local static, created on first use and reset by Install.
State& S() {
  static State state;
  return state;
}

// Uses FakeShellKit's counter, so a handle number taken by either fake is never handed out again
// until the shell state is reset.
ObjectHandle NewHandle(int kind) { return Kit::MakeObjectHandle(kind, 1, FakeShellKit::Get().nextHandle++); }

ObjectHandle NewImage() {
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_IMAGE);
  S().liveImages.insert(h);
  return h;
}

// Installed as ReleaseHandle in both tables. It tries images, then models, then PCM buffers and
// stops at the first hit. An unknown or already released handle gives -1, so a double release
// shows up as a failure.
int Release(ObjectHandle h) {
  if (S().liveImages.erase(h) || S().liveModels.erase(h) || S().livePcm.erase(h)) return 0;
  return -1;
}

// Shell table.
ObjectHandle Blank(int, int) { return NewImage(); }
// Bumps the shell's counter but empties this file's set, which drops render targets and sub-images
// as well as blank images.
int ReleaseAllImages() {
  ++FakeShellKit::Get().releaseAllImages;
  S().liveImages.clear();
  return 0;
}
// Counted in the shell state's modelLoads, so tests read one count per path whichever fake is
// asked.
ObjectHandle LoadModel(const char* path) {
  ++FakeShellKit::Get().modelLoads[path];
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_MODEL);
  S().liveModels.insert(h);
  return h;
}
int ReleaseModel(ObjectHandle h) { return S().liveModels.erase(h) ? 0 : -1; }
int ReleaseAllModels() {
  ++FakeShellKit::Get().releaseAllModels;
  S().liveModels.clear();
  return 0;
}
// Only filled rectangles are logged, and the colour is dropped.
int Rect(int x1, int y1, int x2, int y2, uint32_t, int filled) {
  if (filled) S().rectangles.push_back(Rectangle{x1, y1, x2, y2});
  return 0;
}

// Screen table.
ObjectHandle Target(int, int) { return NewImage(); }
// Only the top row is kept. For example, sub-images cut at rows 0 and 32 leave subImageRows as {0,
// 32}. Each sub-image is a new live image that needs its own release.
ObjectHandle Sub(int, int y, int, int, ObjectHandle) {
  ++S().subImages;
  S().subImageRows.push_back(y);
  return NewImage();
}
// Every handle reports the same size, 64 by 64 unless a test changes imageWidth or imageHeight.
int Size(ObjectHandle, int* w, int* h) {
  *w = S().imageWidth;
  *h = S().imageHeight;
  return 0;
}
int FilterInto(ObjectHandle, ObjectHandle, int, int, int, int, int, int) { return 0; }
int Select(ObjectHandle) { return 0; }
int Clear3(int, int, int) { return 0; }
int Stretched(int, int, int, int, ObjectHandle, int) {
  ++S().stretchedDraws;
  return 0;
}
int Mirrored(int, int, ObjectHandle, int) { return 0; }
int ScaledXY(int, int, int, int, double, double, double, ObjectHandle, int) { return 0; }
int RectSub(float, float, float, float, uint32_t, int) { return 0; }
int Triangle3(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c, int) {
  S().triangles.push_back(Triangle{x1, y1, x2, y2, x3, y3, c});
  return 0;
}
// Ten units per byte, so "abc" measures 30.
int Measure(const char* text) { return 10 * static_cast<int>(std::string(text).size()); }
int Clip(float, float) { return 0; }
int LookAt(Kit::Vector3, Kit::Vector3) { return 0; }
int Fov(float) { return 0; }
int Switch(int) { return 0; }
int Direction(Kit::Vector3) { return 0; }
int Diffuse(Kit::FloatColor) { return 0; }
// Lights are counted but their handles are not kept, so DeleteLights sets the count to zero.
ObjectHandle Point(Kit::Vector3, float, float, float, float) {
  ++S().liveLights;
  return NewHandle(Kit::HANDLE_KIND_LIGHT);
}
ObjectHandle Spot(Kit::Vector3, Kit::Vector3, float, float, float, float, float, float) {
  ++S().liveLights;
  return NewHandle(Kit::HANDLE_KIND_LIGHT);
}
int DeleteLights() {
  S().liveLights = 0;
  return 0;
}
int Fog(float, float) { return 0; }
int ModelVector(ObjectHandle, Kit::Vector3) { return 0; }
int ModelRate(ObjectHandle, float) { return 0; }
int ModelColour(ObjectHandle, int, Kit::FloatColor) { return 0; }
int ModelMode(ObjectHandle, int, int) { return 0; }
int ModelTexture(ObjectHandle, int, ObjectHandle, int) { return 0; }
// Model draws build up in call order until ClearLogs.
int Draw(ObjectHandle m) {
  S().modelDraws.push_back(m);
  return 0;
}
ObjectHandle Pcm(const char* path) {
  ++S().pcmLoads[path];
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_PCM_BUFFER);
  S().livePcm.insert(h);
  return h;
}
// Gives -1 for a buffer that is not live. The new sound gets the path "pcm" in the shell state, so
// starting it logs "start pcm".
ObjectHandle FromPcm(ObjectHandle pcm, int) {
  if (!S().livePcm.count(pcm)) return -1;
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_SOUND);
  FakeShellKit::Get().sounds[h].path = "pcm";
  return h;
}
int ReleasePcm(ObjectHandle h) { return S().livePcm.erase(h) ? 0 : -1; }
int Position(ObjectHandle) { return 0; }
// The call is counted even when it fails. On success every one of the count bins gets
// spectrumValue.
int Spectrum(ObjectHandle, int, int, int, float* out, int count) {
  ++S().spectrumCalls;
  if (S().spectrumFails) return -1;
  std::fill(out, out + count, S().spectrumValue);
  return 0;
}

}  // namespace

// Resets this state only. The shell table is patched in place and keeps the other entries
// FakeShellKit set. The screen table starts from the defaults, so entries not assigned below
// behave as the real kit.
void Install() {
  S() = State{};
  // These replace FakeShellKit's own image and model fakes, so blank images and models are tracked
  // in this file's live sets.
  ShellKit::Ops& shell = ShellKit::CurrentOps();
  shell.CreateBlankImage = Blank;
  shell.ReleaseHandle = Release;
  shell.ReleaseAllImages = ReleaseAllImages;
  shell.LoadModelFile = LoadModel;
  shell.ReleaseModel = ReleaseModel;
  shell.ReleaseAllModels = ReleaseAllModels;
  shell.DrawRectangle = Rect;

  ScreenKit::Ops& ops = ScreenKit::CurrentOps();
  ops = ScreenKit::DefaultOps();
  ops.CreateRenderTarget = Target;
  ops.CreateSubImage = Sub;
  ops.QueryImageSize = Size;
  ops.FilterImageInto = FilterInto;
  ops.ReleaseHandle = Release;
  ops.SelectRenderTarget = Select;
  ops.SetClearColor = Clear3;
  ops.DrawImageStretched = Stretched;
  ops.DrawImageMirrored = Mirrored;
  ops.DrawImageRotatedScaledXY = ScaledXY;
  ops.DrawRectangleSubpixel = RectSub;
  ops.DrawScreenTriangle = Triangle3;
  ops.MeasureText = Measure;
  ops.SetCameraClipRange = Clip;
  ops.SetCameraLookAt = LookAt;
  ops.SetCameraFieldOfView = Fov;
  ops.EnableLighting = Switch;
  // Switch serves several on/off entries below, and Clear3 serves both the clear colour and the
  // fog colour; all of them do nothing and return 0.
  ops.EnableDefaultLight = Switch;
  ops.SetDefaultLightDirection = Direction;
  ops.SetDefaultLightDiffuse = Diffuse;
  ops.CreatePointLight = Point;
  ops.CreateSpotLight = Spot;
  ops.DeleteAllExtraLights = DeleteLights;
  ops.EnableFog = Switch;
  ops.SetFogRgb = Clear3;
  ops.SetFogRange = Fog;
  // One fake serves position, rotation and scale, so none of these are recorded.
  ops.SetModelPosition = ModelVector;
  ops.SetModelRotationXYZ = ModelVector;
  ops.SetModelScale = ModelVector;
  ops.SetModelOpacity = ModelRate;
  ops.SetMaterialEmissiveColor = ModelColour;
  ops.SetMaterialBlendMode = ModelMode;
  ops.SetModelTextureImage = ModelTexture;
  ops.DrawModel = Draw;
  ops.LoadPcmBuffer = Pcm;
  ops.CreateSoundFromPcm = FromPcm;
  ops.ReleasePcmBuffer = ReleasePcm;
  ops.GetSoundPlayPosition = Position;
  ops.AnalyseSpectrum = Spectrum;
}

// Restores the screen table only. The shell entries patched above go back through
// ShellKit::RestoreDefaultOps in FakeShellKit::Uninstall.
void Uninstall() { ScreenKit::RestoreDefaultOps(); }
State& Get() { return S(); }

// Leaves the live sets, the sub-image log and the spectrum counters as they are.
void ClearLogs() {
  S().modelDraws.clear();
  S().triangles.clear();
  S().rectangles.clear();
  S().stretchedDraws = 0;
}

}  // namespace FakeScreenKit
