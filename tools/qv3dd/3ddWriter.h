// Writes 3dd chunks: fields in little-endian order, each chunk's length
// filled in when it is closed, so lengths always match their contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dxmath/d3dx9math.h"

namespace qv3dd {

class C3ddWriter {
 public:
  // Opens a chunk; its length is written by the matching End.
  void Begin(uint16_t id);
  void End();

  void U8(uint8_t v) { m_vData.push_back(v); }
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Vec3(const D3DXVECTOR3& v) { F32(v.x), F32(v.y), F32(v.z); }
  // A zero-terminated string.
  void Str(const std::string& s);
  // The 48-byte matrix record: _11 to _43 without the fourth column.
  void Matrix(const D3DXMATRIX& m);
  void Zeros(size_t count) { m_vData.insert(m_vData.end(), count, 0); }

  const std::vector<unsigned char>& Data() const { return m_vData; }
  // Chunks still open (0 when the file is complete).
  size_t OpenChunks() const { return m_vOpen.size(); }

 private:
  std::vector<unsigned char> m_vData;
  std::vector<size_t> m_vOpen;
};

}  // namespace qv3dd
