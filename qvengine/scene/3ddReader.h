// The 3dd chunk reader: walks a scene file held in memory, never past a chunk
// or the file, and hands what it reads to an I3ddHandler in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qvengine/scene/3ddHandler.h"

namespace qvengine {

// Why a read stopped.
struct _s3ddReadError {
  // The handler asked to stop (it has said why itself).
  bool bHandler = false;
  // A chunk that only a mesh may hold came outside one (usChunk says which).
  bool bNeedsMesh = false;
  uint16_t usChunk = 0;
  // Where in the file the fault lies.
  uint32_t uiOffset = 0;
  // A message naming the fault and its offset.
  std::string strMessage;
};

// Reads a file that is one CHUNK_ROOT covering all of it. The mesh state the
// format's counts depend on (the mesh being read, its vertex and face counts)
// and the target mode are the reader's; everything else is the handler's.
class C3ddReader {
 public:
  // 0 when the whole file was read, -1 otherwise (Error tells why).
  int Read(const unsigned char* pData, size_t size, I3ddHandler& handler);
  const _s3ddReadError& Error() const { return m_Error; }

  // Chunks nested deeper than this are refused, so that a file cannot run
  // the reader's stack out.
  static constexpr int kMaxDepth = 64;

 private:
  int ReadChunk(uint32_t parentEnd, int depth);
  int ReadContent(uint16_t id, uint32_t start, int depth);
  int ReadChildren(int depth);
  int ReadMeshData(uint16_t id, uint32_t start);
  int ReadVertices(bool packed);
  int ReadNormals(bool packed);
  int ReadTexCoords();
  int ReadColors();
  int ReadSkin();
  int ReadFaces(int depth);
  int ReadPerFace(uint16_t id);
  int ReadMesh(int depth);
  int ReadCamera(int depth);
  int ReadLight(int depth);
  int ReadLightMultiplier();
  int ReadKeys(e3ddTrack track, bool target, uint32_t start);
  int ReadMaterialProps();
  int ReadMap(int depth);
  int ReadHierarchyNode(int depth);
  int CheckMeshIndices();

  // Field readers: false (after failing) when the field would pass the chunk's end.
  bool Bytes(void* out, uint32_t count);
  bool U8(uint8_t& v) { return Bytes(&v, 1); }
  bool U16(uint16_t& v);
  bool I16(int16_t& v);
  bool U32(uint32_t& v);
  bool I32(int32_t& v);
  bool F32(float& v);
  bool Vec3(D3DXVECTOR3& v);
  bool Matrix(D3DXMATRIX& m);
  bool String(std::string& s);
  bool Skip(uint32_t count);
  // False (after failing) when one of the values read from offset at on is
  // NaN or infinite; what names the field ("matrix", "key").
  bool Finite(const float* values, int count, uint32_t at, const char* what);
  // False (after failing) when count items of size bytes do not fit in the chunk.
  bool Fits(uint64_t count, uint64_t size, const char* what);

  int Fail(uint32_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
  int Handler(int result);

  const unsigned char* m_pData = nullptr;
  uint32_t m_uiSize = 0;
  uint32_t m_uiPos = 0;
  // End of the chunk being read: no field is read at or past it.
  uint32_t m_uiLimit = 0;
  uint16_t m_usChunk = 0;
  uint32_t m_uiChunkStart = 0;
  I3ddHandler* m_pHandler = nullptr;
  _s3ddReadError m_Error;

  bool m_bInMesh = false;
  bool m_bTarget = false;
  uint32_t m_uiVertices = 0, m_uiFaces = 0, m_uiTexCoords = 0;
  // The largest vertex and texture-coordinate index the mesh's faces use, and
  // the offset of the chunk they came from; checked when the mesh ends.
  uint32_t m_uiMaxVertexIndex = 0, m_uiMaxVertexAt = 0;
  uint32_t m_uiMaxTexIndex = 0, m_uiMaxTexAt = 0;
  bool m_bHasFaces = false, m_bHasTexIndices = false;
};

}  // namespace qvengine
