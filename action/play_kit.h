// The kit calls the play makes to draw its effects, debris and items, gathered in one
// table. Each entry forwards to the kit (or the model layer); tests swap entries to record
// or fake what the play asks of the kit, without a window.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace PlayKit {

using Kit::FloatColor;
using Kit::ObjectHandle;
using Kit::Vector3;

struct Ops {
  // 2D and shared drawing state.
  int (*SetBlendMode)(int mode, int strength);
  int (*SetDrawTint)(int r, int g, int b);
  int (*DrawImage)(int x, int y, ObjectHandle image, int transparent);
  int (*DrawImageRotated)(int x, int y, double scale, double angle, ObjectHandle image, int transparent);
  // Draws the text as it stands (callers format it).
  int (*DrawText)(int x, int y, uint32_t colour, const char* text);
  // 3D scene.
  int (*EnableDepthTest3D)(int enabled);
  int (*EnableDepthWrite3D)(int enabled);
  Vector3 (*ProjectWorldToScreen)(Vector3 worldPos);
  int (*DrawBillboard)(Vector3 position, float centreX, float centreY, float size, float angle, ObjectHandle image,
                       int transparent);
  int (*DrawBillboardQuad)(Vector3 position, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, ObjectHandle image, int transparent);
  int (*DrawTriangleInSpace)(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled);
  // Model settings and drawing.
  int (*SetModelPosition)(ObjectHandle model, Vector3 position);
  int (*SetModelScale)(ObjectHandle model, Vector3 scale);
  int (*SetModelRotationXYZ)(ObjectHandle model, Vector3 rotation);
  int (*SetMaterialBlendMode)(ObjectHandle model, int material, int mode);
  int (*SetModelTextureFilter)(ObjectHandle model, int texture, int mode);
  int (*SetModelEmissiveScale)(ObjectHandle model, FloatColor scale);
  int (*SetModelOpacity)(ObjectHandle model, float rate);
  int (*SetModelTextureImage)(ObjectHandle model, int texture, ObjectHandle image, int semiTransparent);
  int (*DrawModel)(ObjectHandle model);
};

// The table of forwards the game starts with.
const Ops& DefaultOps();
// The table in use (read by every call below, so kept where the calls inline it).
inline Ops currentOps = DefaultOps();
inline Ops& CurrentOps() { return currentOps; }
// Puts the default table back (tests).
void RestoreDefaultOps();

// Short forms for the game code.
inline int SetBlendMode(int m, int s) { return CurrentOps().SetBlendMode(m, s); }
inline int SetDrawTint(int r, int g, int b) { return CurrentOps().SetDrawTint(r, g, b); }
inline int DrawImage(int x, int y, ObjectHandle i, int t) { return CurrentOps().DrawImage(x, y, i, t); }
inline int DrawImageRotated(int x, int y, double s, double a, ObjectHandle i, int t) {
  return CurrentOps().DrawImageRotated(x, y, s, a, i, t);
}
inline int DrawText(int x, int y, uint32_t c, const char* t) { return CurrentOps().DrawText(x, y, c, t); }
inline int EnableDepthTest3D(int e) { return CurrentOps().EnableDepthTest3D(e); }
inline int EnableDepthWrite3D(int e) { return CurrentOps().EnableDepthWrite3D(e); }
inline Vector3 ProjectWorldToScreen(Vector3 p) { return CurrentOps().ProjectWorldToScreen(p); }
inline int DrawBillboard(Vector3 p, float cx, float cy, float size, float angle, ObjectHandle i, int t) {
  return CurrentOps().DrawBillboard(p, cx, cy, size, angle, i, t);
}
inline int DrawBillboardQuad(Vector3 p, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4, ObjectHandle i, int t) {
  return CurrentOps().DrawBillboardQuad(p, x1, y1, x2, y2, x3, y3, x4, y4, i, t);
}
inline int DrawTriangleInSpace(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled) {
  return CurrentOps().DrawTriangleInSpace(a, b, c, colour, filled);
}
inline int SetModelPosition(ObjectHandle m, Vector3 p) { return CurrentOps().SetModelPosition(m, p); }
inline int SetModelScale(ObjectHandle m, Vector3 s) { return CurrentOps().SetModelScale(m, s); }
inline int SetModelRotationXYZ(ObjectHandle m, Vector3 r) { return CurrentOps().SetModelRotationXYZ(m, r); }
inline int SetMaterialBlendMode(ObjectHandle m, int material, int mode) {
  return CurrentOps().SetMaterialBlendMode(m, material, mode);
}
inline int SetModelTextureFilter(ObjectHandle m, int texture, int mode) {
  return CurrentOps().SetModelTextureFilter(m, texture, mode);
}
inline int SetModelEmissiveScale(ObjectHandle m, FloatColor c) { return CurrentOps().SetModelEmissiveScale(m, c); }
inline int SetModelOpacity(ObjectHandle m, float rate) { return CurrentOps().SetModelOpacity(m, rate); }
inline int SetModelTextureImage(ObjectHandle m, int texture, ObjectHandle image, int semiTransparent) {
  return CurrentOps().SetModelTextureImage(m, texture, image, semiTransparent);
}
inline int DrawModel(ObjectHandle m) { return CurrentOps().DrawModel(m); }

}  // namespace PlayKit
