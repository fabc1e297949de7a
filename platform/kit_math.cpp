/*
 * Builds and applies the kit's 4x4 matrices for row vectors, so a point becomes p * M with
 * translation in row 3. The single-axis turns get their sine and cosine from CalcSinCos. The
 * combined turn multiplies them in X, Y, Z order, and TransformPointByMatrix applies any result to
 * a point. No state is kept between calls.
 */
#include "platform/kit_math.h"

#include <cmath>

namespace Kit {

void CalcSinCos(float angle, float* sinOut, float* cosOut) {
  double a = angle;
  if (sinOut) *sinOut = static_cast<float>(std::sin(a));
  if (cosOut) *cosOut = static_cast<float>(std::cos(a));
}

float CalcArcCosine(float x) {
  double v = x;
  // Rounding can push a dot product of unit vectors just past 1, say 1.0000001. Clamping makes
  // acos return 0 there instead of NaN.
  if (v > 1.0) v = 1.0;
  if (v < -1.0) v = -1.0;
  return static_cast<float>(std::acos(v));
}

Matrix4x4 SetIdentityMatrix() {
  Matrix4x4 m{};
  m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
  return m;
}

Matrix4x4 MultiplyMatrices(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    }
  }
  return out;
}

Matrix4x4 MakeRotationXMatrix(float angle) {
  float s, c;
  CalcSinCos(angle, &s, &c);
  Matrix4x4 m = SetIdentityMatrix();
  m.m[1][1] = c;
  // With the vector on the left, s sits above the diagonal: (0,1,0) becomes (0,c,s).
  m.m[1][2] = s;
  m.m[2][1] = -s;
  m.m[2][2] = c;
  return m;
}

Matrix4x4 MakeRotationYMatrix(float angle) {
  float s, c;
  CalcSinCos(angle, &s, &c);
  Matrix4x4 m = SetIdentityMatrix();
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  return m;
}

Matrix4x4 MakeRotationZMatrix(float angle) {
  float s, c;
  CalcSinCos(angle, &s, &c);
  Matrix4x4 m = SetIdentityMatrix();
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  return m;
}

Matrix4x4 MakeRotationXyzMatrix(float x, float y, float z) {
  // X is leftmost, so with p * M it turns first.
  return MultiplyMatrices(MultiplyMatrices(MakeRotationXMatrix(x), MakeRotationYMatrix(y)), MakeRotationZMatrix(z));
}

Matrix4x4 MakeScalingMatrix(Vector3 s) {
  Matrix4x4 m = SetIdentityMatrix();
  m.m[0][0] = s.x;
  m.m[1][1] = s.y;
  m.m[2][2] = s.z;
  return m;
}

Matrix4x4 MakeTranslationMatrix(Vector3 t) {
  Matrix4x4 m = SetIdentityMatrix();
  m.m[3][0] = t.x;
  m.m[3][1] = t.y;
  m.m[3][2] = t.z;
  return m;
}

Vector3 TransformPointByMatrix(const Vector3& p, const Matrix4x4& m) {
  return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                 p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                 p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

}  // namespace Kit
