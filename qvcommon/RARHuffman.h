// CRARHuffman: a canonical Huffman code of the archive's compression method
// (code lengths up to 15 bits), decoded by a 10-bit lookup table with a
// search by code length for the longer codes.
#pragma once

#include <cstdint>

#include "qvcommon/RARBitInput.h"

namespace qvcommon {

class CRARHuffman {
 public:
  static const int kMaxSymbols = 298;

  CRARHuffman();
  // Codes are assigned in order of length, then of symbol. False when the
  // lengths ask for more codes than 15 bits hold; a code with unused room is
  // accepted, and decoding one of its unused codes fails.
  bool Build(const uint8_t* pLengths, int nSymbols);
  // The next symbol, or -1 for a code that is not part of the table. Needs
  // 15 bits ready in the input.
  int Decode(CRARBitInput& in) const {
    uint32_t entry = m_aQuick[in.Peek(kQuickBits)];
    if (entry != 0) {
      in.Skip(int(entry & 0xF));
      return int(entry >> 4);
    }
    return DecodeLong(in);
  }

 private:
  static const int kQuickBits = 10;
  int DecodeLong(CRARBitInput& in) const;

  // (symbol << 4) | length, 0 when the code is longer or unused.
  uint16_t m_aQuick[1 << kQuickBits];
  // m_aLimit[n]: the first 16-bit left-aligned code value past the codes of
  // length n; m_aFirst[n]: the index in m_aSymbols of the first such code.
  uint32_t m_aLimit[16];
  uint16_t m_aFirst[16];
  uint16_t m_aSymbols[kMaxSymbols];
  int m_nCodes;
};

}  // namespace qvcommon
