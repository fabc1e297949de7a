// 2D drawing on the offscreen screen target: blend modes, tint, the image draw calls,
// shapes, targets, screen copies and filters, read back from the presented picture.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/kit_modules.h"
#include "platform/image_codec.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "platform/text.h"
#include "state/shared_types.h"
#include "tests/platform/kit_fixture.h"
#include "tools/lib/image_files.h"

namespace {

// Colour read back from the presented picture, with each channel in 0..255.
struct Rgb {
  int r, g, b;
};

// Fixture shared by every test below. Several tests leave a blend mode, tint or target selected,
// so SetUp puts the kit's drawing state back to one baseline each time.
class DrawingTest : public KitTest {
 protected:
  // Filter 0, blend none at full strength and a white tint give untinted, unblended draws until a
  // test sets them itself. A white tint multiplies each channel by 1.
  void SetUp() override {
    KitTest::SetUp();
    Kit::SetTextureFilter(0);
    Kit::SetBlendMode(Kit::BLEND_NONE, 255);
    Kit::SetDrawTint(255, 255, 255);
  }

  // Flushing first sends any batched draws to GL. A GL error raised by a test's last draws is then
  // caught here, inside that test.
  void TearDown() override {
    Kit::FlushGraphicsBatch();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    KitTest::TearDown();
  }

  // Clears the screen to the colour.
  void Clear(int r, int g, int b) {
    Kit::SetClearColor(r, g, b);
    ASSERT_EQ(Kit::ClearRenderTarget(), 0);
  }

  // The presented pixel keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and the
  // masks drop anything above bit 23. For example, 0x00C83200 reads back as {200, 50, 0}.
  static Rgb At(int x, int y) {
    uint32_t p = Kit::TestDriver::PresentedPixel(x, y);
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
  }

  // The default tolerance of 2 absorbs rounding in the blend and filter maths. Each channel is
  // checked on its own, so a failure names the channel and the position.
  static void ExpectPixel(int x, int y, Rgb want, int tolerance = 2) {
    Rgb got = At(x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << "blue at " << x << "," << y;
  }

  // A handle of -1 means creation failed. The EXPECT records the failure but still returns -1, so
  // later calls run on the failed handle.
  static Kit::ObjectHandle Make(const Kit::RgbaImage& picture) {
    Kit::ObjectHandle h = Kit::CreateImageFromRgba(picture);
    EXPECT_NE(h, -1);
    return h;
  }

  // TempDir may lack a trailing slash, so one is added before the name.
  std::string TempPath(const std::string& name) {
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
  }
};

// Each case draws the same 8x8 solid (200, 50, 0) over a (100, 100, 100) background, ten pixels to
// the right of the last, and samples its centre. Worked: alpha 128 gives 200*0.5+100*0.5=150, 75
// and 50. Add 128 gives 100+100=200 and 100+25=125. Subtract 64 gives 100-50=50 and 100-12.5≈87.
TEST_F(DrawingTest, BlendModesOverAKnownBackground) {
  struct Case {
    int mode, strength;
    Rgb want;
  } cases[] = {
      {Kit::BLEND_NONE, 255, {200, 50, 0}},     {Kit::BLEND_NONE, 10, {200, 50, 0}},  // strength ignored
      {Kit::BLEND_ALPHA, 255, {200, 50, 0}},    {Kit::BLEND_ALPHA, 128, {150, 75, 50}},
      {Kit::BLEND_ALPHA, 0, {100, 100, 100}},   {Kit::BLEND_ALPHA, -40, {100, 100, 100}},  // clamped to 0
      {Kit::BLEND_ADD, 255, {255, 150, 100}},   {Kit::BLEND_ADD, 128, {200, 125, 100}},     // add brightens, clamps
      {Kit::BLEND_ADD, 1000, {255, 150, 100}},  {Kit::BLEND_SUBTRACT, 255, {0, 50, 100}},  // subtract darkens
      {Kit::BLEND_SUBTRACT, 128, {0, 75, 100}}, {Kit::BLEND_SUBTRACT, 64, {50, 87, 100}},
  };
  Kit::ObjectHandle solid = Make(TestImages::Solid(8, 8, 200, 50, 0));
  Clear(100, 100, 100);
  // All cases are drawn before one present, so each draw must keep its own blend mode even while
  // batched.
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(Kit::SetBlendMode(cases[i].mode, cases[i].strength), 0);
    ASSERT_EQ(Kit::DrawImage(static_cast<int>(i) * 10, 0, solid, 1), 0);
  }
  Kit::PresentFrame();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    ExpectPixel(static_cast<int>(i) * 10 + 4, 4, cases[i].want);
  }
  // Mode 4 is not accepted, so the call returns -1.
  EXPECT_EQ(Kit::SetBlendMode(4, 255), -1);
}

