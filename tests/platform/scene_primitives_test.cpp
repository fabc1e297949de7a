// Offscreen drawing of the 3D scene: projection and handedness, depth, fog, lights and
// the primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "platform/drawing.h"
#include "platform/scene.h"
#include "tests/platform/kit_fixture.h"
#include "tests/platform/scene_test_support.h"

using Kit::Vector3;
using scene_test::Picture;

namespace {

class SceneTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    scene_test::InstallTestSources();
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
    // Eye at the origin looking along +Z; 90 degree vertical view.
    Kit::SetCameraFieldOfView(1.5707964f);
    Kit::SetCameraClipRange(10.0f, 10000.0f);
    Kit::SetCameraLookAt({0, 0, 0}, {0, 0, 1000});
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(1);
    Kit::EnableLighting(1);
    Kit::EnableDefaultLight(0);
  }
  void TearDown() override {
    Kit::Scene::SetBlendTintSource(nullptr);
    Kit::Scene::SetImageTextureSource(nullptr);
    KitTest::TearDown();
  }
  // Unlit-looking colour: only the emissive part of the material.
  void Emissive(float r, float g, float b) {
    Kit::SetPrimitiveMaterial({{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {r, g, b, 1}, 0});
  }
};

bool IsBlack(Picture::Rgb c) { return c.r < 8 && c.g < 8 && c.b < 8; }

}  // namespace

TEST_F(SceneTest, ProjectionIsLeftHandedAndNotMirrored) {
  // Reference: x right of the view axis lands right of the centre, y up lands above it.
  struct Case {
    Vector3 p;
  } cases[] = {{{100, 0, 1000}}, {{0, 100, 1000}}, {{-300, -200, 2000}}, {{50, 60, 70}}};
  for (auto c : cases) {
    Vector3 s = Kit::ProjectWorldToScreen(c.p);
    double f = 1.0 / std::tan(1.5707964 / 2);
    double ex = 640 + 640 * (c.p.x / c.p.z) * f / (1280.0 / 720.0);
    double ey = 360 - 360 * (c.p.y / c.p.z) * f;
    EXPECT_NEAR(s.x, ex, 0.01) << c.p.x;
    EXPECT_NEAR(s.y, ey, 0.01) << c.p.y;
    EXPECT_GT(s.z, 0.0f);
    EXPECT_LT(s.z, 1.0f);
  }
  // Depth runs from 0 at the near plane to 1 at the far plane; behind the eye is below 0.
  EXPECT_NEAR(Kit::ProjectWorldToScreen({0, 0, 10}).z, 0.0f, 1e-5);
  EXPECT_NEAR(Kit::ProjectWorldToScreen({0, 0, 10000}).z, 1.0f, 1e-5);
  EXPECT_LT(Kit::ProjectWorldToScreen({0, 0, -100}).z, 0.0f);

  // Turning to look along +X: the old +Z side is now on the left.
  Kit::SetCameraLookAt({0, 0, 0}, {1000, 0, 0});
  EXPECT_LT(Kit::ProjectWorldToScreen({1000, 0, 200}).x, 640.0f);
  EXPECT_NEAR(Kit::ProjectWorldToScreen({1000, 0, 0}).x, 640.0f, 0.01);
}

TEST_F(SceneTest, SphereAppearsWhereProjected) {
  Emissive(1, 0, 0);
  Vector3 centre{300, 100, 1000};
  ASSERT_EQ(Kit::DrawSphere(centre, 60, 8, 0xFFFFFF, 0xFFFFFF, 1), 0);
  Picture pic = scene_test::Present();
  Vector3 s = Kit::ProjectWorldToScreen(centre);
  auto c = pic.At(s);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g, 20);
  // The mirrored spots stay empty.
  EXPECT_TRUE(IsBlack(pic.At(1280 - int(s.x), int(s.y))));
  EXPECT_TRUE(IsBlack(pic.At(int(s.x), 720 - int(s.y))));
}

