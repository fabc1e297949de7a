// What the reader derives after loading: default transforms, translucency, outlines,
// rebuilt normals and tangents, scale suppression, names in both encodings.
#include <cmath>

#include "model/model_postload.h"
#include "model/transform_math.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

class PostLoadTest : public ModelTest {
 protected:
  // Writes d to m.mv1 and returns its base. On failure it records a failed expectation with the
  // log and returns null.
  Kit::ModelBase* Load(const Description& d) {
    Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
    EXPECT_GE(h, 0) << Log();
    return h < 0 ? nullptr : BaseOf(h);
  }
};

TEST_F(PostLoadTest, DefaultLocalKindFollowsScaleRotationAndTranslation) {
  struct Case {
    Kit::Vector3 scale, rotation, translation;
    bool pre;
    int kind;
    int hasScale;
  } cases[] = {
      {{1, 1, 1.0000002f}, {0, 0, 0}, {0, 0, 0}, false, 2, 1},
      {{1, 1, 1.0000001f}, {0, 0, 0}, {0, 0, 0}, false, 0, 0},
      {{1, 1, 1}, {0, 0, 0}, {0, 0, -0.0f}, false, 0, 0},
      {{1, 1, 1}, {-0.0f, 0, 0}, {1, 0, 0}, false, 1, 0},
      {{1, 1, 1}, {0, 0.5f, 0}, {0, 0, 0}, false, 2, 0},
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, true, 2, 0},
  };
  // Each case becomes one root frame, so frames[i] matches cases[i].
  Description d;
  for (const Case& c : cases) {
    Frame f;
    f.name = "f";
    f.scale = c.scale;
    f.rotation = c.rotation;
    f.translation = c.translation;
    f.hasPreRotation = c.pre;
    d.frames.push_back(f);
  }
  Kit::ModelBase* b = Load(d);
  ASSERT_NE(b, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(b->frames[i].defaultLocalKind, cases[i].kind) << i;
    EXPECT_EQ(b->frames[i].defaultHasScale, cases[i].hasScale) << i;
  }
  // Case 3's translation x of 1 sits in the fourth column of the first row.
  EXPECT_EQ(b->frames[3].defaultLocal.m[0][3], 1.0f);
  // A turn of 0.5 about Y: the default local matrix holds cos and sin in the X-Z block.
  EXPECT_NEAR(b->frames[4].defaultLocal.m[0][0], std::cos(0.5f), 1e-6);
  EXPECT_NEAR(b->frames[4].defaultLocal.m[0][2], std::sin(0.5f), 1e-6);
}

TEST_F(PostLoadTest, BindPoseChainsParentsAndInverts) {
  Description d;
  Frame a, b;
  a.name = "a";
  a.translation = {1, 2, 3};
  a.scale = {2, 2, 2};
  b.name = "b";
  b.parent = 0;
  b.translation = {0, 1, 0};
  d.frames = {a, b};
  Kit::ModelBase* base = Load(d);
  ASSERT_NE(base, nullptr);
  const Kit::BaseFrame& child = base->frames[1];
  // Child origin: parent scales (0, 1, 0) by 2 then moves by (1, 2, 3).
  EXPECT_FLOAT_EQ(child.bindWorld.m[0][3], 1.0f);
  EXPECT_FLOAT_EQ(child.bindWorld.m[1][3], 4.0f);
  EXPECT_FLOAT_EQ(child.bindWorld.m[2][3], 3.0f);
  // A round trip through bindWorld and then bindWorldInverse must return (5, 6, 7). This checks
  // that the inverse also undoes the parent's scale of 2.
  Kit::Vector3 p{5, 6, 7}, q, r;
  TransformPoint(q, p, child.bindWorld);
  TransformPoint(r, q, child.bindWorldInverse);
  EXPECT_NEAR(r.x, 5, 1e-5);
  EXPECT_NEAR(r.y, 6, 1e-5);
  EXPECT_NEAR(r.z, 7, 1e-5);
}

