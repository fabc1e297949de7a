/*
 * Fills the play's kit table with its default forwards, most entries being the kit functions
 * themselves and two being small adapters. RestoreDefaultOps copies this table back into the one
 * every inline call reads.
 */
#include "action/play_kit.h"

#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/text.h"

namespace PlayKit {

namespace {

// Forwards adapting the argument lists.
int DrawRotatedCall(int x, int y, double scale, double angle, ObjectHandle image, int transparent) {
  return Kit::DrawImageRotated(x, y, scale, angle, image, transparent);
}
int DrawTextCall(int x, int y, uint32_t colour, const char* text) {
  // The text goes in as a "%s" argument, so a percent sign in it is drawn as it stands instead of
  // being read as a format.
  return Kit::DrawFormattedText(x, y, colour, "%s", text);
}

// The designators must follow the field order of Ops. A field left out would be a null pointer,
// and its inline call would jump through it.
const Ops kDefaultOps = {
    .SetBlendMode = Kit::SetBlendMode,
    .SetDrawTint = Kit::SetDrawTint,
    .DrawImage = Kit::DrawImage,
    .DrawImageRotated = DrawRotatedCall,
    .DrawText = DrawTextCall,
    .EnableDepthTest3D = Kit::EnableDepthTest3D,
    .EnableDepthWrite3D = Kit::EnableDepthWrite3D,
    .ProjectWorldToScreen = Kit::ProjectWorldToScreen,
    .DrawBillboard = Kit::DrawBillboard,
    .DrawBillboardQuad = Kit::DrawBillboardQuad,
    .DrawTriangleInSpace = Kit::DrawTriangleInSpace,
    .SetModelPosition = Kit::SetModelPosition,
    .SetModelScale = Kit::SetModelScale,
    .SetModelRotationXYZ = Kit::SetModelRotationXYZ,
    .SetMaterialBlendMode = Kit::SetMaterialBlendMode,
    .SetModelTextureFilter = Kit::SetModelTextureFilter,
    .SetModelEmissiveScale = Kit::SetModelEmissiveScale,
    .SetModelOpacity = Kit::SetModelOpacity,
    .SetModelTextureImage = Kit::SetModelTextureImage,
    .DrawModel = Kit::DrawModel,
};

}  // namespace

const Ops& DefaultOps() { return kDefaultOps; }
// Copies the whole table, so every swapped entry is undone at once.
void RestoreDefaultOps() { currentOps = kDefaultOps; }

}  // namespace PlayKit
