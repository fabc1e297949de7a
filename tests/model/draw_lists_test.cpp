// The drawing entry's lists, visibility and culling, and the setters' change rules.
#include <cstring>

#include "model/model_draw.h"
#include "model/model_math.h"
#include "model/transform_math.h"
#include "tests/model/draw_model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

Mesh Triangle(int frame, int material) {
  Mesh m;
  m.frame = frame;
  m.material = material;
  for (int v = 0; v < 3; ++v) {
    Vertex vx;
    vx.position = v;
    vx.uv = {0, 0};
    m.vertices.push_back(vx);
  }
  TriangleList l;
  l.map = {0, 1, 2};
  l.indices = {0, 1, 2};
  m.lists.push_back(l);
  return m;
}

// One frame with a small triangle per material index given.
Description Meshes(const std::vector<int>& materials, int materialCount) {
  Description d;
  Frame f;
  f.name = "root";
  f.positions = {{0, 0, 0, {}}, {10, 0, 0, {}}, {0, 10, 0, {}}};
  f.normals = {{{0, 0, -1}}};
  d.frames.push_back(f);
  for (int mat : materials) d.meshes.push_back(Triangle(0, mat));
  for (int i = 0; i < materialCount; ++i) d.materials.push_back(Material{});
  return d;
}

}  // namespace

TEST_F(DrawModelTest, SortByMaterialOrdersOpaqueListByMaterial) {
  Description d = Meshes({2, 0, 2, 1}, 3);
  d.sortByMaterial = true;
  d.materials[1].blendParam = 100;  // translucency is not looked at when sorting
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("sorted.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::ClearModelBackendCalls();
  EXPECT_EQ(Kit::DrawModel(h), 0);
  EXPECT_EQ(DrawnMeshes(), (std::vector<int>{1, 3, 0, 2}));
}

TEST_F(DrawModelTest, OpaqueThenTranslucentThenBaseTranslucentLists) {
  // Mesh 0: material 0, translucent in the file; meshes 1 and 2: material 1, opaque.
  Description d = Meshes({0, 1, 1}, 2);
  d.materials[0].blendParam = 254;
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("lists.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::Model* m = Kit::FindModel(h);
  EXPECT_EQ(m->base->meshes[0].baseTranslucent, 1);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<int> order;
    int translucent1;
  } steps[] = {
      {"as loaded", [] {}, {1, 2, 0}, 0},
      {"opacity 0.99", [&] { Kit::SetModelOpacity(h, 0.99f); }, {1, 2, 0}, 1},
      {"opacity back to 1", [&] { Kit::SetModelOpacity(h, 1.0f); }, {1, 2, 0}, 0},
      {"material 1 blend strength 200", [&] { Kit::SetMaterialBlendParam(h, 1, 200); }, {1, 2, 0}, 1},
      {"mesh 2 hidden", [&] { m->meshes[2].appearance.visible = 0; Kit::SetDirtyBits(m->meshes[2].appearanceBits); }, {1, 0}, 1},
      {"material 1 opaque again", [&] { Kit::SetMaterialBlendParam(h, 1, 255); }, {1, 0}, 0},
  };
  for (auto& s : steps) {
    s.change();
    Kit::ClearModelBackendCalls();
    EXPECT_EQ(Kit::DrawModel(h), 0);
    EXPECT_EQ(DrawnMeshes(), s.order) << s.what;
    EXPECT_EQ(Kit::RefreshMeshTranslucency(h, 1), s.translucent1) << s.what;
  }
  // List 2 (translucent, opaque in the file) comes before list 3 (translucent in the file).
  Kit::SetMaterialBlendParam(h, 1, 200);
  m->meshes[2].appearance.visible = 1;
  Kit::SetDirtyBits(m->meshes[2].appearanceBits);
  Kit::ClearModelBackendCalls();
  Kit::DrawModel(h);
  EXPECT_EQ(DrawnMeshes(), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(Kit::RefreshMeshTranslucency(h, 3), -1);
  EXPECT_EQ(Kit::RefreshMeshTranslucency(h + 1, 0), -1);
}

TEST_F(DrawModelTest, HiddenModelsAndBadHandlesDrawNothing) {
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("one.mv1", Meshes({0}, 1)).c_str());
  ASSERT_GE(h, 0) << Log();
  EXPECT_EQ(Kit::SetModelVisible(h, 0x100), 0);  // low byte 0: hidden
  Kit::ClearModelBackendCalls();
  long long flushesBefore = Kit::BatchedVertexFlushCount();
  EXPECT_EQ(Kit::DrawModel(h), 0);
  EXPECT_TRUE(Kit::GetModelBackendCalls().empty());
  EXPECT_EQ(Kit::BatchedVertexFlushCount(), flushesBefore);  // not even a flush
  EXPECT_EQ(Kit::SetModelVisible(h, 1), 0);
  EXPECT_EQ(Kit::DrawModel(-1), -1);
  EXPECT_EQ(Kit::DrawModel(h ^ (1 << 16)), -1);  // stale check number
  Kit::ReleaseModel(h);
  EXPECT_EQ(Kit::DrawModel(h), -1);
}

TEST_F(DrawModelTest, FramesOutsideTheViewAreCulledUnlessTheyOptOut) {
  struct Case {
    Kit::Vector3 position;
    int noBoxCulling;
    size_t drawn;
  } cases[] = {
      {{0, 0, 0}, 0, 1},       // in view
      {{-105, 0, 0}, 0, 1},    // straddles the left edge of the view
      {{0, 0, -500}, 0, 0},    // behind the eye
      {{5000, 0, 100}, 0, 0},  // far to the right
      {{0, 0, -500}, 1, 1},    // behind, but the frame is never culled
  };
  int n = 0;
  for (auto c : cases) {
    Description d = Meshes({0}, 1);
    d.frames[0].noBoxCulling = c.noBoxCulling;
    Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("cull" + std::to_string(n++) + ".mv1", d).c_str());
    ASSERT_GE(h, 0) << Log();
    Kit::SetModelPosition(h, c.position);
    Kit::ClearModelBackendCalls();
    EXPECT_EQ(Kit::DrawModel(h), 0);
    EXPECT_EQ(DrawnMeshes().size(), c.drawn) << c.position.x << " " << c.position.z;
    Kit::ReleaseModel(h);
  }
}

