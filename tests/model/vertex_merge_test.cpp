// Merging equal positions and vertices after loading (load option).
#include <cmath>
#include <set>
#include <tuple>

#include "model/model_postload.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

// A quad whose four corners are stored twice: positions 4..7 repeat 0..3, and the mesh
// holds eight vertices, the second four equal to the first four once positions merge.
Description DoubledQuad() {
  Description d = MakeTwoFrameQuads();
  d.frames.resize(1);
  d.meshes.resize(1);
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  Frame& f = d.frames[0];
  for (int i = 0; i < 4; ++i) f.positions.push_back(f.positions[i]);
  Mesh& m = d.meshes[0];
  for (int i = 0; i < 4; ++i) {
    Vertex v = m.vertices[i];
    v.position = 4 + i;
    m.vertices.push_back(v);
  }
  TriangleList& l = m.lists[0];
  l.map = {0, 1, 2, 3, 4, 6, 7};
  l.indices = {0, 1, 2, 4, 5, 6};  // second triangle: vertices 4, 6, 7 = corners 0, 2, 3
  m.hasShapeVertices = 1;
  f.shapeFirst = 0;
  f.shapeCount = 1;
  d.shapes.push_back(Shape{"s", 0, {ShapeMesh{0, {{7, {0, 1, 0}, {0, 0, 0}}}}}});
  return d;
}

TEST_F(ModelTest, EqualPositionsVerticesAndListVerticesMerge) {
  Kit::GlobalModelLoadOptions().optimizePositions = 1;
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", DoubledQuad()).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::ModelBase* b = BaseOf(h);
  const Kit::BaseFrame& f = b->frames[0];
  EXPECT_EQ(f.positionCount, 4);
  const Kit::BaseMesh& m = b->meshes[0];
  ASSERT_EQ(m.vertexCount, 4);
  EXPECT_EQ(f.vertexCount, 4);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(m.Vertex(v)->positionIndex, static_cast<uint32_t>(v));
  EXPECT_EQ(m.faces[1].vertex[0], 0u);
  EXPECT_EQ(m.faces[1].vertex[1], 2u);
  EXPECT_EQ(m.faces[1].vertex[2], 3u);
  const Kit::BaseTriangleList& l = b->triangleLists[0];
  ASSERT_EQ(l.vertexCount, 4);
  const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(l.indices[k], expected[k]) << k;
  EXPECT_EQ(b->shapeMeshes[0].vertices[0].meshVertex, 3u);
  EXPECT_EQ(b->listVertexTotal, 4);
  // The renderer vertices were rebuilt for the new numbering.
  const float* rv = reinterpret_cast<const float*>(l.renderVertices + 3 * 32);
  EXPECT_EQ(rv[1], 1.0f);
}

TEST_F(ModelTest, WithoutTheOptionNothingMerges) {
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", DoubledQuad()).c_str());
  ASSERT_GE(h, 0) << Log();
  EXPECT_EQ(BaseOf(h)->frames[0].positionCount, 8);
  EXPECT_EQ(BaseOf(h)->meshes[0].vertexCount, 8);
}

}  // namespace

