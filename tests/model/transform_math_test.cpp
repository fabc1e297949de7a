// Reference values for the model layer's rotation and transform math, computed here in
// double precision straight from the rotation definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>

#include "model/transform_math.h"
#include "platform/kit_math.h"

using namespace Kit;

namespace {

using D3 = std::array<std::array<double, 3>, 3>;

D3 Mul(const D3& a, const D3& b) {
  D3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// Quantised angle of the sine table: nearest multiple of 2pi/65536.
double Quantised(double a) {
  double steps = std::nearbyint(static_cast<double>(static_cast<float>(a) * 10430.378f));
  return steps * 2.0 * M_PI / 65536.0;
}

D3 Axis(int axis, double a) {
  double s = std::sin(a), c = std::cos(a);
  if (axis == 0) return D3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  if (axis == 1) return D3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  return D3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

void ExpectBlockNear(const Transform3x4& t, const D3& ref, double tol, const char* what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(t.m[i][j], ref[i][j], tol) << what << " m" << i << j;
}

Vector3 Apply(const D3& m, Vector3 p) {
  return {float(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z), float(m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z),
          float(m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z)};
}

}  // namespace

TEST(TransformSineTable, EntriesAndIndexRule) {
  const float* t = SineTable();
  struct Case {
    int index;
    double angle;
  } cases[] = {{0, 0.0}, {1, 2 * M_PI / 65536}, {8192, M_PI / 4}, {16384, M_PI / 2}, {32768, M_PI}, {49152, 1.5 * M_PI}, {65535, 2 * M_PI * 65535 / 65536}};
  // The table is built from the single-precision pi, so it drifts from the exact sine by
  // up to a few 1e-7 near the end of the turn.
  for (auto c : cases) EXPECT_NEAR(t[c.index], std::sin(c.angle), 4e-7) << c.index;
  // The cosine is the entry a quarter turn on.
  EXPECT_EQ(t[0x4000], 1.0f);

  struct IndexCase {
    float angle;
    uint32_t index;
  } index_cases[] = {{0.0f, 0}, {1.5707964f, 16384}, {-1.5707964f, 49152}, {3.1415927f, 32768}, {-10.0f, (uint32_t)(65536 - 104304) & 0xFFFF}};
  for (auto c : index_cases) EXPECT_EQ(SineTableIndex(c.angle), c.index) << c.angle;
  // Half-way between two steps rounds to the even step.
  EXPECT_EQ(SineTableIndex(2.5f / 10430.378f), 2u);
}

TEST(TransformSineTable, TableOnlyWithinTenRadians) {
  // 10 and -10 use the quantised table; just above uses the exact library value.
  for (float a : {10.0f, -10.0f}) {
    float s, c;
    TableSinCos(a, &s, &c);
    uint32_t k = SineTableIndex(a);
    EXPECT_EQ(s, SineTable()[k]);
    EXPECT_EQ(c, SineTable()[(k + 0x4000) & 0xFFFF]);
  }
  float above = std::nextafter(10.0f, 11.0f);
  float s, c;
  TableSinCos(above, &s, &c);
  EXPECT_EQ(s, static_cast<float>(std::sin(static_cast<double>(above))));
  EXPECT_EQ(c, static_cast<float>(std::cos(static_cast<double>(above))));
  // Quantisation is visible inside the range.
  float inside = 1.0f + 1e-4f;
  TableSinCos(inside, &s, &c);
  EXPECT_NEAR(s, std::sin(Quantised(inside)), 2e-7);
}

TEST(TransformEuler, EachOrderMatchesItsAxisProduct) {
  // Axes applied first to last for order values 0..5.
  const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  void (*builders[6])(Transform3x4&, float, float, float) = {MakeRotationTransformXYZ, MakeRotationTransformXZY,
                                                              MakeRotationTransformYZX, MakeRotationTransformYXZ,
                                                              MakeRotationTransformZXY, MakeRotationTransformZYX};
  const Vector3 angles[] = {{0.3f, -1.1f, 2.0f}, {-2.9f, 0.7f, -0.4f}, {12.0f, -0.5f, 0.25f}};
  for (int order = 0; order < 6; ++order) {
    for (const Vector3& a : angles) {
      double q[3] = {std::fabs(a.x) <= 10 ? Quantised(a.x) : a.x, std::fabs(a.y) <= 10 ? Quantised(a.y) : a.y,
                     std::fabs(a.z) <= 10 ? Quantised(a.z) : a.z};
      D3 ref = Mul(Axis(axes[order][2], q[axes[order][2]]), Mul(Axis(axes[order][1], q[axes[order][1]]), Axis(axes[order][0], q[axes[order][0]])));
      Transform3x4 t;
      builders[order](t, a.x, a.y, a.z);
      ExpectBlockNear(t, ref, 2e-6, "builder");
      for (int i = 0; i < 3; ++i) EXPECT_EQ(t.m[i][3], 0.0f);
      Transform3x4 byOrder;
      MakeRotationTransformByOrder(byOrder, order, a);
      EXPECT_EQ(std::memcmp(&t, &byOrder, sizeof(t)), 0) << order;
    }
  }
}

TEST(TransformEuler, OrderZeroWrittenOutAndInverseOrders) {
  float ax = 0.4f, ay = -0.9f, az = 1.3f;
  double sx = std::sin(Quantised(ax)), cx = std::cos(Quantised(ax));
  double sy = std::sin(Quantised(ay)), cy = std::cos(Quantised(ay));
  double sz = std::sin(Quantised(az)), cz = std::cos(Quantised(az));
  D3 ref{{{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
          {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
          {-sy, cy * sx, cy * cx}}};
  Transform3x4 t;
  MakeRotationTransformXYZ(t, ax, ay, az);
  ExpectBlockNear(t, ref, 2e-6, "order 0");

  // Each order followed by its inverse order on the negated angles is the identity.
  const int pairs[6] = {5, 2, 1, 4, 3, 0};
  for (int order = 0; order < 6; ++order) {
    EXPECT_EQ(InverseRotationOrder(order), pairs[order]);
    Transform3x4 r, inv, prod;
    MakeRotationTransformByOrder(r, order, {ax, ay, az});
    MakeRotationTransformByOrder(inv, pairs[order], {-ax, -ay, -az});
    MultiplyTransform(prod, r, inv);
    ExpectBlockNear(prod, D3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 3e-6, "inverse");
  }
}

TEST(TransformProducts, MultiplyAppliesFirstOperandFirst) {
  // A: turn a quarter about Z then move by (1, 2, 3); B: scale by 2 then move by (10, 0, 0).
  Transform3x4 a{}, b{};
  a.m[0][1] = -1; a.m[1][0] = 1; a.m[2][2] = 1;
  a.m[0][3] = 1; a.m[1][3] = 2; a.m[2][3] = 3;
  b.m[0][0] = 2; b.m[1][1] = 2; b.m[2][2] = 2; b.m[0][3] = 10;
  Transform3x4 ba;
  MultiplyTransform(ba, a, b);
  Vector3 p{1, 0, 0}, out;
  TransformPoint(out, p, ba);
  // A: (1,0,0) -> (0,1,0)+(1,2,3) = (1,3,3); B: (2,6,6)+(10,0,0).
  EXPECT_EQ(out.x, 12.0f);
  EXPECT_EQ(out.y, 6.0f);
  EXPECT_EQ(out.z, 6.0f);

  // The translation-only product ignores A's 3x3 block entirely.
  Transform3x4 t1, t2;
  MultiplyTranslationTransform(t1, a, b);
  Transform3x4 a2 = a;
  a2.m[0][0] = 77; a2.m[1][2] = -5; a2.m[2][1] = 9;
  MultiplyTranslationTransform(t2, a2, b);
  EXPECT_EQ(std::memcmp(&t1, &t2, sizeof(t1)), 0);
  TransformPoint(out, {0, 0, 0}, t1);
  EXPECT_EQ(out.x, 12.0f);
  EXPECT_EQ(out.y, 4.0f);
  EXPECT_EQ(out.z, 6.0f);
  EXPECT_EQ(t1.m[0][0], 2.0f);

  Transform3x4 acc{};
  AddScaledTransform(acc, b, 0.5f);
  AddTransformDifference(acc, a, a2);
  AddScaledTransformDifference(acc, b, a, 2.0f);
  EXPECT_FLOAT_EQ(acc.m[0][0], 1.0f + (0 - 77) + 4.0f);
  EXPECT_FLOAT_EQ(acc.m[0][3], 5.0f + 0 + 18.0f);
  EXPECT_FLOAT_EQ(acc.m[1][2], 0 + 5 + 0);
}

// The product is summed element by element, left to right, with the translation added
// last: placed models keep the very bits they had, down to the sign of a zero (a turn by 0
// holds -0 entries, and adding a +0 product to them in another order would flip them).
TEST(TransformProducts, MultiplyKeepsTheBitsOfTheElementSums) {
  const float n0 = -0.0f;
  struct Case {
    const char* what;
    Transform3x4 a, b;
  };
  const Case cases[] = {
      {"turn by zero", {{{1, 0, n0, 0}, {0, 1, n0, 0}, {n0, 0, 1, 0}}}, {{{1, n0, 0, 5}, {n0, 1, 0, n0}, {0, n0, 1, 0}}}},
      {"scaled turn", {{{0.6f, n0, 0.8f, 1e-8f}, {n0, 3, 0, 2}, {-0.8f, 0, 0.6f, 1e8f}}},
       {{{1.1f, 0.3f, -7, 0.1f}, {1e-3f, n0, 0.5f, -3}, {2, 5e7f, n0, 1e-7f}}}},
      {"sums that round", {{{1e8f, 1, -1e8f, 0.3f}, {0.1f, 0.2f, 0.7f, n0}, {3, -3, 1e-9f, 1}}},
       {{{1, 1, 1, 1}, {0.1f, 1e8f, -0.1f, 0.2f}, {n0, n0, n0, n0}}}},
  };
  for (const Case& c : cases) {
    Transform3x4 want;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        float sum = c.b.m[i][0] * c.a.m[0][j];
        sum = sum + c.b.m[i][1] * c.a.m[1][j];
        sum = sum + c.b.m[i][2] * c.a.m[2][j];
        want.m[i][j] = j == 3 ? sum + c.b.m[i][3] : sum;
      }
    }
    Transform3x4 got;
    MultiplyTransform(got, c.a, c.b);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0) << c.what;
  }
}

TEST(TransformProducts, ConversionsMapPointsAlike) {
  Transform3x4 t;
  MakeRotationTransformYXZ(t, 0.2f, 1.0f, -0.7f);
  t.m[0][3] = 5; t.m[1][3] = -6; t.m[2][3] = 7;
  Matrix4x4 m;
  ConvertModelTransformToMatrixF(m, t);
  EXPECT_EQ(m.m[0][3], 0.0f);
  EXPECT_EQ(m.m[3][3], 1.0f);
  EXPECT_EQ(m.m[3][1], -6.0f);
  EXPECT_EQ(m.m[1][0], t.m[0][1]);
  Vector3 p{1.5f, -2.0f, 0.25f}, viaT;
  TransformPoint(viaT, p, t);
  Vector3 viaM = Kit::TransformPointByMatrix(p, m);
  EXPECT_NEAR(viaT.x, viaM.x, 1e-5);
  EXPECT_NEAR(viaT.y, viaM.y, 1e-5);
  EXPECT_NEAR(viaT.z, viaM.z, 1e-5);
  Transform3x4 back;
  ConvertMatrixFToTransformF(back, m);
  EXPECT_EQ(std::memcmp(&back, &t, sizeof(t)), 0);
  ConvertMatrixFToModelTransform(back, m);
  EXPECT_EQ(std::memcmp(&back, &t, sizeof(t)), 0);
}

TEST(TransformQuaternion, TwoFormsTurnOppositeWays) {
  Quaternion q{0, 0, std::sin(0.15f), std::cos(0.15f)};
  Transform3x4 standard, transposed;
  MakeStandardQuaternionTransform(standard, q);
  MakeQuaternionTransform(transposed, q);
  ExpectBlockNear(standard, Axis(2, 0.3), 1e-6, "standard");
  ExpectBlockNear(transposed, Axis(2, -0.3), 1e-6, "transposed");

  // A general quaternion: the transposed form is the transpose of the standard one.
  Quaternion g{0.3f, -0.5f, 0.1f, 0.8f};
  MakeStandardQuaternionTransform(standard, g);
  MakeQuaternionTransform(transposed, g);
  double x = g.x, y = g.y, z = g.z, w = g.w;
  EXPECT_NEAR(transposed.m[0][0], w * w + x * x - y * y - z * z, 1e-6);
  EXPECT_NEAR(transposed.m[0][1], 2 * x * y + 2 * w * z, 1e-6);
  EXPECT_NEAR(transposed.m[2][1], 2 * y * z - 2 * w * x, 1e-6);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (i == j) continue;
      EXPECT_NEAR(transposed.m[i][j], standard.m[j][i], 1e-6);
    }
}

