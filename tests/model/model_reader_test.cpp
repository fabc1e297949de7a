// The model file reader: what the writer puts in comes back out.
#include <cmath>

#include "model/model_reader.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

// These converters accept null, so a missing name prints as "(null)" in a failure instead of
// crashing the test.
std::string Narrow(const char* s) { return s ? std::string(s) : std::string("(null)"); }
std::string Wide(const char16_t* s) { return s ? Kit::Utf16ToUtf8(s) : std::string("(null)"); }

TEST_F(ModelTest, TwoFrameModelComesBackWithHierarchyMeshesMaterialsAndTextures) {
  Write("tex.png", MakePicture(4, 4, 10, 20, 30, 255));
  std::string path = WriteModel("quads.mv1", MakeTwoFrameQuads());
  Kit::ObjectHandle h = Kit::LoadModelFile(path.c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::ModelBase* b = BaseOf(h);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->headerWord, 0x1234u);
  EXPECT_EQ(Wide(b->name.c_str()), "quads");
  ASSERT_EQ(b->frameCount, 2);
  EXPECT_EQ(Narrow(b->frames[0].nameNarrow), "root");
  EXPECT_EQ(Wide(b->frames[1].name), "child");
  EXPECT_EQ(b->frames[1].parent, &b->frames[0]);
  EXPECT_EQ(b->frames[0].firstChild, &b->frames[1]);
  // Only root is top-level; child is linked beneath it.
  EXPECT_EQ(b->topFrameCount, 1);
  EXPECT_EQ(b->frames[1].translation.x, 10.0f);
  // child has a translation of 10 along x, so its kind is 1; root has none, so its kind is 0.
  EXPECT_EQ(b->frames[1].defaultLocalKind, 1);
  EXPECT_EQ(b->frames[0].defaultLocalKind, 0);
  ASSERT_EQ(b->meshCount, 2);
  EXPECT_EQ(b->meshes[1].frame, &b->frames[1]);
  EXPECT_EQ(b->meshes[0].faceCount, 2);
  EXPECT_EQ(b->meshes[0].material, &b->materials[0]);
  ASSERT_EQ(b->textureCount, 1);
  const Kit::BaseTexture& t = b->textures[0];
  EXPECT_EQ(Narrow(t.colorPathNarrow), "tex.png");
  EXPECT_EQ(t.usesFallbackImage, 0);
  EXPECT_EQ(t.width, 4);
  EXPECT_EQ(t.hasAlpha, 0);
  EXPECT_EQ(b->meshes[0].baseTranslucent, 0);
  // Renderer vertices of the plain list: position, 1, normal, 0.
  const Kit::BaseTriangleList& list = b->triangleLists[0];
  ASSERT_EQ(list.vertexCount, 4);
  // Vertices are 32 bytes apart, so this is vertex 2, corner (1, 1, 0). Float 3 is the fixed 1 and
  // float 6 is normal z.
  const float* v = reinterpret_cast<const float*>(list.renderVertices + 2 * 32);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_EQ(v[3], 1.0f);
  EXPECT_EQ(v[6], 1.0f);
  // Bounds: the child quad sits 10 units along x.
  EXPECT_EQ(b->boxValid, 1);
  EXPECT_EQ(b->boxMin.x, 0.0f);
  // The model box spans both quads, so the child's unit quad moved 10 along x ends at 11. The
  // frame's own box stays in local space and ends at 1.
  EXPECT_EQ(b->boxMax.x, 11.0f);
  EXPECT_EQ(b->boxMax.y, 1.0f);
  EXPECT_EQ(b->frames[1].boxMax.x, 1.0f);
  EXPECT_EQ(Kit::ReleaseModel(h), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

}  // namespace
