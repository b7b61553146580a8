// The time stand-in: counter units, tick count, sleeping, and the time-stamp
// frequency measured quickly at its first use.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/time/wintime.h"

TEST(Time, PerformanceCounterRunsInNanoseconds) {
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 1000000000LL);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  DWORD t0 = GetTickCount();
  Sleep(30);
  QueryPerformanceCounter(&b);
  DWORD t1 = GetTickCount();
  EXPECT_GE(b.QuadPart - a.QuadPart, 30000000LL);
  EXPECT_LT(b.QuadPart - a.QuadPart, 1000000000LL);
  EXPECT_GE(t1 - t0, 29u);
  EXPECT_LT(t1 - t0, 1000u);
}

TEST(Time, TimeStampFrequencyIsMeasuredOnceInAFewMilliseconds) {
  auto begin = std::chrono::steady_clock::now();
  ULONGLONG first = QVGetTimeStampFrequency();
  auto spent = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(spent, std::chrono::milliseconds(100));
  EXPECT_GT(first, 100000000ull);    // above 100 MHz
  EXPECT_LT(first, 10000000000ull);  // below 10 GHz
  EXPECT_EQ(QVGetTimeStampFrequency(), first);
  // The counter advances at that rate.
  QVSerializeInstructions();
  unsigned long long c0 = __rdtsc();
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  Sleep(50);
  QVSerializeInstructions();
  unsigned long long c1 = __rdtsc();
  QueryPerformanceCounter(&b);
  double measured = (double)(c1 - c0) / ((double)(b.QuadPart - a.QuadPart) * 1e-9);
  EXPECT_NEAR(measured / (double)first, 1.0, 0.05);
}
