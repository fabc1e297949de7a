// Text: Japanese lines measured and drawn with the fallback face, inside their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/services.h"
#include "platform/test_driver.h"
#include "platform/text.h"
#include "tests/platform/kit_fixture.h"

namespace {

class TextTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    face = Kit::Utf8ToCp932("メイリオ");
    ASSERT_EQ(Kit::SetDefaultFontFace(face.c_str()), 0);
    Kit::SetDefaultFontStyle(Kit::FONT_STYLE_ANTIALIASED);
    Kit::SetDefaultFontWeight(6);
    Kit::SetBlendMode(Kit::BLEND_NONE, 255);
    Kit::SetDrawTint(255, 255, 255);
    Kit::SetClearColor(0, 0, 0);
    Kit::ClearRenderTarget();
  }

  struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
  };

  // Bounding box of the pixels that differ from black in the presented picture.
  static Box LitPixels() {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    Kit::TestDriver::ReadPresentedPicture(rgba, w, h);
    Box box;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        if (p[0] > 16 || p[1] > 16 || p[2] > 16) {
          box.minX = std::min(box.minX, x);
          box.minY = std::min(box.minY, y);
          box.maxX = std::max(box.maxX, x);
          box.maxY = std::max(box.maxY, y);
          ++box.count;
        }
      }
    }
    return box;
  }

  std::string face;
};

TEST_F(TextTest, JapaneseLineIsMeasuredAndDrawnInsideItsBox) {
  const std::string line = Kit::Utf8ToCp932("ポーズ / PAUSE 日本語");
  for (int size : {16, 36}) {
    SCOPED_TRACE(size);
    Kit::SetDefaultFontSize(size);
    Kit::ClearRenderTarget();
    int width = Kit::MeasureFormattedText("%s", line.c_str());
    ASSERT_GT(width, size * 8);  // sixteen characters, about half of them full width
    ASSERT_EQ(Kit::DrawFormattedText(100, 200, Kit::MakePackedColor(255, 255, 255), "%s", line.c_str()), 0);
    Kit::PresentFrame();
    Box box = LitPixels();
    ASSERT_GT(box.count, size * 10);
    EXPECT_GE(box.minX, 100);
    EXPECT_LT(box.maxX, 100 + width);
    EXPECT_GE(box.minY, 200);
    EXPECT_LT(box.maxY, 200 + Kit::DefaultFontLineHeight());
    // The glyphs fill most of the measured width.
    EXPECT_GT(box.maxX - box.minX, width * 3 / 4);
  }
}

// The face keeps the pixel size it was last given: a size changed between two draws of the
// same text shows in the next one, and going back shows the first again.
TEST_F(TextTest, SizeChangedBetweenTwoDrawsShows) {
  int heights[3] = {};
  const int sizes[3] = {16, 36, 16};
  for (int i = 0; i < 3; ++i) {
    Kit::SetDefaultFontSize(sizes[i]);
    Kit::ClearRenderTarget();
    ASSERT_EQ(Kit::DrawFormattedText(100, 200, Kit::MakePackedColor(255, 255, 255), "+%d", 100), 0);
    Kit::PresentFrame();
    const Box box = LitPixels();
    ASSERT_GT(box.count, 0);
    heights[i] = box.maxY - box.minY;
  }
  EXPECT_GT(heights[1], heights[0] * 3 / 2);
  EXPECT_EQ(heights[2], heights[0]);
}

TEST_F(TextTest, FormattingColourAndAntialiasing) {
  Kit::SetDefaultFontSize(24);
  EXPECT_EQ(Kit::MeasureFormattedText("FPS %.1f", 59.94), Kit::MeasureFormattedText("FPS 59.9"));
  EXPECT_GT(Kit::MeasureFormattedText("%d", 123456), Kit::MeasureFormattedText("%d", 1));
  EXPECT_EQ(Kit::MeasureFormattedText("%s", ""), 0);
  Kit::DrawFormattedText(10, 10, Kit::MakePackedColor(255, 0, 0), "SCORE %d", 1200);
  Kit::PresentFrame();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  Kit::TestDriver::ReadPresentedPicture(rgba, w, h);
  int full = 0, partial = 0, wrongColour = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i + 1] > 0 || rgba[i + 2] > 0) ++wrongColour;
    if (rgba[i] == 255) ++full;
    if (rgba[i] > 0 && rgba[i] < 255) ++partial;
  }
  EXPECT_EQ(wrongColour, 0);
  EXPECT_GT(full, 50);
  EXPECT_GT(partial, 20);  // anti-aliased edges
}

