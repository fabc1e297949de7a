/*
 * Tests the kit's window and frame handling on the test driver: the clear colour reaching the
 * presented picture and staying there across presents, a close request that keeps pumping
 * non-zero, a virtual millisecond clock, a per-pump frame callback, and window scaling that
 * rejects bad scales and shrinks to the display. KitTest cases run on a started kit; KitStart
 * cases run without one and check failed starts and calls made before start. Presented pixels
 * compare as 0xAARRGGBB values, so clear colour 200,40,10 reads back as 0xFFC8280A.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit_fixture.h"
#include "platform/drawing.h"
#include "platform/system.h"
#include "platform/test_driver.h"

TEST_F(KitTest, ClearColourReachesThePresentedPicture) {
  Kit::SelectRenderTarget(-2);
  Kit::SetClearColor(200, 40, 10);
  Kit::ClearRenderTarget();
  // Exactly one present, checked at the end, so PresentCount counts only this test's frames.
  Kit::PresentFrame();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(Kit::TestDriver::ReadPresentedPicture(rgba, w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // Two corners and the centre are enough to show the whole target was cleared, not just part of
  // it.
  for (auto [x, y] : {std::pair{0, 0}, {1279, 719}, {640, 360}}) {
    EXPECT_EQ(Kit::TestDriver::PresentedPixel(x, y), 0xFFC8280Au) << x << "," << y;
  }
  EXPECT_EQ(Kit::TestDriver::PresentCount(), 1);
}

TEST_F(KitTest, PictureSurvivesPresentUntilNextClear) {
  Kit::SetClearColor(0, 255, 0);
  Kit::ClearRenderTarget();
  Kit::PresentFrame();
  // A second present with no clear in between must not blank the picture.
  Kit::PresentFrame();
  EXPECT_EQ(Kit::TestDriver::PresentedPixel(10, 10), 0xFF00FF00u);
}

TEST_F(KitTest, WindowCloseStaysClosing) {
  EXPECT_EQ(Kit::PumpMessages(), 0);
  Kit::TestDriver::RequestWindowClose();
  // The second pump still reports closing: the request is not consumed by the first.
  EXPECT_NE(Kit::PumpMessages(), 0);
  EXPECT_NE(Kit::PumpMessages(), 0);
}

TEST_F(KitTest, VirtualClockMovesOnReadsAndWaits) {
  int a = Kit::GetMillisecondClock();
  Kit::WaitMilliseconds(500);
  int b = Kit::GetMillisecondClock();
  EXPECT_GE(b - a, 500);
  // The upper bound leaves room for the small steps each clock read adds on top of the wait.
  EXPECT_LT(b - a, 510);
  // A 17 ms busy wait ends after a bounded number of reads.
  int t0 = Kit::GetMillisecondClock();
  int reads = 0;
  while (Kit::GetMillisecondClock() - t0 < 17) ++reads;
  // Each read moves the virtual clock on, so this loop ends instead of spinning forever.
  EXPECT_LT(reads, 20);
}

TEST_F(KitTest, FrameCallbackSeesEveryPump) {
  std::vector<int64_t> seen;
  Kit::TestDriver::SetFrameCallback([&](int64_t i) { seen.push_back(i); });
  for (int i = 0; i < 3; ++i) Kit::PumpMessages();
  // Indices 0, 1, 2 show the count starts at zero for the test and grows by one per pump.
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(KitTest, WindowScaleResizesTheWindow) {
  EXPECT_EQ(Kit::SetWindowScale(1.5, -1.0), 0);
  EXPECT_NEAR(Kit::GetWindowScale(), 1.5, 0.01);
  // A negative scale is refused with -1 and leaves the scale already in use.
  EXPECT_EQ(Kit::SetWindowScale(-2.0, -1.0), -1);
  EXPECT_NEAR(Kit::GetWindowScale(), 1.5, 0.01);
}

// A window larger than the room on its display is shrunk to fit, keeping its shape and a
// whole number of pixels across, and the scale read back is the one in use; a window that
// fits keeps its scale exactly.
TEST_F(KitTest, WindowScaleIsFittedToTheDisplay) {
  const struct {
    int areaWidth, areaHeight;
    double scale;
    int wantWidth, wantHeight;
  } cases[] = {
      {1280, 680, 16.0, 1208, 680},   {1280, 680, 1.0, 1208, 680},     {1280, 680, 0.94375, 1208, 680},
      {1280, 680, 0.5, 640, 360},     {1920, 1040, 1.5, 1848, 1040},   {1920, 1080, 1.5, 1920, 1080},
      {1000, 2000, 2.0, 1000, 563},
  };
  for (const auto& c : cases) {
    Kit::TestDriver::SetDisplayArea(c.areaWidth, c.areaHeight);
    ASSERT_EQ(Kit::SetWindowScale(c.scale, -1.0), 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    EXPECT_EQ(w, c.wantWidth) << c.areaWidth << "x" << c.areaHeight << " at " << c.scale;
    EXPECT_EQ(h, c.wantHeight) << c.areaWidth << "x" << c.areaHeight << " at " << c.scale;
    // Worked case: a 1280x680 area caps the height at 680, so the width is 680 x 1280 / 720 =
    // 1208.9, kept whole as 1208, and the scale read back is 1208 / 1280 = 0.94375.
    EXPECT_EQ(Kit::GetWindowScale(), c.wantWidth / 1280.0);
    // The scale in use, set again, gives the same window.
    ASSERT_EQ(Kit::SetWindowScale(Kit::GetWindowScale(), -1.0), 0);
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    EXPECT_EQ(w, c.wantWidth);
    EXPECT_EQ(h, c.wantHeight);
  }
  // Without a display to fit to (the offscreen driver's is made up) the scale is kept.
  Kit::TestDriver::SetDisplayArea(0, 0);
  ASSERT_EQ(Kit::SetWindowScale(2.0, -1.0), 0);
  EXPECT_EQ(Kit::GetWindowScale(), 2.0);
  Kit::SetWindowScale(1.0, -1.0);
}

TEST(KitStart, FailsWhenNoVideoDriverCanStart) {
  setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
  // With a driver name that does not exist, starting fails and the kit stays uninitialised.
  EXPECT_EQ(Kit::InitializeKit(), -1);
  EXPECT_FALSE(Kit::IsKitInitialized());
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Without any named driver or display variable, the start fails again rather than finding some
  // other output.
  EXPECT_EQ(Kit::InitializeKit(), -1);
}

TEST(KitStart, CallsBeforeInitialisationFailCleanly) {
  EXPECT_EQ(Kit::ClearRenderTarget(), -1);
  EXPECT_EQ(Kit::PresentFrame(), -1);
  // Before start, pumping reports non-zero as a close request does, so a main loop would stop.
  EXPECT_NE(Kit::PumpMessages(), 0);
}

TEST_F(KitTest, SuppressedDrawingLeavesThePictureButKeepsTheBookkeeping) {
  Kit::SetClearColor(0, 0, 255);
  Kit::ClearRenderTarget();
  Kit::PresentFrame();
  Kit::TestDriver::SetDrawingSuppressed(true);
  Kit::SetClearColor(255, 0, 0);
  EXPECT_EQ(Kit::ClearRenderTarget(), 0);
  EXPECT_EQ(Kit::DrawRectangle(0, 0, 1280, 720, Kit::MakePackedColor(0, 255, 0), 1), 0);
  EXPECT_EQ(Kit::PresentFrame(), 0);
  // Both presents are counted although the second drew nothing.
  EXPECT_EQ(Kit::TestDriver::PresentCount(), 2);
  // Still the blue of the first frame: the red clear and green rectangle never reached the
  // picture.
  EXPECT_EQ(Kit::TestDriver::PresentedPixel(640, 360), 0xFF0000FFu);
  Kit::TestDriver::SetDrawingSuppressed(false);
  Kit::DrawRectangle(0, 0, 1280, 720, Kit::MakePackedColor(0, 255, 0), 1);
  Kit::PresentFrame();
  // Green appears once drawing resumes, with no clear needed first.
  EXPECT_EQ(Kit::TestDriver::PresentedPixel(640, 360), 0xFF00FF00u);
}
