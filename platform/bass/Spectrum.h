// The magnitude spectrum the music library hands out: 256 bins of a 512-sample
// Hann-windowed FFT, scaled so that a full-scale sine gives about 1 in its bin.
#pragma once

#include <array>
#include <cstddef>

struct kiss_fftr_state;

namespace qvbass {

class CSpectrum {
 public:
  static constexpr size_t kSamples = 512;
  static constexpr size_t kBins = kSamples / 2;

  CSpectrum();
  ~CSpectrum();
  CSpectrum(const CSpectrum&) = delete;
  CSpectrum& operator=(const CSpectrum&) = delete;

  // `samples` holds kSamples mono samples, oldest first.
  void Compute(const float* samples, float* bins);

 private:
  kiss_fftr_state* m_pConfig;
  std::array<float, kSamples> m_window;
};

}  // namespace qvbass