TEST_F(TextTest, OutlineStyleAndTintAndBlend) {
  Kit::SetDefaultFontSize(24);
  Kit::SetDefaultFontStyle(Kit::FONT_STYLE_ANTIALIASED_OUTLINE);
  Kit::SetClearColor(0, 0, 255);
  Kit::ClearRenderTarget();
  const std::string text = Kit::Utf8ToCp932("会話");
  Kit::DrawTextLine(50, 50, text.c_str(), Kit::MakePackedColor(255, 255, 255), Kit::MakePackedColor(0, 0, 0));
  Kit::SetDefaultFontStyle(Kit::FONT_STYLE_ANTIALIASED);
  Kit::SetDrawTint(0, 255, 0);
  Kit::SetBlendMode(Kit::BLEND_ADD, 255);
  Kit::DrawTextLine(300, 50, text.c_str(), Kit::MakePackedColor(255, 255, 255));
  Kit::PresentFrame();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  Kit::TestDriver::ReadPresentedPicture(rgba, w, h);
  int black = 0, cyan = 0, white = 0;
  for (int y = 40; y < 100; ++y) {
    for (int x = 40; x < 400; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) ++black;            // the outline
      if (x >= 300 && p[0] == 0 && p[1] > 200 && p[2] == 255) ++cyan;  // green added to blue
      if (x < 300 && p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
    }
  }
  EXPECT_GT(black, 30);
  EXPECT_GT(cyan, 30);
  EXPECT_GT(white, 30);
}

TEST_F(TextTest, ManyDistinctGlyphsOverflowTheCacheSafely) {
  Kit::SetDefaultFontSize(36);
  // Enough different kanji at the largest size to fill the glyph atlas more than once.
  std::string utf8;
  for (uint32_t c = 0x4E00; c < 0x4E00 + 1400; ++c) {
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
    if ((c & 31) == 31) utf8 += '\n';
  }
  std::string text = Kit::Utf8ToCp932(utf8);
  EXPECT_EQ(Kit::DrawTextLine(0, 0, text.c_str(), Kit::MakePackedColor(255, 255, 255)), 0);
  // After the overflow, a line still draws the right glyphs.
  Kit::ClearRenderTarget();
  Kit::SetDefaultFontSize(20);
  Kit::DrawTextLine(100, 100, Kit::Utf8ToCp932("テスト").c_str(), Kit::MakePackedColor(255, 255, 255));
  Kit::PresentFrame();
  Box box = LitPixels();
  EXPECT_GT(box.count, 40);
  EXPECT_GE(box.minX, 100);
  EXPECT_GE(box.minY, 100);
}

TEST_F(TextTest, BadArgumentsFailCleanly) {
  EXPECT_EQ(Kit::SetDefaultFontFace(nullptr), -1);
  EXPECT_EQ(Kit::SetDefaultFontFace(""), -1);
  EXPECT_EQ(Kit::SetDefaultFontStyle(7), -1);
  EXPECT_EQ(Kit::DrawTextLine(0, 0, nullptr, 0), -1);
  EXPECT_EQ(Kit::MeasureFormattedText(nullptr), -1);
  // A lead byte cut off at the end of the string is dropped, not read past.
  const char cut[] = {'A', static_cast<char>(0x82), 0};
  EXPECT_EQ(Kit::DrawTextLine(0, 0, cut, 0xFFFFFF), 0);
  EXPECT_GT(Kit::MeasureFormattedText("%s", cut), 0);
  // A face that is not installed falls back to the Japanese face.
  ASSERT_EQ(Kit::SetDefaultFontFace("NoSuchFace"), 0);
  EXPECT_GT(Kit::MeasureFormattedText("%s", Kit::Utf8ToCp932("あ").c_str()), 0);
}

}  // namespace

namespace {

TEST_F(TextTest, LineFeedStartsTheNextLine) {
  Kit::SetDefaultFontSize(36);
  const std::string one = Kit::Utf8ToCp932("会話");
  const std::string two = Kit::Utf8ToCp932("会話\n会話");
  EXPECT_EQ(Kit::MeasureFormattedText("%s", two.c_str()), Kit::MeasureFormattedText("%s", one.c_str()));
  Kit::DrawTextLine(100, 100, two.c_str(), Kit::MakePackedColor(255, 255, 255));
  Kit::PresentFrame();
  Box box = LitPixels();
  int lineHeight = Kit::DefaultFontLineHeight();
  EXPECT_GT(box.maxY - box.minY, lineHeight);
  EXPECT_LT(box.maxY, 100 + 2 * lineHeight);
  EXPECT_LT(box.maxX, 100 + Kit::MeasureFormattedText("%s", one.c_str()));
}

TEST_F(TextTest, MissingFaceIsReportedOncePerWeight) {
  std::string log = ::testing::TempDir() + "/font_fallback.log";
  std::remove(log.c_str());
  Kit::SetLogPath(log);
  for (int i = 0; i < 20; ++i) {
    Kit::SetDefaultFontWeight(i % 2 ? 1 : 6);  // the talk window and the menus alternate
    EXPECT_GT(Kit::MeasureFormattedText("%s", Kit::Utf8ToCp932("ポーズ").c_str()), 0);
  }
  Kit::SetLogPath("");
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 2);
}

}  // namespace
