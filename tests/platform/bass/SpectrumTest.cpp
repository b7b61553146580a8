// The 256-bin spectrum of the last 512 samples heard.
#include <gtest/gtest.h>

#include <algorithm>

#include "MusicFiles.h"

namespace qvtest {
namespace {

using SpectrumTest = ManualClockTest;

constexpr double kBinHz = 44100.0 / 512;

std::vector<float> Spectrum(DWORD h) {
  std::vector<float> bins(256, -1.0f);
  EXPECT_EQ(BASS_ChannelGetData(h, bins.data(), BASS_DATA_FFT512), 1024u);
  return bins;
}

TEST_F(SpectrumTest, FullScaleSinePeaksAtAboutOneInItsBin) {
  for (int bin : {5, 20, 100, 200}) {
    SCOPED_TRACE(bin);
    const std::vector<unsigned char> wav = MakeWav(Sine(bin * kBinHz, 4096), 2, 44100);
    const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
    ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
    Render(1500);
    const std::vector<float> bins = Spectrum(h);
    EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), bin);
    EXPECT_NEAR(bins[bin], 1.0f, 0.01f);
    // A Hann window spreads a sine in the middle of its bin over one bin to
    // each side, at half height, and nowhere else.
    EXPECT_NEAR(bins[bin - 1], 0.5f, 0.01f);
    EXPECT_NEAR(bins[bin + 1], 0.5f, 0.01f);
    for (int k = 0; k < 256; ++k) {
      if (std::abs(k - bin) > 1) {
        EXPECT_LT(bins[k], 0.01f) << k;
      }
    }
    ASSERT_TRUE(BASS_StreamFree(h));
  }
}

TEST_F(SpectrumTest, ChannelsAreMixedToMono) {
  struct {
    const char* what;
    double left, right, expected;
  } const cases[] = {
      {"left only", 1.0, 0.0, 0.5},
      {"both in phase at half", 0.5, 0.5, 0.5},
      {"opposite phases", 1.0, -1.0, 0.0},
  };
  const std::vector<int16_t> sine = Sine(40 * kBinHz, 2048);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int16_t> samples(sine.size());
    for (size_t i = 0; i < sine.size(); i += 2) {
      samples[i] = static_cast<int16_t>(sine[i] * c.left);
      samples[i + 1] = static_cast<int16_t>(sine[i] * c.right);
    }
    const std::vector<unsigned char> wav = MakeWav(samples, 2, 44100);
    const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
    ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
    Render(1024);
    EXPECT_NEAR(Spectrum(h)[40], c.expected, 0.01);
    ASSERT_TRUE(BASS_StreamFree(h));
  }
}

TEST_F(SpectrumTest, NothingHeardYetGivesSilence) {
  const std::vector<unsigned char> wav = MakeWav(Sine(20 * kBinHz, 4096), 2, 44100);
  const HSTREAM h = BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0);
  Render(1024);  // not playing
  const std::vector<float> bins = Spectrum(h);
  EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
  // Half a window of sine: the bin sees it at roughly half its strength.
  ASSERT_TRUE(BASS_StreamPlay(h, FALSE, 0));
  Render(256);
  EXPECT_NEAR(Spectrum(h)[20], 0.5f, 0.1f);
}

}  // namespace
}  // namespace qvtest
