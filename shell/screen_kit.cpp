/*
 * Keeps a table of function pointers, ScreenKit::Ops, for its callers to draw, light, play sound
 * and load through. The default table points each entry at a Kit function, either directly or
 * through a small adapter that fills in an extra argument or adapts the signature. CurrentOps
 * hands out the live table by reference, so single entries can be swapped, and RestoreDefaultOps
 * copies the defaults back over it. The model entries return -1 and do nothing.
 */
#include "shell/screen_kit.h"

#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/text.h"

namespace ScreenKit {

namespace {

ObjectHandle RenderTarget(int w, int h) { return Kit::CreateRenderTarget(w, h); }
int FilterInto(ObjectHandle s, ObjectHandle t, int k, int p0, int p1, int p2, int p3, int p4) {
  return Kit::FilterImageInto(s, t, k, p0, p1, p2, p3, p4);
}
int Mirrored(int x, int y, ObjectHandle i, int t) { return Kit::DrawImageMirrored(x, y, i, t); }
int ScaledXY(int x, int y, int px, int py, double sx, double sy, double a, ObjectHandle i, int t) {
  return Kit::DrawImageRotatedScaledXY(x, y, px, py, sx, sy, a, i, t);
}
// Fills in 1.0f for the kit's last rectangle parameter, which Ops does not pass.
int RectSubpixel(float x1, float y1, float x2, float y2, uint32_t c, int f) {
  return Kit::DrawRectangleSubpixel(x1, y1, x2, y2, c, f, 1.0f);
}
// Passes the text through a "%s" format, so any % signs in it are measured as they stand rather
// than read as format directives.
int Measure(const char* text) { return Kit::MeasureFormattedText("%s", text); }
int LookAt(Vector3 e, Vector3 t) { return Kit::SetCameraLookAt(e, t); }
int DeleteLights() { return Kit::DeleteAllExtraLights(); }
int SoundPosition(ObjectHandle s) { return Kit::GetSoundPlayPosition(s); }
int PendingLoads() { return Kit::CountPendingLoads(); }

// The model settings and drawing until the model layer offers them: nothing is set and
// nothing is drawn, as for a model whose file is missing.
int NoModelVector(ObjectHandle, Vector3) { return -1; }
int NoModelRate(ObjectHandle, float) { return -1; }
int NoModelColour(ObjectHandle, int, FloatColor) { return -1; }
int NoModelMode(ObjectHandle, int, int) { return -1; }
int NoModelTexture(ObjectHandle, int, ObjectHandle, int) { return -1; }
int NoModelDraw(ObjectHandle) { return -1; }

// Each Ops member is named, so in C++ this list must follow the order in which Ops declares its
// members, and any member left out would be a null pointer.
const Ops kDefaultOps = {
    .CreateRenderTarget = RenderTarget,
    .CreateSubImage = Kit::CreateSubImage,
    .QueryImageSize = Kit::QueryImageSize,
    .FilterImageInto = FilterInto,
    .ReleaseHandle = Kit::ReleaseHandle,
    .SelectRenderTarget = Kit::SelectRenderTarget,
    .SetClearColor = Kit::SetClearColor,
    .DrawImageStretched = Kit::DrawImageStretched,
    .DrawImageMirrored = Mirrored,
    .DrawImageRotatedScaledXY = ScaledXY,
    .DrawRectangleSubpixel = RectSubpixel,
    .DrawScreenTriangle = Kit::DrawScreenTriangle,
    .MeasureText = Measure,
    .SetCameraClipRange = Kit::SetCameraClipRange,
    .SetCameraLookAt = LookAt,
    .SetCameraFieldOfView = Kit::SetCameraFieldOfView,
    .EnableLighting = Kit::EnableLighting,
    .EnableDefaultLight = Kit::EnableDefaultLight,
    .SetDefaultLightDirection = Kit::SetDefaultLightDirection,
    .SetDefaultLightDiffuse = Kit::SetDefaultLightDiffuse,
    .CreatePointLight = Kit::CreatePointLight,
    .CreateSpotLight = Kit::CreateSpotLight,
    .DeleteAllExtraLights = DeleteLights,
    .EnableFog = Kit::EnableFog,
    .SetFogRgb = Kit::SetFogRgb,
    .SetFogRange = Kit::SetFogRange,
    .SetModelPosition = NoModelVector,
    .SetModelRotationXYZ = NoModelVector,
    .SetModelScale = NoModelVector,
    .SetModelOpacity = NoModelRate,
    .SetMaterialEmissiveColor = NoModelColour,
    .SetMaterialBlendMode = NoModelMode,
    .SetModelTextureImage = NoModelTexture,
    .DrawModel = NoModelDraw,
    .LoadPcmBuffer = Kit::LoadPcmBuffer,
    .CreateSoundFromPcm = Kit::CreateSoundFromPcm,
    .ReleasePcmBuffer = Kit::ReleasePcmBuffer,
    .GetSoundPlayPosition = SoundPosition,
    .AnalyseSpectrum = Kit::AnalyseSpectrum,
    .WaitMilliseconds = Kit::WaitMilliseconds,
    .SetBackgroundLoading = Kit::SetBackgroundLoading,
    .CountPendingLoads = PendingLoads,
};

// The live table, copied from the defaults when the program starts; changes made through
// CurrentOps last until RestoreDefaultOps.
Ops currentOps = kDefaultOps;

}  // namespace

// Returns a reference, so a write through it changes what every later caller sees.
Ops& CurrentOps() { return currentOps; }
// A read-only view of the defaults, for example to put back one entry without resetting the rest.
const Ops& DefaultOps() { return kDefaultOps; }
void RestoreDefaultOps() { currentOps = kDefaultOps; }

}  // namespace ScreenKit
