// The kit's matrix and trigonometry helpers. Matrix4x4 is used with row vectors:
// p' = p * M, translation in row 3, so MultiplyMatrices(a, b) applies a first, then b.
#pragma once
#include "platform/kit_types.h"

namespace Kit {

// Library sine and cosine in double precision, narrowed to float.
void CalcSinCos(float angle, float* sinOut, float* cosOut);
// Library arc cosine in double precision, narrowed to float (argument clamped to -1..1).
float CalcArcCosine(float x);

Matrix4x4 SetIdentityMatrix();
// a * b: a applied first, then b.
Matrix4x4 MultiplyMatrices(const Matrix4x4& a, const Matrix4x4& b);
// Single-axis turns, written for row vectors (the same turns as the column-vector
// Rx, Ry, Rz of the model layer).
Matrix4x4 MakeRotationXMatrix(float angle);
Matrix4x4 MakeRotationYMatrix(float angle);
Matrix4x4 MakeRotationZMatrix(float angle);
// Turns about X, then Y, then Z: Rx * Ry * Rz in row-vector terms.
Matrix4x4 MakeRotationXyzMatrix(float x, float y, float z);
Matrix4x4 MakeScalingMatrix(Vector3 scale);
Matrix4x4 MakeTranslationMatrix(Vector3 translation);
// p * M for a point (w = 1; no perspective divide).
Vector3 TransformPointByMatrix(const Vector3& p, const Matrix4x4& m);

}  // namespace Kit
