// The bit reader's slow paths: buffer refills and the zero bits past the end.
#include "qvcommon/RARBitInput.h"

namespace qvcommon {

CRARBitInput::CRARBitInput(CRARPackedData& data)
    : m_data(data), m_nPos(0), m_nEnd(0), m_nAcc(0), m_nBits(0), m_nConsumed(0), m_nRealBits(0) {}

bool CRARBitInput::Fill() {
  size_t left = m_nEnd - m_nPos;
  std::memmove(m_aBuffer, m_aBuffer + m_nPos, left);
  m_nPos = 0;
  m_nEnd = left;
  // The request is kept to a multiple of 16 bytes, so encrypted data is never asked for a torn
  // cipher block.
  size_t got = m_data.Read(m_aBuffer + left, (kBufferSize - left) & ~size_t(15));
  m_nEnd += got;
  return got > 0;
}

void CRARBitInput::RefillSlow() {
  if (m_nEnd - m_nPos < 8 && Fill()) {
    Refill();
    if (m_nBits > 56) return;
  }
  // Past the end of the data the bit count still rises but m_nRealBits does not, so zero bits are
  // fed in and Overrun can tell.
  while (m_nBits <= 56) {
    if (m_nPos < m_nEnd) {
      m_nAcc |= uint64_t(m_aBuffer[m_nPos++]) << (56 - m_nBits);
      m_nRealBits += 8;
    }
    m_nBits += 8;
  }
}

uint64_t CRARBitInput::BitsLeft() {
  Refill();
  return m_nRealBits > m_nConsumed ? m_nRealBits - m_nConsumed : 0;
}

}  // namespace qvcommon
