/*
 * Stands in for the game kit's function table in tests, with nothing drawn and nothing played.
 * Install resets a single State and points each image, model, sound, light and screen operation at
 * a function that records into it. RecordDrawing then sends drawing and model calls to a log of
 * named Calls that Named and Count filter, and DrawForReal gives the drawing, camera, light, fog
 * and model operations back to the real kit. Handles come from one counter. Live sets for images,
 * models and PCM buffers, and the sound map, let Release and the sound functions answer -1 for a
 * handle they don't hold. Install must come first, because it resets every operation to the kit's
 * defaults.
 */
#include "tests/support/fake_game_kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "services/game_kit.h"

namespace FakeGameKit {

namespace {

using Kit::FloatColor;
using Kit::ObjectHandle;
using Kit::Vector3;

State state;

State& S() { return state; }

// nextHandle only grows, so each handle is distinct until Install resets the State.
ObjectHandle NewHandle(int kind) { return Kit::MakeObjectHandle(kind, 1, S().nextHandle++); }

// The returned pointer goes into the sound map and is used at once, because ReleaseAllSounds
// clears that map.
SoundState* Find(ObjectHandle h) {
  auto it = S().sounds.find(h);
  return it == S().sounds.end() ? nullptr : &it->second;
}

ObjectHandle NewImage() {
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_IMAGE);
  S().liveImages.insert(h);
  return h;
}

// Images, models and PCM buffers.
ObjectHandle LoadImage(const char* path, int) {
  // Images loaded from files are counted per path but not added to liveImages, so Release of such
  // a handle finds nothing and returns -1.
  ++S().imageLoads[path];
  return NewHandle(Kit::HANDLE_KIND_IMAGE);
}
ObjectHandle Blank(int, int, int) {
  const ObjectHandle h = NewImage();
  S().liveBlankImages.insert(h);
  return h;
}
ObjectHandle Target(int, int, int) { return NewImage(); }
ObjectHandle Sub(int, int y, int, int, ObjectHandle) {
  ++S().subImages;
  S().subImageRows.push_back(y);
  return NewImage();
}
int Size(ObjectHandle, int* w, int* h) {
  *w = S().imageWidth;
  *h = S().imageHeight;
  return 0;
}
// A blank image is dropped from both its sets. The || chain stops at the first set that held the
// handle, and -1 means no set did; sounds are not looked up here.
int Release(ObjectHandle h) {
  S().liveBlankImages.erase(h);
  if (S().liveImages.erase(h) || S().liveModels.erase(h) || S().livePcm.erase(h)) return 0;
  return -1;
}
int ReleaseAllImages() {
  // Tests read this counter as the number of times the image set was reloaded.
  ++S().releaseAllImages;
  S().liveImages.clear();
  S().liveBlankImages.clear();
  return 0;
}
ObjectHandle LoadModel(const char* path) {
  ++S().modelLoads[path];
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_MODEL);
  S().liveModels.insert(h);
  return h;
}
int ReleaseModel(ObjectHandle h) { return S().liveModels.erase(h) ? 0 : -1; }
void ReleaseAllModels() {
  ++S().releaseAllModels;
  S().liveModels.clear();
}
ObjectHandle Pcm(const char* path) {
  ++S().pcmLoads[path];
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_PCM_BUFFER);
  S().livePcm.insert(h);
  return h;
}
int ReleasePcm(ObjectHandle h) { return S().livePcm.erase(h) ? 0 : -1; }