// The culling box's corners are made without a call per corner, but each must be the point
// TransformPoint gives, to the last bit, or a frame on the edge of the view could be culled
// differently.
TEST(DrawModelBoxCorners, EachCornerIsTheTransformedPointToTheLastBit) {
  struct Case {
    const char* what;
    Kit::Vector3 boxMin, boxMax, rotation, scale, translation;
  } cases[] = {
      {"a flat plane stood upright and moved far", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-1.5707963f, 0.3f, 0},
       {600, 0, 600}, {12800.5f, 2500.25f, 19000.75f}},
      {"a turned box with uneven sides", {-3.1f, -0.7f, -12.9f}, {7.3f, 2.2f, 0.01f}, {0.7f, -2.9f, 1.3f},
       {1.1f, 3.7f, 0.3f}, {-17.3f, 0.9f, 5.5f}},
      {"an empty box at the origin", {0, 0, 0}, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Kit::Transform3x4 r, s, t, rs, world;
    Kit::MakeRotationTransformXYZ(r, c.rotation.x, c.rotation.y, c.rotation.z);
    Kit::SetIdentityTransform(s);
    s.m[0][0] = c.scale.x, s.m[1][1] = c.scale.y, s.m[2][2] = c.scale.z;
    Kit::SetIdentityTransform(t);
    t.m[0][3] = c.translation.x, t.m[1][3] = c.translation.y, t.m[2][3] = c.translation.z;
    Kit::MultiplyTransform(rs, s, r);
    Kit::MultiplyTransform(world, rs, t);
    Kit::BaseFrame frame;
    frame.boxMin = c.boxMin;
    frame.boxMax = c.boxMax;
    Kit::Vector3 corners[8];
    Kit::BoxCornersInWorld(frame, world, corners);
    for (int k = 0; k < 8; ++k) {
      const Kit::Vector3 p{(k & 1) ? c.boxMax.x : c.boxMin.x, (k & 2) ? c.boxMax.y : c.boxMin.y,
                           (k & 4) ? c.boxMax.z : c.boxMin.z};
      Kit::Vector3 expected;
      Kit::TransformPoint(expected, p, world);
      EXPECT_EQ(std::memcmp(&corners[k], &expected, sizeof(expected)), 0) << c.what << ", corner " << k;
    }
  }
}