TEST_F(DrawingTest, PictureAlphaAndTheTransparentFlag) {
  Kit::ObjectHandle half = Make(TestImages::Solid(8, 8, 255, 255, 255, 128));
  Clear(0, 0, 0);
  Kit::DrawImage(0, 0, half, 1);   // blended by its own alpha even with blending off
  Kit::DrawImage(10, 0, half, 0);  // alpha ignored
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 128);
  // Worked: the picture's alpha 128 times strength 128 over black gives 255 * 128/255 * 128/255 ≈
  // 64.
  Kit::DrawImage(20, 0, half, 1);  // picture alpha times strength
  Kit::PresentFrame();
  ExpectPixel(4, 4, {128, 128, 128});
  ExpectPixel(14, 4, {255, 255, 255});
  ExpectPixel(24, 4, {64, 64, 64});
}

TEST_F(DrawingTest, TintMultipliesAndClamps) {
  Kit::ObjectHandle white = Make(TestImages::Solid(4, 4, 255, 255, 255));
  Clear(0, 0, 0);
  Kit::SetDrawTint(255, 128, 0);
  Kit::DrawImage(0, 0, white, 1);
  // Tint channels are clamped to 0..255, so this acts as (255, 0, 64). The rectangle after it
  // shows that the tint multiplies shape colours too: 200, 0 and 200*64/255 ≈ 50.
  Kit::SetDrawTint(300, -20, 64);
  Kit::DrawImage(10, 0, white, 1);
  Kit::DrawRectangle(20, 0, 24, 4, Kit::MakePackedColor(200, 200, 200), 1);
  Kit::PresentFrame();
  ExpectPixel(1, 1, {255, 128, 0});
  ExpectPixel(11, 1, {255, 0, 64});
  ExpectPixel(21, 1, {200, 0, 50});
}

// A 20x10 picture, left half red and right half blue, turned a quarter clockwise about
// its centre: red ends on top, blue below.
TEST_F(DrawingTest, QuarterTurnOfAnAsymmetricPicture) {
  // The solid fill makes every pixel red; columns 10..19 are then repainted blue.
  Kit::RgbaImage picture = TestImages::Solid(20, 10, 255, 0, 0);
  for (int y = 0; y < 10; ++y) {
    for (int x = 10; x < 20; ++x) TestImages::Put(picture, x, y, 0, 0, 255);
  }
  Kit::ObjectHandle h = Make(picture);
  Clear(0, 0, 0);
  // Rotated about its centre at (200, 200), the 20x10 picture becomes 10 wide and 20 high,
  // covering x 195..205 and y 190..210.
  ASSERT_EQ(Kit::DrawImageRotated(200, 200, 1.0, GAME_PI / 2, h, 1), 0);
  ASSERT_EQ(Kit::DrawImageRotatedAboutPoint(400, 200, 0, 0, 2.0, GAME_PI / 2, h, 1), 0);
  Kit::PresentFrame();
  ExpectPixel(200, 193, {255, 0, 0});
  ExpectPixel(200, 206, {0, 0, 255});
  ExpectPixel(190, 200, {0, 0, 0});  // the picture is now 10 wide
  ExpectPixel(210, 200, {0, 0, 0});
  // About its top-left corner at scale 2: the picture hangs down-left of (400, 200).
  ExpectPixel(390, 210, {255, 0, 0});
  ExpectPixel(390, 230, {0, 0, 255});
  ExpectPixel(405, 210, {0, 0, 0});
}

// The Quadrants picture is red top-left, green top-right, blue bottom-left and white bottom-right,
// as the samples in this and later tests bear out.
TEST_F(DrawingTest, MirroringAndSeparateScales) {
  Kit::RgbaImage picture = TestImages::Quadrants(20, 20);
  Kit::ObjectHandle h = Make(picture);
  Clear(0, 0, 0);
  Kit::DrawImageMirrored(0, 0, h, 1);
  Kit::DrawImageRotated(60, 10, 1.0, 0.0, h, 1, 0, 1);  // upside down
  // Scale 2 across and 0.5 down turns the 20x20 picture into 40x10 at (100, 0). Point (130, 7)
  // maps back to source (15, 14), in the white quadrant, and y 12 lies below the drawing.
  Kit::DrawImageRotatedScaledXY(100, 0, 0, 0, 2.0, 0.5, 0.0, h, 1);
  // The drawing spans x 160..200. So x 165 shows the source's right edge (green) and x 195 its
  // left edge (red).
  Kit::DrawImageStretched(200, 0, 160, 20, h, 1);  // x2 < x1 mirrors
  Kit::PresentFrame();
  ExpectPixel(5, 5, {0, 255, 0});  // green was top-right
  ExpectPixel(15, 5, {255, 0, 0});
  ExpectPixel(15, 15, {0, 0, 255});
  ExpectPixel(55, 5, {0, 0, 255});  // blue was bottom-left
  ExpectPixel(55, 15, {255, 0, 0});
  ExpectPixel(110, 2, {255, 0, 0});  // 40 wide, 10 high
  ExpectPixel(130, 7, {255, 255, 255});
  ExpectPixel(130, 12, {0, 0, 0});
  ExpectPixel(165, 5, {0, 255, 0});
  ExpectPixel(195, 5, {255, 0, 0});
}

