// The yardstick program: one cleared frame in an SDL2 GL window, then exit,
// saying when the frame was presented.
#include "platform/glprobe/glprobe.h"

#include <cstdio>

int main() {
  long long ns = 0;
  if (QVProbeFirstFrame(&ns)) return 1;
  std::printf("first-frame %lld\n", ns);
  return 0;
}
