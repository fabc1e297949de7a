// Batched 3D primitives: runs of primitives that share their draw state are one GL draw,
// every state change, model draw, 2D draw and target change ends a run (but order-free
// runs of several pictures are held at once), the picture is the one drawing each
// primitive on its own gives, the frame's draw-call figure, and no allocation per
// primitive once the buffers have grown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

#include "model/model_draw.h"
#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/kit_modules.h"
#include "platform/sanitizer_build.h"
#include "platform/scene.h"
#include "platform/scene_internal.h"
#include "platform/test_driver.h"
#include "tests/platform/kit_fixture.h"
#include "tests/platform/mixed_scene.h"
#include "tests/platform/picture_check.h"
#include "tools/lib/image_files.h"

// Allocations made on the calling thread, counted through the address sanitizer's
// allocation hooks (the tests run under it; elsewhere the check is skipped).
#if defined(KIT_ADDRESS_SANITIZER)
#define COUNTS_ALLOCATIONS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, std::size_t),
                                                         void (*free)(const volatile void*));
#endif
namespace {
thread_local long threadAllocations = 0;
void CountAllocation(const volatile void*, std::size_t) { ++threadAllocations; }
void IgnoreFree(const volatile void*) {}
}  // namespace

namespace {

using Kit::Vector3;

class PrimitiveBatchTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    disc = Kit::CreateImageFromRgba(TestImages::SoftDisc(16));
    square = Kit::CreateImageFromRgba(TestImages::Quadrants(8, 8));
    part = Kit::CreateImageFromRgba(TestImages::Solid(8, 8, 90, 160, 220, 200));
    Kit::SetCameraFieldOfView(1.0f);
    Kit::SetCameraLookAt({0, 0, -1000}, {0, 0, 0});
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(0);
    Kit::SetBlendMode(Kit::BLEND_ADD, 255);
    Kit::SetPrimitiveMaterial({{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0});
    Kit::FlushGraphicsBatch();
  }
  void TearDown() override {
    Kit::Scene::SetPrimitiveBatching(true);
    KitTest::TearDown();
  }

 public:
  static int DrawsOf(const std::function<void()>& draw) { return picture_check::DrawsOf(draw); }
  void Sparkles(int count, Kit::ObjectHandle image) {
    for (int i = 0; i < count; ++i) {
      Kit::DrawBillboard({(i % 40) * 20.0f - 400, (i / 40) * 20.0f - 200, 0}, 0.5f, 0.5f, 16, i * 0.1f, image, 1);
    }
  }
  // Sparkles switching between the given pictures with each one.
  void SparklesInTurn(int count, std::initializer_list<Kit::ObjectHandle> images) {
    for (int i = 0; i < count; ++i) Sparkles(1, images.begin()[i % images.size()]);
  }
  void Capsules(int count) {
    for (int i = 0; i < count; ++i) {
      Kit::DrawCapsule({i * 10.0f - 300, -100, 0}, {i * 10.0f - 290, 100, 50}, 8, 1 + i % 3, 0xFFFFFF, 0xFFFFFF, 1);
    }
  }
  Kit::ObjectHandle disc = -1, square = -1, part = -1;
};

