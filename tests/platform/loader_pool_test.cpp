/*
 * Tests the loader pool: a job's work runs off the calling thread, its finish half runs only when
 * the main thread calls WaitForPendingLoads, and CountPendingLoads counts a job until that finish
 * half has run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/system.h"

TEST(LoaderPool, JobsCountUntilTheirMainThreadHalfHasRun) {
  std::atomic<int> worked{0};
  std::atomic<bool> release{false};
  int finished = 0;
  std::thread::id mainId = std::this_thread::get_id();
  bool finishOnMain = true;
  for (int i = 0; i < 20; ++i) {
    Kit::SubmitLoadJob(
        [&] {
          while (!release) std::this_thread::yield();
          ++worked;
        },
        [&] {
          ++finished;
          if (std::this_thread::get_id() != mainId) finishOnMain = false;
        });
  }
  // Nothing can finish while the work is held back.
  EXPECT_EQ(Kit::CountPendingLoads(), 20);
  release = true;
  // Runs the finish halves on this thread, which the thread id check below confirms.
  Kit::WaitForPendingLoads();
  EXPECT_EQ(Kit::CountPendingLoads(), 0);
  EXPECT_EQ(worked.load(), 20);
  EXPECT_EQ(finished, 20);
  EXPECT_TRUE(finishOnMain);
}

TEST(LoaderPool, FinishedWorkStaysPendingUntilTheMainThreadRunsIt) {
  std::atomic<bool> worked{false};
  bool finished = false;
  Kit::SubmitLoadJob([&] { worked = true; }, [&] { finished = true; });
  while (!worked) std::this_thread::yield();
  EXPECT_FALSE(finished);
  Kit::WaitForPendingLoads();
  EXPECT_TRUE(finished);
}
