/*
 * Builds the table of kit calls the game starts with and holds the one table in use. Entries whose
 * argument lists already match the kit's take the kit's call directly; the others go through the
 * small forwards here, which reorder, add or drop arguments. currentOps starts as a copy of
 * kDefaultOps. CurrentOps hands out that copy for editing, and RestoreDefaultOps overwrites all of
 * it from the defaults again.
 */
#include "services/kit_adapter.h"

#include "archive/file_access.h"
#include "model/animation.h"
#include "model/model.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/sound.h"
#include "platform/text.h"

namespace ShellKit {

namespace {

// Forwards to the kit and the archive layer, adapting the shell's argument lists.
int EnableArchivesCall(int enabled) {
  ::EnableArchives(enabled);
  // Whatever the archive layer's call gives back is dropped; this entry always reports 0.
  return 0;
}
int SetArchiveExtensionCall(const char* extension) {
  ::SetArchiveFileExtension(extension);
  return 0;
}
// The table's call takes a path alone, so the kit's second argument is always passed as 0 here.
ObjectHandle LoadImageCall(const char* path) { return Kit::LoadImageFile(path, 0); }
ObjectHandle CreateBlankCall(int w, int h) { return Kit::CreateBlankImage(w, h); }
int FilterCall(ObjectHandle image, int kind, int p1, int p2) { return Kit::FilterImage(image, kind, p1, p2); }
int DrawRotatedCall(int x, int y, double scale, double angle, ObjectHandle image, int transparent) {
  return Kit::DrawImageRotated(x, y, scale, angle, image, transparent);
}
int FontFaceCall(const char* face) { return Kit::SetDefaultFontFace(face); }
// The table puts the colour before the text and the kit takes the text first, so this forward
// swaps them.
int TextLineCall(int x, int y, uint32_t colour, const char* text) { return Kit::DrawTextLine(x, y, text, colour); }
ObjectHandle LoadSoundCall(const char* path, int buffers, int reuse) { return Kit::LoadSoundFile(path, buffers, reuse); }
int StartSoundCall(ObjectHandle s, int mode, int fromStart) { return Kit::StartSound(s, mode, fromStart); }
int PositionCall(Vector3 p, ObjectHandle s) { return Kit::SetSoundPosition3D(p, s); }
int ListenerCall(Vector3 p, Vector3 t) { return Kit::SetListenerPose(p, t); }

// Every model goes, and with the last of its models each model base.
int ReleaseAllModelsCall() {
  // Models are released first, then the model bases; the entry reports 0 whatever the kit returns.
  Kit::ReleaseAllModels();
  Kit::ReleaseAllModelBases();
  return 0;
}

// Designated initializers must follow the field order of Ops. A field added to Ops and left out
// here would be null in this table and in every copy made of it.
const Ops kDefaultOps = {
    .EnableArchives = EnableArchivesCall,
    .SetArchiveFileExtension = SetArchiveExtensionCall,
    .SetTextureFilter = Kit::SetTextureFilter,
    .LoadImageFile = LoadImageCall,
    .CreateBlankImage = CreateBlankCall,
    .CopyScreenToImage = Kit::CopyScreenToImage,
    .FilterImage = FilterCall,
    .ReleaseHandle = Kit::ReleaseHandle,
    .ReleaseAllImages = Kit::ReleaseAllImages,
    .SetBlendMode = Kit::SetBlendMode,
    .SetDrawTint = Kit::SetDrawTint,
    .DrawImage = Kit::DrawImage,
    .DrawImageRotated = DrawRotatedCall,
    .DrawRectangle = Kit::DrawRectangle,
    .SetDefaultFontFace = FontFaceCall,
    .SetDefaultFontStyle = Kit::SetDefaultFontStyle,
    .SetDefaultFontSize = Kit::SetDefaultFontSize,
    .SetDefaultFontWeight = Kit::SetDefaultFontWeight,
    .DrawTextLine = TextLineCall,
    .LoadSoundFile = LoadSoundCall,
    .SetLoad3DSounds = Kit::SetLoad3DSounds,
    .StartSound = StartSoundCall,
    .StopSound = Kit::StopSound,
    .IsSoundPlaying = Kit::IsSoundPlaying,
    .SetSoundVolume = Kit::SetSoundVolume,
    .SetSoundLoopStart = Kit::SetSoundLoopStart,
    .SetSoundPosition3D = PositionCall,
    .SetSoundRange3D = Kit::SetSoundRange3D,
    .SetListenerPose = ListenerCall,
    .ReleaseAllSounds = Kit::ReleaseAllSounds,
    .LoadModelFile = Kit::LoadModelFile,
    .ReleaseModel = Kit::ReleaseModel,
    .ReleaseAllModels = ReleaseAllModelsCall,
    .AttachAnimation = Kit::AttachAnimation,
    .GetAttachedAnimTotalTime = Kit::GetAttachedAnimTotalTime,
    .EnableDepthTest3D = Kit::EnableDepthTest3D,
    .EnableDepthWrite3D = Kit::EnableDepthWrite3D,
};

// It is defined after kDefaultOps in this unit, so it copies a table that is already filled. Edits
// made through CurrentOps change this copy and never the defaults.
Ops currentOps = kDefaultOps;

}  // namespace

// This is a reference to the live table: assigning an entry redirects every later short-form call
// until the entry is set back.
Ops& CurrentOps() { return currentOps; }
const Ops& DefaultOps() { return kDefaultOps; }
// Every entry is copied, so all swaps made since the start are undone together.
void RestoreDefaultOps() { currentOps = kDefaultOps; }

}  // namespace ShellKit
