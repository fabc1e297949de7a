// The kit calls the shell makes for images, text, sound, models, the 3D switches and the
// archive settings, gathered in one table. Each entry forwards to the kit's own call (or
// the model layer's). Tests swap entries to watch or fake what the shell asks of the kit.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace ShellKit {

using Kit::ObjectHandle;
using Kit::Vector3;

// Each kit call has one function pointer. The short forms below call through them with no null
// check, so an entry must never be left null while game code can reach it. The argument lists are
// the shell's, and they may differ from the kit's in order or count.
struct Ops {
  // Archive settings (made before the kit starts).
  int (*EnableArchives)(int enabled);
  int (*SetArchiveFileExtension)(const char* extension);
  // Images and 2D drawing.
  int (*SetTextureFilter)(int mode);
  // Only a path is passed; any further loading options of the kit are fixed by the forward behind
  // the entry.
  ObjectHandle (*LoadImageFile)(const char* path);
  ObjectHandle (*CreateBlankImage)(int width, int height);
  // The corners x1,y1 to x2,y2 are copied into the image that follows. MenuBackdrop calls it with
  // a blank image made at the same 1280x720 size.
  int (*CopyScreenToImage)(int x1, int y1, int x2, int y2, ObjectHandle image);
  int (*FilterImage)(ObjectHandle image, int kind, int param1, int param2);
  int (*ReleaseHandle)(ObjectHandle handle);
  int (*ReleaseAllImages)();
  int (*SetBlendMode)(int mode, int strength);
  int (*SetDrawTint)(int r, int g, int b);
  int (*DrawImage)(int x, int y, ObjectHandle image, int transparent);
  int (*DrawImageRotated)(int x, int y, double scale, double angle, ObjectHandle image, int transparent);
  int (*DrawRectangle)(int x1, int y1, int x2, int y2, uint32_t colour, int filled);
  // Text.
  int (*SetDefaultFontFace)(const char* face);
  int (*SetDefaultFontStyle)(int style);
  int (*SetDefaultFontSize)(int size);
  int (*SetDefaultFontWeight)(int weight);
  // The colour comes before the text, the reverse of the kit's own call; a replacement entry must
  // keep this order.
  int (*DrawTextLine)(int x, int y, uint32_t colour, const char* text);
  // Sound.
  ObjectHandle (*LoadSoundFile)(const char* path, int buffers, int unused);
  int (*SetLoad3DSounds)(int enabled);
  int (*StartSound)(ObjectHandle sound, int mode, int fromStart);
  int (*StopSound)(ObjectHandle sound);
  int (*IsSoundPlaying)(ObjectHandle sound);
  // In these per-sound setters the value comes first and the sound's handle last.
  int (*SetSoundVolume)(int volume, ObjectHandle sound);
  int (*SetSoundLoopStart)(int milliseconds, ObjectHandle sound);
  int (*SetSoundPosition3D)(Vector3 position, ObjectHandle sound);
  int (*SetSoundRange3D)(float range, ObjectHandle sound);
  int (*SetListenerPose)(Vector3 position, Vector3 target);
  int (*ReleaseAllSounds)();
  // Models.
  ObjectHandle (*LoadModelFile)(const char* path);
  int (*ReleaseModel)(ObjectHandle model);
  // Behind the default entry this also releases every model base after the models.
  int (*ReleaseAllModels)();
  int (*AttachAnimation)(ObjectHandle model, int animIndex, ObjectHandle source, int nameCheck);
  float (*GetAttachedAnimTotalTime)(ObjectHandle model, int attachIndex);
  // 3D switches.
  int (*EnableDepthTest3D)(int enabled);
  int (*EnableDepthWrite3D)(int enabled);
};

// The table in use.
Ops& CurrentOps();
// The table of forwards and stand-ins the game starts with.
const Ops& DefaultOps();
// Puts the default table back (tests).
void RestoreDefaultOps();

