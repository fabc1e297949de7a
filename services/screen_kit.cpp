/*
 * Builds the table of kit calls that the screens reach through ScreenKit, with defaults that
 * forward to the kit. A few calls go through small wrappers here so that each entry is a plain
 * function with exactly the table's signature; two of these wrappers add arguments of their own.
 * The live table starts as a copy of the defaults. CurrentOps hands out that copy by reference so
 * its entries can be swapped, and RestoreDefaultOps copies the defaults back over it.
 */
#include "services/screen_kit.h"

#include "model/model_draw.h"
#include "model/model_settings.h"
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
// The table's rectangle call has no last argument, so this wrapper always passes 1.0f for it.
int RectSubpixel(float x1, float y1, float x2, float y2, uint32_t c, int f) {
  return Kit::DrawRectangleSubpixel(x1, y1, x2, y2, c, f, 1.0f);
}
// The text goes in as the argument of a "%s" format, so a '%' inside it is measured as it stands
// rather than read as a directive.
int Measure(const char* text) { return Kit::MeasureFormattedText("%s", text); }
int LookAt(Vector3 e, Vector3 t) { return Kit::SetCameraLookAt(e, t); }
int DeleteLights() { return Kit::DeleteAllExtraLights(); }
int SoundPosition(ObjectHandle s) { return Kit::GetSoundPlayPosition(s); }
int PendingLoads() { return Kit::CountPendingLoads(); }


// Designated initialisers must follow the declaration order of Ops, so a new entry goes in the
// same place here as in the struct. An entry left out would be null.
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
    .SetModelPosition = Kit::SetModelPosition,
    .SetModelRotationXYZ = Kit::SetModelRotationXYZ,
    .SetModelScale = Kit::SetModelScale,
    .SetModelOpacity = Kit::SetModelOpacity,
    .SetMaterialEmissiveColor = Kit::SetMaterialEmissiveColor,
    .SetMaterialBlendMode = Kit::SetMaterialBlendMode,
    .SetModelTextureImage = Kit::SetModelTextureImage,
    .DrawModel = Kit::DrawModel,
    .LoadPcmBuffer = Kit::LoadPcmBuffer,
    .CreateSoundFromPcm = Kit::CreateSoundFromPcm,
    .ReleasePcmBuffer = Kit::ReleasePcmBuffer,
    .GetSoundPlayPosition = SoundPosition,
    .AnalyseSpectrum = Kit::AnalyseSpectrum,
    .WaitMilliseconds = Kit::WaitMilliseconds,
    .SetBackgroundLoading = Kit::SetBackgroundLoading,
    .CountPendingLoads = PendingLoads,
};

// This is the one mutable table that every ScreenKit inline wrapper reads. It changes only by
// copying kDefaultOps here and in RestoreDefaultOps, or when callers write through CurrentOps.
Ops currentOps = kDefaultOps;

}  // namespace

Ops& CurrentOps() { return currentOps; }
const Ops& DefaultOps() { return kDefaultOps; }
void RestoreDefaultOps() { currentOps = kDefaultOps; }

}  // namespace ScreenKit