TEST(TransformQuaternion, SlerpCases) {
  auto axisQ = [](double angle) { return Quaternion{0, float(std::sin(angle / 2)), 0, float(std::cos(angle / 2))}; };
  Quaternion out;
  // Identical inputs come back unchanged, bit for bit.
  Quaternion same = axisQ(0.7);
  SlerpQuaternion(same, same, 0.4f, out);
  EXPECT_EQ(std::memcmp(&out, &same, sizeof(out)), 0);

  // Half way between turns of 0.2 and 1.0 about Y is a turn of 0.6.
  SlerpQuaternion(axisQ(0.2), axisQ(1.0), 0.5f, out);
  Quaternion ref = axisQ(0.6);
  EXPECT_NEAR(out.y, ref.y, 1e-6);
  EXPECT_NEAR(out.w, ref.w, 1e-6);
  SlerpQuaternion(axisQ(0.2), axisQ(1.0), 0.0f, out);
  EXPECT_NEAR(out.y, axisQ(0.2).y, 1e-6);

  // A strongly negative dot product takes the shorter arc: q2 is negated.
  Quaternion a = axisQ(0.1), b = axisQ(0.1 + 2 * M_PI - 0.4);  // same turn as -0.3, opposite sign
  ASSERT_LT(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w, 0.0f);
  SlerpQuaternion(a, b, 0.5f, out);
  Quaternion mid = axisQ(-0.1);
  EXPECT_NEAR(out.y, mid.y, 1e-5);
  EXPECT_NEAR(out.w, mid.w, 1e-5);

  // A small negative dot product whose arc cosine stays at the quarter-turn float is
  // interpolated without the negation.
  Quaternion p{1, 0, 0, 0}, r{-1e-8f, 1, 0, 0};
  ASSERT_EQ(Kit::CalcArcCosine(-1e-8f), 1.5707964f);
  SlerpQuaternion(p, r, 0.5f, out);
  EXPECT_GT(out.x, 0.7f);
  EXPECT_GT(out.y, 0.7f);
}

