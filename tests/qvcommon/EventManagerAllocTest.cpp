// Playing a finalized timeline allocates nothing: every allocation of the
// process is counted while frames are played.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "qvcommon/qvts.h"

namespace {
std::atomic<bool> g_bCounting{false};
std::atomic<long> g_lAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_bCounting) ++g_lAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_bCounting) ++g_lAllocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace qvcommon;

namespace {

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
  const QVEventFunction tick = static_cast<QVEventFunction>(&CCounter::Tick);
  for (int i = 0; i < 10000; ++i) {
    int id = manager.EventStart((unsigned char)(i % 8), &counter, tick, (unsigned long)(i % 500), nullptr);
    if (i % 3 == 0) manager.EventStop((unsigned short)id, 600 + i % 400);
    manager.EventOnce((unsigned char)(i % 8), &counter, tick, (unsigned long)(i % 1000), nullptr);
  }
  manager.Finalize();

  g_lAllocations = 0;
  g_bCounting = true;
  for (int time = 0; time <= 1200; time += 16) {
    manager.Update(time);
    manager.CallFunctions();
  }
  g_bCounting = false;
  EXPECT_EQ(g_lAllocations.load(), 0);
  EXPECT_GT(counter.calls, 10000L * 40) << "the frames did play";
}
