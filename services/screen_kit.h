// The kit calls the screens make beyond the shell's own table (services/kit_adapter.h): render
// targets, sub-images and filters, the wider 2D drawing calls, text measuring, the 3D
// camera and lights, the model settings and drawing, and the PCM buffers of the music
// room. Images made here are released here too (ReleaseHandle). The default table
// forwards to the kit and the model layer; tests swap entries to watch what the screens
// ask of them.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace ScreenKit {

using Kit::FloatColor;
using Kit::ObjectHandle;
using Kit::Vector3;

// Holds one function pointer per kit call. The inline wrappers below call whichever entry the live
// table holds at the moment of the call, so swapping an entry changes every later screen call
// without touching the screens.
struct Ops {
  // Images and targets.
  ObjectHandle (*CreateRenderTarget)(int width, int height);
  // Makes a width by height image from the region of source that starts at x, y.
  ObjectHandle (*CreateSubImage)(int x, int y, int width, int height, ObjectHandle source);
  // The size comes back through the two out-pointers rather than through the return value.
  int (*QueryImageSize)(ObjectHandle image, int* width, int* height);
  // kind picks the filter and p0..p4 are its parameters; the inline wrapper sets each unused one
  // to 0.
  int (*FilterImageInto)(ObjectHandle source, ObjectHandle target, int kind, int p0, int p1, int p2, int p3,
                         int p4);
  // Releases images and render targets made through this table. PCM buffers have their own
  // ReleasePcmBuffer entry.
  int (*ReleaseHandle)(ObjectHandle handle);
  int (*SelectRenderTarget)(ObjectHandle target);
  int (*SetClearColor)(int r, int g, int b);
  // 2D drawing.
  int (*DrawImageStretched)(int x1, int y1, int x2, int y2, ObjectHandle image, int transparent);
  int (*DrawImageMirrored)(int x, int y, ObjectHandle image, int transparent);
  int (*DrawImageRotatedScaledXY)(int x, int y, int pivotX, int pivotY, double scaleX, double scaleY, double angle,
                                  ObjectHandle image, int transparent);
  // Float corners allow positions between pixels; filled is a flag.
  int (*DrawRectangleSubpixel)(float x1, float y1, float x2, float y2, uint32_t colour, int filled);
  int (*DrawScreenTriangle)(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour, int filled);
  // Text: width of a text as it stands (not a format).
  int (*MeasureText)(const char* text);
  // 3D camera and lights.
  int (*SetCameraClipRange)(float nearClip, float farClip);
  // Points the camera from eye toward target.
  int (*SetCameraLookAt)(Vector3 eye, Vector3 target);
  int (*SetCameraFieldOfView)(float fieldOfView);
  int (*EnableLighting)(int enabled);
  int (*EnableDefaultLight)(int enabled);
  int (*SetDefaultLightDirection)(Vector3 direction);
  int (*SetDefaultLightDiffuse)(FloatColor colour);
  ObjectHandle (*CreatePointLight)(Vector3 position, float range, float a0, float a1, float a2);
  ObjectHandle (*CreateSpotLight)(Vector3 position, Vector3 direction, float outerAngle, float innerAngle,
                                  float range, float a0, float a1, float a2);
  int (*DeleteAllExtraLights)();
  int (*EnableFog)(int enabled);
  int (*SetFogRgb)(int r, int g, int b);
  int (*SetFogRange)(float fogStart, float fogEnd);
  // Model settings and drawing.
  int (*SetModelPosition)(ObjectHandle model, Vector3 position);
  int (*SetModelRotationXYZ)(ObjectHandle model, Vector3 rotation);
  int (*SetModelScale)(ObjectHandle model, Vector3 scale);
  int (*SetModelOpacity)(ObjectHandle model, float rate);
  int (*SetMaterialEmissiveColor)(ObjectHandle model, int material, FloatColor colour);
  int (*SetMaterialBlendMode)(ObjectHandle model, int material, int mode);
  int (*SetModelTextureImage)(ObjectHandle model, int texture, ObjectHandle image, int semiTransparent);
  int (*DrawModel)(ObjectHandle model);
  // PCM buffers and spectra.
  ObjectHandle (*LoadPcmBuffer)(const char* path);
  // Makes a playable sound from a PCM buffer that LoadPcmBuffer has loaded. The sound and the
  // buffer are separate handles.
  ObjectHandle (*CreateSoundFromPcm)(ObjectHandle pcm, int bufferCount);
  int (*ReleasePcmBuffer)(ObjectHandle pcm);
  int (*GetSoundPlayPosition)(ObjectHandle sound);
  // Fills out with outCount values for one channel of the buffer, taken from startFrame over
  // sampleCount samples.
  int (*AnalyseSpectrum)(ObjectHandle pcm, int channel, int startFrame, int sampleCount, float* out, int outCount);
  // System.
  int (*WaitMilliseconds)(int ms);
  // A flag that is switched on around loads that may finish later; CountPendingLoads reports how
  // many are still open.
  int (*SetBackgroundLoading)(int enabled);
  int (*CountPendingLoads)();
};