TEST_F(PostLoadTest, MeshIsOpaqueOnlyWithFullAlphaBlendAndNoTransparency) {
  struct Case {
    int blendMode, blendParam;
    float diffuseAlpha;
    int usesVertexColor, hasVertexAlpha;
    int translucent;
  } cases[] = {
      {1, 255, 1.0f, 0, 0, 0}, {1, 254, 1.0f, 0, 0, 1}, {2, 255, 1.0f, 0, 0, 1},
      {1, 255, 0.5f, 0, 0, 1}, {1, 255, 0.5f, 1, 0, 0}, {1, 255, 1.0f, 1, 1, 1},
  };
  Description d;
  Frame f;
  f.name = "f";
  // One shared position and normal keep every mesh's single vertex valid.
  f.positions = {{0, 0, 0, {}}};
  f.normals = {{{0, 0, 1}}};
  d.frames.push_back(f);
  for (const Case& c : cases) {
    Material m;
    m.blendMode = c.blendMode;
    m.blendParam = c.blendParam;
    m.diffuse.a = c.diffuseAlpha;
    d.materials.push_back(m);
    Mesh mesh;
    // Each mesh gets its own material, so meshes[i] pairs with cases[i].
    mesh.material = static_cast<int>(d.materials.size()) - 1;
    mesh.usesVertexColor = c.usesVertexColor;
    mesh.hasVertexAlpha = c.hasVertexAlpha;
    mesh.vertices = {Vertex{}};
    d.meshes.push_back(mesh);
  }
  Kit::ModelBase* b = Load(d);
  ASSERT_NE(b, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(b->meshes[i].baseTranslucent, cases[i].translucent) << i;
}

TEST_F(PostLoadTest, OutlineListTakesTrianglesWhoseCornersAllReachTheThreshold) {
  Description d = MakeTwoFrameQuads();
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  d.meshes[0].outlineBits = true;
  d.meshes[0].vertices[1].outline = false;  // triangle (0,1,2) is out, (0,2,3) in
  Kit::ModelBase* b = Load(d);
  ASSERT_NE(b, nullptr);
  // Only triangle (0, 2, 3) survives, so the list holds three indices in that order.
  const Kit::BaseTriangleList& l = b->triangleLists[0];
  ASSERT_EQ(l.outlineIndexCount, 3);
  EXPECT_EQ(l.outlineIndices[0], 0);
  EXPECT_EQ(l.outlineIndices[1], 2);
  EXPECT_EQ(l.outlineIndices[2], 3);
  // Threshold itself: factors of exactly 0.0001 count.
  Kit::BaseMesh& mesh = b->meshes[0];
  // BuildOutlineIndexList rebuilds the list in place from the current factors. With all four
  // corners at the threshold both triangles pass (6 indices). Dropping vertex 3 to zero removes
  // (0, 2, 3), leaving 3.
  for (int v = 0; v < 4; ++v) mesh.Vertex(v)->outlineFactor = 0.0001f;
  Kit::BuildOutlineIndexList(b->triangleLists[0]);
  EXPECT_EQ(l.outlineIndexCount, 6);
  mesh.Vertex(3)->outlineFactor = 0.0f;
  Kit::BuildOutlineIndexList(b->triangleLists[0]);
  EXPECT_EQ(l.outlineIndexCount, 3);
}

// A flat quad whose normals the file does not store.
Description QuadWithoutNormals(int uvSets, bool degenerateUv) {
  Description d = MakeTwoFrameQuads();
  d.frames.resize(1);
  d.meshes.resize(1);
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  Frame& f = d.frames[0];
  // With normalCode 0 and autoNormals set, the tests expect normals rebuilt from the faces. The
  // stored zero vectors would show if they were kept.
  f.normalCode = 0;
  f.autoNormals = 1;
  f.normals.assign(4, Normal{{0, 0, 0}});
  Mesh& m = d.meshes[0];
  m.uvSets = uvSets;
  for (int v = 0; v < 4; ++v) {
    // Vertex v uses normal v, so each corner's rebuilt normal can be checked on its own.
    m.vertices[v].normal = v;
    // All four corners share one texture point, which gives every face zero texture-space area.
    if (degenerateUv) m.vertices[v].uv = {0.5f, 0.5f};
  }
  return d;
}

TEST_F(PostLoadTest, MissingNormalsAreRebuiltFromFaces) {
  Kit::ModelBase* b = Load(QuadWithoutNormals(1, false));
  ASSERT_NE(b, nullptr);
  const Kit::BaseFrame& f = b->frames[0];
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(f.normals[k].normal.z, 1.0f, 1e-6) << k;
    EXPECT_NEAR(f.normals[k].tangent.x, 1.0f, 1e-6) << "u runs along x";
    EXPECT_NEAR(f.normals[k].binormal.y, 1.0f, 1e-6) << "v runs along y";
  }
  EXPECT_NE(f.flags & Kit::FRAME_FLAG_TANGENTS, 0u);
  // The renderer vertices carry the rebuilt normal.
  const float* v = reinterpret_cast<const float*>(b->triangleLists[0].renderVertices);
  EXPECT_NEAR(v[6], 1.0f, 1e-6);
}

TEST_F(PostLoadTest, DegenerateTextureCoordinatesGiveFiniteTangents) {
  // Both a mesh with no texture coordinates and one whose coordinates are all equal must fall back
  // to the same finite tangent.
  for (int uvSets : {0, 1}) {
    Kit::ModelBase* b = Load(QuadWithoutNormals(uvSets, true));
    ASSERT_NE(b, nullptr);
    for (int k = 0; k < 4; ++k) {
      const Kit::FrameNormal& n = b->frames[0].normals[k];
      for (float x : {n.tangent.x, n.tangent.y, n.tangent.z, n.binormal.x, n.binormal.y, n.binormal.z})
        EXPECT_TRUE(std::isfinite(x)) << uvSets;
      // All-equal coordinates contribute (1, 1, 1) per face, normalised.
      EXPECT_NEAR(n.tangent.x, 1.0f / std::sqrt(3.0f), 1e-6);
    }
  }
  // Collinear coordinates: f is zero while g and h are not; still finite.
  Description d = QuadWithoutNormals(1, false);
  // The corners sit at (0, 0), (0.25, 0.25), (0.5, 0.5) and (0.75, 0.75), all on one line.
  for (int v = 0; v < 4; ++v) d.meshes[0].vertices[v].uv = {0.25f * v, 0.25f * v};
  Kit::ModelBase* b = Load(d);
  ASSERT_NE(b, nullptr);
  for (int k = 0; k < 4; ++k) {
    const Kit::FrameNormal& n = b->frames[0].normals[k];
    EXPECT_TRUE(std::isfinite(n.tangent.x) && std::isfinite(n.binormal.z));
  }
}