// Short forms for the game code.
inline int EnableArchives(int e) { return CurrentOps().EnableArchives(e); }
// Each short form looks up CurrentOps() on every call. A swapped entry therefore takes effect on
// the very next call, and nothing holds on to the old pointer.
inline int SetArchiveFileExtension(const char* x) { return CurrentOps().SetArchiveFileExtension(x); }
inline int SetTextureFilter(int m) { return CurrentOps().SetTextureFilter(m); }
inline ObjectHandle LoadImageFile(const char* p) { return CurrentOps().LoadImageFile(p); }
inline ObjectHandle CreateBlankImage(int w, int h) { return CurrentOps().CreateBlankImage(w, h); }
inline int CopyScreenToImage(int x1, int y1, int x2, int y2, ObjectHandle i) {
  return CurrentOps().CopyScreenToImage(x1, y1, x2, y2, i);
}
inline int FilterImage(ObjectHandle i, int k, int p1, int p2) { return CurrentOps().FilterImage(i, k, p1, p2); }
inline int ReleaseHandle(ObjectHandle h) { return CurrentOps().ReleaseHandle(h); }
inline int ReleaseAllImages() { return CurrentOps().ReleaseAllImages(); }
inline int SetBlendMode(int m, int s) { return CurrentOps().SetBlendMode(m, s); }
inline int SetDrawTint(int r, int g, int b) { return CurrentOps().SetDrawTint(r, g, b); }
inline int DrawImage(int x, int y, ObjectHandle i, int t) { return CurrentOps().DrawImage(x, y, i, t); }
inline int DrawImageRotated(int x, int y, double s, double a, ObjectHandle i, int t) {
  return CurrentOps().DrawImageRotated(x, y, s, a, i, t);
}
inline int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t c, int f) {
  return CurrentOps().DrawRectangle(x1, y1, x2, y2, c, f);
}
inline int SetDefaultFontFace(const char* f) { return CurrentOps().SetDefaultFontFace(f); }
inline int SetDefaultFontStyle(int s) { return CurrentOps().SetDefaultFontStyle(s); }
inline int SetDefaultFontSize(int s) { return CurrentOps().SetDefaultFontSize(s); }
inline int SetDefaultFontWeight(int w) { return CurrentOps().SetDefaultFontWeight(w); }
inline int DrawTextLine(int x, int y, uint32_t c, const char* t) { return CurrentOps().DrawTextLine(x, y, c, t); }
// The third argument goes to the entry as it stands; with the default entry it reaches the kit's
// load call.
inline ObjectHandle LoadSoundFile(const char* p, int b, int u) { return CurrentOps().LoadSoundFile(p, b, u); }
inline int SetLoad3DSounds(int e) { return CurrentOps().SetLoad3DSounds(e); }
inline int StartSound(ObjectHandle s, int m, int f) { return CurrentOps().StartSound(s, m, f); }
inline int StopSound(ObjectHandle s) { return CurrentOps().StopSound(s); }
inline int IsSoundPlaying(ObjectHandle s) { return CurrentOps().IsSoundPlaying(s); }
inline int SetSoundVolume(int v, ObjectHandle s) { return CurrentOps().SetSoundVolume(v, s); }
inline int SetSoundLoopStart(int ms, ObjectHandle s) { return CurrentOps().SetSoundLoopStart(ms, s); }
inline int SetSoundPosition3D(Vector3 p, ObjectHandle s) { return CurrentOps().SetSoundPosition3D(p, s); }
inline int SetSoundRange3D(float r, ObjectHandle s) { return CurrentOps().SetSoundRange3D(r, s); }
inline int SetListenerPose(Vector3 p, Vector3 t) { return CurrentOps().SetListenerPose(p, t); }
inline int ReleaseAllSounds() { return CurrentOps().ReleaseAllSounds(); }
inline ObjectHandle LoadModelFile(const char* p) { return CurrentOps().LoadModelFile(p); }
inline int ReleaseModel(ObjectHandle m) { return CurrentOps().ReleaseModel(m); }
// Through the default entry this frees the models and the model bases alike.
inline int ReleaseAllModels() { return CurrentOps().ReleaseAllModels(); }
inline int AttachAnimation(ObjectHandle m, int a, ObjectHandle s, int n) {
  return CurrentOps().AttachAnimation(m, a, s, n);
}
inline float GetAttachedAnimTotalTime(ObjectHandle m, int a) { return CurrentOps().GetAttachedAnimTotalTime(m, a); }
// Both depth switches take an on/off int and hand it to the entry as given.
inline int EnableDepthTest3D(int e) { return CurrentOps().EnableDepthTest3D(e); }
inline int EnableDepthWrite3D(int e) { return CurrentOps().EnableDepthWrite3D(e); }

}  // namespace ShellKit
