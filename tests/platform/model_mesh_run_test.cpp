// Runs of model meshes: consecutive draws of one unskinned mesh in one state are one
// instanced GL draw (also across two loads of the same file), a change of texture, blend
// mode or a primitive in between ends the run, and the picture is the one drawing each
// mesh on its own gives.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/model.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/kit_modules.h"
#include "platform/model_backend.h"
#include "platform/scene.h"
#include "platform/scene_internal.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "tests/platform/kit_fixture.h"
#include "tests/platform/mixed_scene.h"
#include "tests/platform/picture_check.h"
#include "tools/lib/image_files.h"

namespace {

using Kit::Vector3;

class ModelMeshRunTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    disc = Kit::CreateImageFromRgba(TestImages::SoftDisc(16));
    checker = Kit::CreateImageFromRgba(mixed_scene::Checker(8));
    // The same file loaded twice, as the effect planes are, and a second file alike.
    planes[0] = mixed_scene::LoadQuadModel("run_plane.mv1");
    planes[1] = Kit::LoadModelFile((std::filesystem::temp_directory_path() / "run_plane.mv1").string().c_str());
    ASSERT_GE(planes[0], 0);
    ASSERT_GE(planes[1], 0);
    Kit::SetClearColor(30, 40, 50);
    Kit::SetCameraClipRange(10, 10000);
    Kit::SetCameraFieldOfView(1.0f);
    Kit::SetCameraLookAt({0, 0, -1000}, {0, 0, 0});
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(0);
    for (Kit::ObjectHandle m : planes) {
      Kit::SetMaterialBlendMode(m, 0, Kit::BLEND_ADD);
      Kit::SetModelTextureImage(m, 0, disc, 1);
    }
  }
  void TearDown() override {
    Kit::SetModelMeshRuns(true);
    KitTest::TearDown();
  }

  static int DrawsOf(const std::function<void()>& draw) { return picture_check::DrawsOf(draw); }

 public:
  // Planes drawn as the ring effects draw theirs: both models in turn, each placed, turned,
  // faded and tinted anew before its draw; planes overlap so the order shows.
  void Planes(int count) {
    for (int i = 0; i < count; ++i) {
      Kit::ObjectHandle m = planes[i % 2];
      Kit::SetDrawTint(255, 128 + i % 128, 255 - i % 200);
      Kit::SetModelPosition(m, {(i % 20) * 40.0f - 400, (i / 20) * 40.0f - 200, 200.0f + i});
      Kit::SetModelScale(m, {120, 120, 120});
      Kit::SetModelRotationXYZ(m, {0, 0, i * 0.2f});
      Kit::SetModelOpacity(m, 1.0f - (i % 10) * 0.08f);
      Kit::SetModelEmissiveScale(m, Kit::FloatColor{1, 0.5f, 0.25f, 1});
      Kit::DrawModel(m);
    }
  }

  Kit::ObjectHandle disc = -1, checker = -1;
  Kit::ObjectHandle planes[2] = {-1, -1};
};

