// The time calls of the player over the monotonic clock: the performance
// counter in nanoseconds, the tick count in milliseconds since start, Sleep,
// and the processor's time-stamp counter with its lazily measured frequency.
#pragma once

#include "platform/win32types/windef.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
// Without a time-stamp counter the monotonic clock in nanoseconds stands in.
unsigned long long __rdtsc();
#endif

// Always succeeds; the counter runs at 1 GHz (nanoseconds of the monotonic clock).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Milliseconds since the process started; wraps after 49.7 days like the original.
DWORD GetTickCount();

void Sleep(DWORD milliseconds);

// Keeps time-stamp readings from being reordered around the work they bracket.
void QVSerializeInstructions();

// Ticks of __rdtsc per second, measured once at the first call against the
// monotonic clock (a few milliseconds), then remembered for the process.
ULONGLONG QVGetTimeStampFrequency();