// Sound.
ObjectHandle LoadSound(const char* path, int, int) {
  // With failSoundLoads set, every load fails and no handle is used up.
  if (S().failSoundLoads) return -1;
  ObjectHandle h = NewHandle(Kit::HANDLE_KIND_SOUND);
  S().sounds[h].path = path;
  return h;
}
ObjectHandle FromPcm(ObjectHandle pcm, int) {
  // A sound can be made only from a live PCM buffer. Its path is "pcm", so LastSoundHandle("pcm")
  // finds it.
  if (!S().livePcm.count(pcm)) return -1;
  const ObjectHandle h = NewHandle(Kit::HANDLE_KIND_SOUND);
  S().sounds[h].path = "pcm";
  return h;
}
// Starts and stops are counted per sound and logged in order as "start <path>" and "stop <path>",
// so a test can check the sequence across sounds.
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
// The volume comes before the handle. volumeLog keeps every volume set on any sound, in order.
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
int ReleaseAllSounds() {
  ++S().releaseAllSounds;
  S().sounds.clear();
  return 0;
}
int SoundPosition(ObjectHandle) { return 0; }
int Spectrum(ObjectHandle, int, int, int, float* out, int count) {
  // The call is counted even when spectrumFails makes it fail; on success all count values are
  // spectrumValue.
  ++S().spectrumCalls;
  if (S().spectrumFails) return -1;
  std::fill(out, out + count, S().spectrumValue);
  return 0;
}

// Screens.
int TextLine(int, int, const char* text, uint32_t, uint32_t) {
  // Every line drawn is kept in order, and tests search these for words such as a menu notice.
  S().texts.emplace_back(text);
  return 0;
}
// The width is 10 per character of the formatted text, which is cut at 511 characters: "%d" with
// 1234 gives "1234", so the width is 40.
int Measure(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return 10 * static_cast<int>(std::string(text).size());
}
int Rect(int x1, int y1, int x2, int y2, uint32_t, int filled) {
  // Only filled rectangles are logged; outlines are ignored.
  if (filled) S().rectangles.push_back(Rectangle{x1, y1, x2, y2});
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
int ScaledXY(int, int, int, int, double, double, double, ObjectHandle, int, int, int) { return 0; }
int RectSub(float, float, float, float, uint32_t, int, float) { return 0; }
int Triangle3(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c, int) {
  S().triangles.push_back(Triangle{x1, y1, x2, y2, x3, y3, c});
  return 0;
}
int Clip(float, float) { return 0; }
int LookAt(Vector3, Vector3) { return 0; }
int Fov(float) { return 0; }
int Switch(int) { return 0; }
int Direction(Vector3) { return 0; }
int Diffuse(FloatColor) { return 0; }
ObjectHandle Point(Vector3, float, float, float, float) {
  // liveLights counts the lights made since the last DeleteLights, which sets it to 0.
  ++S().liveLights;
  return NewHandle(Kit::HANDLE_KIND_LIGHT);
}
ObjectHandle Spot(Vector3, Vector3, float, float, float, float, float, float) {
  ++S().liveLights;
  return NewHandle(Kit::HANDLE_KIND_LIGHT);
}
int DeleteLights() {
  S().liveLights = 0;
  return 0;
}
int Fog(float, float) { return 0; }
int ModelVector(ObjectHandle, Vector3) { return 0; }
int ModelRate(ObjectHandle, float) { return 0; }
int ModelColour(ObjectHandle, int, FloatColor) { return 0; }
int ModelMode(ObjectHandle, int, int) { return 0; }
int ModelTexture(ObjectHandle, int, ObjectHandle, int) { return 0; }
int Draw(ObjectHandle m) {
  S().modelDraws.push_back(m);
  return 0;
}

// The play's drawing, logged.
void Log(const char* name, std::vector<double> args, std::string text = {}) {
  S().calls.push_back(Call{name, std::move(args), std::move(text)});
}
int LogBlendMode(int mode, int strength) {
  Log("SetBlendMode", {double(mode), double(strength)});
  return 0;
}
int LogDrawTint(int r, int g, int b) {
  Log("SetDrawTint", {double(r), double(g), double(b)});
  return 0;
}
int LogDrawImage(int x, int y, ObjectHandle image, int transparent) {
  Log("DrawImage", {double(x), double(y), double(image), double(transparent)});
  return 0;
}
int LogDrawImageRotated(int x, int y, double scale, double angle, ObjectHandle image, int transparent, int, int) {
  Log("DrawImageRotated", {double(x), double(y), scale, angle, double(image), double(transparent)});
  return 0;
}
int LogDrawText(int x, int y, uint32_t colour, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log("DrawFormattedText", {double(x), double(y), double(colour)}, text);
  return 0;
}
int LogDepthTest(int enabled) {
  Log("EnableDepthTest3D", {double(enabled)});
  return 0;
}
int LogDepthWrite(int enabled) {
  Log("EnableDepthWrite3D", {double(enabled)});
  return 0;
}
Vector3 LogProject(Vector3 p) {
  Log("ProjectWorldToScreen", {p.x, p.y, p.z});
  // The point is logged, then returned moved by projectShift, which lets a test move where the
  // projected things land.
  return Vector3{p.x + S().projectShift.x, p.y + S().projectShift.y, p.z + S().projectShift.z};
}
int LogBillboard(Vector3 p, float cx, float cy, float size, float angle, ObjectHandle image, int transparent) {
  Log("DrawBillboard", {p.x, p.y, p.z, cx, cy, size, angle, double(image), double(transparent)});
  return 0;
}
int LogBillboardQuad(Vector3 p, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     ObjectHandle image, int transparent) {
  Log("DrawBillboardQuad", {p.x, p.y, p.z, x1, y1, x2, y2, x3, y3, x4, y4, double(image), double(transparent)});
  return 0;
}
int LogTriangleInSpace(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled) {
  Log("DrawTriangleInSpace", {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, double(colour), double(filled)});
  return 0;
}
int LogModelPosition(ObjectHandle m, Vector3 p) {
  Log("SetModelPosition", {double(m), p.x, p.y, p.z});
  return 0;
}
int LogModelScale(ObjectHandle m, Vector3 s) {
  Log("SetModelScale", {double(m), s.x, s.y, s.z});
  return 0;
}
int LogModelRotation(ObjectHandle m, Vector3 r) {
  Log("SetModelRotationXYZ", {double(m), r.x, r.y, r.z});
  return 0;
}
int LogMaterialBlendMode(ObjectHandle m, int material, int mode) {
  Log("SetMaterialBlendMode", {double(m), double(material), double(mode)});
  return 0;
}
int LogModelTextureFilter(ObjectHandle m, int texture, int mode) {
  Log("SetModelTextureFilter", {double(m), double(texture), double(mode)});
  return 0;
}
int LogModelEmissiveScale(ObjectHandle m, FloatColor c) {
  Log("SetModelEmissiveScale", {double(m), c.r, c.g, c.b, c.a});
  return 0;
}
int LogModelOpacity(ObjectHandle m, float rate) {
  Log("SetModelOpacity", {double(m), rate});
  return 0;
}
int LogModelTextureImage(ObjectHandle m, int texture, ObjectHandle image, int semiTransparent) {
  Log("SetModelTextureImage", {double(m), double(texture), double(image), double(semiTransparent)});
  return 0;
}
int LogDrawModel(ObjectHandle m) {
  Log("DrawModel", {double(m)});
  return 0;
}

}  // namespace

