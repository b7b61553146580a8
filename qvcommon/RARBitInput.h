// CRARBitInput: the packed stream as bits, most significant first, through an
// 8 KiB buffer; past the end of the data it reads zero bits and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qvcommon/RARPackedData.h"

namespace qvcommon {

class CRARBitInput {
 public:
  static const size_t kBufferSize = 8192;

  explicit CRARBitInput(CRARPackedData& data);

  // At least 57 bits ready, so that one match (symbol, length bits, distance
  // symbol, distance bits) decodes without another refill.
  void Refill() {
    if (m_nBits > 56) return;
    if (m_nEnd - m_nPos >= 8) {
      uint64_t v;
      std::memcpy(&v, m_aBuffer + m_nPos, 8);
      // The bits of a byte only partly taken are ORed in again, unchanged,
      // by the next refill.
      m_nAcc |= __builtin_bswap64(v) >> m_nBits;
      int bytes = (64 - m_nBits) >> 3;
      m_nPos += size_t(bytes);
      m_nBits += bytes * 8;
      m_nRealBits += uint64_t(bytes) * 8;
      return;
    }
    RefillSlow();
  }
  // The next 16 bits; n bits, 1 <= n <= 16.
  uint32_t Peek16() const { return uint32_t(m_nAcc >> 48); }
  uint32_t Peek(int n) const { return uint32_t(m_nAcc >> (64 - n)); }
  void Skip(int n) {
    m_nAcc <<= n;
    m_nBits -= n;
    m_nConsumed += uint64_t(n);
  }
  // n bits as a number; 0 bits give 0.
  uint32_t Get(int n) {
    if (n == 0) return 0;
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // Whether bits past the end of the data were used: the stream is damaged.
  bool Overrun() const { return m_nConsumed > m_nRealBits; }
  // Bits of real data not yet used (an estimate once the file is truncated).
  uint64_t BitsLeft();

 private:
  void RefillSlow();
  // Moves what is left to the front and reads more; false at the end.
  bool Fill();

  CRARPackedData& m_data;
  uint8_t m_aBuffer[kBufferSize];
  size_t m_nPos, m_nEnd;
  uint64_t m_nAcc;
  int m_nBits;
  uint64_t m_nConsumed, m_nRealBits;
};

}  // namespace qvcommon
