// Test helpers for the music library: the outside test files, WAV files made
// on the spot, and a library running on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bass/bass.h"

namespace qvtest {

// The bytes of a file in the outside music test folder.
std::vector<unsigned char> ReadMusicFile(const std::string& name);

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