TEST_F(ModelMeshRunTest, DrawsOfOneMeshInOneStateAreOneDraw) {
  struct Case {
    const char* what;
    std::function<void(ModelMeshRunTest&)> draw;
    int draws;
  } cases[] = {
      {"200 planes of two loads of one file, placed, faded and tinted one by one",
       [](ModelMeshRunTest& t) { t.Planes(200); }, 1},
      {"another texture",
       [](ModelMeshRunTest& t) {
         t.Planes(10);
         Kit::SetModelTextureImage(t.planes[0], 0, t.checker, 1);
         Kit::SetModelTextureImage(t.planes[1], 0, t.checker, 1);
         t.Planes(10);
       },
       2},
      {"another blend mode",
       [](ModelMeshRunTest& t) {
         t.Planes(10);
         Kit::SetMaterialBlendMode(t.planes[0], 0, Kit::BLEND_ALPHA);
         Kit::SetMaterialBlendMode(t.planes[1], 0, Kit::BLEND_ALPHA);
         t.Planes(10);
       },
       2},
      {"an additive billboard in between, depth writes off: the order cannot show",
       [](ModelMeshRunTest& t) {
         t.Planes(10);
         Kit::SetBlendMode(Kit::BLEND_ADD, 200);
         Kit::DrawBillboard({0, 0, 100}, 0.5f, 0.5f, 50, 0, t.disc, 1);
         t.Planes(10);
       },
       2},
      {"an alpha-blended billboard in between",
       [](ModelMeshRunTest& t) {
         t.Planes(10);
         Kit::SetBlendMode(Kit::BLEND_ALPHA, 200);
         Kit::DrawBillboard({0, 0, 100}, 0.5f, 0.5f, 50, 0, t.disc, 1);
         t.Planes(10);
       },
       3},
      {"a subtractive billboard between additive planes",
       [](ModelMeshRunTest& t) {
         t.Planes(10);
         Kit::SetBlendMode(Kit::BLEND_SUBTRACT, 200);
         Kit::DrawBillboard({0, 0, 100}, 0.5f, 0.5f, 50, 0, t.disc, 1);
         t.Planes(10);
       },
       3},
      {"a depth switch in between",
       [](ModelMeshRunTest& t) {
         t.Planes(10);
         Kit::EnableDepthWrite3D(1);
         t.Planes(10);
       },
       2},
  };
  for (const Case& c : cases) {
    for (Kit::ObjectHandle m : planes) {
      Kit::SetMaterialBlendMode(m, 0, Kit::BLEND_ADD);
      Kit::SetModelTextureImage(m, 0, disc, 1);
    }
    Kit::EnableDepthWrite3D(0);
    EXPECT_EQ(DrawsOf([&] { c.draw(*this); }), c.draws) << c.what;
  }
  // Each mesh on its own: one draw each.
  Kit::SetModelMeshRuns(false);
  EXPECT_EQ(DrawsOf([&] { Planes(30); }), 30);
}

TEST_F(ModelMeshRunTest, ARunDrawsThePictureOfOneDrawPerMesh) {
  auto picture = [&](bool runs, int& draws) {
    Kit::SetModelMeshRuns(runs);
    Kit::ClearRenderTarget();
    Kit::SetBlendMode(Kit::BLEND_ADD, 200);
    Planes(150);
    // A subtractive stretch, where the order of the draws matters.
    for (Kit::ObjectHandle m : planes) Kit::SetMaterialBlendMode(m, 0, Kit::BLEND_SUBTRACT);
    Planes(60);
    for (Kit::ObjectHandle m : planes) Kit::SetMaterialBlendMode(m, 0, Kit::BLEND_ADD);
    return picture_check::PresentAndRead(draws);
  };
  int oneByOne = 0, gathered = 0;
  std::vector<uint8_t> reference = picture(false, oneByOne);
  std::vector<uint8_t> result = picture(true, gathered);
  picture_check::Comparison c = picture_check::Compare(reference, result, 30, 40, 50);
  EXPECT_EQ(c.differing, 0u);
  EXPECT_GT(c.drawn, 50000u);  // the planes cover a good part of the screen
  EXPECT_EQ(oneByOne, 210);
  EXPECT_EQ(gathered, 2);
}

// The rings' way of drawing: planes and a spray of sparks in turn, additive and then
// subtractive, with depth writes off. The planes and the sparks of each stretch are held
// together (two draws a stretch), and the picture is the one of every plane and spark drawn
// on its own in the order asked.
TEST_F(ModelMeshRunTest, PlanesAndSparksInTurnMakeOneRunEachAndTheSamePicture) {
  auto stretch = [&](int blend, int rings) {
    for (Kit::ObjectHandle m : planes) Kit::SetMaterialBlendMode(m, 0, blend);
    for (int r = 0; r < rings; ++r) {
      Planes(2);
      for (int s = 0; s < 12; ++s) {
        Kit::SetBlendMode(blend, 255 - 8 * s);
        Kit::SetDrawTint(255, 128, 64);
        Kit::DrawBillboard({(r * 7 % 20) * 40.0f - 400 + s * 9, (s - 6) * 15.0f, 300.0f}, 0.5f, 0.5f, 60, 0, disc, 1);
      }
    }
  };
  auto picture = [&](bool gathered, int& draws) {
    Kit::SetModelMeshRuns(gathered);
    Kit::Scene::SetPrimitiveBatching(gathered);
    Kit::ClearRenderTarget();
    stretch(Kit::BLEND_ADD, 40);
    stretch(Kit::BLEND_SUBTRACT, 20);
    for (Kit::ObjectHandle m : planes) Kit::SetMaterialBlendMode(m, 0, Kit::BLEND_ADD);
    std::vector<uint8_t> rgba = picture_check::PresentAndRead(draws);
    Kit::Scene::SetPrimitiveBatching(true);
    return rgba;
  };
  int oneByOne = 0, gathered = 0;
  std::vector<uint8_t> reference = picture(false, oneByOne);
  std::vector<uint8_t> result = picture(true, gathered);
  picture_check::Comparison c = picture_check::Compare(reference, result, 30, 40, 50);
  EXPECT_EQ(c.differing, 0u);
  EXPECT_GT(c.drawn, 20000u);
  EXPECT_EQ(oneByOne, 60 * 2 + 60 * 12);
  EXPECT_EQ(gathered, 4);
}