// A frame's box is first placed against the view whole; where that gives an answer it must
// be the one its eight corners give, also for boxes that only just touch a plane.
TEST_F(DrawModelTest, APlacedBoxIsCulledAsItsCornersAre) {
  struct Sweep {
    const char* what;
    Kit::Vector3 from, step;
    Kit::Vector3 rotation, scale;
  } sweeps[] = {
      {"across the left and right edges", {-1500, 3, 1000}, {0.731f, 0, 0}, {0.3f, 0.9f, 0}, {4, 1, 2}},
      {"across the top and bottom edges", {7, -1200, 1200}, {0, 0.613f, 0}, {0, 0, 0.7f}, {1, 3, 1}},
      {"across the near plane", {0, 0, -112}, {0, 0, 0.00917f}, {1.1f, 0, 0}, {1, 1, 1}},
      {"across the far plane", {10, -20, 8000}, {0, 0, 1.0f}, {0, 0.4f, 0}, {2, 2, 2}},
      {"a flat plane stood upright", {-9000, 0, 900}, {4.513f, 0, 0}, {-1.5707963f, 0.2f, 0}, {600, 0, 600}},
  };
  const Kit::Vector3 boxMin{-5, -2, -3}, boxMax{5, 2, 3};
  for (const Sweep& s : sweeps) {
    int decided[2] = {0, 0};
    for (int i = 0; i < 4000; ++i) {
      Kit::Transform3x4 r, sc, t, rs, world;
      Kit::MakeRotationTransformXYZ(r, s.rotation.x, s.rotation.y, s.rotation.z);
      Kit::SetIdentityTransform(sc);
      sc.m[0][0] = s.scale.x, sc.m[1][1] = s.scale.y, sc.m[2][2] = s.scale.z;
      Kit::SetIdentityTransform(t);
      t.m[0][3] = s.from.x + i * s.step.x, t.m[1][3] = s.from.y + i * s.step.y, t.m[2][3] = s.from.z + i * s.step.z;
      Kit::MultiplyTransform(rs, sc, r);
      Kit::MultiplyTransform(world, rs, t);
      Kit::BaseFrame frame;
      frame.boxMin = boxMin;
      frame.boxMax = boxMax;
      Kit::Vector3 corners[8];
      Kit::BoxCornersInWorld(frame, world, corners);
      const int byCorners = Kit::IsBoxOutsideViewFrustum(corners);
      const int placed = Kit::IsPlacedBoxOutsideViewFrustum(world, boxMin, boxMax);
      if (placed < 0) continue;
      EXPECT_EQ(placed, byCorners) << s.what << ", step " << i;
      decided[placed] += 1;
    }
    // Each sweep runs from one side of its plane to the other: boxes well inside and well
    // outside are decided whole.
    EXPECT_GT(decided[0], 0) << s.what;
    EXPECT_GT(decided[1], 0) << s.what;
  }
}

