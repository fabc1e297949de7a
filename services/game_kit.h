// The one door from the game code to the kit for the calls the tests watch or stand in for:
// images and targets, 2D drawing, text, the 3D scene, models and sound. Every entry has the
// kit's own name and argument order and forwards straight to it; every game folder makes
// these calls through here (GameKit::DrawImage, never Kit::DrawImage), and the kit's other
// calls directly. Tests swap entries in the table to record or fake what the game asks of
// the kit; the shipped game only ever reads it.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace GameKit {

using Kit::FloatColor;
using Kit::ObjectHandle;
using Kit::Vector3;

// Holds one plain function pointer per forwarded call, each with the return type and parameter
// list of the kit call it stands for. Because the members capture nothing, a replacement must be a
// free function or a captureless lambda, and anything it records has to live in static storage.
// The struct copies by value, which is how the live table is reset from the default and how a test
// can save the whole table before changing entries and put it back afterwards.
struct Ops {
  // Images and render targets.
  ObjectHandle (*LoadImageFile)(const char* path, int flags);
  ObjectHandle (*CreateBlankImage)(int width, int height, int hasAlpha);
  ObjectHandle (*CreateRenderTarget)(int width, int height, int hasAlpha);
  ObjectHandle (*CreateSubImage)(int x, int y, int width, int height, ObjectHandle source);
  // The size comes back through the two pointers rather than the int return value, so the caller
  // supplies the storage.
  int (*QueryImageSize)(ObjectHandle image, int* width, int* height);
  // All five trailing integers reach the entry whatever kind is; the inline wrapper below fills
  // any the caller omits with 0.
  int (*FilterImageInto)(ObjectHandle source, ObjectHandle target, int kind, int p0, int p1, int p2, int p3, int p4);
  int (*ReleaseHandle)(ObjectHandle handle);
  int (*ReleaseAllImages)();
  int (*SelectRenderTarget)(ObjectHandle target);
  int (*SetClearColor)(int r, int g, int b);
  // 2D drawing.
  int (*SetBlendMode)(int mode, int strength);
  int (*SetDrawTint)(int r, int g, int b);
  int (*SetTextureFilter)(int mode);
  int (*DrawImage)(int x, int y, ObjectHandle image, int transparent);
  int (*DrawImageStretched)(int x1, int y1, int x2, int y2, ObjectHandle image, int transparent);
  int (*DrawImageRegion)(int x, int y, int srcX, int srcY, int width, int height, ObjectHandle image, int transparent);
  int (*DrawImageMirrored)(int x, int y, ObjectHandle image, int transparent);
  int (*DrawImageRotated)(int x, int y, double scale, double angle, ObjectHandle image, int transparent, int mirrorX,
                          int mirrorY);
  int (*DrawImageRotatedAboutPoint)(int x, int y, int pivotX, int pivotY, double scale, double angle,
                                    ObjectHandle image, int transparent, int mirrorX, int mirrorY);
  int (*DrawImageRotatedScaledXY)(int x, int y, int pivotX, int pivotY, double scaleX, double scaleY, double angle,
                                  ObjectHandle image, int transparent, int mirrorX, int mirrorY);
  int (*DrawRadialGauge)(int x, int y, double percent, ObjectHandle image, double startPercent, double scale,
                         int mirrorX, int mirrorY);
  // filled is an int flag and color a packed uint32_t, both forwarded exactly as the caller gives
  // them.
  int (*DrawRectangle)(int x1, int y1, int x2, int y2, uint32_t color, int filled);
  int (*DrawRectangleSubpixel)(float x1, float y1, float x2, float y2, uint32_t color, int filled, float thickness);
  int (*DrawLineSegment)(int x1, int y1, int x2, int y2, uint32_t color, int thickness);
  int (*DrawScreenTriangle)(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int filled);
  // Text.
  int (*DrawTextLine)(int x, int y, const char* text, uint32_t color, uint32_t outlineColor);
  int (*DrawFormattedText)(int x, int y, uint32_t color, const char* format, ...);
  int (*MeasureFormattedText)(const char* format, ...);
  // 3D scene, camera and lights.
  int (*EnableDepthTest3D)(int enabled);
  int (*EnableDepthWrite3D)(int enabled);
  Vector3 (*ProjectWorldToScreen)(Vector3 worldPos);
  int (*DrawBillboard)(Vector3 position, float centreX, float centreY, float size, float angle, ObjectHandle image,
                       int transparent);
  int (*DrawBillboardQuad)(Vector3 position, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, ObjectHandle image, int transparent);
  int (*DrawTriangleInSpace)(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled);
  int (*SetCameraClipRange)(float nearClip, float farClip);
  int (*SetCameraLookAt)(Vector3 eye, Vector3 target);
  int (*SetCameraFieldOfView)(float fieldOfView);
  int (*EnableLighting)(int enabled);
  int (*EnableDefaultLight)(int enabled);
  int (*SetDefaultLightDirection)(Vector3 direction);
  int (*SetDefaultLightDiffuse)(FloatColor colour);
  ObjectHandle (*CreatePointLight)(Vector3 position, float range, float atten0, float atten1, float atten2);
  ObjectHandle (*CreateSpotLight)(Vector3 position, Vector3 direction, float outerAngle, float innerAngle, float range,
                                  float atten0, float atten1, float atten2);
  int (*DeleteAllExtraLights)();
  int (*EnableFog)(int enabled);
  int (*SetFogRgb)(int r, int g, int b);
  int (*SetFogRange)(float fogStart, float fogEnd);
  // Models.
  ObjectHandle (*LoadModelFile)(const char* path);
  int (*ReleaseModel)(ObjectHandle model);
  void (*ReleaseAllModels)();
  int (*SetModelPosition)(ObjectHandle model, Vector3 position);
  int (*SetModelRotationXYZ)(ObjectHandle model, Vector3 rotation);
  int (*SetModelScale)(ObjectHandle model, Vector3 scale);
  int (*SetModelOpacity)(ObjectHandle model, float rate);
  int (*SetMaterialEmissiveColor)(ObjectHandle model, int material, FloatColor colour);
  int (*SetMaterialBlendMode)(ObjectHandle model, int material, int mode);
  int (*SetModelTextureFilter)(ObjectHandle model, int texture, int mode);
  int (*SetModelEmissiveScale)(ObjectHandle model, FloatColor scale);
  int (*SetModelTextureImage)(ObjectHandle model, int texture, ObjectHandle image, int semiTransparent);
  int (*DrawModel)(ObjectHandle model);
  // Sound.
  ObjectHandle (*LoadSoundFile)(const char* path, int bufferCount, int reuseHandle);
  int (*StartSound)(ObjectHandle sound, int playMode, int fromStart);
  int (*StopSound)(ObjectHandle sound);
  int (*IsSoundPlaying)(ObjectHandle sound);
  int (*SetSoundVolume)(int volume, ObjectHandle sound);
  int (*SetSoundLoopStart)(int loopStartMs, ObjectHandle sound);
  int (*SetSoundRange3D)(float range, ObjectHandle sound);
  int (*ReleaseAllSounds)();
  ObjectHandle (*LoadPcmBuffer)(const char* path);
  ObjectHandle (*CreateSoundFromPcm)(ObjectHandle pcm, int bufferCount);
  int (*ReleasePcmBuffer)(ObjectHandle pcm);
  int (*GetSoundPlayPosition)(ObjectHandle sound);
  // out is caller storage for outCount floats; the pointer and count are forwarded untouched.
  int (*AnalyseSpectrum)(ObjectHandle pcm, int channel, int startFrame, int sampleCount, float* out, int outCount);
  // System.
  int (*CountPendingLoads)();
};

