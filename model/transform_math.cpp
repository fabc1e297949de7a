/*
 * Supplies the kit's rotation and transform math. A sine table, built once on first use, gives
 * quantised sine and cosine to the Euler builders. These multiply three single-axis 3x3 blocks in
 * the order's axis sequence. Transform3x4 values are combined, blended, and converted to and from
 * the row-vector Matrix4x4 by transposing the 3x3 part and moving the translation between column 3
 * and row 3. Quaternions become the standard rotation or its transpose and can be slerped.
 * ORDER_AXES serves both the Transform3x4 builders and the Matrix4x4 builders that compose a
 * frame's local matrix.
 */
#include "model/transform_math.h"

#include <cmath>
#include <cstring>

#include "platform/kit_math.h"

namespace Kit {
namespace {

// Built only through Table()'s function-local static, whose initialisation C++ runs exactly once
// even with concurrent first callers; it holds 256 KiB of floats.
struct SineTableData {
  float values[SINE_TABLE_SIZE];
  SineTableData() {
    for (int i = 0; i < SINE_TABLE_SIZE; ++i) {
      // Computed in double and rounded to float. Entry 16384, a quarter turn, is 1 up to rounding,
      // which TableSinCos's cosine lookup relies on.
      float turn = ((static_cast<float>(i) * 3.1415927f) * 2.0f) * (1.0f / 65536.0f);
      values[i] = static_cast<float>(std::sin(static_cast<double>(turn)));
    }
  }
};

const SineTableData& Table() {
  static const SineTableData table;
  return table;
}

// 3x3 block helpers on plain arrays, rows first.
using Block = float[3][3];

// Row-by-column product out = a * b. out must not be a or b, because rows are written while they
// are still being read.
void Mul3(Block out, const Block a, const Block b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// These blocks act on column vectors: a positive angle turns Y toward Z about X, Z toward X about
// Y, and X toward Y about Z.
void AxisX(Block r, float s, float c) {
  float v[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  std::memcpy(r, v, sizeof(v));
}
void AxisY(Block r, float s, float c) {
  float v[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
  std::memcpy(r, v, sizeof(v));
}
void AxisZ(Block r, float s, float c) {
  float v[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  std::memcpy(r, v, sizeof(v));
}

// axes: the three axis letters (0 X, 1 Y, 2 Z) in the order they act on a point.
void BuildOrdered(Transform3x4& out, const int axes[3], float ax, float ay, float az) {
  float angle[3] = {ax, ay, az};
  Block r[3];
  for (int k = 0; k < 3; ++k) {
    float s, c;
    // Each angle is picked by its axis letter, so angle[axes[k]] is ax, ay or az wherever that
    // axis sits in the order.
    TableSinCos(angle[axes[k]], &s, &c);
    if (axes[k] == 0) AxisX(r[k], s, c);
    if (axes[k] == 1) AxisY(r[k], s, c);
    if (axes[k] == 2) AxisZ(r[k], s, c);
  }
  Block second, full;
  // For column vectors the first-acting block goes rightmost: full = r[2] * r[1] * r[0]. For XYZ
  // that is Z * Y * X, so X turns the point first.
  Mul3(second, r[1], r[0]);
  Mul3(full, r[2], second);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = full[i][j];
    out.m[i][3] = 0.0f;
  }
}

// Rows follow the RotationOrder values 0..5, each listing axis indices in acting order.
constexpr int ORDER_AXES[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

}  // namespace

const float* SineTable() { return Table().values; }

uint32_t SineTableIndex(float angle) {
  // Scaling turns radians into table steps. The low 16 bits of the sum's float representation are
  // taken as the index, which wraps every full turn, so negative angles land near the table's end.
  float shifted = angle * 10430.378f + 12582912.0f;
  uint32_t bits;
  std::memcpy(&bits, &shifted, sizeof(bits));
  return bits & 0xFFFFu;
}

void TableSinCos(float angle, float* sinOut, float* cosOut) {
  if (angle >= -10.0f && angle <= 10.0f) {
    // Cosine reads the entry a quarter turn (0x4000 of 65536 steps) ahead, masked to wrap, since
    // cos a = sin(a + pi/2). Angles outside ±10 radians go to CalcSinCos unquantised.
    uint32_t k = SineTableIndex(angle);
    const float* t = SineTable();
    *sinOut = t[k];
    *cosOut = t[(k + 0x4000u) & 0xFFFFu];
  } else {
    CalcSinCos(angle, sinOut, cosOut);
  }
}

Transform3x4 IdentityTransform() {
  // Value-initialised, so the off-diagonal entries and the translation are 0.
  Transform3x4 t{};
  t.m[0][0] = t.m[1][1] = t.m[2][2] = 1.0f;
  return t;
}

// dst takes B's 3x3 part and the translation B.R * a.t + b.t. dst may be B, whose row i is read
// before it is written. It must not be A, because A's translation is read again after row 0 is
// written.
void MultiplyTranslationTransform(Transform3x4& dst, const Transform3x4& a, const Transform3x4& b) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) dst.m[i][j] = b.m[i][j];
    dst.m[i][3] = b.m[i][0] * a.m[0][3] + b.m[i][1] * a.m[1][3] + b.m[i][2] * a.m[2][3] + b.m[i][3];
  }
}

void TransformPoint(Vector3& out, const Vector3& p, const Transform3x4& m) {
  // The result goes through a local, so out may be the same object as p.
  Vector3 r;
  r.x = m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3];
  r.y = m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3];
  r.z = m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3];
  out = r;
}

