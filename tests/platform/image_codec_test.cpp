// Decoding of the four picture formats, their faults, and the pixel services.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/image_codec.h"
#include "tools/lib/image_files.h"

namespace {

using Kit::RgbaImage;

// A small picture with distinct colours in every corner and some alpha.
RgbaImage Sample() {
  // Pixel (0,0) is opaque and pixel (5,3), the bottom-right corner of the 6x4 picture, has alpha
  // 128, so a format that keeps alpha must carry a partial value exactly.
  RgbaImage p = TestImages::Quadrants(6, 4);
  TestImages::Put(p, 0, 0, 10, 20, 30, 255);
  TestImages::Put(p, 5, 3, 200, 100, 50, 128);
  return p;
}

// The ASSERTs end only this helper on a size mismatch, not the calling test. With the default
// tolerance of 0 every compared channel must match exactly.
void ExpectSamePixels(const RgbaImage& a, const RgbaImage& b, bool compareAlpha, int tolerance = 0) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      // With compareAlpha false only red, green and blue are compared, because formats without
      // alpha cannot reproduce the 128 at (5,3).
      for (int c = 0; c < (compareAlpha ? 4 : 3); ++c) {
        EXPECT_NEAR(a.Pixel(x, y)[c], b.Pixel(x, y)[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
      }
    }
  }
}

// One encoder and the format it must be detected as. keepsAlpha decides whether alpha is compared
// and, when false, requires the decoded picture to classify as opaque.
struct LosslessCase {
  const char* name;
  std::function<std::vector<uint8_t>(const RgbaImage&)> encode;
  Kit::ImageFileFormat format;
  bool keepsAlpha;
};

TEST(ImageCodec, LosslessFormatsDecodeEveryPixelInPlace) {
  // The BMP cases cover both row orders, 32-bit bit fields and an 8-bit palette; the TGA cases
  // cover raw data and run-length data with a top origin.
  const LosslessCase cases[] = {
      {"png", TestImages::EncodePng, Kit::IMAGE_FORMAT_PNG, true},
      {"bmp24 bottom-up", [](const RgbaImage& p) { return TestImages::EncodeBmp(p, 24, false); },
       Kit::IMAGE_FORMAT_BMP, false},
      {"bmp24 top-down", [](const RgbaImage& p) { return TestImages::EncodeBmp(p, 24, true); },
       Kit::IMAGE_FORMAT_BMP, false},
      {"bmp32 bit fields", [](const RgbaImage& p) { return TestImages::EncodeBmp(p, 32, false); },
       Kit::IMAGE_FORMAT_BMP, true},
      {"bmp8 palette", TestImages::EncodeBmpPalette, Kit::IMAGE_FORMAT_BMP, false},
      {"tga raw", [](const RgbaImage& p) { return TestImages::EncodeTga(p, false); }, Kit::IMAGE_FORMAT_TGA, true},
      {"tga rle top origin", [](const RgbaImage& p) { return TestImages::EncodeTga(p, true, true); },
       Kit::IMAGE_FORMAT_TGA, true},
  };
  RgbaImage source = Sample();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = c.encode(source);
    // The format must be detected from the bytes alone, before any decoding.
    EXPECT_EQ(Kit::DetectImageFormat(bytes.data(), bytes.size()), c.format);
    RgbaImage decoded;
    std::string error;
    // On failure the decoder's reason is printed with the assertion.
    ASSERT_TRUE(Kit::DecodeImageMemory(bytes.data(), bytes.size(), decoded, &error)) << error;
    ExpectSamePixels(source, decoded, c.keepsAlpha);
    if (!c.keepsAlpha) {
      // A format without alpha must decode fully opaque even though the source has alpha 128 at
      // (5,3).
      EXPECT_EQ(Kit::ClassifyImageAlpha(decoded), Kit::ALPHA_OPAQUE);
    }
  }
}

