// The audio predictor: a weighted sum of the last byte and the last deltas,
// with eleven running error sums choosing which weight to nudge.
#include "qvcommon/RARAudio20.h"

#include <cstdlib>

namespace qvcommon {

CRARAudio20::CRARAudio20()
    : m_aK(), m_nD1(0), m_nD2(0), m_nD3(0), m_nD4(0), m_nLastDelta(0), m_aDif(), m_nByteCount(0), m_nLastChar(0) {}

uint8_t CRARAudio20::Decode(int delta, int& channelDelta) {
  ++m_nByteCount;
  m_nD4 = m_nD3;
  m_nD3 = m_nD2;
  m_nD2 = m_nLastDelta - m_nD1;
  m_nD1 = m_nLastDelta;
  int predicted =
      8 * m_nLastChar + m_aK[0] * m_nD1 + m_aK[1] * m_nD2 + m_aK[2] * m_nD3 + m_aK[3] * m_nD4 + m_aK[4] * channelDelta;
  predicted = (predicted >> 3) & 0xFF;
  unsigned ch = unsigned(predicted - delta) & 0xFF;
  int d = int(int8_t(uint8_t(delta))) * 8;
  const int errors[11] = {d,         d - m_nD1, d + m_nD1, d - m_nD2,        d + m_nD2,       d - m_nD3,
                          d + m_nD3, d - m_nD4, d + m_nD4, d - channelDelta, d + channelDelta};
  for (int i = 0; i < 11; ++i) m_aDif[i] += unsigned(std::abs(errors[i]));
  channelDelta = m_nLastDelta = int(int8_t(uint8_t(ch - unsigned(m_nLastChar))));
  m_nLastChar = int(ch);
  if ((m_nByteCount & 0x1F) == 0) Adapt();
  return uint8_t(ch);
}

void CRARAudio20::Adapt() {
  unsigned minDif = m_aDif[0];
  int minIndex = 0;
  m_aDif[0] = 0;
  for (int i = 1; i < 11; ++i) {
    if (m_aDif[i] < minDif) {
      minDif = m_aDif[i];
      minIndex = i;
    }
    m_aDif[i] = 0;
  }
  if (minIndex == 0) return;
  // Odd indexes lower a weight, even ones raise it, each within -17..16.
  int& k = m_aK[(minIndex - 1) / 2];
  if (minIndex & 1) {
    if (k >= -16) --k;
  } else if (k < 16) {
    ++k;
  }
}

}  // namespace qvcommon