TEST_F(SceneTest, DepthTestDecidesWhichPrimitiveShows) {
  struct Case {
    int depthTest;
    int expectRed;  // the near red sphere is drawn first, the far blue one second
  } cases[] = {{1, 1}, {0, 0}};
  for (auto c : cases) {
    Kit::ClearRenderTarget();
    Kit::EnableDepthTest3D(c.depthTest);
    Emissive(1, 0, 0);
    Kit::DrawSphere({0, 0, 500}, 50, 8, 0xFFFFFF, 0xFFFFFF, 1);
    Emissive(0, 0, 1);
    Kit::DrawSphere({0, 0, 900}, 200, 8, 0xFFFFFF, 0xFFFFFF, 1);
    Picture pic = scene_test::Present();
    auto mid = pic.At(640, 360);
    if (c.expectRed) {
      EXPECT_GT(mid.r, 200);
      EXPECT_LT(mid.b, 20);
    } else {
      EXPECT_GT(mid.b, 200);
      EXPECT_LT(mid.r, 20);
    }
  }
}

TEST_F(SceneTest, LinearFogDarkensWithDistance) {
  Kit::EnableFog(1);
  Kit::SetFogRgb(0, 0, 0);
  Kit::SetFogRange(1000, 5000);
  Emissive(1, 1, 1);
  // Same apparent size at each distance; brightness falls with depth along the range.
  struct Case {
    float z;
    float x;
  } cases[] = {{800, -500}, {2000, 0}, {4000, 500}};
  int previous = 256;
  for (auto c : cases) {
    float scale = c.z / 1000.0f;
    Kit::DrawSphere({c.x * scale, 0, c.z}, 60 * scale, 8, 0xFFFFFF, 0xFFFFFF, 1);
  }
  Picture pic = scene_test::Present();
  for (auto c : cases) {
    float scale = c.z / 1000.0f;
    Vector3 s = Kit::ProjectWorldToScreen({c.x * scale, 0, c.z});
    int value = pic.At(s).g;
    // Fog factor at the sphere's near surface.
    double depth = c.z - 60 * scale;
    double f = std::clamp((5000.0 - depth) / 4000.0, 0.0, 1.0);
    EXPECT_NEAR(value, 255 * f, 6) << c.z;
    EXPECT_LT(value, previous);
    previous = value;
  }
  // Fog off: the far sphere is at full brightness again.
  Kit::ClearRenderTarget();
  Kit::EnableFog(0);
  Kit::DrawSphere({2000, 0, 4000}, 240, 8, 0xFFFFFF, 0xFFFFFF, 1);
  pic = scene_test::Present();
  EXPECT_GT(pic.At(Kit::ProjectWorldToScreen({2000, 0, 4000})).g, 245);
}

