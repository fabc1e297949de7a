// The frame wait on the test driver's virtual clock, where every clock reading moves the
// clock on by 1 ms: the moment the wait ends and how much of it is spent asleep.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system.h"
#include "platform/test_driver.h"
#include "services/frame_loop.h"

namespace {

// The wait ends on the first reading at least 17 ms past the frame's start, as a busy wait
// does, so the frame period is what it always was; only the last stretch is spent reading
// the clock, the rest asleep.
TEST(FrameWait, EndsOnTheFirstReading17MsOnAndSleepsMostOfTheWay) {
  Kit::TestDriver::Enable();
  for (int work : {0, 5, 12, 14, 15, 16, 17, 40}) {
    const int start = Kit::GetMillisecondClock();
    Kit::TestDriver::AdvanceClock(work);  // the frame's drawing and updates
    const int64_t before = Kit::TestDriver::Now();
    const int64_t sleptBefore = Kit::TestDriver::WaitedMilliseconds();
    WaitFrameEnd(start);
    const int64_t slept = Kit::TestDriver::WaitedMilliseconds() - sleptBefore;
    const int64_t readings = Kit::TestDriver::Now() - before - slept;
    const int64_t lastReading = Kit::TestDriver::Now() - 1;
    EXPECT_EQ(lastReading - start, std::max(17, 1 + work)) << "work " << work;
    EXPECT_LE(readings, 3) << "work " << work;
    EXPECT_EQ(slept + readings, std::max<int64_t>(1, 17 - work)) << "work " << work;
  }
  Kit::TestDriver::Disable();
}

// The music room's fade frames wait 16 ms the same way.
TEST(FrameWait, AnyPeriodEndsOnItsMillisecond) {
  Kit::TestDriver::Enable();
  for (int period : {1, 2, 3, 16, 100}) {
    const int start = Kit::GetMillisecondClock();
    WaitUntilElapsed(start, period);
    EXPECT_EQ(Kit::TestDriver::Now() - 1 - start, std::max(period, 1)) << period;
  }
  Kit::TestDriver::Disable();
}

}  // namespace
