/*
 * Holds the table of kit operations that the shell calls through. Each entry in the default table
 * is set: loads and handle calls return -1, and the rest return 0 without acting. CurrentOps hands
 * out the one mutable copy so that callers can replace single entries. RestoreDefaultOps copies
 * the default table back over every entry, and DefaultOps exposes that unchanged table.
 */
#include "shell/kit_adapter.h"

namespace ShellKit {

namespace {

// Stand-ins for kit calls the kit does not offer yet: loads fail like a missing file,
// everything else does nothing.
int Nop1(int) { return 0; }
int NopText(const char*) { return 0; }
ObjectHandle FailLoad(const char*) { return -1; }
ObjectHandle FailBlank(int, int) { return -1; }
int NopCopy(int, int, int, int, ObjectHandle) { return -1; }
int NopFilter(ObjectHandle, int, int, int) { return -1; }
// FailHandle serves handle releases, StopSound and ReleaseModel, all of which return -1.
int FailHandle(ObjectHandle) { return -1; }
int Nop0() { return 0; }
int Nop2(int, int) { return 0; }
int Nop3(int, int, int) { return 0; }
int NopDraw(int, int, ObjectHandle, int) { return 0; }
int NopDrawRotated(int, int, double, double, ObjectHandle, int) { return 0; }
int NopRect(int, int, int, int, uint32_t, int) { return 0; }
int NopTextLine(int, int, uint32_t, const char*) { return 0; }
ObjectHandle FailSoundLoad(const char*, int, int) { return -1; }
int FailStart(ObjectHandle, int, int) { return -1; }
int NotPlaying(ObjectHandle) { return 0; }
int FailVolume(int, ObjectHandle) { return -1; }
int FailPosition(Vector3, ObjectHandle) { return -1; }
int FailRange(float, ObjectHandle) { return -1; }
int NopListener(Vector3, Vector3) { return 0; }
int FailAttach(ObjectHandle, int, ObjectHandle, int) { return -1; }
float FailTotalTime(ObjectHandle, int) { return -1.0f; }

// Designated initializers must follow the declaration order of Ops's members. Because every member
// is named, the default table has no null entry.
const Ops kDefaultOps = {
    .EnableArchives = Nop1,
    .SetArchiveFileExtension = NopText,
    .SetTextureFilter = Nop1,
    .LoadImageFile = FailLoad,
    .CreateBlankImage = FailBlank,
    .CopyScreenToImage = NopCopy,
    .FilterImage = NopFilter,
    .ReleaseHandle = FailHandle,
    .ReleaseAllImages = Nop0,
    .SetBlendMode = Nop2,
    .SetDrawTint = Nop3,
    .DrawImage = NopDraw,
    .DrawImageRotated = NopDrawRotated,
    .DrawRectangle = NopRect,
    .SetDefaultFontFace = NopText,
    .SetDefaultFontStyle = Nop1,
    .SetDefaultFontSize = Nop1,
    .SetDefaultFontWeight = Nop1,
    .DrawTextLine = NopTextLine,
    .LoadSoundFile = FailSoundLoad,
    .SetLoad3DSounds = Nop1,
    .StartSound = FailStart,
    .StopSound = FailHandle,
    .IsSoundPlaying = NotPlaying,
    .SetSoundVolume = FailVolume,
    .SetSoundLoopStart = FailVolume,
    .SetSoundPosition3D = FailPosition,
    .SetSoundRange3D = FailRange,
    .SetListenerPose = NopListener,
    .ReleaseAllSounds = Nop0,
    .LoadModelFile = FailLoad,
    .ReleaseModel = FailHandle,
    .ReleaseAllModels = Nop0,
    .AttachAnimation = FailAttach,
    .GetAttachedAnimTotalTime = FailTotalTime,
    .EnableDepthTest3D = Nop1,
    .EnableDepthWrite3D = Nop1,
};

// This is the live table. It starts as a copy of the defaults and changes only through CurrentOps.
Ops currentOps = kDefaultOps;

}  // namespace

// Assignments made through this reference last until RestoreDefaultOps runs.
Ops& CurrentOps() { return currentOps; }
const Ops& DefaultOps() { return kDefaultOps; }
void RestoreDefaultOps() { currentOps = kDefaultOps; }

}  // namespace ShellKit