TEST_F(ModelMeshRunTest, ReleasingOneLoadKeepsTheOtherDrawing) {
  // The two loads share one device copy of the plane: releasing one leaves the other whole.
  Planes(4);
  Kit::ReleaseModel(planes[0]);
  planes[0] = planes[1];
  EXPECT_EQ(DrawsOf([&] { Planes(4); }), 1);
  int draws = 0;
  std::vector<uint8_t> rgba = picture_check::PresentAndRead(draws);
  // Compared with itself: only the pixels drawn count.
  picture_check::Comparison c = picture_check::Compare(rgba, rgba, 30, 40, 50);
  EXPECT_GT(c.drawn, 1000u);
}

// A mesh drawn again takes the state it was prepared with only while nothing that shows has
// changed: whatever is changed between two draws of one plane shows in the second, just as
// when every mesh is drawn on its own.
TEST_F(ModelMeshRunTest, ALookChangedBetweenTwoDrawsOfOneModelShowsInTheSecond) {
  const Kit::ObjectHandle m = planes[0];
  struct Case {
    const char* what;
    std::function<void(ModelMeshRunTest&)> change;
  } cases[] = {
      {"nothing", [](ModelMeshRunTest&) {}},
      {"material blend mode", [](ModelMeshRunTest& t) { Kit::SetMaterialBlendMode(t.planes[0], 0, Kit::BLEND_ALPHA); }},
      {"material blend strength", [](ModelMeshRunTest& t) { Kit::SetMaterialBlendParam(t.planes[0], 0, 60); }},
      {"material emissive colour",
       [](ModelMeshRunTest& t) { Kit::SetMaterialEmissiveColor(t.planes[0], 0, Kit::FloatColor{0, 1, 0, 1}); }},
      {"emissive scale",
       [](ModelMeshRunTest& t) { Kit::SetModelEmissiveScale(t.planes[0], Kit::FloatColor{0.2f, 1, 0.2f, 1}); }},
      {"opacity", [](ModelMeshRunTest& t) { Kit::SetModelOpacity(t.planes[0], 0.3f); }},
      {"texture", [](ModelMeshRunTest& t) { Kit::SetModelTextureImage(t.planes[0], 0, t.disc, 1); }},
      {"texture filter", [](ModelMeshRunTest& t) { Kit::SetModelTextureFilter(t.planes[0], 0, 0); }},
      {"texture coordinates",
       [](ModelMeshRunTest& t) { Kit::SetFrameUvTransform(t.planes[0], 0, 0.25f, 0, 1, 1, 0, 0, 0); }},
      {"draw tint", [](ModelMeshRunTest&) { Kit::SetDrawTint(60, 255, 60); }},
      {"visibility", [](ModelMeshRunTest& t) { Kit::SetModelVisible(t.planes[0], 0); }},
      {"image released and made again",
       [](ModelMeshRunTest& t) {
         Kit::ReleaseHandle(t.checker);
         t.checker = Kit::CreateImageFromRgba(mixed_scene::Checker(4));
         Kit::SetModelTextureImage(t.planes[0], 0, t.checker, 1);
       }},
  };
  // The plane drawn on the left, the change, the plane drawn on the right.
  auto picture = [&](const Case& c, bool runs) {
    Kit::SetModelMeshRuns(runs);
    Kit::ClearRenderTarget();
    Kit::ReleaseHandle(checker);
    checker = Kit::CreateImageFromRgba(mixed_scene::Checker(8));
    Kit::SetDrawTint(255, 255, 255);
    Kit::SetMaterialBlendMode(m, 0, Kit::BLEND_ADD);
    Kit::SetMaterialBlendParam(m, 0, 255);
    Kit::SetMaterialEmissiveColor(m, 0, Kit::FloatColor{1, 1, 1, 1});
    Kit::SetModelEmissiveScale(m, Kit::FloatColor{1, 1, 1, 1});
    Kit::SetModelOpacity(m, 1);
    Kit::SetModelTextureImage(m, 0, checker, 1);
    Kit::SetModelTextureFilter(m, 0, 1);
    Kit::SetFrameUvTransform(m, 0, 0, 0, 1, 1, 0, 0, 0);
    Kit::SetModelVisible(m, 1);
    Kit::SetModelScale(m, {300, 300, 300});
    Kit::SetModelRotationXYZ(m, {0, 0, 0});
    Kit::SetModelPosition(m, {-200, 0, 0});
    Kit::DrawModel(m);
    c.change(*this);
    Kit::SetModelPosition(m, {200, 0, 0});
    Kit::DrawModel(m);
    int draws = 0;
    return picture_check::PresentAndRead(draws);
  };
  std::vector<uint8_t> unchanged;
  for (const Case& c : cases) {
    std::vector<uint8_t> reference = picture(c, false);
    std::vector<uint8_t> result = picture(c, true);
    picture_check::Comparison same = picture_check::Compare(reference, result, 30, 40, 50);
    EXPECT_EQ(same.differing, 0u) << c.what;
    EXPECT_GT(same.drawn, 20000u) << c.what;
    if (unchanged.empty()) {
      unchanged = reference;
    } else {
      // The change shows at all.
      EXPECT_GT(picture_check::Compare(unchanged, reference, 30, 40, 50).differing, 1000u) << c.what;
    }
  }
}

