// The smallest SDL2 program that shows an OpenGL frame: an 800 x 600 window
// with a GL context, one cleared frame presented. The player's start-up is
// measured against it.
#pragma once

// Opens the window, presents one cleared frame, closes it; 0, or 1 when no
// window or context could be made. *pPresentedNs: CLOCK_MONOTONIC just after
// the frame was presented.
int QVProbeFirstFrame(long long* pPresentedNs);