TEST_F(PostLoadTest, StoredNormalsAreLeftAloneWithoutTheOption) {
  Description d = QuadWithoutNormals(1, false);
  // With normalCode 3, the stored (0, 0.6, 0.8) survives and no tangents are built, even though
  // autoNormals is still set.
  d.frames[0].normalCode = 3;
  d.frames[0].normals.assign(4, Normal{{0, 0.6f, 0.8f}});
  Kit::ModelBase* b = Load(d);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->frames[0].normals[2].normal.y, 0.6f);
  EXPECT_EQ(b->frames[0].flags & Kit::FRAME_FLAG_TANGENTS, 0u);
}

TEST_F(PostLoadTest, DegenerateFaceAddsTheGuardedNormal) {
  Description d = QuadWithoutNormals(1, false);
  d.frames[0].positions[2] = d.frames[0].positions[1];  // first face collapses to a line
  Kit::ModelBase* b = Load(d);
  ASSERT_NE(b, nullptr);
  // Every component must stay finite even though one face has zero area.
  for (int k = 0; k < 4; ++k) {
    const Kit::Vector3& n = b->frames[0].normals[k].normal;
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << k;
  }
  // Vertex 1 only touches the collapsed face: its normal is the guarded (-1, -1, -1), normalised.
  EXPECT_NEAR(b->frames[0].normals[1].normal.x, -1.0f / std::sqrt(3.0f), 1e-6);
}

// The sets held in scale and axis are expected to be emptied under ignoreScale, while the set in
// move keeps its keys. Frame 1's own scale of (2, 3, 4) is expected to become 1.
TEST_F(PostLoadTest, IgnoreScaleFlattensFrameScalesAndEmptiesScaleKeys) {
  Description d = MakeTwoFrameQuads();
  d.frames[1].scale = {2, 3, 4};
  AnimSet s;
  s.name = "grow";
  Track t;
  t.frame = 1;
  KeySet scale;
  scale.target = 5;
  scale.times = {0, 1};
  scale.values = {1, 1, 1, 2, 2, 2};
  KeySet move;
  move.target = 10;
  move.times = {0, 1};
  move.values = {0, 0, 0, 1, 1, 1};
  KeySet axis;
  axis.keyType = 5;
  axis.target = 7;
  axis.times = {0};
  axis.values = {3};
  t.keySets = {scale, move, axis};
  s.tracks.push_back(t);
  d.animSets.push_back(s);
  Kit::ModelBase* plain = Load(d);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->frames[1].scale.y, 3.0f);
  EXPECT_EQ(plain->keySets[0].keyCount, 2);
  // The option is read when a model loads, so plain keeps its scale and only the second load is
  // flattened.
  Kit::GlobalModelLoadOptions().ignoreScale = 1;
  Kit::ModelBase* flat = Load(d);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->frames[1].scale.y, 1.0f);
  // With scale flattened and only translation left, the frame's kind drops from 2 to 1.
  EXPECT_EQ(flat->frames[1].defaultLocalKind, 1);
  EXPECT_EQ(flat->keySets[0].keyCount, 0);
  EXPECT_EQ(flat->keySets[1].keyCount, 2);
  EXPECT_EQ(flat->keySets[2].keyCount, 0);
  EXPECT_FLOAT_EQ(flat->keySets[1].keys[3], 1.0f) << "the key data after the emptied set is read as before";
}

TEST_F(PostLoadTest, NamesReadTheSameFromUtf8AndShiftJisTables) {
  Description d = MakeTwoFrameQuads();
  d.frames[1].name = "左腕ボーン";
  d.materials[0].name = "マテリアル";
  // The same description is written twice: first with the default Shift-JIS name tables, then with
  // utf8 set. Both must decode to the same UTF-16 names, and nameNarrow holds CP932 text either
  // way.
  Kit::ModelBase* sjis = Load(d);
  d.utf8 = true;
  Kit::ModelBase* utf8 = Load(d);
  ASSERT_NE(sjis, nullptr);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(Kit::Utf16ToUtf8(sjis->frames[1].name), "左腕ボーン");
  EXPECT_EQ(std::u16string(sjis->frames[1].name), std::u16string(utf8->frames[1].name));
  EXPECT_EQ(std::u16string(sjis->materials[0].name), std::u16string(utf8->materials[0].name));
  std::string cp932 = Kit::Utf8ToCp932("左腕ボーン");
  EXPECT_EQ(std::string(sjis->frames[1].nameNarrow), cp932);
  EXPECT_EQ(std::string(utf8->frames[1].nameNarrow), cp932);
}

}  // namespace
