// The demo clock from the music position.
#include "qvdemo/objects/music/DemoClock.h"

#include <climits>

#include "platform/bass/bass.h"

DWORD g_hMusicChannel = 0;

int QVDemoTimeFromMusic(DWORD hChannel) {
  const QWORD qwBytes = BASS_ChannelGetPosition(hChannel);
  const float fSeconds = BASS_ChannelBytes2Seconds(hChannel, qwBytes);
  const double dMs = static_cast<double>(fSeconds) * 1000.0;
  // A failing library gives a negative time; not-a-number fails both tests.
  if (!(dMs > 0.0)) return 0;
  if (dMs >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(dMs);
}