TEST_F(DrawingTest, RegionAndSubImage) {
  Kit::ObjectHandle h = Make(TestImages::Quadrants(20, 20));
  // The arguments are x, y, width, height and then the source, as the 10x10 size check below
  // confirms.
  Kit::ObjectHandle sub = Kit::CreateSubImage(10, 10, 10, 10, h);  // the white quadrant
  ASSERT_NE(sub, -1);
  int w = 0, ht = 0;
  ASSERT_EQ(Kit::QueryImageSize(sub, &w, &ht), 0);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(ht, 10);
  // 15 + 10 = 25 passes the 20-pixel width, so the call fails rather than clipping.
  EXPECT_EQ(Kit::CreateSubImage(15, 0, 10, 10, h), -1);  // reaches outside
  Clear(0, 0, 0);
  // Draws the 10x10 source area that starts at (10, 0) onto screen (0, 0). Pixel (12, 5) stays
  // black, so nothing past the region is drawn.
  Kit::DrawImageRegion(0, 0, 10, 0, 10, 10, h, 1);  // the green quadrant
  ASSERT_EQ(Kit::ReleaseHandle(h), 0);              // the sub-image keeps the pixels
  Kit::DrawImage(40, 0, sub, 1);
  // Rotated draws are centred on the given point, so the 10x10 sub-image at (75, 5) covers 70..80
  // and 0..10.
  Kit::DrawImageRotated(75, 5, 1.0, 0.0, sub, 1);
  Kit::PresentFrame();
  ExpectPixel(5, 5, {0, 255, 0});
  ExpectPixel(12, 5, {0, 0, 0});
  ExpectPixel(45, 5, {255, 255, 255});
  ExpectPixel(51, 5, {0, 0, 0});
  ExpectPixel(75, 5, {255, 255, 255});
}

TEST_F(DrawingTest, RadialGaugeAtAQuarter) {
  Kit::ObjectHandle h = Make(TestImages::Solid(40, 40, 255, 255, 255));
  Clear(0, 0, 0);
  // A quarter of the gauge, from its default start, lights only the top-right quadrant of the
  // 40x40 picture around (300, 300).
  ASSERT_EQ(Kit::DrawRadialGauge(300, 300, 25.0, h), 0);
  // From 50 % to 75 %, mirrored left-right: bottom-right becomes bottom-left... only the
  // bottom-left quadrant, drawn at twice the size.
  ASSERT_EQ(Kit::DrawRadialGauge(500, 300, 75.0, h, 50.0, 2.0), 0);
  Kit::PresentFrame();
  ExpectPixel(310, 290, {255, 255, 255});  // top-right quadrant
  ExpectPixel(318, 283, {255, 255, 255});
  ExpectPixel(290, 290, {0, 0, 0});
  ExpectPixel(310, 310, {0, 0, 0});
  ExpectPixel(290, 310, {0, 0, 0});
  ExpectPixel(470, 330, {255, 255, 255});  // bottom-left, reaching 40 out
  ExpectPixel(530, 330, {0, 0, 0});
  ExpectPixel(470, 270, {0, 0, 0});
}

TEST_F(DrawingTest, ShapesCoverTheirPixels) {
  Clear(0, 0, 0);
  uint32_t white = Kit::MakePackedColor(255, 255, 255);
  // Rectangles run from corner (x1, y1) to (x2, y2), so this one fills pixels 10..19 in both
  // directions.
  Kit::DrawRectangle(10, 10, 20, 20, white, 1);
  Kit::DrawRectangle(30, 10, 40, 20, white, 0);
  Kit::DrawLineSegment(50, 10, 60, 10, white);
  // The triangle's corners are (100, 10), (120, 10) and (100, 30); the sample (118, 28) lies past
  // its slanted edge.
  Kit::DrawScreenTriangle(100, 10, 120, 10, 100, 30, white, 1);
  Kit::DrawRectangleSubpixel(130.0f, 10.0f, 140.0f, 20.0f, white, 1);
  Kit::PresentFrame();
  ExpectPixel(10, 10, {255, 255, 255});
  ExpectPixel(19, 19, {255, 255, 255});
  ExpectPixel(20, 20, {0, 0, 0});  // right and bottom exclusive
  ExpectPixel(30, 15, {255, 255, 255});
  ExpectPixel(39, 15, {255, 255, 255});
  ExpectPixel(35, 15, {0, 0, 0});  // outline only
  ExpectPixel(50, 10, {255, 255, 255});
  ExpectPixel(59, 10, {255, 255, 255});
  ExpectPixel(55, 11, {0, 0, 0});
  ExpectPixel(103, 13, {255, 255, 255});
  ExpectPixel(118, 28, {0, 0, 0});
  ExpectPixel(135, 15, {255, 255, 255});
}