void Install() {
  // State is reset first, so counters, live sets and logs from an earlier test are gone, and ops
  // start from the defaults, so every operation not replaced below still reaches the real kit.
  S() = State{};
  GameKit::Ops& ops = GameKit::CurrentOps();
  ops = GameKit::DefaultOps();
  ops.LoadImageFile = LoadImage;
  ops.CreateBlankImage = Blank;
  ops.CreateRenderTarget = Target;
  ops.CreateSubImage = Sub;
  ops.QueryImageSize = Size;
  ops.FilterImageInto = FilterInto;
  ops.ReleaseHandle = Release;
  ops.ReleaseAllImages = ReleaseAllImages;
  ops.SelectRenderTarget = Select;
  ops.SetClearColor = Clear3;
  ops.DrawImageStretched = Stretched;
  ops.DrawImageMirrored = Mirrored;
  ops.DrawImageRotatedScaledXY = ScaledXY;
  ops.DrawRectangle = Rect;
  ops.DrawRectangleSubpixel = RectSub;
  ops.DrawScreenTriangle = Triangle3;
  ops.DrawTextLine = TextLine;
  ops.MeasureFormattedText = Measure;
  ops.SetCameraClipRange = Clip;
  ops.SetCameraLookAt = LookAt;
  ops.SetCameraFieldOfView = Fov;
  // The on/off switches for lighting, the default light and fog all share one do-nothing function.
  ops.EnableLighting = Switch;
  ops.EnableDefaultLight = Switch;
  ops.SetDefaultLightDirection = Direction;
  ops.SetDefaultLightDiffuse = Diffuse;
  ops.CreatePointLight = Point;
  ops.CreateSpotLight = Spot;
  ops.DeleteAllExtraLights = DeleteLights;
  ops.EnableFog = Switch;
  ops.SetFogRgb = Clear3;
  ops.SetFogRange = Fog;
  ops.LoadModelFile = LoadModel;
  ops.ReleaseModel = ReleaseModel;
  ops.ReleaseAllModels = ReleaseAllModels;
  // The three model vector setters share one do-nothing function until RecordDrawing gives each
  // its own logger.
  ops.SetModelPosition = ModelVector;
  ops.SetModelRotationXYZ = ModelVector;
  ops.SetModelScale = ModelVector;
  ops.SetModelOpacity = ModelRate;
  ops.SetMaterialEmissiveColor = ModelColour;
  ops.SetMaterialBlendMode = ModelMode;
  ops.SetModelTextureImage = ModelTexture;
  ops.DrawModel = Draw;
  ops.LoadSoundFile = LoadSound;
  ops.StartSound = StartSound;
  ops.StopSound = StopSound;
  ops.IsSoundPlaying = IsPlaying;
  ops.SetSoundVolume = SetVolume;
  ops.SetSoundLoopStart = SetLoopStart;
  ops.SetSoundRange3D = SetRange;
  ops.ReleaseAllSounds = ReleaseAllSounds;
  ops.LoadPcmBuffer = Pcm;
  ops.CreateSoundFromPcm = FromPcm;
  ops.ReleasePcmBuffer = ReleasePcm;
  ops.GetSoundPlayPosition = SoundPosition;
  ops.AnalyseSpectrum = Spectrum;
}

