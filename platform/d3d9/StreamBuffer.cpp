// Streaming through one growing buffer: appended writes, a new store only
// when the buffer is full.
#include "platform/d3d9/StreamBuffer.h"

#include <cstring>

namespace qvd3d {

namespace {

// Large enough that a frame of small user-memory draws rarely fills it.
constexpr size_t kFirstCapacity = 1 << 20;

}  // namespace

void CStreamBuffer::Create(bool bPersistent) {
  m_bPersistent = bPersistent;
  NewStore(kFirstCapacity);
}

void CStreamBuffer::Release() {
  if (m_uBuffer) glDeleteBuffers(1, &m_uBuffer);  // also unmaps
  m_uBuffer = 0;
  m_pMapped = nullptr;
  m_uCapacity = m_uUsed = 0;
}

void CStreamBuffer::NewStore(size_t uCapacity) {
  m_uCapacity = uCapacity;
  m_uUsed = 0;
  if (m_bPersistent) {
    // Immutable storage cannot be orphaned: a new buffer takes its place,
    // and deleting the old one leaves it to the draws that still read it.
    GLuint uOld = m_uBuffer;
    glCreateBuffers(1, &m_uBuffer);
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    // Dynamic as well, so that glBufferSubData still works should the
    // mapping fail.
    glNamedBufferStorage(m_uBuffer, (GLsizeiptr)uCapacity, nullptr, flags | GL_DYNAMIC_STORAGE_BIT);
    m_pMapped = static_cast<unsigned char*>(glMapNamedBufferRange(m_uBuffer, 0, (GLsizeiptr)uCapacity, flags));
    if (uOld) glDeleteBuffers(1, &uOld);
  } else {
    if (!m_uBuffer) glGenBuffers(1, &m_uBuffer);
    // The copy target leaves the vertex array's element binding alone.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_uBuffer);
    glBufferData(GL_COPY_WRITE_BUFFER, (GLsizeiptr)uCapacity, nullptr, GL_STREAM_DRAW);
  }
}

size_t CStreamBuffer::Write(const void* pData, size_t uBytes, size_t uAlign) {
  size_t uOffset = (m_uUsed + uAlign - 1) / uAlign * uAlign;
  if (uOffset + uBytes > m_uCapacity) {
    size_t uCapacity = m_uCapacity;
    while (uCapacity < uBytes) uCapacity *= 2;
    NewStore(uCapacity);
    uOffset = 0;
  }
  if (m_pMapped) {
    std::memcpy(m_pMapped + uOffset, pData, uBytes);
  } else {
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_uBuffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, (GLintptr)uOffset, (GLsizeiptr)uBytes, pData);
  }
  m_uUsed = uOffset + uBytes;
  return uOffset;
}

}  // namespace qvd3d
