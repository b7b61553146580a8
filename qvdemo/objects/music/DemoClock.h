// The demo clock: the music channel the frame loop reads, and the reading of
// its position as "demotime" in milliseconds.
#pragma once

#include "platform/win32types/windef.h"

// The channel whose position is the demo clock: the tune loaded last by any
// "tune" object, 0 until then.
extern DWORD g_hMusicChannel;

// The channel's position as heard, in milliseconds truncated towards zero;
// 0 when it is below one millisecond or the music library fails (no channel,
// a freed one, the library not started).
int QVDemoTimeFromMusic(DWORD hChannel);
