// Frame world matrices of a small hierarchy against reference values computed here in
// double precision, and the dirty-bit rules of the frame update and the setters.
#include <array>
#include <cmath>
#include <cstring>

#include "model/frame_update.h"
#include "model/model_settings.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

// Reference 3x4 transforms in doubles, column vectors.
struct M34 {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};
M34 Mul(const M34& a, const M34& b) {  // a * b
  M34 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double v = j == 3 ? a.m[i][3] : 0.0;
      for (int k = 0; k < 3; ++k) v += a.m[i][k] * b.m[k][j];
      r.m[i][j] = v;
    }
  }
  return r;
}
M34 Axis(int axis, double a) {
  M34 r;
  double s = std::sin(a), c = std::cos(a);
  int p = (axis + 1) % 3, q = (axis + 2) % 3;
  r.m[p][p] = c, r.m[p][q] = -s, r.m[q][p] = s, r.m[q][q] = c;
  return r;
}
double Quantised(float a) { return std::nearbyint(double(a * 10430.378f)) * 2.0 * M_PI / 65536.0; }
// T * Rz * Ry * Rx * S.
M34 Trs(Kit::Vector3 t, Kit::Vector3 r, Kit::Vector3 s, bool tableAngles) {
  auto ang = [&](float a) { return tableAngles ? Quantised(a) : double(a); };
  M34 scale;
  scale.m[0][0] = s.x, scale.m[1][1] = s.y, scale.m[2][2] = s.z;
  M34 rot = Mul(Axis(2, ang(r.z)), Mul(Axis(1, ang(r.y)), Axis(0, ang(r.x))));
  M34 out = Mul(rot, scale);
  out.m[0][3] = t.x, out.m[1][3] = t.y, out.m[2][3] = t.z;
  return out;
}
void ExpectNear(const Kit::Transform3x4& got, const M34& want, double tol, const char* what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], tol) << what << " m" << i << j;
}

Frame MakeFrame(const char* name, int parent, Kit::Vector3 t, Kit::Vector3 r, Kit::Vector3 s, uint32_t flags = 1) {
  Frame f;
  f.name = name;
  f.parent = parent;
  f.translation = t;
  f.rotation = r;
  f.scale = s;
  f.flags = flags;
  return f;
}

Mesh QuadMesh(int frame) {
  Mesh m;
  m.frame = frame;
  for (int v = 0; v < 4; ++v) {
    Vertex vx;
    vx.position = v;
    vx.uv = {0, 0};
    m.vertices.push_back(vx);
  }
  TriangleList l;
  l.map = {0, 1, 2, 3};
  l.indices = {0, 1, 2, 0, 2, 3};
  m.lists.push_back(l);
  return m;
}

// root -> child -> grandchild (ignores its parent), and a second top frame.
Description Hierarchy() {
  Description d;
  d.frames.push_back(MakeFrame("root", -1, {10, 0, 0}, {0, 0.5f, 0}, {1, 1, 1}));
  d.frames.push_back(MakeFrame("child", 0, {0, 5, 0}, {0.25f, 0, 0}, {2, 2, 2}));
  d.frames.push_back(MakeFrame("grand", 1, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1 | 2));
  d.frames.push_back(MakeFrame("other", -1, {0, 0, 7}, {0, 0, 0}, {1, 1, 1}));
  for (Frame& f : d.frames) {
    f.positions = {{0, 0, 0, {}}, {1, 0, 0, {}}, {1, 1, 0, {}}, {0, 1, 0, {}}};
    f.normals = {{{0, 0, 1}}};
  }
  for (int f = 0; f < 4; ++f) d.meshes.push_back(QuadMesh(f));
  d.materials.push_back(Material{});
  return d;
}

class FrameUpdateTest : public ModelTest {
 protected:
  Kit::Model* Load(const Description& d) {
    handle_ = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
    if (handle_ < 0) return nullptr;
    return Kit::FindModel(handle_);
  }
  bool AllMatrixBitsClear(const Kit::Model& m) {
    for (int i = 0; i < m.matrixDirtyBytes / 4; ++i)
      if (m.matrixDirtyBits[i]) return false;
    return true;
  }
  Kit::ObjectHandle handle_ = -1;
};

}  // namespace