TEST(ImageCodec, JpegDecodesCloseToTheSourceAndOpaque) {
  // Left half is one colour and right half another, split at x = 16; the checked pixels (4,8) and
  // (28,8) are each 12 columns from that edge.
  RgbaImage source = TestImages::Solid(32, 16, 200, 40, 90);
  for (int x = 16; x < 32; ++x) {
    for (int y = 0; y < 16; ++y) TestImages::Put(source, x, y, 20, 220, 60);
  }
  // Both JPEG encodings must decode to the same size and near colours.
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    std::vector<uint8_t> bytes = TestImages::EncodeJpeg(source, 95, progressive);
    RgbaImage decoded;
    ASSERT_TRUE(Kit::DecodeImageMemory(bytes.data(), bytes.size(), decoded));
    ASSERT_EQ(decoded.width, 32);
    ASSERT_EQ(decoded.height, 16);
    // Away from the colour edge the block coder keeps the colour within a few levels.
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(decoded.Pixel(4, 8)[c], source.Pixel(4, 8)[c], 6);
      EXPECT_NEAR(decoded.Pixel(28, 8)[c], source.Pixel(28, 8)[c], 6);
    }
    EXPECT_EQ(Kit::ClassifyImageAlpha(decoded), Kit::ALPHA_OPAQUE);
  }
}

TEST(ImageCodec, DamagedFilesFailWithAReasonAndAnEmptyPicture) {
  RgbaImage source = Sample();
  std::vector<uint8_t> png = TestImages::EncodePng(source);
  std::vector<uint8_t> jpeg = TestImages::EncodeJpeg(TestImages::Solid(16, 16, 1, 2, 3));
  std::vector<uint8_t> bmp = TestImages::EncodeBmp(source, 24);
  std::vector<uint8_t> tga = TestImages::EncodeTga(source, true);
  // The vector is taken by value, so each cut leaves the original encoding intact for the other
  // cases.
  auto cut = [](std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
  };
  std::vector<uint8_t> hugeBmp = bmp;
  hugeBmp[18] = 0xFF;  // width 0x7FFF00xx: far beyond any real picture
  hugeBmp[21] = 0x7F;
  std::vector<uint8_t> pngBadCrc = png;
  pngBadCrc[29] ^= 0xFF;  // inside the header chunk's CRC
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"png signature only", cut(png, 8)},
      {"png cut in the data", cut(png, png.size() / 2)},
      {"png header crc", pngBadCrc},
      {"jpeg cut after the header", cut(jpeg, 200)},
      {"jpeg markers only", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"bmp cut in the pixels", cut(bmp, bmp.size() - 10)},
      {"bmp huge size", hugeBmp},
      {"tga cut in a run", cut(tga, tga.size() - 3)},
      // True colour at 8 bits a pixel: three channels must not be read from one byte.
      {"tga true colour at 8 bits", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts as a non-empty 2x2 picture, so the checks below prove a failing decode
    // clears it rather than leaving it untouched.
    RgbaImage out = TestImages::Solid(2, 2, 1, 1, 1);
    std::string error;
    // Every case must fail, leave no pixels and no size, and give a non-empty reason.
    EXPECT_FALSE(Kit::DecodeImageMemory(c.bytes.data(), c.bytes.size(), out, &error));
    EXPECT_TRUE(out.Empty());
    EXPECT_TRUE(out.pixels.empty());
    EXPECT_FALSE(error.empty());
  }
}