TEST_F(DrawingTest, CopyScreenToImageAfterAPresent) {
  Clear(0, 0, 0);
  Kit::DrawRectangle(100, 100, 200, 150, Kit::MakePackedColor(255, 0, 0), 1);
  Kit::DrawRectangle(100, 150, 200, 200, Kit::MakePackedColor(0, 0, 255), 1);
  Kit::PresentFrame();
  // 1280x720 is the whole screen. Each copy reads the picture that was just presented.
  Kit::ObjectHandle snap = Kit::CreateBlankImage(1280, 720);
  ASSERT_NE(snap, -1);
  ASSERT_EQ(Kit::CopyScreenToImage(0, 0, 1280, 720, snap), 0);
  Kit::ObjectHandle part = Kit::CreateBlankImage(100, 100);
  // The last two arguments are corners, not a size: 100..200 in each direction fills the 100x100
  // image.
  ASSERT_EQ(Kit::CopyScreenToImage(100, 100, 200, 200, part), 0);
  Kit::ObjectHandle blurred = Kit::CreateBlankImage(1280, 720);
  ASSERT_EQ(Kit::CopyScreenToImage(0, 0, 1280, 720, blurred), 0);
  ASSERT_EQ(Kit::FilterImage(blurred, Kit::IMAGE_FILTER_GAUSSIAN, 16, 1400), 0);  // in place
  Clear(0, 80, 0);
  // Source origin (100, 100) of the full copy is the top of the red rectangle. Red at the top
  // therefore shows the copy is not flipped.
  Kit::DrawImageRegion(0, 0, 100, 100, 100, 100, snap, 0);
  Kit::DrawImage(200, 0, part, 0);
  Kit::DrawImageRegion(400, 0, 100, 100, 100, 100, blurred, 0);
  Kit::PresentFrame();
  ExpectPixel(50, 20, {255, 0, 0});  // upright: red above blue
  ExpectPixel(50, 80, {0, 0, 255});
  ExpectPixel(250, 20, {255, 0, 0});
  ExpectPixel(250, 80, {0, 0, 255});
  // Nothing was drawn between the two copies (x 100..200), so the clear colour shows there.
  ExpectPixel(150, 50, {0, 80, 0});
  // Blurred, still upright; the edges soften.
  EXPECT_GT(At(450, 25).r, 150);
  EXPECT_LT(At(450, 25).b, 60);
  EXPECT_GT(At(450, 75).b, 150);
  EXPECT_LT(At(450, 75).r, 60);
  Rgb edge = At(450, 50);
  EXPECT_GT(edge.r, 40);
  EXPECT_GT(edge.b, 40);
  // Screen (100, 100) was the red rectangle's corner, with black around it, so the blur pulls its
  // red below 200.
  Rgb corner = At(400, 0);
  EXPECT_LT(corner.r, 200);
}

TEST_F(DrawingTest, RenderTargetSwitching) {
  Kit::ObjectHandle target = Kit::CreateRenderTarget(64, 32);
  ASSERT_NE(target, -1);
  Kit::ObjectHandle plain = Kit::CreateBlankImage(8, 8);
  // Only handles from CreateRenderTarget can be selected; a blank image and -1 are both refused.
  EXPECT_EQ(Kit::SelectRenderTarget(plain), -1);  // not a render target
  EXPECT_EQ(Kit::SelectRenderTarget(-1), -1);
  ASSERT_EQ(Kit::SelectRenderTarget(target), 0);
  EXPECT_EQ(Kit::CurrentTargetWidth(), 64);
  Kit::SetClearColor(0, 0, 255);
  Kit::ClearRenderTarget();
  Kit::DrawRectangle(0, 0, 16, 8, Kit::MakePackedColor(255, 0, 0), 1);
  // -2 selects the screen again, and CurrentTargetHandle reports the same value later.
  ASSERT_EQ(Kit::SelectRenderTarget(-2), 0);
  Clear(0, 0, 0);
  Kit::DrawImage(10, 10, target, 0);
  // Centred at (200, 100), the 64x32 target covers 168..232 by 84..116. So (170, 85) reads target
  // pixel (2, 1), inside the red rectangle.
  Kit::DrawImageRotated(200, 100, 1.0, 0.0, target, 0);
  Kit::PresentFrame();
  ExpectPixel(12, 12, {255, 0, 0});  // the target's top-left stays top-left
  ExpectPixel(12, 30, {0, 0, 255});
  // (70, 40) is target pixel (60, 30), still blue. (75, 45) lies past the target's 64x32 extent.
  ExpectPixel(70, 40, {0, 0, 255});
  ExpectPixel(75, 45, {0, 0, 0});
  ExpectPixel(170, 85, {255, 0, 0});

  // Releasing the selected target falls back to the screen.
  ASSERT_EQ(Kit::SelectRenderTarget(target), 0);
  ASSERT_EQ(Kit::ReleaseHandle(target), 0);
  EXPECT_EQ(Kit::CurrentTargetHandle(), -2);
  Clear(9, 9, 9);
  Kit::PresentFrame();
  ExpectPixel(640, 360, {9, 9, 9});
}

