// The demo clock read from the music position.
#include <gtest/gtest.h>

#include "platform/bass/bass.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "tests/platform/bass/MusicFiles.h"

namespace qvtest {
namespace {

using DemoClockTest = ManualClockTest;

TEST_F(DemoClockTest, PositionBecomesTruncatedMillisecondsAndFailuresZero) {
  EXPECT_EQ(QVDemoTimeFromMusic(0), 0);
  const std::vector<unsigned char> wav = OwnWav(1.0);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  struct {
    DWORD frames;  // rendered so far
    int ms;
  } const steps[] = {
      {0, 0},
      {40, 0},                // 0.9 ms
      {44131, 1000},          // 1.0007 s
      {44100 + 40000, 1000},  // the stream has ended at 1 s and stays there
  };
  DWORD done = 0;
  for (const auto& s : steps) {
    Render(s.frames - done);
    done = s.frames;
    EXPECT_EQ(QVDemoTimeFromMusic(h), s.ms) << s.frames;
  }
  ASSERT_TRUE(BASS_StreamFree(h));
  EXPECT_EQ(QVDemoTimeFromMusic(h), 0);
}

}  // namespace
}  // namespace qvtest
