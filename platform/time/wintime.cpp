// The time calls of the player over clock_gettime(CLOCK_MONOTONIC) and nanosleep.
#include "platform/time/wintime.h"

#include <cerrno>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

LONGLONG MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (LONGLONG)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Taken while static objects are constructed, so that GetTickCount counts from
// the start of the process.
const LONGLONG g_i64ProcessStart = MonotonicNanoseconds();

ULONGLONG MeasureTimeStampFrequency() {
  // Short enough not to be noticed at start, long enough for a reading to
  // within a fraction of a per cent: the clock readings cost ~20 ns each.
  const LONGLONG kWindow = 5000000;  // 5 ms
  QVSerializeInstructions();
  LONGLONG t0 = MonotonicNanoseconds();
  unsigned long long c0 = __rdtsc();
  LONGLONG t1;
  unsigned long long c1;
  do {
    QVSerializeInstructions();
    t1 = MonotonicNanoseconds();
    c1 = __rdtsc();
  } while (t1 - t0 < kWindow);
  return (ULONGLONG)((long double)(c1 - c0) * 1e9L / (long double)(t1 - t0) + 0.5L);
}

}  // namespace

#if !(defined(__x86_64__) || defined(__i386__))
unsigned long long __rdtsc() { return (unsigned long long)MonotonicNanoseconds(); }
#endif

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = MonotonicNanoseconds();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}

DWORD GetTickCount() { return (DWORD)((MonotonicNanoseconds() - g_i64ProcessStart) / 1000000LL); }

void Sleep(DWORD milliseconds) {
  timespec ts{(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void QVSerializeInstructions() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  __cpuid(0, a, b, c, d);
  asm volatile("" : : "r"(a), "r"(b), "r"(c), "r"(d) : "memory");
#else
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}

ULONGLONG QVGetTimeStampFrequency() {
  static const ULONGLONG s_u64Frequency = MeasureTimeStampFrequency();
  return s_u64Frequency;
}
