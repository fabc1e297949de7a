/*
 * Small 3D helpers for the post-load steps: an affine inverse of a 3x4 transform by cofactors, and
 * the vector operations that the normal and tangent builders chain together.
 */
#include "model/model_math.h"

#include <cmath>
#include <cstring>

namespace Kit {

void SetIdentityTransform(Transform3x4& out) { out = IdentityTransform(); }

// The 3x3 block is inverted by cofactors. c00 to c02 form the first column of the adjugate and
// also give the determinant by expansion along row 0. The translation then becomes -R⁻¹·t, so a
// singular block with t = (1, 2, 3) yields the identity block and translation (-1, -2, -3).
void InvertTransform(Transform3x4& out, const Transform3x4& m) {
  const float(*a)[4] = m.m;
  float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  Transform3x4 r;
  if (det == 0.0f || !std::isfinite(det)) {
    r = IdentityTransform();
  } else {
    float inv = 1.0f / det;
    r.m[0][0] = c00 * inv;
    r.m[1][0] = c01 * inv;
    r.m[2][0] = c02 * inv;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
  }
  for (int i = 0; i < 3; ++i) r.m[i][3] = -(r.m[i][0] * a[0][3] + r.m[i][1] * a[1][3] + r.m[i][2] * a[2][3]);
  out = r;
}

Vector3 NormalizeVectorGuarded(const Vector3& v) {
  float sq = v.x * v.x + v.y * v.y + v.z * v.z;
  // The test is written as !(sq >= 1e-7f) so a NaN square also takes the fallback. For example,
  // (0.0003, 0, 0) squares to 9e-8 and gives (-1, -1, -1).
  if (!(sq >= 1e-7f) || !std::isfinite(sq)) return Vector3{-1.0f, -1.0f, -1.0f};
  float len = std::sqrt(sq);
  return Vector3{v.x / len, v.y / len, v.z / len};
}

Vector3 CrossProduct(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DotProduct(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 SubtractVectors(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace Kit