namespace {

Kit::Vector3 Rotate(const Kit::Vector3& v, const Kit::Vector3& axis, float angle) {
  // Rodrigues' rotation of v about the unit axis.
  float c = std::cos(angle), s = std::sin(angle);
  Kit::Vector3 k = axis;
  float d = k.x * v.x + k.y * v.y + k.z * v.z;
  Kit::Vector3 x{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  return {v.x * c + x.x * s + k.x * d * (1 - c), v.y * c + x.y * s + k.y * d * (1 - c),
          v.z * c + x.z * s + k.z * d * (1 - c)};
}
Kit::Vector3 Unit(const Kit::Vector3& v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

// An open fan of six faces around position 0, each folded 20 degrees from the previous.
Description FoldedFan() {
  std::vector<Kit::Vector3> ring = {{1, 0, 0}, {std::cos(0.5f), std::sin(0.5f), 0}};
  Kit::Vector3 normal{0, 0, 1};
  for (int i = 0; i < 5; ++i) {
    Kit::Vector3 edge = Unit(ring.back());
    Kit::Vector3 next = Rotate(ring.back(), normal, 0.5f);  // continue in the face's plane
    next = Rotate(next, edge, 20.0f * 3.14159265f / 180.0f);  // then fold about the shared edge
    normal = Rotate(normal, edge, 20.0f * 3.14159265f / 180.0f);
    ring.push_back(next);
  }
  Description d;
  Frame f;
  f.name = "fan";
  f.positions.push_back({0, 0, 0, {}});
  for (const Kit::Vector3& r : ring) f.positions.push_back({r.x, r.y, r.z, {}});
  f.normals = {{{0, 0, 1}}};
  d.frames.push_back(f);
  Mesh m;
  for (uint32_t v = 0; v < f.positions.size(); ++v) {
    Vertex vx;
    vx.position = v;
    vx.uv = {0.1f * v, 0.05f * v * v};
    m.vertices.push_back(vx);
  }
  TriangleList l;
  for (uint32_t v = 0; v < f.positions.size(); ++v) l.map.push_back(v);
  for (uint16_t i = 0; i < 6; ++i) l.indices.insert(l.indices.end(), {0, static_cast<uint16_t>(1 + i), static_cast<uint16_t>(2 + i)});
  m.lists.push_back(l);
  d.meshes.push_back(m);
  d.materials.push_back(Material{});
  return d;
}

struct FanCase {
  float degrees;
  int normalsAtCentre;
};

class FanTest : public ModelTest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(FanTest, SmoothingAngleDecidesHowFarTheFanIsShared) {
  Kit::GlobalModelLoadOptions().recalcNormals = 1;
  Kit::GlobalModelLoadOptions().smoothingAngle = GetParam().degrees * 3.14159265f / 180.0f;
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("fan.mv1", FoldedFan()).c_str());
  ASSERT_GE(h, 0) << Log();
  const Kit::BaseMesh& m = BaseOf(h)->meshes[0];
  const Kit::BaseFrame& f = BaseOf(h)->frames[0];
  std::set<uint32_t> centre;
  for (int k = 0; k < m.faceCount; ++k) {
    const Kit::MeshVertex* v = m.Vertex(m.faces[k].vertex[0]);
    ASSERT_EQ(v->positionIndex, 0u);
    centre.insert(v->normalIndex);
    const Kit::Vector3& n = f.normals[v->normalIndex].normal;
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5);
  }
  EXPECT_EQ(static_cast<int>(centre.size()), GetParam().normalsAtCentre);
  EXPECT_EQ(f.autoNormals, 1);
  // Renderer vertices and list indices agree with the new vertices.
  const Kit::BaseTriangleList& l = BaseOf(h)->triangleLists[0];
  EXPECT_EQ(l.vertexCount, m.vertexCount);
  for (int k = 0; k < l.indexCount; ++k) EXPECT_LT(l.indices[k], l.vertexCount);
}

INSTANTIATE_TEST_SUITE_P(Angles, FanTest, ::testing::Values(FanCase{30.0f, 1}, FanCase{10.0f, 6}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.degrees)); });