TEST_F(PrimitiveBatchTest, ARunOfPrimitivesSharingTheirStateIsOneDraw) {
  struct Case {
    const char* what;
    std::function<void(PrimitiveBatchTest&)> draw;
    int draws;
  } cases[] = {
      {"billboards and quads of one picture, strength and tint changing per sparkle",
       [](PrimitiveBatchTest& t) {
         for (int i = 0; i < 500; ++i) {
           Kit::SetBlendMode(Kit::BLEND_ADD, i % 256);
           Kit::SetDrawTint(255, i % 256, 20);
           Kit::DrawBillboard({i * 1.0f, 0, 0}, 0.5f, 0.5f, 10, 0, t.disc, 1);
           Kit::DrawBillboardQuad({0, i * 1.0f, 0}, -5, 5, 5, 5, 5, -5, -5, -5, t.disc, 1);
         }
       },
       1},
      {"capsules, spheres and wire-free shapes of one material",
       [](PrimitiveBatchTest& t) {
         t.Capsules(200);
         Kit::DrawSphere({0, 0, 0}, 40, 8, 0xFF0000, 0xFFFFFF, 1);
       },
       1},
      {"the same settings asked again keep the run",
       [](PrimitiveBatchTest& t) {
         for (int i = 0; i < 50; ++i) {
           Kit::EnableDepthTest3D(1);
           Kit::EnableDepthWrite3D(0);
           Kit::SetCameraLookAt({0, 0, -1000}, {0, 0, 0});
           Kit::EnableFog(0);
           t.Sparkles(5, t.disc);
         }
       },
       1},
      {"another picture", [](PrimitiveBatchTest& t) { t.Sparkles(10, t.disc), t.Sparkles(10, t.square); }, 2},
      {"another blend mode",
       [](PrimitiveBatchTest& t) {
         t.Sparkles(10, t.disc);
         Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
         t.Sparkles(10, t.disc);
       },
       2},
      {"another filter",
       [](PrimitiveBatchTest& t) {
         t.Sparkles(10, t.disc);
         Kit::SetTextureFilter(0);
         t.Sparkles(10, t.disc);
       },
       2},
      {"a depth switch",
       [](PrimitiveBatchTest& t) {
         t.Sparkles(10, t.disc);
         Kit::EnableDepthWrite3D(1);
         t.Sparkles(10, t.disc);
       },
       2},
      {"another material",
       [](PrimitiveBatchTest& t) {
         t.Capsules(10);
         Kit::SetPrimitiveMaterial({{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 1}, 0});
         t.Capsules(10);
       },
       2},
      {"lighting switched off",
       [](PrimitiveBatchTest& t) {
         t.Capsules(10);
         Kit::EnableLighting(0);
         t.Capsules(10);
       },
       2},
      {"a camera move",
       [](PrimitiveBatchTest& t) {
         t.Sparkles(10, t.disc);
         Kit::SetCameraLookAt({10, 0, -1000}, {0, 0, 0});
         t.Sparkles(10, t.disc);
       },
       2},
      {"wire frames apart from filled shapes, lines apart from triangles",
       [](PrimitiveBatchTest& t) {
         Kit::DrawSphere({0, 0, 0}, 40, 8, 0xFF0000, 0xFFFFFF, 1);
         Kit::DrawSphere({0, 0, 0}, 40, 8, 0xFF0000, 0xFFFFFF, 0);
         Kit::DrawTriangleInSpace({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, 0xFFFFFF, 1);
         Kit::DrawTriangleInSpace({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, 0xFFFFFF, 0);
       },
       4},
      {"pictures and shapes interleaved, additive with depth writes off: their order cannot show",
       [](PrimitiveBatchTest& t) {
         t.Sparkles(10, t.disc);
         t.Capsules(3);
         t.Sparkles(10, t.disc);
       },
       2},
      {"pictures and shapes interleaved, additive with depth writes on",
       [](PrimitiveBatchTest& t) {
         Kit::EnableDepthWrite3D(1);
         t.Sparkles(10, t.disc);
         t.Capsules(3);
         t.Sparkles(10, t.disc);
       },
       3},
      {"pictures and shapes interleaved, alpha-blended",
       [](PrimitiveBatchTest& t) {
         Kit::SetBlendMode(Kit::BLEND_ALPHA, 200);
         t.Sparkles(10, t.disc);
         t.Capsules(3);
         t.Sparkles(10, t.disc);
       },
       3},
      {"additive and subtractive pictures and shapes in turn",
       [](PrimitiveBatchTest& t) {
         t.Sparkles(10, t.disc);
         Kit::SetBlendMode(Kit::BLEND_SUBTRACT, 255);
         t.Capsules(3);
         Kit::SetBlendMode(Kit::BLEND_ADD, 255);
         t.Sparkles(10, t.disc);
       },
       3},
      {"pictures in turn, additive with depth writes off: one run each",
       [](PrimitiveBatchTest& t) { t.SparklesInTurn(30, {t.disc, t.square, t.part}); }, 3},
      {"pictures in turn, subtractive with depth writes off: one run each",
       [](PrimitiveBatchTest& t) {
         Kit::SetBlendMode(Kit::BLEND_SUBTRACT, 255);
         t.SparklesInTurn(30, {t.disc, t.square});
       },
       2},
      {"filters in turn, additive",
       [](PrimitiveBatchTest& t) {
         for (int i = 0; i < 20; ++i) {
           Kit::SetTextureFilter(i % 2);
           t.Sparkles(1, t.disc);
         }
       },
       2},
      {"pictures in turn, alpha-blended: each switch draws the run out",
       [](PrimitiveBatchTest& t) {
         Kit::SetBlendMode(Kit::BLEND_ALPHA, 200);
         t.SparklesInTurn(20, {t.disc, t.square});
       },
       20},
      {"pictures in turn, additive with depth writes on: each switch draws the run out",
       [](PrimitiveBatchTest& t) {
         Kit::EnableDepthWrite3D(1);
         t.SparklesInTurn(20, {t.disc, t.square});
       },
       20},
      {"pictures in turn with an alpha-blended sparkle in between",
       [](PrimitiveBatchTest& t) {
         t.SparklesInTurn(10, {t.disc, t.square});
         Kit::SetBlendMode(Kit::BLEND_ALPHA, 200);
         t.Sparkles(1, t.disc);
         Kit::SetBlendMode(Kit::BLEND_ADD, 255);
         t.SparklesInTurn(10, {t.disc, t.square});
       },
       5},
      {"additive then subtractive pictures in turn",
       [](PrimitiveBatchTest& t) {
         t.SparklesInTurn(10, {t.disc, t.square});
         Kit::SetBlendMode(Kit::BLEND_SUBTRACT, 255);
         t.SparklesInTurn(10, {t.disc, t.square});
       },
       4},
      {"pictures in turn and shapes in between, additive",
       [](PrimitiveBatchTest& t) {
         t.SparklesInTurn(10, {t.disc, t.square});
         t.Capsules(3);
         t.SparklesInTurn(10, {t.disc, t.square});
       },
       3},
      {"2D drawing in between",
       [](PrimitiveBatchTest& t) {
         t.Sparkles(10, t.disc);
         Kit::DrawImage(10, 10, t.square, 1);
         Kit::DrawImage(50, 10, t.square, 1);
         t.Sparkles(10, t.disc);
       },
       3},
  };
  for (const Case& c : cases) {
    Kit::SetBlendMode(Kit::BLEND_ADD, 255);
    Kit::SetTextureFilter(1);
    Kit::EnableDepthWrite3D(0);
    Kit::EnableLighting(1);
    Kit::SetCameraLookAt({0, 0, -1000}, {0, 0, 0});
    Kit::SetPrimitiveMaterial({{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0});
    EXPECT_EQ(DrawsOf([&] { c.draw(*this); }), c.draws) << c.what;
  }

  // Without batching each primitive is its own draw.
  Kit::Scene::SetPrimitiveBatching(false);
  EXPECT_EQ(DrawsOf([&] { Sparkles(30, disc); }), 30);
  Kit::Scene::SetPrimitiveBatching(true);

  // With drawing suppressed the runs are dropped: no draw reaches the GL.
  Kit::TestDriver::SetDrawingSuppressed(true);
  EXPECT_EQ(DrawsOf([&] { Sparkles(30, disc), Capsules(5); }), 0);
  Kit::TestDriver::SetDrawingSuppressed(false);
}

TEST_F(PrimitiveBatchTest, ModelDrawsAndTargetChangesEndARun) {
  Kit::ObjectHandle model = mixed_scene::LoadQuadModel("batch_quad.mv1");
  ASSERT_GE(model, 0);
  Kit::ObjectHandle target = Kit::CreateRenderTarget(64, 64);
  // Sparkles, the model's one mesh, sparkles: three draws.
  EXPECT_EQ(DrawsOf([&] {
              Sparkles(10, disc);
              Kit::DrawModel(model);
              Sparkles(10, disc);
            }),
            3);
  // A run gathered for the screen is drawn before the target changes, and one gathered
  // for the target before the screen is selected again.
  EXPECT_EQ(DrawsOf([&] {
              Sparkles(10, disc);
              Kit::SelectRenderTarget(target);
              Sparkles(10, disc);
              Kit::SelectRenderTarget(-2);
            }),
            2);
}

TEST_F(PrimitiveBatchTest, BatchedRunsDrawTheSamePictureAsOneDrawPerPrimitive) {
  mixed_scene::Assets assets = mixed_scene::MakeAssets("batch_scene_quad.mv1");
  ASSERT_GE(assets.model, 0);
  auto picture = [&](bool batched, int& draws) {
    Kit::Scene::SetPrimitiveBatching(batched);
    mixed_scene::Draw(assets);
    return picture_check::PresentAndRead(draws);
  };
  int oneByOne = 0, batched = 0;
  std::vector<uint8_t> reference = picture(false, oneByOne);
  std::vector<uint8_t> result = picture(true, batched);
  // Anything but the clear colour (30, 40, 50) was drawn.
  picture_check::Comparison c = picture_check::Compare(reference, result, 30, 40, 50);
  EXPECT_EQ(c.differing, 0u);
  EXPECT_GT(c.drawn, 100000u);  // the scene covers a good part of the screen
  EXPECT_GT(oneByOne, 400);   // 300 sparkles, 40 quads, 30 billboards, 10 capsules ...
  EXPECT_LT(batched, oneByOne / 4);
}

// Order-free runs of several pictures are held at once and drawn out in whatever order:
// the picture is the one drawing each billboard on its own gives, to the bit, and the draws
// fall. Runs whose order can show keep it: the fixture's wrong order shows in the picture.
TEST_F(PrimitiveBatchTest, PicturesInTurnDrawTheSamePictureAsOneDrawPerBillboard) {
  // Six pictures, more than the order-free runs held at once.
  std::vector<Kit::ObjectHandle> six = {disc, square};
  for (int k = 0; k < 4; ++k) {
    six.push_back(Kit::CreateImageFromRgba(TestImages::Solid(8, 8, static_cast<uint8_t>(40 + k * 50),
                                                             static_cast<uint8_t>(220 - k * 40),
                                                             static_cast<uint8_t>(90 + k * 30),
                                                             static_cast<uint8_t>(120 + k * 40))));
  }
  const std::vector<Kit::ObjectHandle> two = {disc, square};
  // Billboards i from `from` to `to` crowding the middle of the screen, each nearer than the
  // one before, strength and tint changing with each, the picture with every third one
  // (picture i / 3 % pictures.size()); `keep` picks which are drawn.
  auto crowd = [](int mode, int from, int to, const std::vector<Kit::ObjectHandle>& pictures,
                  const std::function<bool(int)>& keep = nullptr) {
    for (int i = from; i < to; ++i) {
      if (keep && !keep(i)) continue;
      Kit::SetBlendMode(mode, 60 + (i * 37) % 190);
      Kit::SetDrawTint(255 - (i * 11) % 120, 140 + (i * 23) % 116, 255 - (i * 7) % 160);
      const float t = i * 0.7f;
      Kit::DrawBillboard({std::cos(t) * (20 + i % 60), std::sin(t) * (30 + i % 50), 400 - i * 2.0f}, 0.5f, 0.5f,
                         120 + (i % 5) * 10, t, pictures[static_cast<size_t>(i / 3) % pictures.size()], 1);
    }
  };
  auto alphaCover = [&] {
    Kit::SetBlendMode(Kit::BLEND_ALPHA, 190);
    Kit::SetDrawTint(255, 255, 255);
    Kit::DrawBillboard({0, 0, 0}, 0.5f, 0.5f, 200, 0.3f, six[3], 1);
  };
  // Of two pictures, the billboards showing the first and those showing the second.
  auto first = [](int i) { return i / 3 % 2 == 0; };
  auto second = [](int i) { return i / 3 % 2 == 1; };
  struct Case {
    const char* what;
    std::function<void()> draw;
    int mostDraws;                     // batched
    std::function<void()> wrongOrder;  // what a batching that lost the order would draw
  } cases[] = {
      {"additive, two pictures in turn", [&] { crowd(Kit::BLEND_ADD, 0, 200, two); }, 2, nullptr},
      {"additive then subtractive, two pictures in turn",
       [&] {
         crowd(Kit::BLEND_ADD, 0, 100, two);
         crowd(Kit::BLEND_SUBTRACT, 100, 200, two);
       },
       4, nullptr},
      {"additive, two filters in turn",
       [&] {
         for (int i = 0; i < 100; ++i) {
           Kit::SetTextureFilter(i % 2);
           crowd(Kit::BLEND_ADD, i, i + 1, {square});
         }
       },
       2, nullptr},
      {"additive, six pictures in turn", [&] { crowd(Kit::BLEND_ADD, 0, 120, six); }, 40, nullptr},
      {"additive, two pictures in turn, an alpha-blended billboard in between",
       [&] {
         crowd(Kit::BLEND_ADD, 0, 100, two);
         alphaCover();
         crowd(Kit::BLEND_ADD, 100, 200, two);
       },
       5,
       [&] {
         crowd(Kit::BLEND_ADD, 0, 200, two, first);
         crowd(Kit::BLEND_ADD, 0, 200, two, second);
         alphaCover();
       }},
      {"additive with depth writes on, two pictures in turn",
       [&] {
         Kit::EnableDepthWrite3D(1);
         crowd(Kit::BLEND_ADD, 0, 100, two);
       },
       34,
       [&] {
         Kit::EnableDepthWrite3D(1);
         crowd(Kit::BLEND_ADD, 0, 100, two, first);
         crowd(Kit::BLEND_ADD, 0, 100, two, second);
       }},
  };
  Kit::SetClearColor(30, 40, 50);
  Kit::EnableFog(0);
  auto picture = [&](bool batched, const std::function<void()>& draw, int& draws) {
    Kit::Scene::SetPrimitiveBatching(batched);
    Kit::SetTextureFilter(1);
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(0);
    Kit::ClearRenderTarget();
    draw();
    return picture_check::PresentAndRead(draws);
  };
  for (const Case& c : cases) {
    int oneByOne = 0, batched = 0, unused = 0;
    const std::vector<uint8_t> reference = picture(false, c.draw, oneByOne);
    const std::vector<uint8_t> result = picture(true, c.draw, batched);
    const picture_check::Comparison same = picture_check::Compare(reference, result, 30, 40, 50);
    EXPECT_EQ(same.differing, 0u) << c.what;
    EXPECT_GT(same.drawn, 10000u) << c.what;
    EXPECT_LE(batched, c.mostDraws) << c.what << ", " << oneByOne << " one by one";
    if (c.wrongOrder) {
      const std::vector<uint8_t> wrong = picture(false, c.wrongOrder, unused);
      EXPECT_GT(picture_check::Compare(reference, wrong, 30, 40, 50).differing, 1000u) << c.what;
    }
  }
}

// What billboards read of the blend mode, strength and tint is kept only while none of them
// changes: a change between two billboards shows in the second.
// A billboard that leaves no mark is not sent: wholly outside the view (beside, above,
// below, behind the camera, beyond the far plane) or drawn at strength 0. It then does not
// end the run of the billboards around it, even where order matters. One that reaches a
// couple of pixels into the view at any edge is drawn.
TEST_F(PrimitiveBatchTest, BillboardsThatLeaveNoMarkAreNotSentAndThoseJustInViewAre) {
  Kit::SetCameraClipRange(10.0f, 3000.0f);
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  // World units at z 0 of a screen pixel, from the projection itself.
  const Vector3 centre = Kit::ProjectWorldToScreen({0, 0, 0});
  const Vector3 corner = Kit::ProjectWorldToScreen({100, 100, 0});
  const float unitsX = 100.0f / (corner.x - centre.x), unitsY = 100.0f / (corner.y - centre.y);
  // The billboard centre whose picture of kSize units reaches `inside` pixels into the view
  // past the screen edge at pixel (x, y); (dx, dy) points out of the screen there.
  constexpr float kSize = 40;
  auto atEdge = [&](float x, float y, int dx, int dy, float inside) {
    const float innerX = (x - dx * inside - centre.x) * unitsX, innerY = (y - dy * inside - centre.y) * unitsY;
    return Vector3{innerX + dx * std::copysign(kSize / 2, unitsX), innerY + dy * std::copysign(kSize / 2, unitsY), 0};
  };
  const struct {
    const char* what;
    Vector3 at;
    int strength;
    int probeX, probeY;  // a pixel it shows at, or -1
  } cases[] = {
      {"far to the right", {4000, 0, 0}, 255, -1, -1},
      {"far above", {0, 4000, 0}, 255, -1, -1},
      {"behind the camera", {0, 0, -1500}, 255, -1, -1},
      {"beyond the far plane", {0, 0, 2500}, 255, -1, -1},
      {"at strength 0", {0, 0, 0}, 0, -1, -1},
      {"just past the right edge", atEdge(1280, 360, 1, 0, -2), 255, -1, -1},
      {"two pixels in at the right", atEdge(1280, 360, 1, 0, 2), 255, 1278, 360},
      {"two pixels in at the left", atEdge(0, 360, -1, 0, 2), 255, 1, 360},
      {"two pixels in at the top", atEdge(640, 0, 0, -1, 2), 255, 640, 1},
      {"two pixels in at the bottom", atEdge(640, 720, 0, 1, 2), 255, 640, 718},
      {"near the far plane", {0, 0, 1900}, 255, 640, 360},
  };
  auto picture = [&](const Vector3* middle, int strength, int& draws) {
    Kit::ClearRenderTarget();
    Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
    Kit::DrawBillboard({-300, -200, 0}, 0.5f, 0.5f, 30, 0, disc, 1);
    if (middle) {
      Kit::SetBlendMode(Kit::BLEND_ALPHA, strength);
      Kit::DrawBillboard(*middle, 0.5f, 0.5f, kSize, 0, part, 1);
      Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
    }
    Kit::DrawBillboard({-300, 200, 0}, 0.5f, 0.5f, 30, 0, disc, 1);
    return picture_check::PresentAndRead(draws);
  };
  int draws = 0;
  const std::vector<uint8_t> without = picture(nullptr, 255, draws);
  EXPECT_EQ(draws, 1);
  for (const auto& c : cases) {
    const std::vector<uint8_t> with = picture(&c.at, c.strength, draws);
    const picture_check::Comparison diff = picture_check::Compare(without, with, 0, 0, 0);
    if (c.probeX < 0) {
      EXPECT_EQ(draws, 1) << c.what << ": not sent, so the run around it holds";
      EXPECT_EQ(diff.differing, 0u) << c.what;
    } else {
      EXPECT_EQ(draws, 3) << c.what;
      const uint8_t* p = &with[(static_cast<size_t>(c.probeY) * 1280 + c.probeX) * 4];
      EXPECT_GT(p[0] + p[1] + p[2], 100) << c.what << ": its pixels show";
    }
  }
}

TEST_F(PrimitiveBatchTest, ABlendOrTintChangedBetweenTwoBillboardsShowsInTheSecond) {
  Kit::RgbaImage white;
  white.width = white.height = 4;
  white.pixels.assign(4 * 4 * 4, 255);
  const Kit::ObjectHandle plain = Kit::CreateImageFromRgba(white);
  Kit::SetClearColor(30, 40, 50);
  Kit::EnableFog(0);
  struct Case {
    const char* what;
    std::function<void()> change;
    int r, g, b;  // the second billboard's colour
  } cases[] = {
      {"tint", [] { Kit::SetDrawTint(40, 200, 40); }, 40, 200, 40},
      {"blend strength", [] { Kit::SetBlendMode(Kit::BLEND_ALPHA, 128); }, 143, 148, 153},
      {"blend mode", [] { Kit::SetBlendMode(Kit::BLEND_SUBTRACT, 255); }, 0, 0, 0},
  };
  const Vector3 left{-200, 0, 0}, right{200, 0, 0};
  for (const Case& c : cases) {
    Kit::ClearRenderTarget();
    Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
    Kit::SetDrawTint(255, 255, 255);
    Kit::DrawBillboard(left, 0.5f, 0.5f, 100, 0, plain, 1);
    c.change();
    Kit::DrawBillboard(right, 0.5f, 0.5f, 100, 0, plain, 1);
    const Vector3 spots[2] = {Kit::ProjectWorldToScreen(left), Kit::ProjectWorldToScreen(right)};
    Kit::PresentFrame();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
    const int expected[2][3] = {{255, 255, 255}, {c.r, c.g, c.b}};
    for (int k = 0; k < 2; ++k) {
      const uint8_t* p = &rgba[(static_cast<size_t>(spots[k].y) * w + static_cast<size_t>(spots[k].x)) * 4];
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], expected[k][ch], 2) << c.what << ", billboard " << k;
    }
  }
}

TEST_F(PrimitiveBatchTest, DrawCallFigureStartsAgainAtEachPresent) {
  Sparkles(10, disc);
  Kit::DrawImage(0, 0, square, 1);
  Capsules(4);
  // Still gathered: counted once drawn out.
  EXPECT_EQ(Kit::CountDrawCallsThisFrame(), 2);
  Kit::PresentFrame();
  EXPECT_EQ(Kit::CountDrawCallsLastFrame(), 3);
  EXPECT_EQ(Kit::CountDrawCallsThisFrame(), 0);
  Kit::PresentFrame();
  EXPECT_EQ(Kit::CountDrawCallsLastFrame(), 0);
}

TEST_F(PrimitiveBatchTest, PrimitivesAllocateNothingOnceTheBuffersHaveGrown) {
#ifdef COUNTS_ALLOCATIONS
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
  ASSERT_TRUE(hooked);
#else
  (void)CountAllocation, (void)IgnoreFree;
  GTEST_SKIP() << "allocations are counted through the address sanitizer";
#endif
  auto frame = [&] {
    for (int run = 0; run < 4; ++run) {
      Kit::SetBlendMode(run % 2 ? Kit::BLEND_ADD : Kit::BLEND_ALPHA, 200);
      Sparkles(1000, run % 2 ? disc : square);
      Capsules(100);
      Kit::DrawTriangleInSpace({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, 0xFFFFFF, 1);
    }
    Kit::FlushGraphicsBatch();
  };
  // Kept off the GL, so that only the kit's own work counts (the GL driver allocates as it
  // pleases when a run is handed over).
  Kit::TestDriver::SetDrawingSuppressed(true);
  frame();  // the buffers grow to the frame's runs
  long before = threadAllocations;
  frame();
  EXPECT_EQ(threadAllocations - before, 0);
  Kit::TestDriver::SetDrawingSuppressed(false);
}

}  // namespace