void AddScaledTransform(Transform3x4& acc, const Transform3x4& m, float s) {
  // Works element by element over all twelve entries, translation included. Nothing is
  // renormalised, so a weighted sum of rotations is generally not a rotation.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) acc.m[i][j] += m.m[i][j] * s;
}

void AddTransformDifference(Transform3x4& acc, const Transform3x4& a, const Transform3x4& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) acc.m[i][j] += a.m[i][j] - b.m[i][j];
}

void AddScaledTransformDifference(Transform3x4& acc, const Transform3x4& a, const Transform3x4& b, float s) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) acc.m[i][j] += (a.m[i][j] - b.m[i][j]) * s;
}

void ConvertMatrixFToTransformF(Transform3x4& out, const Matrix4x4& m) {
  // Transposes the 3x3 part and moves row 3's translation into column 3, turning row-vector form
  // into column-vector form. m's column 3 is never read.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = m.m[j][i];
    out.m[i][3] = m.m[3][i];
  }
}

void ConvertModelTransformToMatrixF(Matrix4x4& out, const Transform3x4& t) {
  // Reverses ConvertMatrixFToTransformF: the 3x3 part is transposed back, the translation goes to
  // row 3, and column 3 becomes (0, 0, 0, 1).
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = t.m[j][i];
    out.m[i][3] = 0.0f;
    out.m[3][i] = t.m[i][3];
  }
  out.m[3][3] = 1.0f;
}

// Both sides share one layout, so this is a plain copy.
void ConvertTransformFToModelTransform(Transform3x4& out, const Transform3x4& t) { out = t; }

void ConvertMatrixFToModelTransform(Transform3x4& out, const Matrix4x4& m) { ConvertMatrixFToTransformF(out, m); }

void MakeRotationTransformXYZ(Transform3x4& out, float ax, float ay, float az) { BuildOrdered(out, ORDER_AXES[0], ax, ay, az); }
void MakeRotationTransformXZY(Transform3x4& out, float ax, float ay, float az) { BuildOrdered(out, ORDER_AXES[1], ax, ay, az); }
void MakeRotationTransformYZX(Transform3x4& out, float ax, float ay, float az) { BuildOrdered(out, ORDER_AXES[2], ax, ay, az); }
void MakeRotationTransformYXZ(Transform3x4& out, float ax, float ay, float az) { BuildOrdered(out, ORDER_AXES[3], ax, ay, az); }
void MakeRotationTransformZXY(Transform3x4& out, float ax, float ay, float az) { BuildOrdered(out, ORDER_AXES[4], ax, ay, az); }
void MakeRotationTransformZYX(Transform3x4& out, float ax, float ay, float az) { BuildOrdered(out, ORDER_AXES[5], ax, ay, az); }

void MakeRotationTransformByOrder(Transform3x4& out, int order, const Vector3& a) {
  // Any order outside 0..5 gives the identity instead of indexing past ORDER_AXES.
  if (order < 0 || order > 5) {
    out = IdentityTransform();
    return;
  }
  BuildOrdered(out, ORDER_AXES[order], a.x, a.y, a.z);
}

int InverseRotationOrder(int order) {
  // Each order maps to the one naming its letters backwards, e.g. XZY (1) to YZX (2). Values
  // outside 0..5 are returned as given.
  static constexpr int inverse[6] = {5, 2, 1, 4, 3, 0};
  return (order < 0 || order > 5) ? order : inverse[order];
}