// A plane given an image that is still loading, then given it again once the load has
// finished, shows the loaded picture in its second draw, as when every mesh is drawn on its
// own (the replacement's size is read again once a load has finished).
TEST_F(ModelMeshRunTest, AnImageThatFinishesLoadingBetweenTwoDrawsShowsInTheSecond) {
  const std::string path = (std::filesystem::temp_directory_path() / "run_loading.png").string();
  ASSERT_TRUE(TestImages::WriteFile(path, TestImages::EncodePng(mixed_scene::Checker(8))));
  const Kit::ObjectHandle m = planes[0];
  auto picture = [&](bool runs) {
    Kit::SetModelMeshRuns(runs);
    Kit::ClearRenderTarget();
    Kit::SetBackgroundLoading(1);
    const Kit::ObjectHandle loading = Kit::LoadImageFile(path.c_str(), 0);
    Kit::SetBackgroundLoading(0);
    Kit::SetModelScale(m, {300, 300, 300});
    Kit::SetModelRotationXYZ(m, {0, 0, 0});
    Kit::SetModelTextureImage(m, 0, loading, 1);
    Kit::SetModelPosition(m, {-200, 0, 0});
    Kit::DrawModel(m);
    Kit::WaitForPendingLoads();
    Kit::SetModelTextureImage(m, 0, loading, 1);
    Kit::SetModelPosition(m, {200, 0, 0});
    Kit::DrawModel(m);
    int draws = 0;
    std::vector<uint8_t> rgba = picture_check::PresentAndRead(draws);
    Kit::SetModelTextureImage(m, 0, disc, 1);
    Kit::ReleaseHandle(loading);
    return rgba;
  };
  const std::vector<uint8_t> reference = picture(false);
  const std::vector<uint8_t> result = picture(true);
  picture_check::Comparison same = picture_check::Compare(reference, result, 30, 40, 50);
  EXPECT_EQ(same.differing, 0u);
  EXPECT_GT(same.drawn, 20000u);
}

}  // namespace
