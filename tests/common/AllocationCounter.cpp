// The global operator new of an allocation-counting test binary.
#include "tests/common/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Atomics let allocations on other threads be counted without a data race.
std::atomic<bool> g_bCounting{false};
std::atomic<long> g_lAllocations{0};
}  // namespace

void QVStartCountingAllocations() {
  g_lAllocations = 0;
  g_bCounting = true;
}

long QVStopCountingAllocations() {
  g_bCounting = false;
  return g_lAllocations.load();
}

// A size of 0 is requested as 1, so a null result from malloc always means failure.
void* operator new(std::size_t size) {
  if (g_bCounting) ++g_lAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The nothrow form returns null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_bCounting) ++g_lAllocations;
  return std::malloc(size ? size : 1);
}
// Every replaced new uses malloc, so every delete must use free, and the sized form ignores its
// size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