void MakeStandardQuaternionTransform(Transform3x4& out, const Quaternion& q) {
  // This is the usual unit-quaternion formula. q is not normalised here, so a non-unit q gives a
  // matrix that is not a pure rotation.
  float x = q.x, y = q.y, z = q.z, w = q.w;
  out.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  out.m[0][1] = 2.0f * x * y - 2.0f * w * z;
  out.m[0][2] = 2.0f * x * z + 2.0f * w * y;
  out.m[1][0] = 2.0f * x * y + 2.0f * w * z;
  out.m[1][1] = 1.0f - 2.0f * z * z - 2.0f * x * x;
  out.m[1][2] = 2.0f * y * z - 2.0f * w * x;
  out.m[2][0] = 2.0f * x * z - 2.0f * w * y;
  out.m[2][1] = 2.0f * y * z + 2.0f * w * x;
  out.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
}

void MakeQuaternionTransform(Transform3x4& out, const Quaternion& q) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  // L * R of the two quaternion multiplication matrices, as a row-vector matrix.
  Matrix4x4 l{{{w, -z, y, -x}, {z, w, -x, -y}, {-y, x, w, -z}, {x, y, z, w}}};
  Matrix4x4 r{{{w, -z, y, x}, {z, w, -x, y}, {-y, x, w, z}, {-x, -y, -z, w}}};
  Matrix4x4 lr = MultiplyMatrices(l, r);
  // The 3x3 part of the row-vector product lr is transposed into column form.
  ConvertMatrixFToTransformF(out, lr);
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
}

void SlerpQuaternion(const Quaternion& q1, const Quaternion& q2, float t, Quaternion& out) {
  float d = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
  // Returns q1 once |d| reaches 1, which covers equal and opposite inputs and avoids dividing by
  // sin(theta) = 0 below.
  if (1.0f - d * d <= 0.0f || d >= 1.0f) {
    out = q1;
    return;
  }
  float theta = CalcArcCosine(d);
  float sign = 1.0f;
  // For a negative dot the arc toward -q2 is shorter. For example, d = -0.5 gives theta 2.094,
  // which is replaced by acos(0.5) = 1.047, and q2's weight is negated.
  if (d < 0.0f && theta > 1.5707964f) {
    theta = CalcArcCosine(-d);
    sign = -1.0f;
  }
  float s, c, sa, sb;
  CalcSinCos(theta, &s, &c);
  CalcSinCos((1.0f - t) * theta, &sa, &c);
  CalcSinCos(t * theta, &sb, &c);
  // The weights are sin((1-t)theta)/sin(theta) and sin(t*theta)/sin(theta): t = 0 gives 1 and 0,
  // returning q1, and t = 1 gives q2 or -q2. The cosines are discarded, and the result is not
  // renormalised.
  float a = sa / s;
  float b = sb / s;
  Quaternion r;
  if (sign < 0.0f) {
    r = {a * q1.x - b * q2.x, a * q1.y - b * q2.y, a * q1.z - b * q2.z, a * q1.w - b * q2.w};
  } else {
    r = {a * q1.x + b * q2.x, a * q1.y + b * q2.y, a * q1.z + b * q2.z, a * q1.w + b * q2.w};
  }
  out = r;
}

void BuildOrderedRotationMatrix(Matrix4x4& m, const Vector3& angles, int order, bool inverse) {
  if (order < 0 || order > 5) return;
  const float value[3] = {angles.x, angles.y, angles.z};
  for (int k = 0; k < 3; ++k) {
    // With inverse, axes are taken last to first and each angle is negated. For XYZ, the forward
    // pass appends R(x), R(y), R(z); the inverse pass appends R(-z), R(-y), R(-x).
    int axis = inverse ? ORDER_AXES[order][2 - k] : ORDER_AXES[order][k];
    float a = inverse ? -value[axis] : value[axis];
    Matrix4x4 r = axis == 0 ? MakeRotationXMatrix(a) : axis == 1 ? MakeRotationYMatrix(a) : MakeRotationZMatrix(a);
    m = MultiplyMatrices(m, r);
  }
}

void BuildDefaultLocalMatrix(const Vector3* pre, const Vector3& rotation, const Vector3* post, const Vector3& scale,
                             const Vector3& translation, const Vector3* extra, Matrix4x4& out, int order) {
  // out's previous content is discarded. Each step appends on the right, so with row vectors the
  // scale acts first on a point and the translation last.
  out = MakeScalingMatrix(scale);
  if (pre) BuildOrderedRotationMatrix(out, *pre, order, false);
  BuildOrderedRotationMatrix(out, rotation, order, false);
  // post is applied reversed and negated, the inverse form of BuildOrderedRotationMatrix.
  if (post) BuildOrderedRotationMatrix(out, *post, order, true);
  if (extra) out = MultiplyMatrices(out, MakeRotationXyzMatrix(extra->x, extra->y, extra->z));
  out = MultiplyMatrices(out, MakeTranslationMatrix(translation));
}

}  // namespace Kit
