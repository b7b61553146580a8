// The spectrum through KISS FFT's real transform.
#include "platform/bass/Spectrum.h"

#include "platform/bass/Codecs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvbass {

CSpectrum::CSpectrum() : m_pConfig(nullptr) {
  // The periodic Hann window: its samples sum to exactly kSamples / 2.
  for (size_t i = 0; i < kSamples; ++i)
    m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kSamples));
}

CSpectrum::~CSpectrum() { kiss_fftr_free(m_pConfig); }

void CSpectrum::Compute(const float* samples, float* bins) {
  // The transform is set up at the first spectrum asked for, which loads the
  // library; without it the spectrum is silence.
  if (!m_pConfig && KissFft()) m_pConfig = KissFft()->kiss_fftr_alloc(kSamples, 0, nullptr, nullptr);
  if (!m_pConfig) {
    std::fill(bins, bins + kBins, 0.0f);
    return;
  }
  kiss_fft_scalar in[kSamples];
  kiss_fft_cpx out[kBins + 1];
  for (size_t i = 0; i < kSamples; ++i) in[i] = samples[i] * m_window[i];
  KissFft()->kiss_fftr(m_pConfig, in, out);
  // A sine of amplitude A in the middle of a bin gives A * sum(window) / 2.
  constexpr float kScale = 2.0f / (kSamples / 2);
  for (size_t k = 0; k < kBins; ++k) bins[k] = std::min(1.0f, std::hypot(out[k].r, out[k].i) * kScale);
}

}  // namespace qvbass
