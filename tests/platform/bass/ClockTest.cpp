// The position as the clock: real-time pace on the silent device, the end of
// a tune, stop and play, bytes and seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MusicFiles.h"

namespace qvtest {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(RealTimeClock, PositionFollowsWallTimeFromPlayOnAndNeverLeadsIt) {
  ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr));
  const std::vector<unsigned char> wav = OwnWav(1.0);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
  ASSERT_NE(h, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(BASS_ChannelGetPosition(h), 0u) << "moved before play";

  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  double last = 0.0, firstMoved = -1.0, firstMovedAt = 0.0;
  while (Since(start) < 0.6) {
    const double pos = BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h));
    const double wall = Since(start);
    ASSERT_LE(pos, wall + 1e-4) << "clock ahead of the sound";
    ASSERT_GE(pos, last) << "clock went back";
    if (pos > 0.0 && firstMoved < 0.0) {
      firstMoved = pos;
      firstMovedAt = wall;
    }
    last = pos;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ASSERT_GT(firstMoved, 0.0);
  EXPECT_LT(firstMovedAt, 0.1) << "the sound took long to start";
  // A machine busy with other work may hold up the device's thread long
  // enough for the sound to pause, which only slows the clock.
  EXPECT_GT((last - firstMoved) / (Since(start) - firstMovedAt), 0.8);
  BASS_Free();
}

using ClockTest = ManualClockTest;

TEST_F(ClockTest, StreamStaysAtItsEndOnceItHasEnded) {
  const std::vector<unsigned char> wav = OwnWav(1.0);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  Render(30000);
  EXPECT_EQ(BASS_ChannelIsActive(h), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  Render(30000);
  EXPECT_EQ(BASS_ChannelGetPosition(h), 44100u * 4);
  EXPECT_EQ(BASS_ChannelIsActive(h), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  Render(30000);
  EXPECT_EQ(BASS_ChannelGetPosition(h), 44100u * 4);
}

TEST_F(ClockTest, ModuleStopsAtItsEndUnlessItLoops) {
  const std::vector<unsigned char> mod = OwnModule(1, 1);  // 1.28 s and the tail of its last note
  const auto size = static_cast<DWORD>(mod.size());
  const HMUSIC once = BASS_MusicLoad(TRUE, mod.data(), 0, size, BASS_MUSIC_FT2MOD);
  const HMUSIC looping = BASS_MusicLoad(TRUE, mod.data(), 0, size, BASS_MUSIC_FT2MOD | BASS_SAMPLE_LOOP);
  ASSERT_TRUE(BASS_MusicPlay(once));
  ASSERT_TRUE(BASS_MusicPlay(looping));
  Render(2 * 44100);
  const double end = Seconds(once);
  EXPECT_GE(end, 1.28);
  EXPECT_LT(end, 1.5);
  EXPECT_EQ(BASS_ChannelIsActive(once), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  // The looping module's clock counts on through the loops and never jumps back.
  EXPECT_DOUBLE_EQ(Seconds(looping), 2.0);
  Render(44100);
  EXPECT_EQ(Seconds(once), end);
  EXPECT_DOUBLE_EQ(Seconds(looping), 3.0);
}

TEST_F(ClockTest, StopHoldsThePositionAndPlayGoesOnFromThere) {
  const std::vector<unsigned char> wav = OwnWav(1.0);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  Render(1000);
  ASSERT_TRUE(BASS_ChannelStop(h));
  Render(1000);
  EXPECT_EQ(BASS_ChannelGetPosition(h), 1000u * 4);
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  Render(500);
  EXPECT_EQ(BASS_ChannelGetPosition(h), 1500u * 4);
  ASSERT_TRUE(BASS_StreamPlay(h, TRUE, 0));  // flush: from the start
  EXPECT_EQ(BASS_ChannelGetPosition(h), 0u);
}

TEST_F(ClockTest, BytesAndSecondsConvertAtOneRate) {
  const std::vector<unsigned char> wav = OwnWav(4.5, 1, 16000);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), BASS_MP3_SETPOS);
  ASSERT_NE(h, 0u);
  EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(h, 176400), 1.0f);
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 1.0f), 176400u);
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, 0.5f), 88200u);
  for (float s : {0.0f, 0.001f, 1.0007f, 61.499f, 3600.25f}) {
    SCOPED_TRACE(s);
    const QWORD bytes = BASS_ChannelSeconds2Bytes(h, s);
    EXPECT_EQ(bytes % 4, 0u);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, bytes), s, 0.5 / 44100);
  }
  EXPECT_EQ(BASS_ChannelSeconds2Bytes(h, -1.0f), static_cast<QWORD>(-1));
  // Rendering a stream at another rate advances its clock at the output rate.
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  Render(44100);
  EXPECT_DOUBLE_EQ(Seconds(h), 1.0);
}

}  // namespace
}  // namespace qvtest
