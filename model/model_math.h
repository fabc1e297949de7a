// Vector helpers and the affine inverse used by the model loader's post-load steps.
#pragma once
#include "model/transform_math.h"
#include "platform/kit_math.h"
#include "platform/kit_types.h"

namespace Kit {

void SetIdentityTransform(Transform3x4& out);
// Inverse of an affine transform; a singular block gives the identity block.
void InvertTransform(Transform3x4& out, const Transform3x4& m);

// Normalises v; a vector whose squared length is below 1e-7 (or not a number) gives
// (-1, -1, -1).
Vector3 NormalizeVectorGuarded(const Vector3& v);
Vector3 CrossProduct(const Vector3& a, const Vector3& b);
float DotProduct(const Vector3& a, const Vector3& b);
Vector3 SubtractVectors(const Vector3& a, const Vector3& b);

}  // namespace Kit