TEST_F(ModelTest, MeshesSharingAnEdgeShareItsNormalsAndShapesLoseNormalDeltas) {
  // Two nearly flat triangles in two meshes of one frame, sharing the edge 1-2.
  Description d;
  Frame f;
  f.name = "f";
  f.positions = {{0, 0, 0, {}}, {1, 0, 0, {}}, {0, 1, 0, {}}, {1, 1, 0.1f, {}}};
  f.normals = {{{0, 0, 1}}};
  f.shapeFirst = 0;
  f.shapeCount = 1;
  d.frames.push_back(f);
  for (int m = 0; m < 2; ++m) {
    Mesh mesh;
    mesh.hasShapeVertices = 1;
    const uint32_t pos[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (uint32_t p : pos[m]) {
      Vertex v;
      v.position = p;
      v.uv = {0.5f * p, 0.25f * p};
      mesh.vertices.push_back(v);
    }
    TriangleList l;
    l.map = {0, 1, 2};
    l.indices = {0, 1, 2};
    mesh.lists.push_back(l);
    d.meshes.push_back(mesh);
  }
  d.materials.push_back(Material{});
  d.shapes.push_back(Shape{"lift", 0, {ShapeMesh{1, {{2, {0, 0, 1}, {0.5f, 0, 0}}}}}});
  Kit::GlobalModelLoadOptions().recalcNormals = 1;
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("two.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::ModelBase* b = BaseOf(h);
  auto normalAt = [&](int mesh, uint32_t position) {
    const Kit::BaseMesh& m = b->meshes[mesh];
    for (int v = 0; v < m.vertexCount; ++v)
      if (m.Vertex(v)->positionIndex == position) return static_cast<int>(m.Vertex(v)->normalIndex);
    return -1;
  };
  EXPECT_EQ(normalAt(0, 1), normalAt(1, 1));
  EXPECT_EQ(normalAt(0, 2), normalAt(1, 2));
  EXPECT_NE(normalAt(0, 1), -1);
  const Kit::BaseShapeMesh& sm = b->shapeMeshes[0];
  ASSERT_EQ(sm.vertexCount, 1);
  EXPECT_EQ(b->meshes[1].Vertex(sm.vertices[0].meshVertex)->positionIndex, 3u);
  EXPECT_EQ(sm.vertices[0].positionDelta.z, 1.0f);
  EXPECT_EQ(sm.vertices[0].normalDelta.x, 0.0f);
  // Instances still fit their own vertex copies.
  EXPECT_GE(Kit::DuplicateModel(h), 0);
}

}  // namespace

namespace {

// Fields of the records that the damage below patches.
constexpr size_t FRAME_VERTEX_TOTAL = 0x90;
constexpr size_t FRAME_MESH_COUNT = 0x94;
constexpr size_t FRAME_FIRST_MESH = 0x98;
constexpr size_t MESH_LIST_COUNT = 0x30;
constexpr size_t MESH_FIRST_LIST = 0x34;

uint32_t LastMeshRecord(const std::vector<uint8_t>& image) {
  uint32_t o = ReadU32(image, HEADER_FIRST_MESH);
  for (uint32_t i = 1; i < ReadU32(image, HEADER_MESH_COUNT); ++i) o = ReadU32(image, o + 4);
  return o;
}

// Every mesh names positions and normals its own frame holds and vertices it holds itself,
// and every list names vertices of its mesh and of its own.
void ExpectConsistent(const Kit::ModelBase& b) {
  for (int i = 0; i < b.meshCount; ++i) {
    SCOPED_TRACE(i);
    const Kit::BaseMesh& m = b.meshes[i];
    for (int v = 0; v < m.vertexCount; ++v) {
      EXPECT_LT(m.Vertex(v)->positionIndex, static_cast<uint32_t>(m.frame->positionCount));
      EXPECT_LT(m.Vertex(v)->normalIndex, static_cast<uint32_t>(m.frame->normalCount));
    }
    for (int k = 0; k < m.faceCount; ++k)
      for (uint32_t c : m.faces[k].vertex) EXPECT_LT(c, static_cast<uint32_t>(m.vertexCount));
  }
  for (int i = 0; i < b.triangleListCount; ++i) {
    SCOPED_TRACE(i);
    const Kit::BaseTriangleList& l = b.triangleLists[i];
    for (int v = 0; v < l.vertexCount; ++v) EXPECT_LT(l.vertexIndexMap[v], static_cast<uint32_t>(l.mesh->vertexCount));
    for (int k = 0; k < l.indexCount; ++k) EXPECT_LT(l.indices[k], l.vertexCount);
  }
}

// A root and a child frame with a quad mesh each, shaped, then a run of records turned onto
// records of another owner: the reader checks only that a run lies inside its array.
struct ForeignRun {
  const char* name;
  void (*shape)(Description& d);
  void (*turn)(std::vector<uint8_t>& image);
};

// The root's mesh run onto the last mesh, the child's.
void RootRunOntoLastMesh(std::vector<uint8_t>& image) {
  const uint32_t root = ReadU32(image, HEADER_FIRST_FRAME);
  PatchU32(image, root + FRAME_MESH_COUNT, 1);
  PatchU32(image, root + FRAME_FIRST_MESH, LastMeshRecord(image));
}

// Which rebuild a load option runs.
enum class Rebuild { Merge, Recalc };

class ForeignRunTest : public ModelTest, public ::testing::WithParamInterface<std::tuple<ForeignRun, Rebuild>> {};

// For the merge: every frame's positions made one, and every vertex's texture place the
// same, so that each mesh merges down to one vertex and each list to one list vertex.
void MakeEverythingMerge(Description& d) {
  for (Frame& f : d.frames) {
    for (auto& p : f.positions) p = f.positions[0];
  }
  for (Mesh& m : d.meshes) {
    for (Vertex& v : m.vertices) v.uv = {0, 0};
  }
}

TEST_P(ForeignRunTest, EachFrameRebuildsItsOwnMeshesAndLists) {
  const auto& [run, rebuild] = GetParam();
  Description d = MakeTwoFrameQuads();
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  run.shape(d);
  if (rebuild == Rebuild::Merge) MakeEverythingMerge(d);
  std::vector<uint8_t> image = WriteModelImage(d);
  run.turn(image);
  const std::string path = Write("run.mv1", PackModelImage(image));
  Kit::ObjectHandle plain = Kit::LoadModelFile(path.c_str());
  ASSERT_GE(plain, 0) << "the reader takes the file: " << Log();
  Kit::ReleaseModel(plain);

  if (rebuild == Rebuild::Merge) Kit::GlobalModelLoadOptions().optimizePositions = 1;
  else Kit::GlobalModelLoadOptions().recalcNormals = 1;
  Kit::ObjectHandle h = Kit::LoadModelFile(path.c_str());
  ASSERT_GE(h, 0) << Log();
  const Kit::ModelBase& b = *BaseOf(h);
  ExpectConsistent(b);
  const Kit::BaseFrame& child = b.frames[1];
  if (rebuild == Rebuild::Merge) {
    // The child's positions, meshes and lists all merged down to one.
    EXPECT_EQ(child.positionCount, 1);
    for (int i = 0; i < b.meshCount; ++i) {
      if (b.meshes[i].frame == &child) EXPECT_EQ(b.meshes[i].vertexCount, 1) << "mesh " << i;
    }
    for (int i = 0; i < b.triangleListCount; ++i) {
      if (b.triangleLists[i].mesh->frame == &child) EXPECT_EQ(b.triangleLists[i].vertexCount, 1) << "list " << i;
    }
  } else {
    // The child still has its last quad recalculated, flat: one normal for all four corners.
    EXPECT_EQ(child.autoNormals, 1);
    const Kit::BaseMesh& quad = b.meshes[b.meshCount - 1];
    for (int v = 0; v < quad.vertexCount; ++v)
      EXPECT_NEAR(child.normals[quad.Vertex(v)->normalIndex].normal.z, 1.0f, 1e-6);
  }
  EXPECT_GE(Kit::DuplicateModel(h), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ForeignRunTest,
    ::testing::Combine(
        ::testing::Values(
            // The root numbers the quad's corners 0 to 3 where the child stores one normal.
            ForeignRun{"childWithFewerNormals", [](Description&) {}, RootRunOntoLastMesh},
            // The quad stands on positions 4 to 7 of the child; the root has four.
            ForeignRun{"childWithMorePositions",
                       [](Description& d) {
                         Frame& child = d.frames[1];
                         for (int i = 0; i < 4; ++i) child.positions.push_back(child.positions[i]);
                         for (Vertex& v : d.meshes[1].vertices) v.position += 4;
                       },
                       RootRunOntoLastMesh},
            ForeignRun{"rootWithoutPositions",
                       [](Description& d) {
                         d.frames[0].positions.clear();
                         d.frames[0].normals.clear();
                         d.meshes.erase(d.meshes.begin());
                       },
                       RootRunOntoLastMesh},
            // Both quads the child's; the last one's list run reaches back over the first
            // one's list, which it has no faces for.
            ForeignRun{"listRunOverAnotherMeshsList", [](Description& d) { d.meshes[0].frame = 1; },
                       [](std::vector<uint8_t>& image) {
                         const uint32_t last = LastMeshRecord(image);
                         PatchU32(image, last + MESH_LIST_COUNT, 2);
                         PatchU32(image, last + MESH_FIRST_LIST, ReadU32(image, HEADER_FIRST_LIST));
                       }},
            // Both quads the child's, the last one's corners stored twice (eight vertices);
            // the first one's list run reaches on over the last one's list.
            ForeignRun{"listRunOverALargerMeshsList",
                       [](Description& d) {
                         d.meshes[0].frame = 1;
                         Mesh& last = d.meshes[1];
                         for (int i = 0; i < 4; ++i) last.vertices.push_back(last.vertices[i]);
                         last.lists[0].map = {0, 1, 2, 3, 4, 5, 6, 7};
                         last.lists[0].indices = {0, 1, 2, 4, 6, 7};
                       },
                       [](std::vector<uint8_t>& image) {
                         PatchU32(image, ReadU32(image, HEADER_FIRST_MESH) + MESH_LIST_COUNT, 2);
                       }}),
        ::testing::Values(Rebuild::Merge, Rebuild::Recalc)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Rebuild::Merge ? "_merge" : "_recalc");
    });

// Counts read from the file as they stand, which the merge or the recalculation would carry
// out of the 32-bit range: a damaged file, whose load fails with a log line. Without the
// option the same file loads.
struct CountDamage {
  const char* name;
  bool merge;  // else recalculate normals
  Description (*model)();
  size_t field;  // in the first frame's record, or else in the header
  bool inFrame;
  uint32_t value;
};

class CountDamageTest : public ModelTest, public ::testing::WithParamInterface<CountDamage> {};

TEST_P(CountDamageTest, FailsTheLoadWithALogLine) {
  const CountDamage& c = GetParam();
  std::vector<uint8_t> image = WriteModelImage(c.model());
  PatchU32(image, c.inFrame ? ReadU32(image, HEADER_FIRST_FRAME) + c.field : c.field, c.value);
  const std::string path = Write("counts.mv1", PackModelImage(image));
  Kit::ObjectHandle plain = Kit::LoadModelFile(path.c_str());
  ASSERT_GE(plain, 0) << Log();
  Kit::ReleaseModel(plain);

  if (c.merge) Kit::GlobalModelLoadOptions().optimizePositions = 1;
  else Kit::GlobalModelLoadOptions().recalcNormals = 1;
  // At 10 degrees every fold of the fan splits its vertices: the frame and its list gain
  // some. The doubled quad loses some to either step.
  Kit::GlobalModelLoadOptions().smoothingAngle = 10.0f * 3.14159265f / 180.0f;
  EXPECT_EQ(Kit::LoadModelFile(path.c_str()), -1);
  EXPECT_NE(Log().find("Model Load Error : vertex counts out of range"), std::string::npos) << Log();
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountDamageTest,
    ::testing::Values(
        CountDamage{"recalcFrameVertexTotalNearMax", false, FoldedFan, FRAME_VERTEX_TOTAL, true, 0x7FFFFFFEu},
        CountDamage{"recalcFrameVertexTotalNearMin", false, DoubledQuad, FRAME_VERTEX_TOTAL, true, 0x80000001u},
        CountDamage{"recalcListVertexTotalNearMax", false, FoldedFan, HEADER_LIST_VERTEX_TOTAL, false, 0x7FFFFFFEu},
        CountDamage{"mergeFrameVertexTotalNearMin", true, DoubledQuad, FRAME_VERTEX_TOTAL, true, 0x80000001u},
        CountDamage{"mergeListVertexTotalNearMin", true, DoubledQuad, HEADER_LIST_VERTEX_TOTAL, false, 0x80000001u}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