// Call this after Install, which would otherwise put these operations back to the kit's defaults;
// those Install had faked are replaced with loggers here.
void RecordDrawing() {
  GameKit::Ops& ops = GameKit::CurrentOps();
  ops.SetBlendMode = LogBlendMode;
  ops.SetDrawTint = LogDrawTint;
  ops.DrawImage = LogDrawImage;
  ops.DrawImageRotated = LogDrawImageRotated;
  ops.DrawFormattedText = LogDrawText;
  ops.EnableDepthTest3D = LogDepthTest;
  ops.EnableDepthWrite3D = LogDepthWrite;
  ops.ProjectWorldToScreen = LogProject;
  ops.DrawBillboard = LogBillboard;
  ops.DrawBillboardQuad = LogBillboardQuad;
  ops.DrawTriangleInSpace = LogTriangleInSpace;
  ops.SetModelPosition = LogModelPosition;
  ops.SetModelScale = LogModelScale;
  ops.SetModelRotationXYZ = LogModelRotation;
  ops.SetMaterialBlendMode = LogMaterialBlendMode;
  ops.SetModelTextureFilter = LogModelTextureFilter;
  ops.SetModelEmissiveScale = LogModelEmissiveScale;
  ops.SetModelOpacity = LogModelOpacity;
  ops.SetModelTextureImage = LogModelTextureImage;
  ops.DrawModel = LogDrawModel;
}

