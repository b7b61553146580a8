// The codec libraries are opened by their first use, not by loading the music
// stand-in: a process that plays nothing never loads them. This binary does
// not link them itself.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/bass/ModuleDecoder.h"
#include "platform/bass/SoundFileDecoder.h"
#include "platform/bass/Spectrum.h"
#include "tests/common/LoadedLibrary.h"
#include "tests/platform/bass/MusicFiles.h"

namespace {

using qvtest::IsLoaded;

const char* const kOpenmpt = "libopenmpt.so.0";
const char* const kSndfile = "libsndfile.so.1";
const char* const kKissFft = "libkissfft-float.so.131";

}  // namespace

TEST(LazyCodecs, EachLibraryLoadsAtItsFirstUseAndWorks) {
  ASSERT_FALSE(IsLoaded(kOpenmpt) || IsLoaded(kSndfile) || IsLoaded(kKissFft)) << "loaded at start-up";

  const std::vector<unsigned char> module = qvtest::OwnModule(1, 6);
  auto pModule = qvbass::CModuleDecoder::Create(module.data(), module.size(), false);
  ASSERT_NE(pModule, nullptr);
  EXPECT_TRUE(IsLoaded(kOpenmpt));
  EXPECT_FALSE(IsLoaded(kSndfile) || IsLoaded(kKissFft));
  std::vector<float> frames(2 * 4410);
  EXPECT_EQ(pModule->Read(frames.data(), 4410), 4410u);

  const std::vector<unsigned char> wav = qvtest::OwnWav(0.1);
  auto pWav = qvbass::CSoundFileDecoder::Create(wav.data(), wav.size());
  ASSERT_NE(pWav, nullptr);
  EXPECT_TRUE(IsLoaded(kSndfile));
  EXPECT_FALSE(IsLoaded(kKissFft));

  // A sine in the middle of bin 8 of a 512-sample window at full scale.
  qvbass::CSpectrum spectrum;
  EXPECT_FALSE(IsLoaded(kKissFft)) << "loaded by making the spectrum before it is asked for";
  float samples[qvbass::CSpectrum::kSamples], bins[qvbass::CSpectrum::kBins];
  for (size_t i = 0; i < qvbass::CSpectrum::kSamples; ++i)
    samples[i] = static_cast<float>(std::sin(2.0 * M_PI * 8.0 * static_cast<double>(i) / qvbass::CSpectrum::kSamples));
  spectrum.Compute(samples, bins);
  EXPECT_TRUE(IsLoaded(kKissFft));
  EXPECT_NEAR(bins[8], 1.0f, 1e-3f);
  EXPECT_LT(bins[20], 1e-3f);
}
