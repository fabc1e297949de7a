// The kit's matrix and trigonometry helpers. Matrix4x4 is used with row vectors:
// p' = p * M, translation in row 3, so MultiplyMatrices(out, a, b) applies a first, then b.
// The plain builders and CalcSinCos are shared with the model layer (model/model_math.cpp).
#pragma once
#include "platform/kit_types.h"

namespace Kit {

// Library sine and cosine in double precision, narrowed to float.
void CalcSinCos(float angle, float* sine, float* cosine);
// Library arc cosine in double precision, narrowed to float (argument clamped to -1..1).
float CalcArcCosine(float x);

void SetIdentityMatrix(Matrix4x4& out);
// out = a * b: a applied first, then b. out may alias neither input.
void MultiplyMatrices(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);
// Single-axis turns written for row vectors (the same turns as the column-vector Rx, Ry,
// Rz of the model layer).
void MakeRotationXMatrix(Matrix4x4& out, float angle);
void MakeRotationYMatrix(Matrix4x4& out, float angle);
void MakeRotationZMatrix(Matrix4x4& out, float angle);
// Turns about X, then Y, then Z: Rx * Ry * Rz in row-vector terms.
void MakeRotationXyzMatrix(Matrix4x4& out, float x, float y, float z);
void MakeScalingMatrix(Matrix4x4& out, float x, float y, float z);
void MakeTranslationMatrix(Matrix4x4& out, float x, float y, float z);
// p * M for a point (w = 1; no perspective divide).
Vector3 TransformPointByMatrix(const Vector3& p, const Matrix4x4& m);

}  // namespace Kit