TEST_F(SceneTest, DirectionalPointAndSpotLights) {
  // A white diffuse sphere lit from different sides.
  Kit::SetPrimitiveMaterial({{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0});
  Vector3 centre{0, 0, 1000};
  Vector3 leftSide = Kit::ProjectWorldToScreen({-150, 0, 900});
  Vector3 rightSide = Kit::ProjectWorldToScreen({150, 0, 900});
  auto draw = [&]() {
    Kit::ClearRenderTarget();
    Kit::DrawSphere(centre, 200, 16, 0xFFFFFF, 0xFFFFFF, 1);
    return scene_test::Present();
  };
  // No light at all: black.
  Picture pic = draw();
  EXPECT_TRUE(IsBlack(pic.At(640, 360)));

  // Default light shining toward +X lights the left side of the sphere.
  Kit::EnableDefaultLight(1);
  Kit::MakeDefaultLightDirectional({1, 0, 0});
  Kit::SetDefaultLightDiffuse({1, 1, 1, 1});
  pic = draw();
  EXPECT_GT(pic.At(leftSide).r, 120);
  EXPECT_LT(pic.At(rightSide).r, 10);
  Kit::EnableDefaultLight(0);

  // A point light to the right lights the right side; out of its range nothing.
  ASSERT_NE(Kit::CreatePointLight({600, 0, 900}, 2000, 1, 0, 0), -1);
  pic = draw();
  EXPECT_GT(pic.At(rightSide).r, 120);
  EXPECT_LT(pic.At(leftSide).r, 10);
  Kit::DeleteAllExtraLights();
  Kit::CreatePointLight({600, 0, 900}, 100, 1, 0, 0);
  pic = draw();
  EXPECT_TRUE(IsBlack(pic.At(rightSide)));
  Kit::DeleteAllExtraLights();

  // A spot light from the right aimed at the sphere lights it; aimed away, not.
  Kit::CreateSpotLight({600, 0, 900}, {-1, 0, 0.3f}, 1.0f, 0.6f, 3000, 1, 0, 0);
  pic = draw();
  EXPECT_GT(pic.At(rightSide).r, 60);
  Kit::DeleteAllExtraLights();
  Kit::CreateSpotLight({600, 0, 900}, {1, 0, 0}, 1.0f, 0.6f, 3000, 1, 0, 0);
  pic = draw();
  EXPECT_TRUE(IsBlack(pic.At(rightSide)));
  Kit::DeleteAllExtraLights();

  // With lighting off the packed colour shows as it is.
  Kit::EnableLighting(0);
  Kit::ClearRenderTarget();
  Kit::DrawSphere(centre, 200, 16, 0x00FF00, 0xFFFFFF, 1);
  pic = scene_test::Present();
  EXPECT_GT(pic.At(640, 360).g, 245);
}

// Each light adds its own share to a lit surface, highlights included, whatever the other
// lights are, their kinds, their order, and whether they came before or after a draw of the
// same frame. Every light is kept dim enough that no sum saturates.
TEST_F(SceneTest, EachLightAddsItsOwnShareWhateverTheMixOrOrder) {
  Kit::SetPrimitiveMaterial({{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, 12});
  enum Light { DIRECTIONAL, POINT, SPOT, FAR_POINT, LIGHT_KINDS };
  auto make = [](Light light) {
    switch (light) {
      case DIRECTIONAL:
        Kit::EnableDefaultLight(1);
        Kit::MakeDefaultLightDirectional({1, -0.5f, 0.5f});
        Kit::SetDefaultLightDiffuse({0.3f, 0.3f, 0.3f, 1});
        break;
      case POINT:
        Kit::CreatePointLight({500, 100, 800}, 3000, 3.0f, 0, 0);
        break;
      case SPOT:
        Kit::CreateSpotLight({0, 600, 900}, {0, -1, 0.2f}, 0.9f, 0.5f, 3000, 3.0f, 0, 0);
        break;
      case FAR_POINT:  // out of its range of the sphere: adds nothing
        Kit::CreatePointLight({-3000, 0, 1000}, 500, 1, 0, 0);
        break;
      default:
        break;
    }
  };
  const Vector3 centre{0, 0, 1000};
  auto draw = [&](std::initializer_list<Light> lights) {
    Kit::EnableDefaultLight(0);
    Kit::DeleteAllExtraLights();
    for (Light l : lights) make(l);
    Kit::ClearRenderTarget();
    Kit::DrawSphere(centre, 300, 24, 0xFFFFFF, 0xFFFFFF, 1);
    Picture pic = scene_test::Present();
    Kit::EnableDefaultLight(0);
    Kit::DeleteAllExtraLights();
    return pic;
  };
  Picture alone[LIGHT_KINDS];
  for (int l = 0; l < LIGHT_KINDS; ++l) alone[l] = draw({static_cast<Light>(l)});
  // Every light shows on its own, but the one out of range.
  for (Light l : {DIRECTIONAL, POINT, SPOT}) {
    int brightest = 0;
    for (int y = 0; y < 720; y += 4) {
      for (int x = 0; x < 1280; x += 4) brightest = std::max(brightest, alone[l].At(x, y).r);
    }
    EXPECT_GT(brightest, 40) << "light " << l;
  }

  // The pictures of a mix against the sum of its lights' own, pixel by pixel (each picture
  // rounds once, so a sum of n may be off by n).
  auto expectSum = [&](const Picture& mixed, std::initializer_list<Light> lights, const char* what) {
    int worst = 0;
    for (int y = 0; y < 720; y += 2) {
      for (int x = 0; x < 1280; x += 2) {
        int sum = 0;
        for (Light l : lights) sum += alone[l].At(x, y).g;
        worst = std::max(worst, std::abs(std::min(sum, 255) - mixed.At(x, y).g));
      }
    }
    EXPECT_LE(worst, static_cast<int>(lights.size())) << what;
  };
  expectSum(draw({DIRECTIONAL, POINT, SPOT}), {DIRECTIONAL, POINT, SPOT}, "all three");
  expectSum(draw({SPOT, POINT}), {SPOT, POINT}, "spot before point");
  expectSum(draw({POINT, FAR_POINT, SPOT}), {POINT, SPOT}, "one out of range between");
  expectSum(draw({FAR_POINT, DIRECTIONAL}), {DIRECTIONAL}, "out of range first");

  // A light made between two draws of one frame counts for the second draw only.
  const Vector3 leftCentre{-900, 0, 1000};
  Kit::ClearRenderTarget();
  make(POINT);
  Kit::DrawSphere(leftCentre, 300, 24, 0xFFFFFF, 0xFFFFFF, 1);
  make(SPOT);
  Kit::DrawSphere(centre, 300, 24, 0xFFFFFF, 0xFFFFFF, 1);
  const Picture both = scene_test::Present();
  Kit::DeleteAllExtraLights();
  const Picture centreOnly = draw({POINT, SPOT});
  make(POINT);
  Kit::ClearRenderTarget();
  Kit::DrawSphere(leftCentre, 300, 24, 0xFFFFFF, 0xFFFFFF, 1);
  const Picture leftOnly = scene_test::Present();
  Kit::DeleteAllExtraLights();
  int differing = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      // The spheres lie apart on the screen: the left one ends before x 500.
      const Picture::Rgb a = both.At(x, y), b = x < 500 ? leftOnly.At(x, y) : centreOnly.At(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);

  // Without highlights (power 0) the picture is the diffuse light alone: darker where the
  // highlight was, never brighter.
  Kit::SetPrimitiveMaterial({{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, 0});
  const Picture matte = draw({POINT});
  int darker = 0, brighter = 0;
  for (int y = 0; y < 720; y += 2) {
    for (int x = 0; x < 1280; x += 2) {
      const int d = alone[POINT].At(x, y).g - matte.At(x, y).g;
      darker += d > 8;
      brighter += d < -1;
    }
  }
  EXPECT_GT(darker, 0);
  EXPECT_EQ(brighter, 0);
}

TEST_F(SceneTest, CapsuleCoversItsSegmentAndWireFrameLeavesInsideEmpty) {
  Emissive(0, 1, 0);
  Vector3 a{-400, 0, 1500}, b{400, 200, 1500};
  ASSERT_EQ(Kit::DrawCapsule(a, b, 40, 1, 0, 0, 1), 0);
  Picture pic = scene_test::Present();
  for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    Vector3 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z};
    EXPECT_GT(pic.At(Kit::ProjectWorldToScreen(p)).g, 200) << t;
  }
  // Off the segment, nothing.
  EXPECT_TRUE(IsBlack(pic.At(Kit::ProjectWorldToScreen({0, 300, 1500}))));

  // Triangles: filled covers the centre, wire frame does not.
  Kit::ClearRenderTarget();
  Vector3 t0{-300, -200, 1000}, t1{0, 300, 1000}, t2{300, -200, 1000};
  ASSERT_EQ(Kit::DrawTriangleInSpace(t0, t1, t2, Kit::MakePackedColor(255, 255, 0), 1), 0);
  pic = scene_test::Present();
  auto inside = pic.At(Kit::ProjectWorldToScreen({0, 0, 1000}));
  EXPECT_GT(inside.r, 245);
  EXPECT_GT(inside.g, 245);
  EXPECT_LT(inside.b, 10);
  Kit::ClearRenderTarget();
  Kit::DrawTriangleInSpace(t0, t1, t2, Kit::MakePackedColor(255, 255, 0), 0);
  pic = scene_test::Present();
  EXPECT_TRUE(IsBlack(pic.At(Kit::ProjectWorldToScreen({0, 0, 1000}))));
  Vector3 edge = Kit::ProjectWorldToScreen({0, -200, 1000});
  bool lineFound = false;
  for (int dy = -2; dy <= 2; ++dy)
    if (pic.At(int(edge.x), int(edge.y) + dy).r > 200) lineFound = true;
  EXPECT_TRUE(lineFound);
}

TEST_F(SceneTest, BillboardsFaceTheCameraUprightAndUnmirrored) {
  // 2x2 picture: top left red, top right green, bottom left blue, bottom right white.
  Kit::ObjectHandle img = scene_test::MakeTestImage(2, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF});
  Kit::SetCameraLookAt({0, 0, 0}, {1000, 0, 0});  // looking along +X
  Vector3 pos{1000, 0, 0};
  ASSERT_EQ(Kit::DrawBillboard(pos, 0.5f, 0.5f, 400, 0, img, 0), 0);
  Picture pic = scene_test::Present();
  Vector3 s = Kit::ProjectWorldToScreen(pos);
  auto tl = pic.At(int(s.x) - 50, int(s.y) - 50), tr = pic.At(int(s.x) + 50, int(s.y) - 50);
  auto bl = pic.At(int(s.x) - 50, int(s.y) + 50), br = pic.At(int(s.x) + 50, int(s.y) + 50);
  EXPECT_GT(tl.r, 200); EXPECT_LT(tl.g, 50);
  EXPECT_GT(tr.g, 200); EXPECT_LT(tr.r, 50);
  EXPECT_GT(bl.b, 200); EXPECT_LT(bl.r, 50);
  EXPECT_GT(br.r, 200); EXPECT_GT(br.g, 200);

  // Centre (0, 0): the picture's top left corner sits on the position; a quarter turn
  // clockwise puts the red corner at the top right.
  Kit::ClearRenderTarget();
  Kit::DrawBillboard(pos, 0.0f, 0.0f, 400, 0, img, 0);
  pic = scene_test::Present();
  EXPECT_GT(pic.At(int(s.x) + 20, int(s.y) + 20).r, 200);
  EXPECT_TRUE(IsBlack(pic.At(int(s.x) - 20, int(s.y) - 20)));
  Kit::ClearRenderTarget();
  Kit::DrawBillboard(pos, 0.5f, 0.5f, 400, 1.5707964f, img, 0);
  pic = scene_test::Present();
  EXPECT_GT(pic.At(int(s.x) + 50, int(s.y) - 50).r, 200);
  EXPECT_LT(pic.At(int(s.x) + 50, int(s.y) - 50).g, 50);

  // The free-corner quad: corners given as (right, up) offsets.
  Kit::ClearRenderTarget();
  Kit::DrawBillboardQuad(pos, -200, 100, 200, 100, 200, -100, -200, -100, img, 0);
  pic = scene_test::Present();
  EXPECT_GT(pic.At(int(s.x) - 60, int(s.y) - 30).r, 200);
  EXPECT_GT(pic.At(int(s.x) + 60, int(s.y) + 30).g, 200);
  EXPECT_TRUE(IsBlack(pic.At(int(s.x), int(s.y) - 140)));

  // An unknown image draws nothing and fails.
  EXPECT_EQ(Kit::DrawBillboard(pos, 0.5f, 0.5f, 400, 0, 12345, 0), -1);
}

