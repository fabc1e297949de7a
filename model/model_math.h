// Matrix and vector helpers of the model layer. Transform3x4 is used with column vectors
// (p' = M.p + t); Matrix4x4 with row vectors (p' = p.M, translation in row 3).
#pragma once
#include "platform/kit_types.h"

namespace Kit {

// Row-vector Matrix4x4 helpers.
void SetIdentityMatrix(Matrix4x4& out);
// out = a.b (a applied first). out may alias neither input.
void MultiplyMatrices(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
void MakeRotationXMatrix(Matrix4x4& out, float angle);
void MakeRotationYMatrix(Matrix4x4& out, float angle);
void MakeRotationZMatrix(Matrix4x4& out, float angle);
void MakeScalingMatrix(Matrix4x4& out, float x, float y, float z);
void MakeTranslationMatrix(Matrix4x4& out, float x, float y, float z);
void CalcSinCos(float angle, float* sine, float* cosine);

// Transform3x4 helpers.
void SetIdentityTransform(Transform3x4& out);
// dst = B.A: A applied first, then B.
void MultiplyTransform(Transform3x4& dst, const Transform3x4& a, const Transform3x4& b);
// dst = B.Translate(A.t).
void MultiplyTranslationTransform(Transform3x4& dst, const Transform3x4& a, const Transform3x4& b);
void TransformPoint(Vector3& out, const Vector3& p, const Transform3x4& m);
// Inverse of an affine transform; a singular block gives the identity block.
void InvertTransform(Transform3x4& out, const Transform3x4& m);
void ConvertMatrixFToTransformF(Transform3x4& out, const Matrix4x4& m);
void ConvertModelTransformToMatrixF(Matrix4x4& out, const Transform3x4& t);

// Multiplies m on the right by the three single-axis rotations of `angles` in the order's
// letter sequence (reversed and negated with `inverse`). Orders outside 0..5 leave m alone.
void BuildOrderedRotationMatrix(Matrix4x4& m, const Vector3& angles, int order, bool inverse);
// A frame's default local matrix: scale, pre-rotation, rotation, inverse post-rotation,
// translation (row-vector order). pre, post and extra may be null.
void BuildDefaultLocalMatrix(const Vector3* pre, const Vector3& rotation, const Vector3* post, const Vector3& scale,
                             const Vector3& translation, const Vector3* extra, Matrix4x4& out, int order);

// Euler rotation X first, then Y, then Z (Rz.Ry.Rx), sines from the kit's table within
// +-10 radians.
void MakeRotationTransformXYZ(Transform3x4& out, float ax, float ay, float az);
// Sine and cosine as the rotation builders take them.
void TableSinCos(float angle, float* sine, float* cosine);

// Normalises v; a vector whose squared length is below 1e-7 gives (-1, -1, -1).
Vector3 NormalizeVectorGuarded(const Vector3& v);
Vector3 CrossProduct(const Vector3& a, const Vector3& b);
float DotProduct(const Vector3& a, const Vector3& b);
Vector3 SubtractVectors(const Vector3& a, const Vector3& b);

}  // namespace Kit