TEST_F(DrawingTest, BlurAndBrightClipFilters) {
  // Left half black, right half white, one mid-grey pixel.
  Kit::RgbaImage picture = TestImages::Solid(32, 8, 0, 0, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 16; x < 32; ++x) TestImages::Put(picture, x, y, 255, 255, 255);
  }
  TestImages::Put(picture, 2, 2, 200, 200, 200);
  Kit::ObjectHandle source = Make(picture);
  Kit::ObjectHandle blurred = Kit::CreateBlankImage(32, 8);
  // Filtering into another image leaves source unchanged, so each later filter starts from the
  // same picture.
  ASSERT_EQ(Kit::FilterImageInto(source, blurred, Kit::IMAGE_FILTER_GAUSSIAN, 8, 200), 0);
  Kit::RgbaImage out;
  // ReadImagePixels copies the image into out. Pixel(x, y) gives four channels: index 0 is red and
  // index 3 is alpha, as the checks use them.
  ASSERT_TRUE(Kit::ReadImagePixels(blurred, out));
  EXPECT_GT(out.Pixel(15, 4)[0], 40);   // the edge spreads
  EXPECT_LT(out.Pixel(16, 4)[0], 215);
  EXPECT_EQ(out.Pixel(31, 4)[0], 255);  // far from the edge nothing changes
  EXPECT_LT(out.Pixel(2, 2)[0], 100);   // the lone pixel spreads out

  Kit::ObjectHandle clipped = Kit::CreateBlankImage(32, 8);
  ASSERT_EQ(Kit::FilterImageInto(source, clipped, Kit::IMAGE_FILTER_BRIGHT_CLIP, Kit::IMAGE_COMPARE_GREATER, 230, 1,
                                 Kit::MakePackedColor(0, 0, 0), 255),
            0);
  ASSERT_TRUE(Kit::ReadImagePixels(clipped, out));
  EXPECT_EQ(out.Pixel(20, 4)[0], 0);    // white was brighter than 230: filled black
  EXPECT_EQ(out.Pixel(20, 4)[3], 255);
  EXPECT_EQ(out.Pixel(2, 2)[0], 200);   // 200 stays
  EXPECT_EQ(out.Pixel(0, 0)[0], 0);

  Kit::ObjectHandle small = Kit::CreateBlankImage(8, 2);
  // A factor of 4 turns each 4x4 block into one pixel, so 32x8 becomes 8x2. Block (0, 0) holds the
  // lone 200 pixel among 15 black ones. Block (5, 1) covers x 20..23, all white.
  ASSERT_EQ(Kit::FilterImageInto(source, small, Kit::IMAGE_FILTER_DOWNSCALE, 4), 0);
  ASSERT_TRUE(Kit::ReadImagePixels(small, out));
  EXPECT_EQ(out.width, 8);
  EXPECT_NEAR(out.Pixel(0, 0)[0], 13, 1);  // 200 / 16
  EXPECT_EQ(out.Pixel(5, 1)[0], 255);

  // Monochrome in place with a warm tint: a pure red pixel becomes a tinted grey.
  Kit::ObjectHandle red = Make(TestImages::Solid(2, 2, 255, 0, 0));
  ASSERT_EQ(Kit::FilterImage(red, Kit::IMAGE_FILTER_MONOCHROME, -60, 7), 0);
  ASSERT_TRUE(Kit::ReadImagePixels(red, out));
  EXPECT_NEAR(out.Pixel(0, 0)[0], 86, 1);  // Y 76 + 1.402 * 7
  EXPECT_NEAR(out.Pixel(0, 0)[1], 92, 1);
  EXPECT_NEAR(out.Pixel(0, 0)[2], 0, 1);

  // An invalid handle and an unknown filter number both return -1.
  EXPECT_EQ(Kit::FilterImage(-1, Kit::IMAGE_FILTER_GAUSSIAN, 16, 1400), -1);
  EXPECT_EQ(Kit::FilterImage(red, 9), -1);
}

TEST_F(DrawingTest, FailedHandlesDrawNothingAndQueriesFail) {
  std::string log = TempPath("drawing_failed.log");
  // The log is removed first, so the line count covers only this test's loads.
  std::remove(log.c_str());
  Kit::SetLogPath(log);
  std::string bad = TempPath("broken.png");
  std::vector<uint8_t> png = TestImages::EncodePng(TestImages::Solid(8, 8, 1, 2, 3));
  // Dropping the last 20 bytes leaves a truncated PNG that must fail to load.
  png.resize(png.size() - 20);
  ASSERT_TRUE(TestImages::WriteFile(bad, png));
  EXPECT_EQ(Kit::LoadImageFile(bad.c_str(), 0), -1);
  EXPECT_EQ(Kit::LoadImageFile(TempPath("missing.png").c_str(), 0), -1);
  // An empty path stops logging, so the whole file can be read back.
  Kit::SetLogPath("");
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 2);  // one line per failed load

  Clear(7, 7, 7);
  int w = 5, h = 5;
  // A failed query leaves its outputs untouched, so w keeps its 5.
  EXPECT_EQ(Kit::QueryImageSize(-1, &w, &h), -1);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(Kit::DrawImage(0, 0, -1, 1), -1);
  EXPECT_EQ(Kit::DrawImageRotated(10, 10, 1.0, 0.0, -1, 1), -1);
  EXPECT_EQ(Kit::DrawRadialGauge(10, 10, 50.0, -1), -1);
  EXPECT_EQ(Kit::CreateSubImage(0, 0, 1, 1, -1), -1);
  EXPECT_EQ(Kit::ReleaseHandle(-1), -1);
  Kit::ObjectHandle stale = Make(TestImages::Solid(4, 4, 255, 255, 255));
  // Once released, the stale handle is refused both by a draw and by a second release.
  Kit::ReleaseHandle(stale);
  EXPECT_EQ(Kit::DrawImage(0, 0, stale, 1), -1);
  EXPECT_EQ(Kit::ReleaseHandle(stale), -1);
  Kit::PresentFrame();
  // None of the refused draws reached the screen, so it keeps the clear colour.
  ExpectPixel(2, 2, {7, 7, 7});
}