TEST_F(SceneTest, BlendStrengthIsClampedAndTintApplies) {
  Kit::ObjectHandle img = scene_test::MakeTestImage(1, 1, {0xFFFFFFFF});
  Vector3 pos{0, 0, 1000};
  struct Case {
    int mode, param, tintR;
    int expectR, expectG;
  } cases[] = {
      {2, 300, 255, 255, 255},   // additive, strength clamped to 255
      {2, 128, 255, 128, 128},   // half strength
      {2, -40, 255, 0, 0},       // negative strength counts as 0
      {1, 255, 128, 128, 255},   // tint halves red
      {0, 10, 255, 255, 255},    // no blending ignores the strength
  };
  for (auto c : cases) {
    Kit::ClearRenderTarget();
    scene_test::TestBlend() = Kit::Scene::BlendTint{c.mode, c.param, c.tintR, 255, 255, 0};
    Kit::DrawBillboard(pos, 0.5f, 0.5f, 200, 0, img, 1);
    Picture pic = scene_test::Present();
    auto px = pic.At(640, 360);
    EXPECT_NEAR(px.r, c.expectR, 3) << c.mode << " " << c.param;
    EXPECT_NEAR(px.g, c.expectG, 3) << c.mode << " " << c.param;
  }
  // Subtractive drawing takes colour away from what is there.
  Kit::SetClearColor(200, 200, 200);
  Kit::ClearRenderTarget();
  scene_test::TestBlend() = Kit::Scene::BlendTint{3, 255, 100, 100, 100, 0};
  Kit::DrawBillboard(pos, 0.5f, 0.5f, 200, 0, img, 1);
  Picture pic = scene_test::Present();
  EXPECT_NEAR(pic.At(640, 360).r, 100, 3);
}