TEST_F(FrameUpdateTest, WorldMatricesAfterPositionRotationAndScale) {
  Kit::Model* m = Load(Hierarchy());
  ASSERT_NE(m, nullptr) << Log();
  Kit::Vector3 pos{100, -20, 3}, rot{0.1f, -0.4f, 0.3f}, scale{1, 1, 2};
  ASSERT_EQ(Kit::SetModelPosition(handle_, pos), 0);
  ASSERT_EQ(Kit::SetModelRotationXYZ(handle_, rot), 0);
  ASSERT_EQ(Kit::SetModelScale(handle_, scale), 0);
  Kit::UpdateFrameMatrices(*m);

  // The model matrix takes its sines from the table; frame defaults are exact.
  M34 model = Trs(pos, rot, scale, true);
  M34 root = Mul(model, Trs({10, 0, 0}, {0, 0.5f, 0}, {1, 1, 1}, false));
  M34 child = Mul(root, Trs({0, 5, 0}, {0.25f, 0, 0}, {2, 2, 2}, false));
  M34 grand = Mul(model, Trs({1, 1, 1}, {0, 0, 0}, {1, 1, 1}, false));
  M34 other = Mul(model, Trs({0, 0, 7}, {0, 0, 0}, {1, 1, 1}, false));
  ExpectNear(m->modelMatrix, model, 1e-4, "model");
  ExpectNear(m->frames[0].worldMatrix, root, 1e-4, "root");
  ExpectNear(m->frames[1].worldMatrix, child, 1e-4, "child");
  ExpectNear(m->frames[2].worldMatrix, grand, 1e-4, "ignores parent");
  ExpectNear(m->frames[3].worldMatrix, other, 1e-4, "second top frame");
  EXPECT_EQ(m->modelHasScale, 1);
  EXPECT_EQ(m->frames[1].worldHasScale, 1);
  EXPECT_EQ(m->matricesValid, 1);
  EXPECT_TRUE(AllMatrixBitsClear(*m));
}

TEST_F(FrameUpdateTest, ScaleOfExactlyOneAddsNoScaleMatrix) {
  Kit::Model* m = Load(Hierarchy());
  ASSERT_NE(m, nullptr) << Log();
  struct Case {
    Kit::Vector3 scale;
    uint8_t hasScale;
  } cases[] = {{{1, 1, 1}, 0}, {{1, 1, 1.0000001f}, 1}, {{1, 0, 1}, 1}};
  for (auto c : cases) {
    Kit::SetModelScale(handle_, c.scale);
    Kit::UpdateFrameMatrices(*m);
    EXPECT_EQ(m->modelHasScale, c.hasScale) << c.scale.z;
    EXPECT_EQ(m->modelMatrix.m[2][2], c.scale.z);
    // A flattened axis keeps every element finite.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(m->frames[1].worldMatrix.m[i][j]));
  }
}

TEST_F(FrameUpdateTest, SettersMarkOnlyWhatChanged) {
  Kit::Model* m = Load(Hierarchy());
  ASSERT_NE(m, nullptr) << Log();
  Kit::UpdateFrameMatrices(*m);
  ASSERT_EQ(m->matricesValid, 1);
  // Setting what is already stored changes nothing.
  EXPECT_EQ(Kit::SetModelPosition(handle_, {0, 0, 0}), 0);
  EXPECT_EQ(Kit::SetModelScale(handle_, {1, 1, 1}), 0);
  EXPECT_EQ(Kit::SetModelRotationXYZ(handle_, {0, 0, 0}), 0);
  EXPECT_EQ(m->matricesValid, 1);
  EXPECT_TRUE(AllMatrixBitsClear(*m));
  // -0.0 is a different value from 0.0 for the rotation.
  Kit::SetModelRotationXYZ(handle_, {-0.0f, 0, 0});
  EXPECT_EQ(m->matricesValid, 0);
  Kit::UpdateFrameMatrices(*m);

  // Appearance setters leave the matrices alone and mark the whole appearance table.
  std::memset(m->appearanceDirtyBits, 0, m->appearanceDirtyBytes);
  EXPECT_EQ(Kit::SetModelOpacity(handle_, 0.5f), 0);
  EXPECT_EQ(m->matricesValid, 1);
  for (int i = 0; i < m->appearanceDirtyBytes / 4; ++i) EXPECT_EQ(m->appearanceDirtyBits[i], 0xFFFFFFFFu);
  // Transform setters leave the appearance alone and mark every matrix.
  std::memset(m->appearanceDirtyBits, 0, m->appearanceDirtyBytes);
  EXPECT_EQ(Kit::SetModelPosition(handle_, {1, 2, 3}), 0);
  EXPECT_EQ(m->matricesValid, 0);
  for (int i = 0; i < m->matrixDirtyBytes / 4; ++i) EXPECT_EQ(m->matrixDirtyBits[i], 0xFFFFFFFFu);
  for (int i = 0; i < m->appearanceDirtyBytes / 4; ++i) EXPECT_EQ(m->appearanceDirtyBits[i], 0u);

  // A model whose matrices are valid is not recomputed: a frame matrix scribbled over
  // survives the next update.
  Kit::UpdateFrameMatrices(*m);
  m->frames[1].worldMatrix.m[0][3] = 12345.0f;
  Kit::UpdateFrameMatrices(*m);
  EXPECT_EQ(m->frames[1].worldMatrix.m[0][3], 12345.0f);
  // Marking one frame rebuilds it and its sub-tree only.
  m->matricesValid = 0;
  m->frames[3].worldMatrix.m[0][3] = 777.0f;
  Kit::SetDirtyBits(m->frames[1].matrixBits);
  Kit::UpdateFrameMatrices(*m);
  EXPECT_NE(m->frames[1].worldMatrix.m[0][3], 12345.0f);
  EXPECT_EQ(m->frames[3].worldMatrix.m[0][3], 777.0f);
}

