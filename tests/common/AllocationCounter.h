// Counting every allocation of a test process, for the tests that show a
// per-frame path allocates nothing. A test binary that compiles
// AllocationCounter.cpp has its global operator new replaced.
#pragma once

// Sets the count to 0 and counts from now on.
void QVStartCountingAllocations();
// Stops counting; the allocations since the start.
long QVStopCountingAllocations();
