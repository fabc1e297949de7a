#include "platform/kit_math.h"

#include <cmath>

namespace Kit {

float CalcArcCosine(float x) {
  double v = x;
  if (v > 1.0) v = 1.0;
  if (v < -1.0) v = -1.0;
  return static_cast<float>(std::acos(v));
}

void MakeRotationXyzMatrix(Matrix4x4& out, float x, float y, float z) {
  Matrix4x4 rx, ry, rz, xy;
  MakeRotationXMatrix(rx, x);
  MakeRotationYMatrix(ry, y);
  MakeRotationZMatrix(rz, z);
  MultiplyMatrices(xy, rx, ry);
  MultiplyMatrices(out, xy, rz);
}

Vector3 TransformPointByMatrix(const Vector3& p, const Matrix4x4& m) {
  return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                 p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                 p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

}  // namespace Kit