TEST(TransformMatrixBuilders, OrderedRotationAndDefaultLocal) {
  Matrix4x4 start = MakeTranslationMatrix({1, 2, 3});
  Matrix4x4 m = start;
  BuildOrderedRotationMatrix(m, {0.5f, 0.6f, 0.7f}, 6, false);
  EXPECT_EQ(std::memcmp(&m, &start, sizeof(m)), 0);
  BuildOrderedRotationMatrix(m, {0.5f, 0.6f, 0.7f}, -1, true);
  EXPECT_EQ(std::memcmp(&m, &start, sizeof(m)), 0);

  // Row-vector order YZX: a point is turned about Y, then Z, then X (exact library sines).
  Matrix4x4 r = SetIdentityMatrix();
  BuildOrderedRotationMatrix(r, {0.5f, 0.6f, 0.7f}, ROTATION_ORDER_YZX, false);
  D3 ref = Mul(Axis(0, 0.5f), Mul(Axis(2, 0.7f), Axis(1, 0.6f)));
  Vector3 p{0.3f, -1.0f, 2.0f};
  Vector3 got = Kit::TransformPointByMatrix(p, r), want = Apply(ref, p);
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
  // The inverse undoes it.
  BuildOrderedRotationMatrix(r, {0.5f, 0.6f, 0.7f}, ROTATION_ORDER_YZX, true);
  got = Kit::TransformPointByMatrix(p, r);
  EXPECT_NEAR(got.x, p.x, 1e-5);
  EXPECT_NEAR(got.z, p.z, 1e-5);

  // Default local: scale, pre, rotation, inverse post, translation.
  Vector3 pre{0.2f, 0, 0}, post{0, 0, 0.4f}, rot{0, 0.9f, 0}, scale{2, 3, 4}, trans{10, 20, 30};
  Matrix4x4 local;
  BuildDefaultLocalMatrix(&pre, rot, &post, scale, trans, nullptr, local, ROTATION_ORDER_XYZ);
  D3 s{{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}};
  D3 chain = Mul(Axis(2, -0.4f), Mul(Axis(1, 0.9f), Mul(Axis(0, 0.2f), s)));
  want = Apply(chain, p);
  got = Kit::TransformPointByMatrix(p, local);
  EXPECT_NEAR(got.x, want.x + 10, 1e-4);
  EXPECT_NEAR(got.y, want.y + 20, 1e-4);
  EXPECT_NEAR(got.z, want.z + 30, 1e-4);

  // An invalid order keeps only scale and translation.
  BuildDefaultLocalMatrix(&pre, rot, &post, scale, trans, nullptr, local, 6);
  got = Kit::TransformPointByMatrix({1, 1, 1}, local);
  EXPECT_EQ(got.x, 12.0f);
  EXPECT_EQ(got.y, 23.0f);
  EXPECT_EQ(got.z, 34.0f);
}
