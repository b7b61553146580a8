// CMemBlock: a read/write cursor over a block of memory that it may own; what
// every loader of the system reads its file from.
#pragma once

#include "qvcommon/IODevice.h"

namespace qvcommon {

// A block is empty (null begin), a view of foreign memory (not managed), or
// the owner of a malloc'ed buffer (managed).
class CMemBlock : public IIODevice {
 public:
  CMemBlock();
  // Shares the buffer; at most one of the two may keep managed mode.
  CMemBlock(const CMemBlock& other) = default;
  // Takes over size, mode and both pointers; a buffer this block owned before
  // is freed first.
  CMemBlock& operator=(const CMemBlock& other);
  virtual ~CMemBlock();

  // mode "memoryblock": wrap size bytes at (the pointer passed as) name, not
  // managed; "loadfromfile": read the whole file name into an owned buffer.
  // Modes are matched without regard to case.
  int Open(const char* name, const char* mode, int size) override;
  // Frees the buffer when managed; always 0.
  int Close() override;
  // Copies at most the bytes left; sets last error 2 when that is fewer than asked.
  unsigned Read(void* buffer, unsigned count) override;
  // As Read but towards the block; does not move the position.
  unsigned Write(const void* data, unsigned count) override;
  // Origin 2 counts from the last byte. A rejected target leaves the position.
  int Seek(long offset, int origin) override;
  long Tell() override;

  unsigned char* GetPtr() const { return m_pCurrent; }
  int GetSize() const { return m_iSize; }
  void SetManagedMode(bool managed) { m_bManaged = managed; }
  bool GetManagedMode() const { return m_bManaged; }

 private:
  int LoadFromFile(const char* path);
  // Bytes between the position and the end, 0 when the position is outside.
  long Remaining() const;

  int m_iSize;
  bool m_bManaged;
  unsigned char* m_pBegin;
  unsigned char* m_pCurrent;
};

}  // namespace qvcommon