TEST_F(DrawingTest, LoadedFilesDrawAndReleaseAllKeepsTheScreen) {
  Kit::RgbaImage quads = TestImages::Quadrants(16, 16);
  std::string png = TempPath("quads.png"), jpg = TempPath("solid.jpg"), bmp = TempPath("quads.bmp");
  ASSERT_TRUE(TestImages::WriteFile(png, TestImages::EncodePng(quads)));
  ASSERT_TRUE(TestImages::WriteFile(jpg, TestImages::EncodeJpeg(TestImages::Solid(16, 16, 30, 160, 220))));
  ASSERT_TRUE(TestImages::WriteFile(bmp, TestImages::EncodeBmp(quads)));
  Kit::ObjectHandle a = Kit::LoadImageFile(png.c_str());
  Kit::ObjectHandle b = Kit::LoadImageFile(jpg.c_str());
  Kit::ObjectHandle c = Kit::LoadImageFile(bmp.c_str());
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  ASSERT_NE(c, -1);
  Kit::ObjectHandle target = Kit::CreateRenderTarget(32, 32);
  Clear(0, 0, 0);
  Kit::DrawImage(0, 0, a, 1);
  Kit::DrawImage(20, 0, b, 1);
  Kit::DrawImage(40, 0, c, 1);
  Kit::PresentFrame();
  ExpectPixel(12, 12, {255, 255, 255});
  ExpectPixel(3, 3, {255, 0, 0});
  // JPEG is lossy, so the solid colour is checked with tolerance 4.
  ExpectPixel(28, 8, {30, 160, 220}, 4);
  ExpectPixel(52, 3, {0, 255, 0});

  ASSERT_EQ(Kit::SelectRenderTarget(target), 0);
  // Releasing every image while a target is selected also ends that target, and drawing returns to
  // the screen (-2). The clear and the rectangle below must therefore show in the presented
  // picture.
  ASSERT_EQ(Kit::ReleaseAllImages(), 0);
  EXPECT_EQ(Kit::CurrentTargetHandle(), -2);
  int w = 0, h = 0;
  EXPECT_EQ(Kit::QueryImageSize(a, &w, &h), -1);
  EXPECT_EQ(Kit::DrawImage(0, 0, a, 1), -1);
  Clear(0, 0, 0);
  Kit::DrawRectangle(0, 0, 4, 4, Kit::MakePackedColor(0, 255, 0), 1);
  Kit::PresentFrame();
  ExpectPixel(1, 1, {0, 255, 0});
  // New images still work after the release.
  Kit::ObjectHandle again = Kit::LoadImageFile(png.c_str());
  EXPECT_NE(again, -1);
}

TEST_F(DrawingTest, BackgroundLoadsCountAsPendingAndDrawWhenDone) {
  std::string good = TempPath("bg.png"), bad = TempPath("bg_bad.png");
  ASSERT_TRUE(TestImages::WriteFile(good, TestImages::EncodePng(TestImages::Solid(8, 8, 0, 200, 0))));
  // Seven bytes that cannot decode as a whole picture.
  ASSERT_TRUE(TestImages::WriteFile(bad, {0x89, 'P', 'N', 'G', 1, 2, 3}));
  // While background loading is on, LoadImageFile hands back a handle at once and decodes later.
  // That is why the bad file still gets a handle.
  Kit::SetBackgroundLoading(1);
  Kit::ObjectHandle g = Kit::LoadImageFile(good.c_str());
  Kit::ObjectHandle b = Kit::LoadImageFile(bad.c_str());
  Kit::ObjectHandle gone = Kit::LoadImageFile(good.c_str());
  Kit::SetBackgroundLoading(0);
  ASSERT_NE(g, -1);
  ASSERT_NE(b, -1);  // the fault shows once the decoding has run
  EXPECT_GE(Kit::CountPendingLoads(), 0);
  Kit::ReleaseHandle(gone);  // released while loading: the late result is dropped
  // Blocks until every queued load has run; after that, no loads remain pending.
  Kit::WaitForPendingLoads();
  EXPECT_EQ(Kit::CountPendingLoads(), 0);
  int w = 0, h = 0;
  ASSERT_EQ(Kit::QueryImageSize(g, &w, &h), 0);
  EXPECT_EQ(w, 8);
  // The failed background load keeps its handle but reports no size. Drawing it returns 0 and
  // draws nothing.
  EXPECT_EQ(Kit::QueryImageSize(b, &w, &h), -1);
  Clear(0, 0, 0);
  Kit::DrawImage(0, 0, g, 1);
  EXPECT_EQ(Kit::DrawImage(10, 0, b, 1), 0);  // a failed load draws nothing
  Kit::PresentFrame();
  ExpectPixel(3, 3, {0, 200, 0});
  ExpectPixel(13, 3, {0, 0, 0});
}

