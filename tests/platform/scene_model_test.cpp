// Offscreen drawing of models: a lit textured model lands where ProjectWorldToScreen says
// and is not mirrored, flattened models keep finite normals, skinned meshes follow their
// bones (on the device and on the CPU), and material blend strengths are clamped.
#include <gtest/gtest.h>

#include "model/animation.h"
#include "tests/model/draw_model_fixture.h"
#include "tests/platform/scene_test_support.h"

using namespace model_test;
using namespace ModelWriter;
using scene_test::Picture;

namespace {

// Model images become real GL textures that the 3D side samples through the test source.
Kit::ObjectHandle GlCreate(const Kit::RgbaImage& img, bool) {
  std::vector<uint32_t> pixels;
  for (int i = 0; i < img.width * img.height; ++i) {
    const uint8_t* p = &img.pixels[size_t(i) * 4];
    pixels.push_back(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
  }
  return scene_test::MakeTestImage(img.width, img.height, pixels);
}
int GlQuery(Kit::ObjectHandle h, int* w, int* hh) {
  auto it = scene_test::TestImages().find(h);
  if (it == scene_test::TestImages().end()) return -1;
  *w = it->second.width;
  *hh = it->second.height;
  return 0;
}
void GlRelease(Kit::ObjectHandle) {}
const Kit::ModelImageServices kGlServices = {FakeDecode, FakeScale, FakeRotate, FakeClassify, GlCreate, GlRelease, GlQuery};

class SceneModelTest : public DrawModelTest {
 protected:
  void SetUp() override {
    DrawModelTest::SetUp();
    scene_test::InstallTestSources();
    Kit::SetModelImageServices(&kGlServices);
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(1);
    Kit::EnableLighting(1);
  }
  void TearDown() override {
    Kit::Scene::SetBlendTintSource(nullptr);
    Kit::Scene::SetImageTextureSource(nullptr);
    DrawModelTest::TearDown();
  }
};

// A unit quad in the XY plane facing -Z, textured with u running along +X.
Description FacingQuad() {
  Description d = MakeTwoFrameQuads();
  d.frames.resize(1);
  d.meshes.resize(1);
  d.frames[0].normals = {{{0, 0, -1}}};
  // Wound clockwise as seen from -Z, the front side.
  d.meshes[0].lists[0].indices = {0, 3, 2, 0, 2, 1};
  return d;
}

}  // namespace

TEST_F(SceneModelTest, LitTexturedModelLandsWhereProjectedAndIsNotMirrored) {
  // Left half red, right half blue.
  std::vector<uint8_t> pic = {'T', 'P', 'I', 'C', 2, 0, 0, 0, 1, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255};
  Write("tex.png", pic);
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("quad.mv1", FacingQuad()).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::SetModelScale(h, {100, 100, 100});
  Kit::SetModelPosition(h, {200, -50, 0});
  Kit::SetModelTextureFilter(h, 0, 0);
  Kit::SetCameraLookAt({150, 0, -300}, {150, 0, 0});
  Kit::EnableDefaultLight(1);
  Kit::MakeDefaultLightDirectional({0, 0, 1});
  ASSERT_EQ(Kit::DrawModel(h), 0);
  Picture lit = scene_test::Present();
  Kit::Vector3 left = Kit::ProjectWorldToScreen({225, 0, 0});
  Kit::Vector3 right = Kit::ProjectWorldToScreen({275, 0, 0});
  EXPECT_GT(lit.At(left).r, 150);
  EXPECT_LT(lit.At(left).b, 30);
  EXPECT_GT(lit.At(right).b, 150);
  EXPECT_LT(lit.At(right).r, 30);
  // Beside the quad, nothing.
  EXPECT_LT(lit.At(Kit::ProjectWorldToScreen({150, 0, 0})).r, 10);
  EXPECT_LT(lit.At(Kit::ProjectWorldToScreen({325, 0, 0})).b, 10);

  // Without a light the same model is dark: the colour comes from the lighting.
  Kit::ClearRenderTarget();
  Kit::EnableDefaultLight(0);
  Kit::DrawModel(h);
  Picture dark = scene_test::Present();
  EXPECT_LT(dark.At(left).r, 10);
  // The emissive colour shows without light, scaled by the draw tint.
  Kit::ClearRenderTarget();
  Kit::SetMaterialEmissiveColor(h, 0, {1, 1, 1, 1});
  scene_test::TestBlend().g = 0;
  Kit::DrawModel(h);
  Picture emissive = scene_test::Present();
  EXPECT_GT(emissive.At(left).r, 200);
  EXPECT_LT(emissive.At(left).g, 10);
  EXPECT_GT(emissive.At(right).b, 200);
}

TEST_F(SceneModelTest, FlattenedModelKeepsFiniteNormals) {
  // A quad in the XZ plane facing up, drawn with a scale of 0 on Y (as flat effect
  // planes are), lit from above.
  Description d = FacingQuad();
  d.frames[0].positions = {{0, 0, 0, {}}, {1, 0, 0, {}}, {1, 0, 1, {}}, {0, 0, 1, {}}};
  d.frames[0].normals = {{{0, 1, 0}}};
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("flat.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::SetModelScale(h, {200, 0, 200});
  Kit::SetModelPosition(h, {-100, 0, -100});
  Kit::SetCameraLookAt({0, 300, -300}, {0, 0, 0});
  Kit::EnableDefaultLight(1);
  Kit::MakeDefaultLightDirectional({0, -1, 0});
  ASSERT_EQ(Kit::DrawModel(h), 0);
  Picture pic = scene_test::Present();
  auto c = pic.At(Kit::ProjectWorldToScreen({0, 0, 0}));
  EXPECT_GT(c.r, 200);
  EXPECT_GT(c.g, 200);
}

TEST_F(SceneModelTest, SkinnedMeshFollowsItsBone) {
  struct Case {
    int vertexType;  // 1: skinned on the device; 3: free bone count, skinned on the CPU
  } cases[] = {{1}, {3}};
  int n = 0;
  for (auto c : cases) {
    Kit::ClearRenderTarget();
    Description d = FacingQuad();
    d.textures.clear();
    d.materials[0].diffuseTextures.clear();
    d.materials[0].emissive = {0, 1, 0, 1};
    Frame& body = d.frames[0];
    body.maxWeights = 1;
    body.usesBones = {0};
    for (auto& p : body.positions) p.weights = {{0, 1.0f}};
    Frame bone;
    bone.name = "bone";
    bone.parent = 0;
    d.frames.push_back(bone);
    SkinBone sb;
    sb.frame = 1;
    d.skinBones.push_back(sb);
    TriangleList& l = d.meshes[0].lists[0];
    l.vertexType = c.vertexType;
    if (c.vertexType == 1) l.usedBones = {0};
    l.maxBonesPerVertex = 1;
    d.frames[0].noBoxCulling = 1;
    AnimSet set;
    set.name = "move";
    set.totalTime = 10;
    Track t;
    t.frame = 1;
    KeySet k;
    k.keyType = 1;
    k.target = 10;
    k.times = {0, 10};
    k.values = {0, 0, 0, 3, 0, 0};
    t.keySets.push_back(k);
    set.tracks.push_back(t);
    d.animSets.push_back(set);
    Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("skin" + std::to_string(n++) + ".mv1", d).c_str());
    ASSERT_GE(h, 0) << Log();
    Kit::SetModelScale(h, {50, 50, 50});
    Kit::SetModelPosition(h, {-100, -25, 0});
    Kit::SetCameraLookAt({0, 0, -300}, {0, 0, 0});
    int slot = Kit::AttachAnimation(h, 0, -1, 0);
    ASSERT_EQ(slot, 0);
    Kit::Vector3 start = Kit::ProjectWorldToScreen({-75, 0, 0});
    Kit::Vector3 moved = Kit::ProjectWorldToScreen({75, 0, 0});  // 3 units of 50 along +X
    Kit::SetAttachedAnimTime(h, slot, 0);
    Kit::DrawModel(h);
    Picture before = scene_test::Present();
    EXPECT_GT(before.At(start).g, 200) << c.vertexType;
    EXPECT_LT(before.At(moved).g, 10) << c.vertexType;
    Kit::ClearRenderTarget();
    Kit::SetAttachedAnimTime(h, slot, 10);
    Kit::DrawModel(h);
    Picture after = scene_test::Present();
    EXPECT_LT(after.At(start).g, 10) << c.vertexType;
    EXPECT_GT(after.At(moved).g, 200) << c.vertexType;
    Kit::ReleaseModel(h);
  }
}

TEST_F(SceneModelTest, MaterialBlendStrengthIsClampedAndOpacityApplies) {
  Description d = FacingQuad();
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  d.materials[0].emissive = {1, 1, 1, 1};
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("blend.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::SetModelScale(h, {100, 100, 100});
  Kit::SetModelPosition(h, {-50, -50, 0});
  Kit::SetCameraLookAt({0, 0, -300}, {0, 0, 0});
  struct Case {
    int mode, param;
    float opacity;
    int expect;
  } cases[] = {
      {2, 300, 1.0f, 255},  // additive, strength clamped to 255
      {2, 128, 1.0f, 128},
      {2, -5, 1.0f, 0},     // negative strength draws nothing
      {1, 255, 0.5f, 128},  // alpha with the model's opacity
  };
  for (auto c : cases) {
    Kit::ClearRenderTarget();
    Kit::SetMaterialBlendMode(h, 0, c.mode);
    Kit::SetMaterialBlendParam(h, 0, c.param);
    Kit::SetModelOpacity(h, c.opacity);
    Kit::DrawModel(h);
    Picture pic = scene_test::Present();
    EXPECT_NEAR(pic.At(640, 360).r, c.expect, 3) << c.mode << " " << c.param;
  }
}

// Selecting the screen brings back the screen's own camera, under which a 1280 x 720 world
// rectangle at z = 0 fills the view. A model drawn next is culled by that camera as it is
// drawn by it, whatever camera was set before the selection.
TEST_F(SceneModelTest, ModelDrawnRightAfterSelectingTheScreenIsCulledByTheScreensCamera) {
  Description d = FacingQuad();
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  d.materials[0].emissive = {1, 1, 1, 1};
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("screen.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::SetModelScale(h, {100, 100, 100});
  Kit::SetModelPosition(h, {590, 310, 0});  // the screen's middle, far outside the view below
  Kit::SetCameraLookAt({0, 20, -150}, {0, 0, 0});
  ASSERT_EQ(Kit::SelectRenderTarget(-2), 0);
  ASSERT_EQ(Kit::DrawModel(h), 0);
  Picture pic = scene_test::Present();
  EXPECT_GT(pic.At(640, 360).r, 200);
  EXPECT_LT(pic.At(500, 360).r, 10);
}

TEST_F(SceneModelTest, EachDrawUsesTheSettingsAtItsCallAndUvScrollMovesTheTexture) {
  // Top half red, bottom half blue (a 1 x 2 picture), sampled without filtering.
  std::vector<uint8_t> pic = {'T', 'P', 'I', 'C', 1, 0, 0, 0, 2, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255};
  Write("tex.png", pic);
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("twice.mv1", FacingQuad()).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::SetModelTextureFilter(h, 0, 0);
  Kit::SetMaterialEmissiveColor(h, 0, {1, 1, 1, 1});
  Kit::SetModelScale(h, {100, 100, 100});
  Kit::SetCameraLookAt({0, 0, -400}, {0, 0, 0});
  // The same model twice in one frame: the left copy plain, the right copy moved and
  // scrolled by half the texture in V between the two draws.
  Kit::SetModelPosition(h, {-150, -50, 0});
  Kit::DrawModel(h);
  Kit::SetModelPosition(h, {50, -50, 0});
  Kit::SetFrameUvTransform(h, 0, 0, 0.5f, 1, 1, 0, 0, 0);
  Kit::DrawModel(h);
  Picture picture = scene_test::Present();
  // Texture v = 0 (the picture's top row, red) sits at the quad's y = 0.
  auto lowLeft = picture.At(Kit::ProjectWorldToScreen({-100, -25, 0}));
  auto highLeft = picture.At(Kit::ProjectWorldToScreen({-100, 25, 0}));
  auto lowRight = picture.At(Kit::ProjectWorldToScreen({100, -25, 0}));
  auto highRight = picture.At(Kit::ProjectWorldToScreen({100, 25, 0}));
  EXPECT_GT(lowLeft.r, 200);
  EXPECT_GT(highLeft.b, 200);
  EXPECT_GT(lowRight.b, 200);  // scrolled by half: the colours swap
  EXPECT_GT(highRight.r, 200);
}

TEST_F(SceneModelTest, ModelLoadedInTheBackgroundDrawsAtItsFirstDraw) {
  Description d = FacingQuad();
  d.textures.clear();
  d.materials[0].diffuseTextures.clear();
  d.materials[0].emissive = {0, 1, 0, 1};
  std::string path = WriteModel("background.mv1", d);
  Kit::SetBackgroundLoading(1);
  Kit::ObjectHandle h = Kit::LoadModelFile(path.c_str());
  ASSERT_GE(h, 0);
  Kit::WaitForPendingLoads();
  Kit::SetBackgroundLoading(0);
  ASSERT_EQ(Kit::CountPendingLoads(), 0);
  Kit::SetModelScale(h, {100, 100, 100});
  Kit::SetModelPosition(h, {-50, -50, 0});
  Kit::SetCameraLookAt({0, 0, -300}, {0, 0, 0});
  ASSERT_EQ(Kit::DrawModel(h), 0);
  Picture pic = scene_test::Present();
  EXPECT_GT(pic.At(640, 360).g, 200) << Log();
}
