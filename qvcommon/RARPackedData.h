// CRARPackedData: the packed bytes of one archive entry, read from the archive
// in order and decrypted on the way when the entry is encrypted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qvcommon/RARCrypt20.h"

namespace qvcommon {

class CRARPackedData {
 public:
  // Reads from the stream's current position; crypt is null for plain entries
  // and stays owned by the caller.
  CRARPackedData(std::FILE* pFile, uint64_t nPackedSize, CRARCrypt20* pCrypt);
  // Up to max bytes (a multiple of 16), fewer only at the end of the entry or
  // of the file; 0 at the end. An encrypted entry yields whole blocks only.
  size_t Read(uint8_t* pBuffer, size_t max);
  // Whether the file ended before the entry's packed size was read.
  bool Truncated() const { return m_bTruncated; }

 private:
  std::FILE* m_pFile;
  uint64_t m_nLeft;
  CRARCrypt20* m_pCrypt;
  bool m_bTruncated;
};

}  // namespace qvcommon