TEST_F(DrawingTest, DeferredImagesFromALoaderThread) {
  Kit::ObjectHandle h = -1;
  // The job runs on a loader thread and writes h by reference. h is read only after
  // WaitForPendingLoads returns.
  Kit::SubmitLoadJob([&h] {
    Kit::RgbaImage colour = TestImages::Solid(4, 4, 255, 255, 255);
    Kit::RgbaImage alpha = TestImages::Solid(4, 4, 0, 0, 0);
    // The black alpha picture sets each pixel's alpha to 0, while the colour picture keeps red,
    // green and blue at 255.
    h = Kit::CreateImageFromRgbaDeferred(colour, &alpha);
  });
  Kit::WaitForPendingLoads();
  ASSERT_NE(h, -1);
  int w = 0, ht = 0;
  ASSERT_EQ(Kit::QueryImageSize(h, &w, &ht), 0);
  Kit::RgbaImage out;
  ASSERT_TRUE(Kit::ReadImagePixels(h, out));
  EXPECT_EQ(out.Pixel(1, 1)[3], 0);  // the alpha picture took effect
  EXPECT_EQ(out.Pixel(1, 1)[0], 255);
}

TEST_F(DrawingTest, SpritesAreBatched) {
  Kit::ObjectHandle h = Make(TestImages::Solid(4, 4, 255, 255, 255));
  Kit::ObjectHandle other = Make(TestImages::Solid(4, 4, 0, 0, 255));
  Clear(0, 0, 0);
  Kit::FlushGraphicsBatch();
  // The counter is cumulative, so only the difference across each flush is checked.
  int before = Kit::SpriteBatchDrawCount();
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 200);
  for (int i = 0; i < 500; ++i) {
    // 500 rotated draws of one texture in one blend mode, with only the strength changing, plus
    // one rectangle, must fit in at most two batch draws.
    Kit::DrawImageRotated(i % 1280, (i / 100) * 10, 1.0, i * 0.1, h, 1);
    Kit::SetBlendMode(Kit::BLEND_ALPHA, i % 256);  // strength alone does not break a batch
  }
  Kit::DrawRectangle(0, 700, 10, 710, Kit::MakePackedColor(1, 2, 3), 1);
  Kit::FlushGraphicsBatch();
  EXPECT_LE(Kit::SpriteBatchDrawCount() - before, 2);
  before = Kit::SpriteBatchDrawCount();
  Kit::DrawImage(0, 0, h, 1);
  Kit::DrawImage(0, 0, other, 1);
  Kit::SetBlendMode(Kit::BLEND_ADD, 255);
  Kit::DrawImage(0, 0, other, 1);
  Kit::FlushGraphicsBatch();
  EXPECT_EQ(Kit::SpriteBatchDrawCount() - before, 3);  // texture, then blend mode changed
}

}  // namespace

namespace {

// Serves one in-memory file to the kit's loaders.
std::vector<uint8_t> servedFile;
// Ignores the requested path and hands every load a copy of servedFile. It always reports success,
// so any failure comes from decoding alone.
bool ServeFromMemory(const char*, std::vector<uint8_t>& out) {
  out = servedFile;
  return true;
}

TEST_F(DrawingTest, MutatedFilesLoadAsAPictureOrFail) {
  std::string log = TempPath("mutations.log");
  Kit::SetLogPath(log);
  Kit::SetAssetFileReader(ServeFromMemory);
  Kit::RgbaImage source = TestImages::Quadrants(20, 12);
  const std::vector<uint8_t> seeds[] = {TestImages::EncodePng(source), TestImages::EncodeJpeg(source, 85)};
  // A fixed seed gives the same mutations on every run, so a failure can be reproduced.
  std::mt19937 rng(77);
  int loaded = 0, failed = 0;
  for (const auto& seed : seeds) {
    for (int round = 0; round < 150; ++round) {
      servedFile = seed;
      // Each round makes 1 to 6 edits. One edit in five cuts the file at a random offset, keeping
      // at least one byte so the next rng() % size stays defined. The rest XOR a byte with 1..255,
      // so that byte always changes.
      for (int e = 0, n = 1 + static_cast<int>(rng() % 6); e < n; ++e) {
        size_t at = rng() % servedFile.size();
        if (rng() % 5 == 0) {
          servedFile.resize(std::max<size_t>(at, 1));
        } else {
          servedFile[at] ^= static_cast<uint8_t>(1 + rng() % 255);
        }
      }
      // The path only reaches ServeFromMemory, which ignores it.
      Kit::ObjectHandle h = Kit::LoadImageFile("Vyk/img/mutated.png");
      if (h == -1) {
        ++failed;
        continue;
      }
      ++loaded;
      int w = 0, ht = 0;
      ASSERT_EQ(Kit::QueryImageSize(h, &w, &ht), 0);
      ASSERT_GT(w, 0);
      Kit::DrawImage(0, 0, h, 1);
      // Each loaded image is released, so images do not pile up over the 300 rounds.
      Kit::ReleaseHandle(h);
    }
  }
  // Restores the default reader and stops logging before the log is read back.
  Kit::SetAssetFileReader(nullptr);
  Kit::SetLogPath("");
  EXPECT_GT(loaded, 0);
  EXPECT_GT(failed, 0);
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, failed);  // one log line per failed load
}

