// Writes 3dd chunks.
#include "tools/qv3dd/3ddWriter.h"

#include <cstring>

namespace qv3dd {

// Pushes the chunk's start offset, then writes the id and a zero length placeholder (six bytes in
// all). Nested chunks must be closed in reverse order.
void C3ddWriter::Begin(uint16_t id) {
  m_vOpen.push_back(m_vData.size());
  U16(id);
  U32(0);
}

void C3ddWriter::End() {
  size_t start = m_vOpen.back();
  m_vOpen.pop_back();
  // The length covers the whole chunk, including its six-byte header. A chunk holding one U32 gets
  // 10, patched little-endian at start + 2.
  uint32_t length = static_cast<uint32_t>(m_vData.size() - start);
  for (int i = 0; i < 4; ++i) m_vData[start + 2 + i] = static_cast<unsigned char>(length >> (8 * i));
}

void C3ddWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}

void C3ddWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void C3ddWriter::F32(float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  U32(u);
}

void C3ddWriter::Str(const std::string& s) {
  m_vData.insert(m_vData.end(), s.begin(), s.end());
  U8(0);
}

void C3ddWriter::Matrix(const D3DXMATRIX& m) {
  const float values[12] = {m._11, m._12, m._13, m._21, m._22, m._23, m._31, m._32, m._33, m._41, m._42, m._43};
  for (float f : values) F32(f);
}

}  // namespace qv3dd
