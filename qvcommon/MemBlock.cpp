// CMemBlock: bounds-checked reads and writes over a buffer, and loading a
// whole file into one.
#include "qvcommon/MemBlock.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "qvcommon/File.h"
#include "qvcommon/QVCommon.h"

namespace qvcommon {

// Fixed error positions (see _QVSetErrorPos).
constexpr int kPosUnknownMode = 123;    // Open with a mode it does not know
constexpr int kPosNoMemory = 99;        // no buffer for the file's bytes
constexpr int kPosUnknownOrigin = 213;  // Seek from an origin it does not know
constexpr int kPosNegativeSeek = 222;   // Seek before the start
constexpr int kPosTellEmpty = 158;      // Tell of a block that holds nothing

// An empty block: with a null begin, Remaining gives 0, so Read and Write copy nothing, and Tell
// fails with position 158.
CMemBlock::CMemBlock() : m_iSize(0), m_bManaged(false), m_pBegin(nullptr), m_pCurrent(nullptr) {}

CMemBlock& CMemBlock::operator=(const CMemBlock& other) {
  if (this == &other) return *this;
  // Only a buffer that differs from the other's is freed, so assigning a block that already shares
  // this buffer leaves the memory both will point at alone.
  if (m_bManaged && m_pBegin && m_pBegin != other.m_pBegin) std::free(m_pBegin);
  m_iSize = other.m_iSize;
  m_bManaged = other.m_bManaged;
  m_pBegin = other.m_pBegin;
  m_pCurrent = other.m_pCurrent;
  return *this;
}

CMemBlock::~CMemBlock() { Close(); }

// Returns 0 on success and 1 for a failed load or an unknown mode; a null mode counts as unknown.
int CMemBlock::Open(const char* name, const char* mode, int size) {
  if (mode && strcasecmp(mode, "memoryblock") == 0) {
    // Close comes first so that an owned buffer is freed before the new pointer overwrites it.
    Close();
    m_pBegin = m_pCurrent = (unsigned char*)name;
    // A null pointer or a size of 0 or less gives size 0, so Open(nullptr, "memoryblock", 0) is
    // how a block is emptied, as QVLoadFile does after a failed load.
    m_iSize = name && size > 0 ? size : 0;
    m_bManaged = false;
    return 0;
  }
  if (mode && strcasecmp(mode, "loadfromfile") == 0) return LoadFromFile(name);
  QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
  _QVSetErrorPos("MemBlock", kPosUnknownMode);
  return 1;
}

int CMemBlock::LoadFromFile(const char* path) {
  CFile file;
  if (file.Open(path, "rb") == 0) {
    long size = file.GetFileSize();
    if (size == 0) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation("ERROR: CMemBlock::Open failed: filesize of 0 returned!");
      return 1;
    }
    // m_iSize is an int, so a file longer than INT_MAX bytes is reported as out of memory, like a
    // failed malloc.
    unsigned char* buffer = size <= INT_MAX ? (unsigned char*)std::malloc((size_t)size) : nullptr;
    if (!buffer) {
      _QVSetErrorPos("MemBlock", kPosNoMemory);
      QVSetLastError(QV_ERR_OUT_OF_MEMORY);
      return 1;
    }
    if (file.Read(buffer, (unsigned)size) == (unsigned)size) {
      // The old contents are released only after the whole file has been read, so a failed load
      // leaves the block as it was.
      Close();
      m_pBegin = m_pCurrent = buffer;
      m_iSize = (int)size;
      m_bManaged = true;
      return 0;
    }
    std::free(buffer);
  }
  // A file that cannot be opened, or is read short, reaches here; its last error is logged and
  // then cleared, so the caller only sees the 1.
  QVPrintLastError();
  QVResetLastError();
  return 1;
}

int CMemBlock::Close() {
  if (m_bManaged && m_pBegin) {
    std::free(m_pBegin);
    m_pBegin = nullptr;
  }
  return 0;
}

// For example, a size of 10 with the position at 4 gives 6; a position at 10 gives 0.
long CMemBlock::Remaining() const {
  if (!m_pBegin || !m_pCurrent) return 0;
  long pos = m_pCurrent - m_pBegin;
  return pos < 0 || pos >= m_iSize ? 0 : m_iSize - pos;
}

unsigned CMemBlock::Read(void* buffer, unsigned count) {
  unsigned n = count;
  // With 6 bytes left and 8 asked for, 6 are copied and returned, and the last error is set to 2.
  if ((long)count > Remaining()) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: CMemBlock::Read could not fill the provided buffer with enough data.");
    n = (unsigned)Remaining();
  }
  if (n) {
    std::memcpy(buffer, m_pCurrent, n);
    m_pCurrent += n;
  }
  return n;
}

unsigned CMemBlock::Write(const void* data, unsigned count) {
  unsigned n = count;
  if ((long)count > Remaining()) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: CMemBlock::Write could not fill the memoryblock with enough data.");
    n = (unsigned)Remaining();
  }
  if (n) std::memcpy(m_pCurrent, data, n);
  return n;
}

int CMemBlock::Seek(long offset, int origin) {
  long base;
  switch (origin) {
    case QV_SEEK_SET:
      base = 0;
      break;
    case QV_SEEK_CUR:
      base = m_pBegin ? m_pCurrent - m_pBegin : 0;
      break;
    case QV_SEEK_END:
      base = (long)m_iSize - 1;
      break;
    default:
      QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
      _QVSetErrorPos("MemBlock", kPosUnknownOrigin);
      return -1;
  }
  // Offsets are added as numbers, never as pointers, so that no target outside
  // the buffer is ever formed.
  long target;
  // An overflowing sum saturates, so a huge offset still lands in one of the two range checks
  // below.
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? LONG_MIN : LONG_MAX;
  if (target < 0) {
    QVSetLastError(QV_ERR_NEGATIVE_SEEK);
    _QVSetErrorPos("MemBlock", kPosNegativeSeek);
    return -1;
  }
  // The position must address a byte: with size 10, QV_SEEK_END plus 0 gives 9 and plus 1 gives
  // 10, which is rejected. An empty block rejects every seek.
  if (target >= m_iSize) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation(
        "ERROR: CMemBlock::Seek failed: Tried to set current position to value greater than "
        "memoryblock.");
    return -1;
  }
  m_pCurrent = m_pBegin + target;
  return 0;
}

// Only a position inside the block is reported; after Read has consumed all 10 bytes of a 10-byte
// block the position is 10, and Tell returns -1.
long CMemBlock::Tell() {
  if (!m_pBegin) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("MemBlock", kPosTellEmpty);
    return -1;
  }
  long pos = m_pCurrent - m_pBegin;
  if (pos < 0 || pos >= m_iSize) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: CMemBlock::Tell failed. CurrentPos is invalid!");
    return -1;
  }
  return pos;
}

}  // namespace qvcommon
