#include "model/model_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Kit {

void SetIdentityMatrix(Matrix4x4& out) {
  std::memset(&out, 0, sizeof out);
  for (int i = 0; i < 4; ++i) out.m[i][i] = 1.0f;
}

void MultiplyMatrices(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  out = r;
}

void CalcSinCos(float angle, float* sine, float* cosine) {
  *sine = static_cast<float>(std::sin(static_cast<double>(angle)));
  *cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
}

void MakeRotationXMatrix(Matrix4x4& out, float angle) {
  float s, c;
  CalcSinCos(angle, &s, &c);
  SetIdentityMatrix(out);
  out.m[1][1] = c;
  out.m[1][2] = s;
  out.m[2][1] = -s;
  out.m[2][2] = c;
}

void MakeRotationYMatrix(Matrix4x4& out, float angle) {
  float s, c;
  CalcSinCos(angle, &s, &c);
  SetIdentityMatrix(out);
  out.m[0][0] = c;
  out.m[0][2] = -s;
  out.m[2][0] = s;
  out.m[2][2] = c;
}

void MakeRotationZMatrix(Matrix4x4& out, float angle) {
  float s, c;
  CalcSinCos(angle, &s, &c);
  SetIdentityMatrix(out);
  out.m[0][0] = c;
  out.m[0][1] = s;
  out.m[1][0] = -s;
  out.m[1][1] = c;
}

void MakeScalingMatrix(Matrix4x4& out, float x, float y, float z) {
  SetIdentityMatrix(out);
  out.m[0][0] = x;
  out.m[1][1] = y;
  out.m[2][2] = z;
}

void MakeTranslationMatrix(Matrix4x4& out, float x, float y, float z) {
  SetIdentityMatrix(out);
  out.m[3][0] = x;
  out.m[3][1] = y;
  out.m[3][2] = z;
}

void SetIdentityTransform(Transform3x4& out) {
  std::memset(&out, 0, sizeof out);
  out.m[0][0] = out.m[1][1] = out.m[2][2] = 1.0f;
}

void MultiplyTransform(Transform3x4& dst, const Transform3x4& a, const Transform3x4& b) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) dst.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j];
    dst.m[i][3] = b.m[i][0] * a.m[0][3] + b.m[i][1] * a.m[1][3] + b.m[i][2] * a.m[2][3] + b.m[i][3];
  }
}

void MultiplyTranslationTransform(Transform3x4& dst, const Transform3x4& a, const Transform3x4& b) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) dst.m[i][j] = b.m[i][j];
    dst.m[i][3] = b.m[i][0] * a.m[0][3] + b.m[i][1] * a.m[1][3] + b.m[i][2] * a.m[2][3] + b.m[i][3];
  }
}

void TransformPoint(Vector3& out, const Vector3& p, const Transform3x4& m) {
  Vector3 r;
  r.x = m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3];
  r.y = m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3];
  r.z = m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3];
  out = r;
}

void InvertTransform(Transform3x4& out, const Transform3x4& m) {
  const float(*a)[4] = m.m;
  float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  Transform3x4 r;
  if (det == 0.0f || !std::isfinite(det)) {
    SetIdentityTransform(r);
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
  for (int i = 0; i < 3; ++i)
    r.m[i][3] = -(r.m[i][0] * a[0][3] + r.m[i][1] * a[1][3] + r.m[i][2] * a[2][3]);
  out = r;
}

void ConvertMatrixFToTransformF(Transform3x4& out, const Matrix4x4& m) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = m.m[j][i];
    out.m[i][3] = m.m[3][i];
  }
}

void ConvertModelTransformToMatrixF(Matrix4x4& out, const Transform3x4& t) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = t.m[j][i];
    out.m[i][3] = 0.0f;
    out.m[3][i] = t.m[i][3];
  }
  out.m[3][3] = 1.0f;
}

