#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/system.h"

TEST(LoaderPool, JobsCountUntilTheirMainThreadHalfHasRun) {
  std::atomic<int> worked{0};
  int finished = 0;
  std::thread::id mainId = std::this_thread::get_id();
  bool finishOnMain = true;
  for (int i = 0; i < 20; ++i) {
    Kit::SubmitLoadJob([&] { ++worked; },
                       [&] {
                         ++finished;
                         if (std::this_thread::get_id() != mainId) finishOnMain = false;
                       });
  }
  EXPECT_GT(Kit::CountPendingLoads(), 0);
  Kit::WaitForPendingLoads();
  EXPECT_EQ(Kit::CountPendingLoads(), 0);
  EXPECT_EQ(worked.load(), 20);
  EXPECT_EQ(finished, 20);
  EXPECT_TRUE(finishOnMain);
}