// Seeded mutations: every damaged file decodes to a whole picture or fails; the
// sanitizers watch for reads and writes out of bounds.
TEST(ImageCodec, MutatedPngAndJpegNeverCrash) {
  RgbaImage source = TestImages::Quadrants(24, 18);
  const std::vector<uint8_t> seeds[] = {TestImages::EncodePng(source), TestImages::EncodeJpeg(source, 90),
                                        TestImages::EncodeJpeg(source, 80, true)};
  // A fixed seed makes the 600 mutated files (3 seeds, 200 rounds each) the same on every run.
  std::mt19937 rng(20261213);
  int decoded = 0, failed = 0;
  for (const auto& seed : seeds) {
    for (int round = 0; round < 200; ++round) {
      std::vector<uint8_t> bytes = seed;
      // Each round applies 1 to 8 edits.
      int edits = 1 + static_cast<int>(rng() % 8);
      for (int e = 0; e < edits; ++e) {
        size_t at = rng() % bytes.size();
        switch (rng() % 4) {
          case 0: bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
          case 1: bytes[at] = static_cast<uint8_t>(rng()); break;
          // Truncation keeps at least one byte, so the next rng() % bytes.size() never divides by
          // zero.
          case 2: bytes.resize(std::max<size_t>(at, 1)); break;
          case 3: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      RgbaImage out;
      // Success must mean a whole picture: positive size and exactly 4 bytes per pixel, width *
      // height * 4.
      if (Kit::DecodeImageMemory(bytes.data(), bytes.size(), out)) {
        ++decoded;
        ASSERT_GT(out.width, 0);
        ASSERT_GT(out.height, 0);
        ASSERT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height * 4);
      } else {
        ++failed;
        ASSERT_TRUE(out.pixels.empty());
      }
    }
  }
  // Both outcomes occur, or the mutations were not reaching the decoders.
  EXPECT_GT(decoded, 0);
  EXPECT_GT(failed, 0);
}

TEST(ImageCodec, PixelServices) {
  RgbaImage p = TestImages::Quadrants(4, 4);
  RgbaImage turned = p;
  // Rotates in place; the copy keeps p unchanged.
  Kit::RotateImage180(turned);
  // The top-left (red) quadrant ends bottom-right.
  EXPECT_EQ(turned.Pixel(3, 3)[0], 255);
  EXPECT_EQ(turned.Pixel(3, 3)[1], 0);
  EXPECT_EQ(turned.Pixel(0, 0)[0], 255);  // white came from bottom-right
  EXPECT_EQ(turned.Pixel(0, 0)[2], 255);

  // A uniform 8x8 picture scaled to 3x5 must stay uniform out to its last pixel (2,4), so edge
  // sampling adds no darker value.
  RgbaImage half = Kit::ScaleImageBilinear(TestImages::Solid(8, 8, 40, 80, 120), 3, 5);
  ASSERT_EQ(half.width, 3);
  ASSERT_EQ(half.height, 5);
  EXPECT_EQ(half.Pixel(2, 4)[1], 80);
  RgbaImage ramp = TestImages::Solid(2, 1, 0, 0, 0);
  TestImages::Put(ramp, 1, 0, 200, 0, 0);
  // The expected 0, 50, 150, 200 match sampling at pixel centres with edges clamped: source x =
  // (dx + 0.5) * 2 / 4 - 0.5 gives -0.25, 0.25, 0.75, 1.25, that is 0, 0.25 of 200, 0.75 of 200
  // and 200.
  RgbaImage wide = Kit::ScaleImageBilinear(ramp, 4, 1);
  EXPECT_EQ(wide.Pixel(0, 0)[0], 0);
  EXPECT_EQ(wide.Pixel(1, 0)[0], 50);
  EXPECT_EQ(wide.Pixel(2, 0)[0], 150);
  EXPECT_EQ(wide.Pixel(3, 0)[0], 200);

  RgbaImage alpha = TestImages::Solid(2, 2, 255, 255, 255);
  EXPECT_EQ(Kit::ClassifyImageAlpha(alpha), Kit::ALPHA_OPAQUE);
  TestImages::Put(alpha, 0, 0, 0, 0, 0, 0);
  // A single alpha of 0 among full ones makes a cutout.
  EXPECT_EQ(Kit::ClassifyImageAlpha(alpha), Kit::ALPHA_CUTOUT);
  TestImages::Put(alpha, 1, 0, 0, 0, 0, 7);
  // Any alpha that is neither 0 nor 255, here 7, makes the picture translucent.
  EXPECT_EQ(Kit::ClassifyImageAlpha(alpha), Kit::ALPHA_TRANSLUCENT);

  RgbaImage colour = TestImages::Solid(4, 4, 9, 9, 9);
  RgbaImage mask = TestImages::Solid(2, 2, 0, 0, 0);
  TestImages::Put(mask, 1, 1, 255, 255, 255);
  Kit::ApplyAlphaPicture(colour, mask);  // scaled up to 4x4
  // Pixel (0,0) takes its alpha from the black mask pixel and (3,3) from the white one, while the
  // colour channels stay 9.
  EXPECT_EQ(colour.Pixel(0, 0)[3], 0);
  EXPECT_EQ(colour.Pixel(3, 3)[3], 255);
  EXPECT_EQ(colour.Pixel(3, 3)[0], 9);
}

}  // namespace