TEST_F(FrameUpdateTest, DirtyBitsMarkSubTreesOnce) {
  Kit::Model* m = Load(Hierarchy());
  ASSERT_NE(m, nullptr) << Log();
  Kit::UpdateFrameMatrices(*m);
  ASSERT_TRUE(AllMatrixBitsClear(*m));
  Kit::SetDirtyBits(m->frames[0].matrixBits);
  EXPECT_TRUE(Kit::IsDirty(m->frames[0].matrixBits));
  EXPECT_TRUE(Kit::IsDirty(m->frames[1].matrixBits));
  EXPECT_TRUE(Kit::IsDirty(m->frames[2].matrixBits));
  EXPECT_FALSE(Kit::IsDirty(m->frames[3].matrixBits));
  // Already marked: a second call returns at once and does not re-mark the sub-tree.
  Kit::ClearDirtyBits(Kit::DirtyBitRef{&m->frames[2].base->matrixRange, m->frames[2].matrixBits.liveWord});
  Kit::SetDirtyBits(m->frames[0].matrixBits);
  EXPECT_FALSE(Kit::IsDirty(m->frames[2].matrixBits));
  // Clearing a node clears its whole range.
  Kit::ClearDirtyBits(m->frames[0].matrixBits);
  EXPECT_FALSE(Kit::IsDirty(m->frames[1].matrixBits));
  // Mark all fills the table unless the model's own bit is set.
  std::memset(m->matrixDirtyBits, 0, m->matrixDirtyBytes);
  m->matrixDirtyBits[0] = 1;
  Kit::MarkAllDirtyBits(m->matrixDirtyBits, m->matrixDirtyBytes);
  EXPECT_EQ(m->matrixDirtyBits[0], 1u);
  m->matrixDirtyBits[0] = 0;
  Kit::MarkAllDirtyBits(m->matrixDirtyBits, m->matrixDirtyBytes);
  EXPECT_EQ(m->matrixDirtyBits[0], 0xFFFFFFFFu);
}

TEST_F(FrameUpdateTest, AppearanceCombinesDownTheHierarchy) {
  Kit::Model* m = Load(Hierarchy());
  ASSERT_NE(m, nullptr) << Log();
  // Opacity 0.5 on the model and 0.5 on a frame gives 0.25 on that frame's meshes.
  Kit::SetModelOpacity(handle_, 0.5f);
  m->frames[1].appearance.opacity = 0.5f;
  Kit::PropagateDrawAppearance(*m, &m->frames[1], nullptr);
  EXPECT_FLOAT_EQ(m->frames[1].meshes[0].combinedAppearance.opacity, 0.25f);
  EXPECT_FLOAT_EQ(m->frames[2].meshes[0].combinedAppearance.opacity, 0.25f);
  EXPECT_FLOAT_EQ(m->frames[3].meshes[0].combinedAppearance.opacity, 0.5f);
  for (int i = 0; i < m->appearanceDirtyBytes / 4; ++i) EXPECT_EQ(m->appearanceDirtyBits[i], 0u);

  // A hidden top frame hides everything below it, whatever their own flags; only the
  // marked sub-tree is walked.
  m->frames[0].appearance.visible = 0;
  m->frames[3].combinedAppearance.opacity = 0.125f;  // outside the marked sub-tree
  Kit::SetDirtyBits(m->frames[0].appearanceBits);
  Kit::PropagateDrawAppearance(*m, &m->frames[2], nullptr);
  EXPECT_EQ(m->frames[0].meshes[0].combinedAppearance.visible, 0);
  EXPECT_EQ(m->frames[2].combinedAppearance.visible, 0);
  EXPECT_EQ(m->frames[2].meshes[0].combinedAppearance.visible, 0);
  EXPECT_EQ(m->frames[3].combinedAppearance.opacity, 0.125f);

  // Emissive scale: set, then back to exactly one switches the colour scaling off.
  EXPECT_EQ(Kit::SetModelEmissiveScale(handle_, {0.5f, 0.5f, 0.5f, 1}), 0);
  EXPECT_EQ(m->appearance.usesColorScale, 1);
  Kit::PropagateDrawAppearance(*m, &m->frames[3], nullptr);
  EXPECT_EQ(m->frames[3].meshes[0].combinedAppearance.usesColorScale, 1);
  EXPECT_EQ(m->frames[3].meshes[0].combinedAppearance.emissiveScale.r, 0.5f);
  EXPECT_EQ(Kit::SetModelEmissiveScale(handle_, {1, 1, 1, 1}), 0);
  EXPECT_EQ(m->appearance.usesColorScale, 0);
  Kit::PropagateDrawAppearance(*m, &m->frames[3], nullptr);
  EXPECT_EQ(m->frames[3].meshes[0].combinedAppearance.usesColorScale, 0);
}