// Returns the live table by reference. Writing an entry through it redirects that call for every
// screen until RestoreDefaultOps runs.
Ops& CurrentOps();
// Returns the untouched defaults, so a single entry can be put back, or a swapped entry can still
// forward to the real call.
const Ops& DefaultOps();
// Copies every default entry back over the live table, undoing all swaps at once.
void RestoreDefaultOps();

// Each wrapper fetches CurrentOps() on every call rather than keeping a pointer, so a table
// swapped between two calls is used on the second one.
inline ObjectHandle CreateRenderTarget(int w, int h) { return CurrentOps().CreateRenderTarget(w, h); }
inline ObjectHandle CreateSubImage(int x, int y, int w, int h, ObjectHandle s) {
  return CurrentOps().CreateSubImage(x, y, w, h, s);
}
inline int QueryImageSize(ObjectHandle i, int* w, int* h) { return CurrentOps().QueryImageSize(i, w, h); }
// This is the only wrapper with defaults: FilterImageInto(s, t, k) passes zeros for all five
// filter parameters.
inline int FilterImageInto(ObjectHandle s, ObjectHandle t, int k, int p0 = 0, int p1 = 0, int p2 = 0, int p3 = 0,
                           int p4 = 0) {
  return CurrentOps().FilterImageInto(s, t, k, p0, p1, p2, p3, p4);
}
inline int ReleaseHandle(ObjectHandle h) { return CurrentOps().ReleaseHandle(h); }
inline int SelectRenderTarget(ObjectHandle t) { return CurrentOps().SelectRenderTarget(t); }
inline int SetClearColor(int r, int g, int b) { return CurrentOps().SetClearColor(r, g, b); }
inline int DrawImageStretched(int x1, int y1, int x2, int y2, ObjectHandle i, int t) {
  return CurrentOps().DrawImageStretched(x1, y1, x2, y2, i, t);
}
inline int DrawImageMirrored(int x, int y, ObjectHandle i, int t) { return CurrentOps().DrawImageMirrored(x, y, i, t); }
inline int DrawImageRotatedScaledXY(int x, int y, int px, int py, double sx, double sy, double a, ObjectHandle i,
                                    int t) {
  return CurrentOps().DrawImageRotatedScaledXY(x, y, px, py, sx, sy, a, i, t);
}
// The colour goes through as a packed uint32_t, and the default entry adds the kit's extra final
// argument.
inline int DrawRectangleSubpixel(float x1, float y1, float x2, float y2, uint32_t c, int f) {
  return CurrentOps().DrawRectangleSubpixel(x1, y1, x2, y2, c, f);
}
inline int DrawScreenTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c, int f) {
  return CurrentOps().DrawScreenTriangle(x1, y1, x2, y2, x3, y3, c, f);
}
// The text is measured literally, never as a format string.
inline int MeasureText(const char* t) { return CurrentOps().MeasureText(t); }
inline int SetCameraClipRange(float n, float f) { return CurrentOps().SetCameraClipRange(n, f); }
inline int SetCameraLookAt(Vector3 e, Vector3 t) { return CurrentOps().SetCameraLookAt(e, t); }
inline int SetCameraFieldOfView(float f) { return CurrentOps().SetCameraFieldOfView(f); }
inline int EnableLighting(int e) { return CurrentOps().EnableLighting(e); }
inline int EnableDefaultLight(int e) { return CurrentOps().EnableDefaultLight(e); }
inline int SetDefaultLightDirection(Vector3 d) { return CurrentOps().SetDefaultLightDirection(d); }
inline int SetDefaultLightDiffuse(FloatColor c) { return CurrentOps().SetDefaultLightDiffuse(c); }
inline ObjectHandle CreatePointLight(Vector3 p, float r, float a0, float a1, float a2) {
  return CurrentOps().CreatePointLight(p, r, a0, a1, a2);
}
inline ObjectHandle CreateSpotLight(Vector3 p, Vector3 d, float o, float i, float r, float a0, float a1, float a2) {
  return CurrentOps().CreateSpotLight(p, d, o, i, r, a0, a1, a2);
}
inline int DeleteAllExtraLights() { return CurrentOps().DeleteAllExtraLights(); }
inline int EnableFog(int e) { return CurrentOps().EnableFog(e); }
inline int SetFogRgb(int r, int g, int b) { return CurrentOps().SetFogRgb(r, g, b); }
inline int SetFogRange(float s, float e) { return CurrentOps().SetFogRange(s, e); }
inline int SetModelPosition(ObjectHandle m, Vector3 p) { return CurrentOps().SetModelPosition(m, p); }
inline int SetModelRotationXYZ(ObjectHandle m, Vector3 r) { return CurrentOps().SetModelRotationXYZ(m, r); }
inline int SetModelScale(ObjectHandle m, Vector3 s) { return CurrentOps().SetModelScale(m, s); }
inline int SetModelOpacity(ObjectHandle m, float r) { return CurrentOps().SetModelOpacity(m, r); }
inline int SetMaterialEmissiveColor(ObjectHandle m, int i, FloatColor c) {
  return CurrentOps().SetMaterialEmissiveColor(m, i, c);
}
inline int SetMaterialBlendMode(ObjectHandle m, int i, int mode) { return CurrentOps().SetMaterialBlendMode(m, i, mode); }
inline int SetModelTextureImage(ObjectHandle m, int t, ObjectHandle i, int s) {
  return CurrentOps().SetModelTextureImage(m, t, i, s);
}
inline int DrawModel(ObjectHandle m) { return CurrentOps().DrawModel(m); }
inline ObjectHandle LoadPcmBuffer(const char* p) { return CurrentOps().LoadPcmBuffer(p); }
inline ObjectHandle CreateSoundFromPcm(ObjectHandle p, int b) { return CurrentOps().CreateSoundFromPcm(p, b); }
inline int ReleasePcmBuffer(ObjectHandle p) { return CurrentOps().ReleasePcmBuffer(p); }
inline int GetSoundPlayPosition(ObjectHandle s) { return CurrentOps().GetSoundPlayPosition(s); }
// The arguments keep the table's order: pcm, channel, start frame, sample count, output array,
// output length.
inline int AnalyseSpectrum(ObjectHandle p, int c, int s, int n, float* o, int k) {
  return CurrentOps().AnalyseSpectrum(p, c, s, n, o, k);
}
inline int WaitMilliseconds(int ms) { return CurrentOps().WaitMilliseconds(ms); }
inline int SetBackgroundLoading(int e) { return CurrentOps().SetBackgroundLoading(e); }
inline int CountPendingLoads() { return CurrentOps().CountPendingLoads(); }

}  // namespace ScreenKit