void BuildOrderedRotationMatrix(Matrix4x4& m, const Vector3& angles, int order, bool inverse) {
  static const char* const kOrders[6] = {"XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX"};
  if (order < 0 || order > 5) return;
  const char* seq = kOrders[order];
  float sign = inverse ? -1.0f : 1.0f;
  for (int k = 0; k < 3; ++k) {
    char axis = seq[inverse ? 2 - k : k];
    Matrix4x4 r, t;
    if (axis == 'X') MakeRotationXMatrix(r, sign * angles.x);
    else if (axis == 'Y') MakeRotationYMatrix(r, sign * angles.y);
    else MakeRotationZMatrix(r, sign * angles.z);
    MultiplyMatrices(t, m, r);
    m = t;
  }
}

void BuildDefaultLocalMatrix(const Vector3* pre, const Vector3& rotation, const Vector3* post, const Vector3& scale,
                             const Vector3& translation, const Vector3* extra, Matrix4x4& out, int order) {
  MakeScalingMatrix(out, scale.x, scale.y, scale.z);
  if (pre) BuildOrderedRotationMatrix(out, *pre, order, false);
  BuildOrderedRotationMatrix(out, rotation, order, false);
  if (post) BuildOrderedRotationMatrix(out, *post, order, true);
  Matrix4x4 r, t;
  if (extra) {
    Matrix4x4 rx, ry, rz, a;
    MakeRotationXMatrix(rx, extra->x);
    MakeRotationYMatrix(ry, extra->y);
    MakeRotationZMatrix(rz, extra->z);
    MultiplyMatrices(a, rx, ry);
    MultiplyMatrices(r, a, rz);
    MultiplyMatrices(t, out, r);
    out = t;
  }
  MakeTranslationMatrix(r, translation.x, translation.y, translation.z);
  MultiplyMatrices(t, out, r);
  out = t;
}

Vector3 NormalizeVectorGuarded(const Vector3& v) {
  float sq = v.x * v.x + v.y * v.y + v.z * v.z;
  if (!(sq >= 1e-7f)) return Vector3{-1.0f, -1.0f, -1.0f};
  float len = std::sqrt(sq);
  return Vector3{v.x / len, v.y / len, v.z / len};
}

Vector3 CrossProduct(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DotProduct(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 SubtractVectors(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace Kit

namespace Kit {

namespace {

const float* SineTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    for (int i = 0; i < 65536; ++i) {
      float a = ((static_cast<float>(i) * 3.1415927f) * 2.0f) * (1.0f / 65536.0f);
      t[i] = static_cast<float>(std::sin(static_cast<double>(a)));
    }
    return t;
  }();
  return table.data();
}

}  // namespace

void TableSinCos(float angle, float* sine, float* cosine) {
  if (angle >= -10.0f && angle <= 10.0f) {
    volatile float scaled = angle * 10430.378f;
    volatile float sum = scaled + 12582912.0f;
    uint32_t bits;
    float s = sum;
    std::memcpy(&bits, &s, 4);
    uint32_t k = bits & 0xFFFF;
    const float* t = SineTable();
    *sine = t[k];
    *cosine = t[(k + 0x4000) & 0xFFFF];
  } else {
    CalcSinCos(angle, sine, cosine);
  }
}

void MakeRotationTransformXYZ(Transform3x4& out, float ax, float ay, float az) {
  float sx, cx, sy, cy, sz, cz;
  TableSinCos(ax, &sx, &cx);
  TableSinCos(ay, &sy, &cy);
  TableSinCos(az, &sz, &cz);
  out.m[0][0] = cz * cy;
  out.m[0][1] = cz * sy * sx - sz * cx;
  out.m[0][2] = cz * sy * cx + sz * sx;
  out.m[1][0] = sz * cy;
  out.m[1][1] = sz * sy * sx + cz * cx;
  out.m[1][2] = sz * sy * cx - cz * sx;
  out.m[2][0] = -sy;
  out.m[2][1] = cy * sx;
  out.m[2][2] = cy * cx;
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
}

}  // namespace Kit