// Selecting the screen puts the camera back to its screen default, also when the screen
// already was the draw target.
TEST_F(SceneTest, SelectingTheScreenAgainResetsTheCamera) {
  ASSERT_EQ(Kit::SelectRenderTarget(-2), 0);
  const Vector3 point{300, 200, 500};
  const Vector3 byDefault = Kit::ProjectWorldToScreen(point);
  Kit::SetCameraLookAt({0, 0, 0}, {0, 0, 1000});
  const Vector3 moved = Kit::ProjectWorldToScreen(point);
  ASSERT_NE(moved.x, byDefault.x);
  ASSERT_EQ(Kit::SelectRenderTarget(-2), 0);
  const Vector3 again = Kit::ProjectWorldToScreen(point);
  EXPECT_FLOAT_EQ(again.x, byDefault.x);
  EXPECT_FLOAT_EQ(again.y, byDefault.y);
}

// Blended drawing that writes no depth: clear texels and fragments behind what is already
// drawn leave the picture exactly as it was, whatever the blend mode.
TEST_F(SceneTest, BlendedDrawingWithoutDepthWritesLeavesHiddenAndClearPartsExactly) {
  // Left texel clear (white with alpha 0), right texel opaque white: a billboard 400 wide
  // and 200 high.
  Kit::ObjectHandle img = scene_test::MakeTestImage(2, 1, {0xFFFFFF00, 0xFFFFFFFF});
  const Vector3 at{0, 0, 1000};
  for (int mode : {1, 2, 3}) {
    // The picture before: a grey ground and a near red sphere in front of the billboard's
    // right half, its depth written.
    Kit::SetClearColor(60, 90, 120);
    Kit::ClearRenderTarget();
    Kit::EnableDepthWrite3D(1);
    scene_test::TestBlend() = Kit::Scene::BlendTint{0, 255, 255, 255, 255, 0};
    Emissive(0.8f, 0.1f, 0.1f);
    Kit::DrawSphere({75, -25, 500}, 20, 16, 0xFFFFFF, 0xFFFFFF, 1);
    const Vector3 sphere = Kit::ProjectWorldToScreen({75, -25, 500});
    const Vector3 clearPart = Kit::ProjectWorldToScreen({-100, 0, 1000});
    const Vector3 openPart = Kit::ProjectWorldToScreen({100, 60, 1000});
    Picture before = scene_test::Present();

    Kit::EnableDepthWrite3D(0);
    scene_test::TestBlend() = Kit::Scene::BlendTint{mode, 200, 255, 255, 255, 0};
    Kit::DrawBillboard(at, 0.5f, 0.5f, 400, 0, img, 1);
    Picture after = scene_test::Present();
    for (const Vector3& p : {sphere, clearPart}) {
      const auto a = after.At(int(p.x), int(p.y)), b = before.At(int(p.x), int(p.y));
      EXPECT_EQ(a.r, b.r) << "mode " << mode;
      EXPECT_EQ(a.g, b.g) << "mode " << mode;
      EXPECT_EQ(a.b, b.b) << "mode " << mode;
    }
    EXPECT_NE(after.At(int(openPart.x), int(openPart.y)).g, before.At(int(openPart.x), int(openPart.y)).g)
        << "mode " << mode << ": the opaque texel over the ground shows";
  }
}
