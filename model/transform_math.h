// The model layer's transform and rotation math.
//
// Transform3x4 is used with column vectors (p' = R p + t, translation in column 3);
// Matrix4x4 is the kit's row-vector matrix (translation in row 3). All arithmetic is
// single precision.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace Kit {

// x, y, z, then the scalar part w. Never normalised by the model layer.
struct Quaternion {
  float x, y, z, w;
};

// Euler rotation orders: the letters name the axes in the order they act on a point.
enum RotationOrder : int32_t {
  ROTATION_ORDER_XYZ = 0,
  ROTATION_ORDER_XZY = 1,
  ROTATION_ORDER_YZX = 2,
  ROTATION_ORDER_YXZ = 3,
  ROTATION_ORDER_ZXY = 4,
  ROTATION_ORDER_ZYX = 5,
};

constexpr int SINE_TABLE_SIZE = 65536;

// The 65536-entry sine table: entry i is the sine of i * 2pi / 65536.
const float* SineTable();
// Sine and cosine as the rotation builders take them: from the table for angles within
// +-10 radians (quantised to 2pi/65536), else from the library.
void TableSinCos(float angle, float* sinOut, float* cosOut);
// The table index an angle within +-10 radians maps to.
uint32_t SineTableIndex(float angle);

Transform3x4 IdentityTransform();

// dst = B * A: A applied first, then B. dst must not alias A or B. Summed element by
// element, left to right, the translation added last. Inline: a model's matrices are made
// from operands built just before, which then stay in registers. (Summing four columns at
// once in vector registers takes fewer instructions but reads rows that were mostly just
// written one float at a time, which costs more than it saves.)
inline void MultiplyTransform(Transform3x4& dst, const Transform3x4& a, const Transform3x4& b) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) dst.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j];
    dst.m[i][3] = b.m[i][0] * a.m[0][3] + b.m[i][1] * a.m[1][3] + b.m[i][2] * a.m[2][3] + b.m[i][3];
  }
}
// dst = B * Translate(A.t): only A's translation column is used.
void MultiplyTranslationTransform(Transform3x4& dst, const Transform3x4& a, const Transform3x4& b);
void TransformPoint(Vector3& out, const Vector3& p, const Transform3x4& m);
void AddScaledTransform(Transform3x4& acc, const Transform3x4& m, float s);
void AddTransformDifference(Transform3x4& acc, const Transform3x4& a, const Transform3x4& b);
void AddScaledTransformDifference(Transform3x4& acc, const Transform3x4& a, const Transform3x4& b, float s);

void ConvertMatrixFToTransformF(Transform3x4& out, const Matrix4x4& m);
void ConvertModelTransformToMatrixF(Matrix4x4& out, const Transform3x4& t);
void ConvertTransformFToModelTransform(Transform3x4& out, const Transform3x4& t);
void ConvertMatrixFToModelTransform(Transform3x4& out, const Matrix4x4& m);

// Euler builders (translation column 0), sines from TableSinCos.
void MakeRotationTransformXYZ(Transform3x4& out, float ax, float ay, float az);
void MakeRotationTransformXZY(Transform3x4& out, float ax, float ay, float az);
void MakeRotationTransformYZX(Transform3x4& out, float ax, float ay, float az);
void MakeRotationTransformYXZ(Transform3x4& out, float ax, float ay, float az);
void MakeRotationTransformZXY(Transform3x4& out, float ax, float ay, float az);
void MakeRotationTransformZYX(Transform3x4& out, float ax, float ay, float az);
// The builder of an order value 0..5; any other value gives the identity.
void MakeRotationTransformByOrder(Transform3x4& out, int order, const Vector3& angles);
// The order that undoes an order (0<->5, 1<->2, 3<->4) when given the negated angles.
int InverseRotationOrder(int order);

// Rotation by q for column vectors (the standard form).
void MakeStandardQuaternionTransform(Transform3x4& out, const Quaternion& q);
// The transposed form: the rotation by q's conjugate for a unit q.
void MakeQuaternionTransform(Transform3x4& out, const Quaternion& q);
void SlerpQuaternion(const Quaternion& q1, const Quaternion& q2, float t, Quaternion& out);

// M := M * R1 * R2 * R3, the kit's row-vector turns of angles in the order's letter
// sequence (reversed and negated with inverse). Orders outside 0..5 leave M unchanged.
void BuildOrderedRotationMatrix(Matrix4x4& m, const Vector3& angles, int order, bool inverse);
// A frame's default local matrix: scale, pre-rotation, rotation, inverse post-rotation,
// extra XYZ turn, translation (row-vector order). pre, post and extra may be null.
void BuildDefaultLocalMatrix(const Vector3* pre, const Vector3& rotation, const Vector3* post, const Vector3& scale,
                             const Vector3& translation, const Vector3* extra, Matrix4x4& out, int order);

}  // namespace Kit