// The table of forwards the game starts with.
const Ops& DefaultOps();
// The table in use (read by every call below, so kept where the calls inline it).
inline Ops ops = DefaultOps();
// Hands tests the live table by reference. Assigning a member redirects every later call of the
// matching wrapper, because each wrapper reads ops when it runs rather than binding its target
// when compiled; the change lasts until the member is assigned again or RestoreDefaultOps copies
// the default back.
inline Ops& CurrentOps() { return ops; }
// Puts the default table back (tests).
inline void RestoreDefaultOps() { ops = DefaultOps(); }

// Images and render targets.
inline ObjectHandle LoadImageFile(const char* path, int flags = 0) { return ops.LoadImageFile(path, flags); }
// hasAlpha defaults to 0 here and on CreateRenderTarget, so the entry always receives an explicit
// value.
inline ObjectHandle CreateBlankImage(int width, int height, int hasAlpha = 0) {
  return ops.CreateBlankImage(width, height, hasAlpha);
}
inline ObjectHandle CreateRenderTarget(int width, int height, int hasAlpha = 0) {
  return ops.CreateRenderTarget(width, height, hasAlpha);
}
inline ObjectHandle CreateSubImage(int x, int y, int width, int height, ObjectHandle source) {
  return ops.CreateSubImage(x, y, width, height, source);
}
inline int QueryImageSize(ObjectHandle image, int* width, int* height) {
  return ops.QueryImageSize(image, width, height);
}
// The table entry always gets eight arguments: a call giving only kind and p0 sends p1 to p4 as 0.
inline int FilterImageInto(ObjectHandle source, ObjectHandle target, int kind, int p0 = 0, int p1 = 0, int p2 = 0,
                           int p3 = 0, int p4 = 0) {
  return ops.FilterImageInto(source, target, kind, p0, p1, p2, p3, p4);
}
inline int ReleaseHandle(ObjectHandle handle) { return ops.ReleaseHandle(handle); }
inline int ReleaseAllImages() { return ops.ReleaseAllImages(); }
inline int SelectRenderTarget(ObjectHandle target) { return ops.SelectRenderTarget(target); }
inline int SetClearColor(int r, int g, int b) { return ops.SetClearColor(r, g, b); }
// 2D drawing.
inline int SetBlendMode(int mode, int strength) { return ops.SetBlendMode(mode, strength); }
inline int SetDrawTint(int r, int g, int b) { return ops.SetDrawTint(r, g, b); }
inline int SetTextureFilter(int mode) { return ops.SetTextureFilter(mode); }
// transparent has no default here or on the other image draws, so every call site states it.
inline int DrawImage(int x, int y, ObjectHandle image, int transparent) {
  return ops.DrawImage(x, y, image, transparent);
}
inline int DrawImageStretched(int x1, int y1, int x2, int y2, ObjectHandle image, int transparent) {
  return ops.DrawImageStretched(x1, y1, x2, y2, image, transparent);
}
inline int DrawImageRegion(int x, int y, int srcX, int srcY, int width, int height, ObjectHandle image,
                           int transparent) {
  return ops.DrawImageRegion(x, y, srcX, srcY, width, height, image, transparent);
}
inline int DrawImageMirrored(int x, int y, ObjectHandle image, int transparent) {
  return ops.DrawImageMirrored(x, y, image, transparent);
}
// Mirroring defaults off on all three rotated draws; the zeros are passed to the entry explicitly.
inline int DrawImageRotated(int x, int y, double scale, double angle, ObjectHandle image, int transparent,
                            int mirrorX = 0, int mirrorY = 0) {
  return ops.DrawImageRotated(x, y, scale, angle, image, transparent, mirrorX, mirrorY);
}
inline int DrawImageRotatedAboutPoint(int x, int y, int pivotX, int pivotY, double scale, double angle,
                                      ObjectHandle image, int transparent, int mirrorX = 0, int mirrorY = 0) {
  return ops.DrawImageRotatedAboutPoint(x, y, pivotX, pivotY, scale, angle, image, transparent, mirrorX, mirrorY);
}
inline int DrawImageRotatedScaledXY(int x, int y, int pivotX, int pivotY, double scaleX, double scaleY, double angle,
                                    ObjectHandle image, int transparent, int mirrorX = 0, int mirrorY = 0) {
  return ops.DrawImageRotatedScaledXY(x, y, pivotX, pivotY, scaleX, scaleY, angle, image, transparent, mirrorX,
                                      mirrorY);
}
// A call with only position, percent and image forwards startPercent 0.0, scale 1.0 and no
// mirroring.
inline int DrawRadialGauge(int x, int y, double percent, ObjectHandle image, double startPercent = 0.0,
                           double scale = 1.0, int mirrorX = 0, int mirrorY = 0) {
  return ops.DrawRadialGauge(x, y, percent, image, startPercent, scale, mirrorX, mirrorY);
}
inline int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t color, int filled) {
  return ops.DrawRectangle(x1, y1, x2, y2, color, filled);
}
// thickness defaults to 1.0f, the float counterpart of DrawLineSegment's integer default of 1.
inline int DrawRectangleSubpixel(float x1, float y1, float x2, float y2, uint32_t color, int filled,
                                 float thickness = 1.0f) {
  return ops.DrawRectangleSubpixel(x1, y1, x2, y2, color, filled, thickness);
}
inline int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t color, int thickness = 1) {
  return ops.DrawLineSegment(x1, y1, x2, y2, color, thickness);
}
inline int DrawScreenTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int filled) {
  return ops.DrawScreenTriangle(x1, y1, x2, y2, x3, y3, color, filled);
}
// Text.
inline int DrawTextLine(int x, int y, const char* text, uint32_t color, uint32_t outlineColor = 0) {
  // An omitted outlineColor reaches the entry as 0.
  return ops.DrawTextLine(x, y, text, color, outlineColor);
}
// printf-style: the text is formatted here and handed on as it stands ("%s"), so a
// stand-in sees the finished text.
int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The format attributes let GCC and Clang check each call's arguments against its format string;
// the numbers give the format's position and the first variadic one, 1 and 2 here against 4 and 5
// on DrawFormattedText.
int MeasureFormattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 3D scene, camera and lights.
inline int EnableDepthTest3D(int enabled) { return ops.EnableDepthTest3D(enabled); }
inline int EnableDepthWrite3D(int enabled) { return ops.EnableDepthWrite3D(enabled); }
inline Vector3 ProjectWorldToScreen(Vector3 worldPos) { return ops.ProjectWorldToScreen(worldPos); }
inline int DrawBillboard(Vector3 position, float centreX, float centreY, float size, float angle, ObjectHandle image,
                         int transparent) {
  return ops.DrawBillboard(position, centreX, centreY, size, angle, image, transparent);
}
inline int DrawBillboardQuad(Vector3 position, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4, ObjectHandle image, int transparent) {
  return ops.DrawBillboardQuad(position, x1, y1, x2, y2, x3, y3, x4, y4, image, transparent);
}
inline int DrawTriangleInSpace(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled) {
  return ops.DrawTriangleInSpace(a, b, c, colour, filled);
}
inline int SetCameraClipRange(float nearClip, float farClip) { return ops.SetCameraClipRange(nearClip, farClip); }
inline int SetCameraLookAt(Vector3 eye, Vector3 target) { return ops.SetCameraLookAt(eye, target); }
inline int SetCameraFieldOfView(float fieldOfView) { return ops.SetCameraFieldOfView(fieldOfView); }
inline int EnableLighting(int enabled) { return ops.EnableLighting(enabled); }
inline int EnableDefaultLight(int enabled) { return ops.EnableDefaultLight(enabled); }
inline int SetDefaultLightDirection(Vector3 direction) { return ops.SetDefaultLightDirection(direction); }
inline int SetDefaultLightDiffuse(FloatColor colour) { return ops.SetDefaultLightDiffuse(colour); }
inline ObjectHandle CreatePointLight(Vector3 position, float range, float atten0, float atten1, float atten2) {
  return ops.CreatePointLight(position, range, atten0, atten1, atten2);
}
inline ObjectHandle CreateSpotLight(Vector3 position, Vector3 direction, float outerAngle, float innerAngle,
                                    float range, float atten0, float atten1, float atten2) {
  return ops.CreateSpotLight(position, direction, outerAngle, innerAngle, range, atten0, atten1, atten2);
}
inline int DeleteAllExtraLights() { return ops.DeleteAllExtraLights(); }
inline int EnableFog(int enabled) { return ops.EnableFog(enabled); }
inline int SetFogRgb(int r, int g, int b) { return ops.SetFogRgb(r, g, b); }
inline int SetFogRange(float fogStart, float fogEnd) { return ops.SetFogRange(fogStart, fogEnd); }
// Models.
inline ObjectHandle LoadModelFile(const char* path) { return ops.LoadModelFile(path); }
// Returns the entry's int, whereas ReleaseAllModels below returns nothing.
inline int ReleaseModel(ObjectHandle model) { return ops.ReleaseModel(model); }
inline void ReleaseAllModels() { ops.ReleaseAllModels(); }
// Model setters take the model handle first, unlike the sound setters further down.
inline int SetModelPosition(ObjectHandle model, Vector3 position) { return ops.SetModelPosition(model, position); }
inline int SetModelRotationXYZ(ObjectHandle model, Vector3 rotation) {
  return ops.SetModelRotationXYZ(model, rotation);
}
inline int SetModelScale(ObjectHandle model, Vector3 scale) { return ops.SetModelScale(model, scale); }
inline int SetModelOpacity(ObjectHandle model, float rate) { return ops.SetModelOpacity(model, rate); }
inline int SetMaterialEmissiveColor(ObjectHandle model, int material, FloatColor colour) {
  return ops.SetMaterialEmissiveColor(model, material, colour);
}
inline int SetMaterialBlendMode(ObjectHandle model, int material, int mode) {
  return ops.SetMaterialBlendMode(model, material, mode);
}
inline int SetModelTextureFilter(ObjectHandle model, int texture, int mode) {
  return ops.SetModelTextureFilter(model, texture, mode);
}
inline int SetModelEmissiveScale(ObjectHandle model, FloatColor scale) {
  return ops.SetModelEmissiveScale(model, scale);
}
inline int SetModelTextureImage(ObjectHandle model, int texture, ObjectHandle image, int semiTransparent) {
  return ops.SetModelTextureImage(model, texture, image, semiTransparent);
}
inline int DrawModel(ObjectHandle model) { return ops.DrawModel(model); }
// Sound.
inline ObjectHandle LoadSoundFile(const char* path, int bufferCount = 3, int reuseHandle = -1) {
  // A bare LoadSoundFile(path) reaches the entry with bufferCount 3 and reuseHandle -1.
  return ops.LoadSoundFile(path, bufferCount, reuseHandle);
}
// fromStart defaults to 1.
inline int StartSound(ObjectHandle sound, int playMode, int fromStart = 1) {
  return ops.StartSound(sound, playMode, fromStart);
}
inline int StopSound(ObjectHandle sound) { return ops.StopSound(sound); }
inline int IsSoundPlaying(ObjectHandle sound) { return ops.IsSoundPlaying(sound); }
// The value comes before the handle, as in the two setters after it.
inline int SetSoundVolume(int volume, ObjectHandle sound) { return ops.SetSoundVolume(volume, sound); }
inline int SetSoundLoopStart(int loopStartMs, ObjectHandle sound) { return ops.SetSoundLoopStart(loopStartMs, sound); }
inline int SetSoundRange3D(float range, ObjectHandle sound) { return ops.SetSoundRange3D(range, sound); }
inline int ReleaseAllSounds() { return ops.ReleaseAllSounds(); }
inline ObjectHandle LoadPcmBuffer(const char* path) { return ops.LoadPcmBuffer(path); }
// Uses the same default of 3 buffers as LoadSoundFile.
inline ObjectHandle CreateSoundFromPcm(ObjectHandle pcm, int bufferCount = 3) {
  return ops.CreateSoundFromPcm(pcm, bufferCount);
}
inline int ReleasePcmBuffer(ObjectHandle pcm) { return ops.ReleasePcmBuffer(pcm); }
inline int GetSoundPlayPosition(ObjectHandle sound) { return ops.GetSoundPlayPosition(sound); }
// All six arguments pass through with no defaults.
inline int AnalyseSpectrum(ObjectHandle pcm, int channel, int startFrame, int sampleCount, float* out, int outCount) {
  return ops.AnalyseSpectrum(pcm, channel, startFrame, sampleCount, out, outCount);
}
// System.
inline int CountPendingLoads() { return ops.CountPendingLoads(); }

}  // namespace GameKit
