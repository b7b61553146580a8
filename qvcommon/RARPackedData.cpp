// Reading an entry's packed bytes, bounded by its packed size.
#include "qvcommon/RARPackedData.h"

namespace qvcommon {

CRARPackedData::CRARPackedData(std::FILE* pFile, uint64_t nPackedSize, CRARCrypt20* pCrypt)
    : m_pFile(pFile), m_nLeft(nPackedSize), m_pCrypt(pCrypt), m_bTruncated(false) {}

size_t CRARPackedData::Read(uint8_t* pBuffer, size_t max) {
  size_t want = m_nLeft < max ? size_t(m_nLeft) : max;
  // A cipher block is never split; a torn last block is not part of the data.
  if (m_pCrypt) want &= ~size_t(15);
  if (want == 0) return 0;
  size_t got = std::fread(pBuffer, 1, want, m_pFile);
  if (got < want) m_bTruncated = true;
  m_nLeft -= got;
  if (m_pCrypt) {
    got &= ~size_t(15);
    for (size_t i = 0; i < got; i += 16) m_pCrypt->DecryptBlock(pBuffer + i);
  }
  return got;
}

}  // namespace qvcommon
