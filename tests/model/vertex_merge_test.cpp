// Merging equal positions and vertices after loading (load option).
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