TEST_F(DrawModelTest, SettersStoreOnlyChangesAndFlushOnlyForDrawingState) {
  Description d = Meshes({0}, 2);
  d.frames.push_back(d.frames[0]);
  d.frames[1].name = "second";
  d.frames[1].positions.clear();
  d.frames[1].normals.clear();
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("set.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::Model* m = Kit::FindModel(h);
  auto flushes = [&](std::function<int()> call) {
    long long before = Kit::BatchedVertexFlushCount();
    EXPECT_EQ(call(), 0);
    return static_cast<int>(Kit::BatchedVertexFlushCount() - before);
  };
  // Opacity is clamped before the comparison.
  EXPECT_EQ(flushes([&] { return Kit::SetModelOpacity(h, 1.5f); }), 0);
  EXPECT_EQ(m->appearance.opacity, 1.0f);
  EXPECT_EQ(flushes([&] { return Kit::SetModelOpacity(h, -2.0f); }), 1);
  EXPECT_EQ(m->appearance.opacity, 0.0f);
  EXPECT_EQ(flushes([&] { return Kit::SetModelOpacity(h, -1.0f); }), 0);
  // Transform setters never flush.
  EXPECT_EQ(flushes([&] { return Kit::SetModelPosition(h, {1, 2, 3}); }), 0);
  EXPECT_EQ(m->position.y, 2.0);
  // A material no mesh uses still flushes and stores, and marks nothing.
  m->meshes[0].translucencyValid = 1;
  EXPECT_EQ(flushes([&] { return Kit::SetMaterialBlendMode(h, 1, 2); }), 1);
  EXPECT_EQ(m->materials[1].blendMode, 2);
  EXPECT_EQ(m->meshes[0].translucencyValid, 1);
  EXPECT_EQ(flushes([&] { return Kit::SetMaterialBlendMode(h, 1, 2); }), 0);
  EXPECT_EQ(flushes([&] { return Kit::SetMaterialBlendMode(h, 0, 3); }), 1);
  EXPECT_EQ(m->meshes[0].translucencyValid, 0);
  // Blend strength is stored as given (the renderer clamps).
  EXPECT_EQ(Kit::SetMaterialBlendParam(h, 0, 300), 0);
  EXPECT_EQ(m->materials[0].blendParam, 300);
  EXPECT_EQ(flushes([&] { return Kit::SetMaterialEmissiveColor(h, 0, {1, 0, 0, 1}); }), 1);
  EXPECT_EQ(flushes([&] { return Kit::SetMaterialEmissiveColor(h, 0, {1, 0, 0, 1}); }), 0);
  EXPECT_EQ(flushes([&] { return Kit::SetMaterialOutlineMinPixelWidth(h, 0, 2.0f); }), 1);
  EXPECT_EQ(flushes([&] { return Kit::SetMaterialOutlineMinPixelWidth(h, 0, 2.0f); }), 0);
  // Indices equal to the count fail.
  EXPECT_EQ(Kit::SetMaterialBlendMode(h, 2, 1), -1);
  EXPECT_EQ(Kit::SetModelTextureFilter(h, 0, 1), -1);  // no textures
  EXPECT_EQ(Kit::SetFrameUvTransform(h, 2, 0, 0, 1, 1, 0, 0, 0), -1);
  EXPECT_EQ(Kit::GetModelFrameCount(h), 2);
  EXPECT_EQ(Kit::GetModelFrameCount(-1), -1);

  // UV transform: a neutral call flushes only when a scroll was set before.
  EXPECT_EQ(flushes([&] { return Kit::SetFrameUvTransform(h, 1, 0, 0, 1, 1, 0, 0, 0); }), 0);
  EXPECT_EQ(m->frames[1].uvMatrixSet, 0);
  EXPECT_EQ(flushes([&] { return Kit::SetFrameUvTransform(h, 1, 0, 0.25f, 1, 1, 0, 0, 0); }), 1);
  EXPECT_EQ(m->frames[1].uvMatrixSet, 1);
  EXPECT_EQ(m->frames[1].uvMatrix.m[2][1], 0.25f);
  EXPECT_EQ(flushes([&] { return Kit::SetFrameUvTransform(h, 1, 0, 0, 1, 1, 0, 0, 0); }), 1);
  EXPECT_EQ(m->frames[1].uvMatrixSet, 0);
  EXPECT_EQ(m->frames[1].uvMatrix.m[2][1], 0.0f);
  // Rotation about the centre, then translation, then scale: (1, 0.5) turned a quarter
  // about (0.5, 0.5) is (0.5, 1); moved by (0.25, 0) and scaled by 2 it is (1.5, 2).
  Kit::SetFrameUvTransform(h, 1, 0.25f, 0, 2, 2, 0.5f, 0.5f, 1.5707964f);
  const Kit::Matrix4x4& uv = m->frames[1].uvMatrix;
  float u = 1.0f * uv.m[0][0] + 0.5f * uv.m[1][0] + uv.m[2][0];
  float v = 1.0f * uv.m[0][1] + 0.5f * uv.m[1][1] + uv.m[2][1];
  EXPECT_NEAR(u, 1.5f, 1e-6);
  EXPECT_NEAR(v, 2.0f, 1e-6);
}

TEST_F(DrawModelTest, TextureReplacementComparesImageFlagAndSize) {
  Write("tex.png", MakePicture(4, 4, 255, 255, 255, 255));
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("quads.mv1", MakeTwoFrameQuads()).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::Model* m = Kit::FindModel(h);
  Kit::RgbaImage pic;
  pic.width = 2;
  pic.height = 8;
  pic.pixels.assign(2 * 8 * 4, 255);
  Kit::ObjectHandle image = FakeCreate(pic, false);
  auto flushes = [&](std::function<int()> call) {
    long long before = Kit::BatchedVertexFlushCount();
    EXPECT_EQ(call(), 0);
    return static_cast<int>(Kit::BatchedVertexFlushCount() - before);
  };
  EXPECT_EQ(flushes([&] { return Kit::SetModelTextureImage(h, 0, -1, 0); }), 0);  // nothing to restore
  // (The test's images answer their size through the model image services; the kit's
  // QueryImageSize knows only its own images and reports 0 x 0 for these.)
  EXPECT_EQ(flushes([&] { return Kit::SetModelTextureImage(h, 0, image, 1); }), 1);
  EXPECT_EQ(m->textures[0].replaced, 1);
  EXPECT_EQ(m->textures[0].replacementImage, image);
  EXPECT_EQ(flushes([&] { return Kit::SetModelTextureImage(h, 0, image, 1); }), 0);
  EXPECT_EQ(flushes([&] { return Kit::SetModelTextureImage(h, 0, image, 0); }), 1);
  // A semi-transparent replacement makes the mesh translucent.
  Kit::SetModelTextureImage(h, 0, image, 1);
  EXPECT_EQ(Kit::RefreshMeshTranslucency(h, 0), 1);
  EXPECT_EQ(flushes([&] { return Kit::SetModelTextureImage(h, 0, -1, 0); }), 1);
  EXPECT_EQ(m->textures[0].replaced, 0);
  EXPECT_EQ(Kit::RefreshMeshTranslucency(h, 0), 0);
  EXPECT_EQ(flushes([&] { return Kit::SetModelTextureFilter(h, 0, 7); }), 1);  // not range-checked
  EXPECT_EQ(m->textures[0].filterMode, 7);
  EXPECT_EQ(Kit::SetModelTextureImage(h, 1, image, 0), -1);
}
