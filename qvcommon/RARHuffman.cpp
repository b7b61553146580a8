// Building the canonical code tables and decoding the codes longer than the
// lookup table.
#include "qvcommon/RARHuffman.h"

#include <cstring>

namespace qvcommon {

CRARHuffman::CRARHuffman() : m_aLimit(), m_aFirst(), m_aSymbols(), m_nCodes(0) {
  std::memset(m_aQuick, 0, sizeof m_aQuick);
}

bool CRARHuffman::Build(const uint8_t* pLengths, int nSymbols) {
  if (nSymbols > kMaxSymbols) return false;
  int count[16] = {};
  // Only the low four bits count as a length; length 0 marks an unused symbol and is then dropped
  // from the counts.
  for (int i = 0; i < nSymbols; ++i) count[pLengths[i] & 0xF]++;
  count[0] = 0;
  std::memset(m_aQuick, 0, sizeof m_aQuick);
  uint32_t code = 0;  // left-aligned in 16 bits
  int index = 0;
  int next[16] = {};
  m_aLimit[0] = 0;
  for (int n = 1; n < 16; ++n) {
    m_aFirst[n] = uint16_t(index);
    next[n] = index;
    index += count[n];
    code += uint32_t(count[n]) << (16 - n);
    // Lengths {1, 2, 2} give limits 0x8000 and 0x10000, a full code; a fourth code of length 2
    // would push past 0x10000 and fail.
    if (code > 0x10000) return false;
    m_aLimit[n] = code;
  }
  m_nCodes = index;
  for (int i = 0; i < nSymbols; ++i)
    if (pLengths[i] & 0xF) m_aSymbols[next[pLengths[i] & 0xF]++] = uint16_t(i);
  // Fill the lookup table with every code of up to kQuickBits bits.
  uint32_t start = 0;
  for (int n = 1; n <= kQuickBits; ++n) {
    for (int k = 0; k < count[n]; ++k) {
      uint32_t first = start >> (16 - kQuickBits), span = 1u << (kQuickBits - n);
      uint16_t entry = uint16_t(m_aSymbols[m_aFirst[n] + k] << 4 | n);
      // A code of length n fills 2 to the power 10 - n slots, so a code of length 1 fills 512.
      for (uint32_t j = 0; j < span; ++j) m_aQuick[first + j] = entry;
      start += 1u << (16 - n);
    }
  }
  return true;
}

int CRARHuffman::DecodeLong(CRARBitInput& in) const {
  uint32_t bits = in.Peek16();
  for (int n = 1; n < 16; ++n) {
    if (bits < m_aLimit[n]) {
      uint32_t offset = (bits - m_aLimit[n - 1]) >> (16 - n);
      in.Skip(n);
      return m_aSymbols[m_aFirst[n] + offset];
    }
  }
  // Reached when the bits fall in the unused room of an incomplete code.
  return -1;
}

}  // namespace qvcommon
