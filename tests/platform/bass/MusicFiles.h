// Test helpers for the music library: music of our own made on the spot (WAV
// files, modules built by qvsong), the outside test files for the tests of
// compatibility with them, and a library running on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "tests/common/OutsideFiles.h"

namespace qvtest {

// The bytes of a file in the outside music test folder; the test begins
// with QV_REQUIRE_OUTSIDE_FILES().
std::vector<unsigned char> ReadMusicFile(const std::string& name);

// A four-channel module of our own, built as qvsong builds it: the same
// pattern of four notes `patterns` times; a pattern is 64 rows of `speed`
// ticks at 125 bpm, 1.28 s x speed.
std::vector<unsigned char> OwnModule(int patterns, int speed);

// A WAV file of our own: `seconds` of a 440 Hz sine at half scale.
std::vector<unsigned char> OwnWav(double seconds, int channels = 2, int rate = 44100);

// A 16-bit PCM WAV file holding `samples` (interleaved).
std::vector<unsigned char> MakeWav(const std::vector<int16_t>& samples, int channels, int rate);

// `frames` frames of a full-scale sine of `hz` on both channels at 44.1 kHz.
std::vector<int16_t> Sine(double hz, size_t frames);

// The library initialised on the manual clock, freed after each test.
class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Renders the next frames and returns them (interleaved stereo).
  std::vector<int16_t> Render(size_t frames);
  double Seconds(DWORD handle);
};

}  // namespace qvtest
