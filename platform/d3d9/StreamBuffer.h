// The buffer that the draws from user memory stream their vertices or indices
// through: each draw's data goes behind the previous draw's, and only a full
// buffer gets a new store (the draws already made keep reading the old one),
// so that a draw costs one copy instead of a new store.
#pragma once

#include <cstddef>

#include "platform/d3d9/GLHeaders.h"

namespace qvd3d {

class CStreamBuffer {
 public:
  CStreamBuffer() = default;
  CStreamBuffer(const CStreamBuffer&) = delete;
  CStreamBuffer& operator=(const CStreamBuffer&) = delete;

  // With bPersistent (OpenGL 4.5) the store stays mapped and a write is a
  // plain copy; otherwise writes go through glBufferSubData and a full buffer
  // is orphaned. Needs the context current.
  void Create(bool bPersistent);
  // Deletes the GL buffer; the context must be current.
  void Release();
  // Copies uBytes to an offset that is a multiple of uAlign and returns that
  // offset in Buffer(). A new persistent store comes with a new name, so
  // callers compare names before they bind.
  size_t Write(const void* pData, size_t uBytes, size_t uAlign);
  GLuint Buffer() const { return m_uBuffer; }

 private:
  void NewStore(size_t uCapacity);

  bool m_bPersistent = false;
  GLuint m_uBuffer = 0;
  unsigned char* m_pMapped = nullptr;
  size_t m_uCapacity = 0;
  size_t m_uUsed = 0;
};

}  // namespace qvd3d
