/*
 * Builds the default forwarding table that binds each Ops entry to the kit call of the same name,
 * and supplies the two printf-style wrappers that cannot be inline forwards. DefaultOps hands out
 * a reference to the one constant table, which the header copies into the live table at start-up
 * and on RestoreDefaultOps. The wrappers format the caller's arguments into a local buffer first
 * and pass the result through the current table with a fixed "%s" format, so a replaced entry
 * receives finished text and never has to walk the caller's variadic arguments.
 */
#include "services/game_kit.h"

#include <cstdarg>
#include <cstdio>

#include "model/model.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/text.h"

namespace GameKit {

namespace {

// Designated initializers have to follow the member order of Ops; an entry left out here would be
// a null pointer.
const Ops kDefaultOps = {
    .LoadImageFile = Kit::LoadImageFile,
    .CreateBlankImage = Kit::CreateBlankImage,
    .CreateRenderTarget = Kit::CreateRenderTarget,
    .CreateSubImage = Kit::CreateSubImage,
    .QueryImageSize = Kit::QueryImageSize,
    .FilterImageInto = Kit::FilterImageInto,
    .ReleaseHandle = Kit::ReleaseHandle,
    .ReleaseAllImages = Kit::ReleaseAllImages,
    .SelectRenderTarget = Kit::SelectRenderTarget,
    .SetClearColor = Kit::SetClearColor,
    .SetBlendMode = Kit::SetBlendMode,
    .SetDrawTint = Kit::SetDrawTint,
    .SetTextureFilter = Kit::SetTextureFilter,
    .DrawImage = Kit::DrawImage,
    .DrawImageStretched = Kit::DrawImageStretched,
    .DrawImageRegion = Kit::DrawImageRegion,
    .DrawImageMirrored = Kit::DrawImageMirrored,
    .DrawImageRotated = Kit::DrawImageRotated,
    .DrawImageRotatedAboutPoint = Kit::DrawImageRotatedAboutPoint,
    .DrawImageRotatedScaledXY = Kit::DrawImageRotatedScaledXY,
    .DrawRadialGauge = Kit::DrawRadialGauge,
    .DrawRectangle = Kit::DrawRectangle,
    .DrawRectangleSubpixel = Kit::DrawRectangleSubpixel,
    .DrawLineSegment = Kit::DrawLineSegment,
    .DrawScreenTriangle = Kit::DrawScreenTriangle,
    .DrawTextLine = Kit::DrawTextLine,
    .DrawFormattedText = Kit::DrawFormattedText,
    .MeasureFormattedText = Kit::MeasureFormattedText,
    .EnableDepthTest3D = Kit::EnableDepthTest3D,
    .EnableDepthWrite3D = Kit::EnableDepthWrite3D,
    .ProjectWorldToScreen = Kit::ProjectWorldToScreen,
    .DrawBillboard = Kit::DrawBillboard,
    .DrawBillboardQuad = Kit::DrawBillboardQuad,
    .DrawTriangleInSpace = Kit::DrawTriangleInSpace,
    .SetCameraClipRange = Kit::SetCameraClipRange,
    .SetCameraLookAt = Kit::SetCameraLookAt,
    .SetCameraFieldOfView = Kit::SetCameraFieldOfView,
    .EnableLighting = Kit::EnableLighting,
    .EnableDefaultLight = Kit::EnableDefaultLight,
    .SetDefaultLightDirection = Kit::SetDefaultLightDirection,
    .SetDefaultLightDiffuse = Kit::SetDefaultLightDiffuse,
    .CreatePointLight = Kit::CreatePointLight,
    .CreateSpotLight = Kit::CreateSpotLight,
    .DeleteAllExtraLights = Kit::DeleteAllExtraLights,
    .EnableFog = Kit::EnableFog,
    .SetFogRgb = Kit::SetFogRgb,
    .SetFogRange = Kit::SetFogRange,
    .LoadModelFile = Kit::LoadModelFile,
    .ReleaseModel = Kit::ReleaseModel,
    .ReleaseAllModels = Kit::ReleaseAllModels,
    .SetModelPosition = Kit::SetModelPosition,
    .SetModelRotationXYZ = Kit::SetModelRotationXYZ,
    .SetModelScale = Kit::SetModelScale,
    .SetModelOpacity = Kit::SetModelOpacity,
    .SetMaterialEmissiveColor = Kit::SetMaterialEmissiveColor,
    .SetMaterialBlendMode = Kit::SetMaterialBlendMode,
    .SetModelTextureFilter = Kit::SetModelTextureFilter,
    .SetModelEmissiveScale = Kit::SetModelEmissiveScale,
    .SetModelTextureImage = Kit::SetModelTextureImage,
    .DrawModel = Kit::DrawModel,
    .LoadSoundFile = Kit::LoadSoundFile,
    .StartSound = Kit::StartSound,
    .StopSound = Kit::StopSound,
    .IsSoundPlaying = Kit::IsSoundPlaying,
    .SetSoundVolume = Kit::SetSoundVolume,
    .SetSoundLoopStart = Kit::SetSoundLoopStart,
    .SetSoundRange3D = Kit::SetSoundRange3D,
    .ReleaseAllSounds = Kit::ReleaseAllSounds,
    .LoadPcmBuffer = Kit::LoadPcmBuffer,
    .CreateSoundFromPcm = Kit::CreateSoundFromPcm,
    .ReleasePcmBuffer = Kit::ReleasePcmBuffer,
    .GetSoundPlayPosition = Kit::GetSoundPlayPosition,
    .AnalyseSpectrum = Kit::AnalyseSpectrum,
    .CountPendingLoads = Kit::CountPendingLoads,
};

}  // namespace

// Returns a reference to the one static table, valid for the whole run.
const Ops& DefaultOps() { return kDefaultOps; }

// The finished text is capped at 511 characters plus the terminator; vsnprintf cuts longer output,
// and the cut text is what gets drawn. Returns whatever the current entry returns.
int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Passing the text as the "%s" argument keeps a '%' in it, as in "100%", from being read as a
  // directive a second time.
  return ops.DrawFormattedText(x, y, color, "%s", text);
}

// Formats the same way as DrawFormattedText and returns the current MeasureFormattedText entry's
// result for the finished text.
int MeasureFormattedText(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return ops.MeasureFormattedText("%s", text);
}

}  // namespace GameKit
