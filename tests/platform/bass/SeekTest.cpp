// Seeking: modules to whole seconds, streams to the sample.
#include <gtest/gtest.h>

#include <cstdlib>

#include "MusicFiles.h"

namespace qvtest {
namespace {

class SeekTest : public ManualClockTest {
 protected:
  void ExpectSeekLandsOnTheSample(const std::vector<unsigned char>& data, size_t frame);
};

// The module "seconds" position: low word the second, high word 0xFFFF.
QWORD ModuleSeconds(int s, bool signExtended) {
  // s = 61 gives 0xFFFF003D; the sign-extended form sets all upper 32 bits as well, giving
  // 0xFFFFFFFFFFFF003D. The library must accept both.
  const QWORD low = 0xFFFF0000u | static_cast<DWORD>(s & 0xFFFF);
  return signExtended ? (0xFFFFFFFFull << 32) | low : low;
}

TEST_F(SeekTest, ModuleSecondsPositionLandsOnThatSecond) {
  // The module is 9 patterns × 1.28 s × speed 6, which is 69.12 s, so seconds 61 and 62 lie near
  // its end. Then 3 seeks backwards.
  const std::vector<unsigned char> mod = OwnModule(9, 6);  // 69 s
  const HMUSIC h =
      BASS_MusicLoad(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()), BASS_MUSIC_FT2MOD | BASS_SAMPLE_LOOP);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_MusicPlay(h));
  for (int s : {61, 62, 3}) {
    for (bool signExtended : {true, false}) {
      SCOPED_TRACE(testing::Message() << s << (signExtended ? " sign-extended" : ""));
      ASSERT_TRUE(BASS_ChannelSetPosition(h, ModuleSeconds(s, signExtended)));
      // After a seek the position reads in output bytes: s × 44100 frames × 4 bytes.
      EXPECT_EQ(BASS_ChannelGetPosition(h), static_cast<QWORD>(s) * 176400);
      Render(441);
      // 441 rendered frames add 441 × 4 = 1764 bytes on top of the second.
      EXPECT_EQ(BASS_ChannelGetPosition(h), static_cast<QWORD>(s) * 176400 + 441 * 4);
    }
  }
  // Order 0, row 0 is the start of the tune.
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 0));
  EXPECT_EQ(BASS_ChannelGetPosition(h), 0u);
}

TEST_F(SeekTest, ModuleSecondPastTheEndOfAModuleThatDoesNotLoopFails) {
  // Two patterns at speed 6 last 2 × 7.68 = 15.36 s. This module is loaded without
  // BASS_SAMPLE_LOOP.
  const std::vector<unsigned char> mod = OwnModule(2, 6);  // 15.4 s
  const HMUSIC h = BASS_MusicLoad(TRUE, mod.data(), 0, static_cast<DWORD>(mod.size()), BASS_MUSIC_FT2MOD);
  ASSERT_TRUE(BASS_MusicPlay(h));
  ASSERT_TRUE(BASS_ChannelSetPosition(h, ModuleSeconds(2, true)));
  // Second 61 lies past the end, so the seek fails and the position stays where the seek to 2 s
  // left it.
  EXPECT_FALSE(BASS_ChannelSetPosition(h, ModuleSeconds(61, true)));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
  EXPECT_EQ(BASS_ChannelGetPosition(h), 2u * 176400);
}

// Plays a stream from the start to a frame, then seeks a second stream of the
// same data there: both must go on with the same samples.
void SeekTest::ExpectSeekLandsOnTheSample(const std::vector<unsigned char>& data, size_t frame) {
  const auto size = static_cast<DWORD>(data.size());
  const HSTREAM played = BASS_StreamCreateFile(TRUE, data.data(), 0, size, BASS_MP3_SETPOS);
  ASSERT_TRUE(BASS_StreamPlay(played, FALSE, 0));
  // Plays continuously up to `frame`, then keeps the next 1000 frames as the reference.
  Render(frame);
  const std::vector<int16_t> expected = Render(1000);
  ASSERT_TRUE(BASS_StreamFree(played));

  const HSTREAM sought = BASS_StreamCreateFile(TRUE, data.data(), 0, size, BASS_MP3_SETPOS);
  // The second stream is seeked by bytes, frame × 4, before it starts playing.
  ASSERT_TRUE(BASS_ChannelSetPosition(sought, frame * 4));
  EXPECT_EQ(BASS_ChannelGetPosition(sought), frame * 4);
  ASSERT_TRUE(BASS_StreamPlay(sought, FALSE, 0));
  const std::vector<int16_t> got = Render(1000);
  int worst = 0;
  // Compares sample by sample; a difference of one step is allowed, and anything larger fails.
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
  EXPECT_LE(worst, 1);
  ASSERT_TRUE(BASS_StreamFree(sought));
}

// Frame 12345 lies well inside the 44100 frames of a one-second WAV.
TEST_F(SeekTest, StreamSeekLandsOnTheSampleAContinuousPlayReaches) { ExpectSeekLandsOnTheSample(OwnWav(1.0), 12345); }

TEST_F(SeekTest, CompressedStreamSeekLandsOnTheSample) {
  QV_REQUIRE_OUTSIDE_FILES();
  ExpectSeekLandsOnTheSample(ReadMusicFile("vbr_xing_header.mp3"), 101234);
  ExpectSeekLandsOnTheSample(ReadMusicFile("test.ogg"), 30001);
}

TEST_F(SeekTest, StreamSeekBySecondsLandsWithinAMillisecond) {
  // A mono 16 kHz WAV, so the seek by seconds goes through a rate and layout unlike the 44.1 kHz
  // stereo output.
  const std::vector<unsigned char> wav = OwnWav(4.5, 1, 16000);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), BASS_MP3_SETPOS);
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  const float seconds = 2345 * 0.001f;
  ASSERT_TRUE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, seconds)));
  EXPECT_NEAR(Seconds(h), 2.345, 0.001);
  Render(4410);
  // 4410 output frames at 44.1 kHz add 0.1 s, which gives 2.445 s.
  EXPECT_NEAR(Seconds(h), 2.445, 0.001);

  // 60 s is past the 4.5 s file, so the seek fails with BASS_ERROR_POSITION and leaves the
  // position alone.
  EXPECT_FALSE(BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 60.0f)));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
  EXPECT_NEAR(Seconds(h), 2.445, 0.001);
}

}  // namespace
}  // namespace qvtest