TEST_F(DrawingTest, ImagesMadeAndReleasedOnALoaderThread) {
  Kit::ObjectHandle made = -1, released = -1;
  int releaseResult = 1;
  Kit::ObjectHandle early = Make(TestImages::Solid(4, 4, 1, 1, 1));
  Kit::SubmitLoadJob([&] {
    made = Kit::CreateImageFromRgba(TestImages::Solid(4, 4, 0, 255, 0));  // queues the upload
    // The release made on the loader thread takes effect at once: after the wait, the main
    // thread's draw refuses the handle.
    releaseResult = Kit::ReleaseHandle(early);
    released = early;
  });
  Kit::WaitForPendingLoads();
  EXPECT_EQ(releaseResult, 0);
  EXPECT_EQ(Kit::DrawImage(0, 0, released, 1), -1);
  Clear(0, 0, 0);
  // The upload queued on the loader thread has taken effect by this draw on the main thread.
  ASSERT_EQ(Kit::DrawImage(0, 0, made, 1), 0);
  Kit::PresentFrame();
  ExpectPixel(2, 2, {0, 255, 0});
}

}  // namespace

namespace {

TEST_F(DrawingTest, TheKitStartsAgainAfterAShutdown) {
  Kit::ObjectHandle before = Make(TestImages::Solid(4, 4, 255, 0, 0));
  Kit::ObjectHandle target = Kit::CreateRenderTarget(16, 16);
  ASSERT_EQ(Kit::SelectRenderTarget(target), 0);
  // This image is left unreleased, so shutdown must end it along with the named ones.
  Kit::CreateImageFromRgba(TestImages::Solid(2, 2, 1, 1, 1));
  EXPECT_EQ(Kit::DrawImage(0, 0, target, 1), -1);  // a target cannot draw into itself
  // Shutdown runs with a render target selected and images still alive. InitializeKit must then
  // give a fresh kit with the screen selected.
  ASSERT_EQ(Kit::ShutdownKit(), 0);
  ASSERT_EQ(Kit::InitializeKit(), 0);
  EXPECT_EQ(Kit::DrawImage(0, 0, before, 1), -1);  // images ended with the kit
  EXPECT_EQ(Kit::CurrentTargetHandle(), -2);
  Kit::ObjectHandle after = Make(TestImages::Solid(4, 4, 0, 255, 0));
  Kit::ObjectHandle blank = Kit::CreateBlankImage(8, 8);
  Clear(0, 0, 0);
  Kit::DrawImage(0, 0, after, 1);
  Kit::PresentFrame();
  ASSERT_EQ(Kit::CopyScreenToImage(0, 0, 8, 8, blank), 0);
  // Monochrome with both tint values 0 turns the copied pure green into plain grey: 0.587 * 255 ≈
  // 150.
  ASSERT_EQ(Kit::FilterImage(blank, Kit::IMAGE_FILTER_MONOCHROME, 0, 0), 0);
  Kit::DrawImage(20, 0, blank, 0);
  ASSERT_EQ(Kit::DrawFormattedText(100, 100, Kit::MakePackedColor(255, 255, 255), "RESTART %d", 2), 0);
  Kit::PresentFrame();
  ExpectPixel(1, 1, {0, 255, 0});
  ExpectPixel(21, 1, {150, 150, 150});  // grey of pure green
  // One read of the picture for the text's area (a read per pixel takes minutes).
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
  int lit = 0;
  for (int y = 100; y < 130; ++y) {
    // Pixels are four bytes each, row by row, so (y*w + x)*4 is a pixel's red byte. Every pixel in
    // 100..250 by 100..130 with red above 128 counts as lit.
    for (int x = 100; x < 250; ++x) lit += rgba[(static_cast<size_t>(y) * w + x) * 4] > 128;
  }
  EXPECT_GT(lit, 30);  // the glyph atlas was made anew
}

}  // namespace
