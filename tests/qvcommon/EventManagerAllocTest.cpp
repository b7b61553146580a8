// Playing a finalized timeline allocates nothing: every allocation of the
// process is counted while frames are played.
#include <gtest/gtest.h>

#include <cstdlib>

#include "qvcommon/qvts.h"
#include "tests/common/AllocationCounter.h"

using namespace qvcommon;

namespace {

// Counts its calls, so the test can show that the frames really called functions while nothing was
// allocated.
struct CCounter : public CClass {
  long calls = 0;
  int Tick(void*) {
    ++calls;
    return 0;
  }
};

}  // namespace

TEST(EventManagerPlayback, FramesAllocateNothing) {
  CCounter counter;
  CEventManager manager;
  // Casting the member pointer turns it into QVEventFunction, the function type the manager
  // stores.
  const QVEventFunction tick = static_cast<QVEventFunction>(&CCounter::Tick);
  for (int i = 0; i < 10000; ++i) {
    int id = manager.EventStart((unsigned char)(i % 8), &counter, tick, (unsigned long)(i % 500), nullptr);
    // Every third start gets a stop between 600 and 999, so some functions end during playback.
    if (i % 3 == 0) manager.EventStop((unsigned short)id, 600 + i % 400);
    manager.EventOnce((unsigned char)(i % 8), &counter, tick, (unsigned long)(i % 1000), nullptr);
  }
  manager.Finalize();

  // Counting starts after Finalize, so only Update and CallFunctions are measured.
  QVStartCountingAllocations();
  for (int time = 0; time <= 1200; time += 16) {
    manager.Update(time);
    manager.CallFunctions();
  }
  EXPECT_EQ(QVStopCountingAllocations(), 0);
  EXPECT_GT(counter.calls, 10000L * 40) << "the frames did play";
}
