// The frame wait in real time: 17 ms frames by the millisecond clock, with the main
// thread asleep for most of each frame instead of spinning on the clock.
#include <gtest/gtest.h>
#include <time.h>

#include "platform/system.h"
#include "services/frame_loop.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

TEST(FrameWaitRealTime, FramesKeep17MsWhileTheThreadMostlySleeps) {
  constexpr int kFrames = 60;
  int exact = 0;
  const double cpu0 = ThreadCpuSeconds();
  const double wall0 = WallSeconds();
  for (int i = 0; i < kFrames; ++i) {
    const int start = Kit::GetMillisecondClock();
    WaitFrameEnd(start);
    const int elapsed = Kit::GetMillisecondClock() - start;
    EXPECT_GE(elapsed, 17);
    if (elapsed == 17) exact += 1;
  }
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double wall = WallSeconds() - wall0;
  std::printf("%d frames in %.1f ms (%.2f ms a frame), %d of them exactly 17 ms; thread CPU %.1f ms (%.0f %%)\n",
              kFrames, wall * 1000, wall * 1000 / kFrames, exact, cpu * 1000, 100 * cpu / wall);
  // On a busy machine a frame may come out late now and then, a spinning wait's as well
  // as a sleeping one's; most frames are exact.
  EXPECT_GT(exact, kFrames / 2);
  // Spinning through the whole wait costs the whole wall time; the last 2 ms of 17 cost
  // an eighth of it.
  EXPECT_LT(cpu, wall * 0.3);
}

}  // namespace
