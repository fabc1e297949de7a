// The per-instance settings the game changes every frame before drawing a model.
#pragma once
#include "model/model_types.h"

namespace Kit {

int SetModelPosition(ObjectHandle model, Vector3 position);
// Euler angles applied X first, then Y, then Z.
int SetModelRotationXYZ(ObjectHandle model, Vector3 rotation);
int SetModelScale(ObjectHandle model, Vector3 scale);
// Clamped to 0..1.
int SetModelOpacity(ObjectHandle model, float rate);
int SetModelVisible(ObjectHandle model, int visible);
int SetModelEmissiveScale(ObjectHandle model, FloatColor scale);
int SetMaterialBlendMode(ObjectHandle model, int material, int mode);
int SetMaterialBlendParam(ObjectHandle model, int material, int param);
int SetMaterialEmissiveColor(ObjectHandle model, int material, FloatColor colour);
int SetMaterialOutlineMinPixelWidth(ObjectHandle model, int material, float width);
// image -1 restores the model file's own texture.
int SetModelTextureImage(ObjectHandle model, int texture, ObjectHandle image, int semiTransparent);
// 0 nearest, 1 bilinear, 2 anisotropic.
int SetModelTextureFilter(ObjectHandle model, int texture, int mode);
// Texture coordinates of the frame's meshes: turned by angle about the centre, then moved,
// then scaled about the origin.
int SetFrameUvTransform(ObjectHandle model, int frame, float transU, float transV, float scaleU, float scaleV,
                        float centreU, float centreV, float angle);
int GetModelFrameCount(ObjectHandle model);

// Stores c as the emissive scale; true when anything changed. ref (may be null) is marked.
bool SetAppearanceEmissiveScale(DrawAppearance& appearance, const DirtyBitRef* ref, const FloatColor& c);

}  // namespace Kit