// Only drawing, camera, light, fog and model-state operations go back to the kit. Loading,
// releasing and sound stay faked, so images and models still carry fake handles.
void DrawForReal() {
  GameKit::Ops& ops = GameKit::CurrentOps();
  const GameKit::Ops& kit = GameKit::DefaultOps();
  ops.SelectRenderTarget = kit.SelectRenderTarget;
  ops.SetClearColor = kit.SetClearColor;
  ops.SetBlendMode = kit.SetBlendMode;
  ops.SetDrawTint = kit.SetDrawTint;
  ops.SetTextureFilter = kit.SetTextureFilter;
  ops.DrawImage = kit.DrawImage;
  ops.DrawImageStretched = kit.DrawImageStretched;
  ops.DrawImageRegion = kit.DrawImageRegion;
  ops.DrawImageMirrored = kit.DrawImageMirrored;
  ops.DrawImageRotated = kit.DrawImageRotated;
  ops.DrawImageRotatedAboutPoint = kit.DrawImageRotatedAboutPoint;
  ops.DrawImageRotatedScaledXY = kit.DrawImageRotatedScaledXY;
  ops.DrawRadialGauge = kit.DrawRadialGauge;
  ops.DrawRectangle = kit.DrawRectangle;
  ops.DrawRectangleSubpixel = kit.DrawRectangleSubpixel;
  ops.DrawLineSegment = kit.DrawLineSegment;
  ops.DrawScreenTriangle = kit.DrawScreenTriangle;
  ops.DrawTextLine = kit.DrawTextLine;
  ops.DrawFormattedText = kit.DrawFormattedText;
  ops.MeasureFormattedText = kit.MeasureFormattedText;
  ops.EnableDepthTest3D = kit.EnableDepthTest3D;
  ops.EnableDepthWrite3D = kit.EnableDepthWrite3D;
  ops.ProjectWorldToScreen = kit.ProjectWorldToScreen;
  ops.DrawBillboard = kit.DrawBillboard;
  ops.DrawBillboardQuad = kit.DrawBillboardQuad;
  ops.DrawTriangleInSpace = kit.DrawTriangleInSpace;
  ops.SetCameraClipRange = kit.SetCameraClipRange;
  ops.SetCameraLookAt = kit.SetCameraLookAt;
  ops.SetCameraFieldOfView = kit.SetCameraFieldOfView;
  ops.EnableLighting = kit.EnableLighting;
  ops.EnableDefaultLight = kit.EnableDefaultLight;
  ops.SetDefaultLightDirection = kit.SetDefaultLightDirection;
  ops.SetDefaultLightDiffuse = kit.SetDefaultLightDiffuse;
  ops.CreatePointLight = kit.CreatePointLight;
  ops.CreateSpotLight = kit.CreateSpotLight;
  ops.DeleteAllExtraLights = kit.DeleteAllExtraLights;
  ops.EnableFog = kit.EnableFog;
  ops.SetFogRgb = kit.SetFogRgb;
  ops.SetFogRange = kit.SetFogRange;
  ops.SetModelPosition = kit.SetModelPosition;
  ops.SetModelRotationXYZ = kit.SetModelRotationXYZ;
  ops.SetModelScale = kit.SetModelScale;
  ops.SetModelOpacity = kit.SetModelOpacity;
  ops.SetMaterialEmissiveColor = kit.SetMaterialEmissiveColor;
  ops.SetMaterialBlendMode = kit.SetMaterialBlendMode;
  ops.SetModelTextureFilter = kit.SetModelTextureFilter;
  ops.SetModelEmissiveScale = kit.SetModelEmissiveScale;
  ops.SetModelTextureImage = kit.SetModelTextureImage;
  ops.DrawModel = kit.DrawModel;
}

void Uninstall() { GameKit::RestoreDefaultOps(); }
State& Get() { return S(); }

ObjectHandle LastSoundHandle(const std::string& path) {
  // If no sound has this path the result is -1; with several matches it is the one met last while
  // iterating the map.
  ObjectHandle found = -1;
  for (auto& [h, s] : S().sounds) {
    if (s.path == path) found = h;
  }
  return found;
}

void FinishSound(ObjectHandle h) {
  // This stands for a sound that ran to its end: playing is cleared, but no stop is counted or
  // logged.
  if (SoundState* s = Find(h)) s->playing = false;
}

// Only the drawing logs are cleared; texts, calls, the sound and volume logs and the load counters
// stay.
void ClearLogs() {
  S().modelDraws.clear();
  S().triangles.clear();
  S().rectangles.clear();
  S().stretchedDraws = 0;
}

void ClearCalls() { S().calls.clear(); }

// The matching Calls are copied out in the order they were logged.
std::vector<Call> Named(const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : S().calls) {
    if (c.name == name) out.push_back(c);
  }
  return out;
}

size_t Count(const std::string& name) {
  size_t n = 0;
  for (const Call& c : S().calls) n += c.name == name ? 1 : 0;
  return n;
}

}  // namespace FakeGameKit
