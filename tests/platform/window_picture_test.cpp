// The 1280x720 picture as the window shows it: scaled to the window's real drawable with
// its shape kept and black bars where the shapes differ, whatever size SDL believes the
// window has. On the offscreen driver the drawable keeps the size the window was made
// with, as a window manager that refuses a resize or full screen leaves it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/drawing.h"
#include "platform/gl_screen.h"
#include "platform/system.h"
#include "platform/test_driver.h"

namespace {

struct Rect {
  int x, y, w, h;
};

uint32_t Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

TEST(WindowPicture, FillsTheRealDrawableWithItsShapeKept) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00C800, kBlack = 0;
  const struct {
    const char* what;
    double scaleX, scaleY;        // the window as made
    std::function<void()> after;  // a change the window system does not carry out
    Rect picture;
  } cases[] = {
      {"same shape", 1.0, 1.0, nullptr, {0, 0, 1280, 720}},
      {"taller: bars above and below", 1.0, 1.5, nullptr, {0, 180, 1280, 720}},
      {"narrower: scaled down, bars above and below", 0.5, 1.0, nullptr, {0, 180, 640, 360}},
      {"wider: bars left and right", 1.5, 1.0, nullptr, {320, 0, 1280, 720}},
      {"full screen refused", 1.0, 1.0, [] { Kit::ChangeWindowMode(0); }, {0, 0, 1280, 720}},
      {"resize refused", 1.0, 1.0, [] { Kit::SetWindowScale(0.75, -1.0); }, {0, 0, 1280, 720}},
  };
  for (const auto& c : cases) {
    Kit::TestDriver::Enable();
    Kit::SetScreenMode(1280, 720, 32, 60);
    Kit::ChangeWindowMode(1);
    ASSERT_EQ(Kit::SetWindowScale(c.scaleX, c.scaleY), 0);
    ASSERT_EQ(Kit::InitializeKit(), 0) << c.what;
    if (c.after) {
      c.after();
      Kit::PumpMessages();
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
      EXPECT_NE(w * 10000 + h, 1280 * 10000 + 720) << c.what << ": SDL believes the change was made";
    }
    Kit::TestDriver::SetWindowCapture(true);
    // Green picture with a red top-left quarter.
    Kit::SetClearColor(0, 200, 0);
    Kit::ClearRenderTarget();
    Kit::SetBlendMode(0, 255);
    Kit::DrawRectangle(0, 0, 640, 360, Kit::MakePackedColor(255, 0, 0), 1);
    // Lone pixels of odd colours: at its own size the window shows each as it is.
    for (int x = 700; x < 1200; x += 7) {
      Kit::DrawRectangle(x, 500 + x % 5, x + 1, 501 + x % 5, Kit::MakePackedColor(x % 251, 37, 255 - x % 199), 1);
    }
    ASSERT_EQ(Kit::PresentFrame(), 0);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(Kit::TestDriver::ReadWindowPicture(rgba, width, height)) << c.what;
    EXPECT_EQ(width, static_cast<int>(1280 * c.scaleX + 0.5)) << c.what;
    EXPECT_EQ(height, static_cast<int>(720 * c.scaleY + 0.5)) << c.what;
    const Rect& r = c.picture;
    const auto at = [&](int x, int y) { return Pixel(rgba, width, x, y); };
    if (r.w == 1280 && r.h == 720) {
      std::vector<uint8_t> picture;
      int pw = 0, ph = 0;
      ASSERT_TRUE(Kit::TestDriver::ReadPresentedPicture(picture, pw, ph));
      int differing = 0;
      for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) differing += at(r.x + x, r.y + y) != Pixel(picture, pw, x, y);
      }
      EXPECT_EQ(differing, 0) << c.what << ": at its own size, pixel for pixel";
    }
    EXPECT_EQ(at(r.x + 2, r.y + 2), kRed) << c.what << ": top left of the picture";
    EXPECT_EQ(at(r.x + r.w / 4, r.y + r.h / 4), kRed) << c.what;
    EXPECT_EQ(at(r.x + r.w - 3, r.y + r.h - 3), kGreen) << c.what << ": bottom right of the picture";
    EXPECT_EQ(at(r.x + r.w * 3 / 4, r.y + r.h / 4), kGreen) << c.what;
    if (r.y > 0) {
      EXPECT_EQ(at(width / 2, r.y - 2), kBlack) << c.what << ": bar above";
      EXPECT_EQ(at(width / 2, r.y + r.h + 1), kBlack) << c.what << ": bar below";
    }
    if (r.x > 0) {
      EXPECT_EQ(at(r.x - 2, height / 2), kBlack) << c.what << ": bar at the left";
      EXPECT_EQ(at(r.x + r.w + 1, height / 2), kBlack) << c.what << ": bar at the right";
    }
    Kit::ShutdownKit();
    Kit::TestDriver::Disable();
    Kit::ChangeWindowMode(1);
    Kit::SetWindowScale(1.0, 1.0);
  }
}

// The drawable's size is asked of the window system (a round trip to the X server) at the
// first present and after a window event, not at every frame.
TEST(WindowPicture, DrawableSizeIsAskedAgainOnlyAfterAWindowEvent) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::TestDriver::Enable();
  Kit::SetScreenMode(1280, 720, 32, 60);
  ASSERT_EQ(Kit::InitializeKit(), 0);
  const int64_t start = Kit::DrawableSizeQueries();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Kit::PresentFrame(), 0);
  EXPECT_EQ(Kit::DrawableSizeQueries() - start, 1);
  SDL_Event resized{};
  resized.type = SDL_WINDOWEVENT;
  resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  resized.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  ASSERT_EQ(SDL_PushEvent(&resized), 1);
  Kit::PumpMessages();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Kit::PresentFrame(), 0);
  EXPECT_EQ(Kit::DrawableSizeQueries() - start, 2);
  // A window scale the kit asks for counts as a change too.
  Kit::SetWindowScale(1.0, 1.0);
  ASSERT_EQ(Kit::PresentFrame(), 0);
  EXPECT_EQ(Kit::DrawableSizeQueries() - start, 3);
  Kit::ShutdownKit();
  Kit::TestDriver::Disable();
}

// The fit of a picture into drawables of every shape, in the drawable's coordinates.
TEST(WindowPicture, FitKeepsTheShapeAndCentres) {
  const struct {
    int w, h;
    Kit::PictureRect want;
  } cases[] = {
      {1280, 720, {0, 0, 1280, 720}},   {1920, 1080, {0, 0, 1920, 1080}}, {1920, 1200, {0, 60, 1920, 1080}},
      {1024, 768, {0, 96, 1024, 576}},  {2560, 1080, {320, 0, 1920, 1080}}, {641, 360, {0, 0, 640, 360}},
      {1, 1, {0, 0, 1, 1}},             {0, 720, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Kit::PictureRect r = Kit::FitPicture(c.w, c.h, 1280, 720);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
  }
}

}  // namespace
