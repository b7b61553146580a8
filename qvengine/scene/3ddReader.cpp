// The 3dd chunk reader. Every field is read against the end of its chunk, and
// every chunk against the end of its parent, so no length or count in a file
// can make it read outside the bytes it was given.
#include "qvengine/scene/3ddReader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qvengine {

namespace {

// Chunks that the reader returns from at once when their length is 6.
bool EmptyReadsNothing(uint16_t id) {
  // Each listed chunk of length 6 holds only its header, so ReadContent is skipped. Its handlers
  // are never called: for an empty CHUNK_MESH, neither OnMeshBegin nor OnMeshEnd runs, and
  // m_bInMesh is left unchanged. An unlisted chunk of length 6, such as CHUNK_OBJECT or
  // CHUNK_FACES, still goes through ReadContent, and its first field read fails against the
  // chunk's end.
  switch (id) {
    case CHUNK_SCENE_INFO:
    case CHUNK_MESH:
    case CHUNK_MESH_MATRIX:
    case CHUNK_CAMERA:
    case CHUNK_TRACK_GROUP:
    case CHUNK_TARGET_GROUP:
    case CHUNK_LIGHT:
    case CHUNK_DUMMY:
    case CHUNK_MATERIAL_LIST:
    case CHUNK_MATERIAL:
    case CHUNK_HIERARCHY:
    case CHUNK_HIERARCHY_NODE:
    case CHUNK_MAP:
    case CHUNK_POSITION_KEYS:
    case CHUNK_ROTATION_KEYS:
    case CHUNK_SCALE_KEYS:
      return true;
    default:
      return false;
  }
}

// This relies on the numeric order of the chunk ids. Every id from CHUNK_VERTICES to CHUNK_SKIN
// and from CHUNK_FACES to CHUNK_FACE_TEXCOORD_INDICES, plus CHUNK_PACKED_VERTICES, is mesh data.
// ReadContent rejects these outside a mesh and sends the ones without their own case to
// ReadMeshData.
bool NeedsMesh(uint16_t id) {
  return (id >= CHUNK_VERTICES && id <= CHUNK_SKIN) || (id >= CHUNK_FACES && id <= CHUNK_FACE_TEXCOORD_INDICES) ||
         id == CHUNK_PACKED_VERTICES;
}

// Every error format passes the result to %s, so a chunk id that ChunkName does not know still
// prints a string.
const char* Name(uint16_t id) {
  const char* name = ChunkName(id);
  return name ? name : "unknown";
}

}  // namespace

// All state is reset here, including any earlier error, so one reader can read several files in
// turn.
int C3ddReader::Read(const unsigned char* pData, size_t size, I3ddHandler& handler) {
  m_pData = pData;
  m_pHandler = &handler;
  m_Error = _s3ddReadError();
  m_uiPos = 0;
  m_bInMesh = m_bTarget = false;
  // Limiting the size to 0x7FFFFFFF lets every offset fit in uint32_t, and lets ReadChunk return a
  // chunk's length as a non-negative int.
  if (size > 0x7FFFFFFF) return Fail(0, "file of %zu bytes is too large for a 3dd file", size);
  m_uiSize = static_cast<uint32_t>(size);
  m_uiLimit = m_uiSize;
  if (m_uiSize < 6) return Fail(0, "file of %u bytes is too short for a 3dd file", m_uiSize);
  // The header is little-endian: a 2-byte id, then a 4-byte length that counts the header itself.
  // For example, the bytes 06 00 00 00 give a length of 6.
  uint16_t id = static_cast<uint16_t>(pData[0] | pData[1] << 8);
  uint32_t length = pData[2] | pData[3] << 8 | pData[4] << 16 | static_cast<uint32_t>(pData[5]) << 24;
  if (id != CHUNK_ROOT) return Fail(0, "not a 3dd file: the first chunk is 0x%04X, not CHUNK_ROOT", id);
  // The root must span exactly the whole file. The error's offset of 2 points at the length field.
  if (length != m_uiSize)
    return Fail(2, "CHUNK_ROOT at offset 0 has length %u but the file holds %u bytes", length, m_uiSize);
  // ReadChunk returns the chunk's length on success, which is mapped to 0 here.
  return ReadChunk(m_uiSize, 0) < 0 ? -1 : 0;
}

int C3ddReader::Fail(uint32_t offset, const char* format, ...) {
  // Only the first error is kept. Failures reported while the recursion unwinds, and a failure
  // already recorded by Handler, leave the stored message alone. Texts longer than 511 characters
  // are cut by vsnprintf.
  if (m_Error.strMessage.empty() && !m_Error.bHandler) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_Error.uiOffset = offset;
    m_Error.usChunk = m_usChunk;
    m_Error.strMessage = text;
  }
  return -1;
}

int C3ddReader::Handler(int result) {
  // A handler stops the read either by returning non-zero or by setting its own error while
  // returning 0. In both cases the reader records only the chunk and its start, with no message,
  // so the handler's own error is the one that stands.
  if (result == 0 && !m_pHandler->HasFailed()) return 0;
  if (m_Error.strMessage.empty()) {
    m_Error.bHandler = true;
    m_Error.usChunk = m_usChunk;
    m_Error.uiOffset = m_uiChunkStart;
  }
  return -1;
}

bool C3ddReader::Bytes(void* out, uint32_t count) {
  // Comparing against the remaining bytes, rather than adding count to m_uiPos, cannot wrap,
  // because m_uiPos never passes m_uiLimit. For example, with the limit at 100, the position at 98
  // and count 4, 4 > 2 fails. A null out only advances the position.
  if (count > m_uiLimit - m_uiPos) {
    Fail(m_uiPos, "%s at offset %u ends at offset %u, before its %u-byte field at offset %u", Name(m_usChunk),
         m_uiChunkStart, m_uiLimit, count, m_uiPos);
    return false;
  }
  if (out) memcpy(out, m_pData + m_uiPos, count);
  m_uiPos += count;
  return true;
}

bool C3ddReader::Skip(uint32_t count) { return Bytes(nullptr, count); }

bool C3ddReader::U16(uint16_t& v) {
  unsigned char b[2];
  if (!Bytes(b, 2)) return false;
  v = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool C3ddReader::I16(int16_t& v) {
  uint16_t u;
  if (!U16(u)) return false;
  v = static_cast<int16_t>(u);
  return true;
}

bool C3ddReader::U32(uint32_t& v) {
  unsigned char b[4];
  if (!Bytes(b, 4)) return false;
  // b[3] is widened to uint32_t before the shift by 24, so its top bit does not land in the sign
  // bit of an int.
  v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

bool C3ddReader::I32(int32_t& v) {
  uint32_t u;
  if (!U32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool C3ddReader::F32(float& v) {
  uint32_t u;
  if (!U32(u)) return false;
  // memcpy reinterprets the four bytes as an IEEE float without breaking aliasing rules.
  memcpy(&v, &u, 4);
  return true;
}

bool C3ddReader::Vec3(D3DXVECTOR3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }

// The whole 48-byte record is read before its finiteness is checked. The error offset is therefore
// counted from at, the record's first float.
bool C3ddReader::Matrix(D3DXMATRIX& m) {
  const uint32_t at = m_uiPos;
  float record[12];
  for (float& f : record)
    if (!F32(f)) return false;
  if (!Finite(record, 12, at, "matrix")) return false;
  m = Make3ddMatrix(record);
  return true;
}

// A matrix or key holding NaN or an infinity places nothing anywhere: every
// product with it, down the hierarchy, is NaN too.
bool C3ddReader::Finite(const float* values, int count, uint32_t at, const char* what) {
  for (int i = 0; i < count; ++i) {
    // The offset of the first bad value is reported. For a matrix at offset 100 whose third float
    // is NaN, that is 100 + 4 * 2 = 108.
    if (std::isfinite(values[i])) continue;
    Fail(at + 4 * i, "%s at offset %u holds the %s value %g at offset %u, which is not a finite number",
         Name(m_usChunk), m_uiChunkStart, what, static_cast<double>(values[i]), at + 4 * i);
    return false;
  }
  return true;
}

bool C3ddReader::String(std::string& s) {
  // The search for the terminating zero is bounded by the chunk's end. The position then moves
  // past the terminator, so a string always takes its length plus one byte.
  const void* end = memchr(m_pData + m_uiPos, 0, m_uiLimit - m_uiPos);
  if (!end) {
    Fail(m_uiPos, "the string at offset %u has no end before %s at offset %u ends at %u", m_uiPos, Name(m_usChunk),
         m_uiChunkStart, m_uiLimit);
    return false;
  }
  size_t length = static_cast<const unsigned char*>(end) - (m_pData + m_uiPos);
  s.assign(reinterpret_cast<const char*>(m_pData + m_uiPos), length);
  m_uiPos += static_cast<uint32_t>(length + 1);
  return true;
}

bool C3ddReader::Fits(uint64_t count, uint64_t size, const char* what) {
  // The product is taken in 64 bits, so a count near 2^32 times a record size cannot wrap. This
  // runs before any vector is sized. A claim of 1,000,000 vertices, needing 12,000,000 bytes,
  // against 100 remaining bytes fails without allocating.
  if (count * size <= m_uiLimit - m_uiPos) return true;
  Fail(m_uiChunkStart, "%s at offset %u announces %llu %s, more than its %u remaining bytes hold", Name(m_usChunk),
       m_uiChunkStart, static_cast<unsigned long long>(count), what, m_uiLimit - m_uiPos);
  return false;
}

int C3ddReader::ReadChunk(uint32_t parentEnd, int depth) {
  uint32_t start = m_uiPos;
  // The header is read straight from m_pData only after this proves that 6 bytes remain before the
  // parent's end. start never passes parentEnd, so the subtraction cannot wrap.
  if (parentEnd - start < 6)
    return Fail(start, "a chunk header at offset %u runs past the end of its parent at offset %u", start, parentEnd);
  uint16_t id = static_cast<uint16_t>(m_pData[start] | m_pData[start + 1] << 8);
  uint32_t length = m_pData[start + 2] | m_pData[start + 3] << 8 | m_pData[start + 4] << 16 |
                    static_cast<uint32_t>(m_pData[start + 5]) << 24;
  // The chunk id and start are recorded before any check, so every error below names this chunk.
  m_usChunk = id;
  m_uiChunkStart = start;
  if (depth > kMaxDepth) return Fail(start, "chunk 0x%04X at offset %u is nested deeper than %d", id, start, kMaxDepth);
  // These two always take the same number of bytes, whatever their length says.
  if (id == CHUNK_SKIP_WORD) length = 10;
  if (id == CHUNK_OBJECT_HIDDEN) length = 7;
  // A length under 6 would end the chunk inside its own header.
  if (length < 6)
    return Fail(start + 2, "chunk 0x%04X at offset %u has length %u, less than its header", id, start, length);
  // Written as a subtraction so it cannot wrap. For example, a parent ending at 200 with a chunk
  // at 190 of length 20 fails, because 20 > 10.
  if (length > parentEnd - start)
    return Fail(start + 2, "chunk 0x%04X at offset %u has length %u, past the end of its parent at offset %u", id,
                start, length, parentEnd);
  if (Handler(m_pHandler->OnChunkBegin(id, start, length, depth)) < 0) return -1;
  uint32_t savedLimit = m_uiLimit;
  // From here on, every field and child read is bounded by this chunk's end. The parent's limit is
  // restored only after all bytes are accounted for.
  m_uiLimit = start + length;
  m_uiPos = start + 6;
  if (!(length == 6 && EmptyReadsNothing(id)) && ReadContent(id, start, depth) < 0) return -1;
  // Child chunks overwrite these two fields, so they are set back before the length check and
  // OnChunkEnd, which report on this chunk.
  m_usChunk = id;
  m_uiChunkStart = start;
  // Every byte must be consumed. For example, a chunk of length 20 whose fields take 18 bytes
  // fails here.
  if (m_uiPos != m_uiLimit)
    return Fail(m_uiPos, "%s at offset %u has length %u but its fields take %u bytes", Name(id), start, length,
                m_uiPos - start);
  m_uiLimit = savedLimit;
  if (Handler(m_pHandler->OnChunkEnd(id, start, length)) < 0) return -1;
  return static_cast<int>(length);
}

int C3ddReader::ReadChildren(int depth) {
  uint32_t end = m_uiLimit;
  // Each child advances m_uiPos to its own end, at least 6 bytes on, so the loop ends. The limit
  // is reset to this parent's end before the next sibling is read.
  while (m_uiPos < end) {
    if (ReadChunk(end, depth + 1) < 0) return -1;
    m_uiLimit = end;
  }
  return 0;
}

int C3ddReader::ReadContent(uint16_t id, uint32_t start, int depth) {
  if (NeedsMesh(id) && !m_bInMesh) {
    // bNeedsMesh lets the caller tell mesh data in the wrong place apart from other errors.
    m_Error.bNeedsMesh = true;
    return Fail(start, "%s at offset %u is outside a mesh", Name(id), start);
  }
  switch (id) {
    case CHUNK_ROOT:
      if (Handler(m_pHandler->OnRootBegin()) < 0 || ReadChildren(depth) < 0) return -1;
      return Handler(m_pHandler->OnRootEnd());
    case CHUNK_SKIP_WORD:
      return Skip(4) ? 0 : -1;
    // The chunk holds two 32-bit frame numbers and two 16-bit fields that are discarded, 12 bytes
    // in all.
    case CHUNK_SCENE_INFO: {
      int32_t first, last;
      uint16_t unused;
      if (!I32(first) || !I32(last) || !U16(unused) || !U16(unused)) return -1;
      return Handler(m_pHandler->OnSceneInfo(first, last));
    }
    case CHUNK_IGNORED_3:
    case CHUNK_IGNORED_4:
      // The content is consumed whole by moving the position to the chunk's end.
      m_uiPos = m_uiLimit;
      return 0;
    case CHUNK_GROUP:
    case CHUNK_TRACK_GROUP:
    case CHUNK_HIERARCHY:
      return ReadChildren(depth);
    case CHUNK_TARGET_GROUP: {
      // Keys read anywhere below this chunk are flagged as target keys. The previous flag is
      // restored, so nested groups return to the outer value.
      bool saved = m_bTarget;
      m_bTarget = true;
      int result = ReadChildren(depth);
      m_bTarget = saved;
      return result;
    }
    case CHUNK_OBJECT: {
      std::string name;
      if (!String(name) || Handler(m_pHandler->OnObjectName(name)) < 0) return -1;
      return ReadChildren(depth);
    }
    case CHUNK_OBJECT_HIDDEN: {
      uint8_t hidden;
      if (!U8(hidden)) return -1;
      return Handler(m_pHandler->OnHidden(hidden));
    }
    case CHUNK_MESH:
      return ReadMesh(depth);
    case CHUNK_MESH_MATRIX: {
      D3DXMATRIX m;
      if (!Matrix(m)) return -1;
      return Handler(m_pHandler->OnMeshMatrix(m));
    }
    case CHUNK_FACES:
      return ReadFaces(depth);
    case CHUNK_CAMERA:
      return ReadCamera(depth);
    case CHUNK_LIGHT:
      return ReadLight(depth);
    case CHUNK_LIGHT_MULTIPLIER:
      return ReadLightMultiplier();
    case CHUNK_DUMMY: {
      D3DXMATRIX m;
      if (!Matrix(m) || Handler(m_pHandler->OnDummyBegin(m)) < 0 || ReadChildren(depth) < 0) return -1;
      return Handler(m_pHandler->OnDummyEnd());
    }
    case CHUNK_MATERIAL_LIST: {
      uint32_t count;
      if (!U32(count) || Handler(m_pHandler->OnMaterialList(count)) < 0) return -1;
      return ReadChildren(depth);
    }
    case CHUNK_MATERIAL: {
      std::string name;
      if (!String(name) || Handler(m_pHandler->OnMaterialBegin(name)) < 0 || ReadChildren(depth) < 0) return -1;
      return Handler(m_pHandler->OnMaterialEnd());
    }
    case CHUNK_MATERIAL_PROPS:
      return ReadMaterialProps();
    case CHUNK_HIERARCHY_NODE:
      return ReadHierarchyNode(depth);
    case CHUNK_MAP:
      return ReadMap(depth);
    case CHUNK_POSITION_KEYS:
      return ReadKeys(TRACK_POSITION, m_bTarget, start);
    case CHUNK_ROTATION_KEYS:
      return ReadKeys(TRACK_ROTATION, m_bTarget, start);
    case CHUNK_SCALE_KEYS:
      return ReadKeys(TRACK_SCALE, m_bTarget, start);
    // An unknown id is reported with its full length, since m_uiLimit - start equals length, and
    // is then skipped.
    default:
      if (NeedsMesh(id)) return ReadMeshData(id, start);
      if (Handler(m_pHandler->OnUnknownChunk(id, m_uiLimit - start)) < 0) return -1;
      m_uiPos = m_uiLimit;
      return 0;
  }
}

int C3ddReader::ReadMesh(int depth) {
  // The per-mesh counters are reset so the index checks compare this mesh's faces with this mesh's
  // vertex and texture-coordinate counts.
  m_bInMesh = true;
  m_uiVertices = m_uiFaces = m_uiTexCoords = 0;
  m_uiMaxVertexIndex = m_uiMaxTexIndex = 0;
  m_bHasFaces = m_bHasTexIndices = false;
  if (Handler(m_pHandler->OnMeshBegin()) < 0 || ReadChildren(depth) < 0) return -1;
  // A mesh nested in this one has ended the mesh state, as it ends the loader's.
  bool wasInMesh = m_bInMesh;
  m_bInMesh = false;
  // Indices are checked only once all of the mesh's children are read, so vertices may come after
  // the faces that use them.
  if (wasInMesh && CheckMeshIndices() < 0) return -1;
  return Handler(m_pHandler->OnMeshEnd());
}

int C3ddReader::CheckMeshIndices() {
  // Vertex indices run from 0 to count - 1. With 8 vertices, a highest index of 8 fails. The error
  // offset is the start of the faces chunk holding that index.
  if (m_bHasFaces && m_uiMaxVertexIndex >= m_uiVertices)
    return Fail(m_uiMaxVertexAt, "a face of the chunk at offset %u uses vertex %u but the mesh has %u vertices",
                m_uiMaxVertexAt, m_uiMaxVertexIndex, m_uiVertices);
  // Without texture coordinates the faces' indices are not used.
  if (m_bHasTexIndices && m_uiTexCoords > 0 && m_uiMaxTexIndex >= m_uiTexCoords)
    return Fail(m_uiMaxTexAt, "a face of the chunk at offset %u uses texture coordinate %u but the mesh has %u of them",
                m_uiMaxTexAt, m_uiMaxTexIndex, m_uiTexCoords);
  return 0;
}

int C3ddReader::ReadMeshData(uint16_t id, uint32_t start) {
  switch (id) {
    case CHUNK_VERTICES:
      return ReadVertices(false);
    case CHUNK_PACKED_VERTICES:
      return ReadVertices(true);
    case CHUNK_NORMALS:
      return ReadNormals(false);
    case CHUNK_PACKED_NORMALS:
      return ReadNormals(true);
    case CHUNK_TEXCOORDS:
      return ReadTexCoords();
    case CHUNK_COLORS:
      return ReadColors();
    case CHUNK_SKIN:
      return ReadSkin();
    default:
      break;
  }
  (void)start;
  // The remaining mesh ids are the per-face chunks. start is not used.
  return ReadPerFace(id);
}

int C3ddReader::ReadVertices(bool packed) {
  uint32_t n;
  D3DXVECTOR3 offset(0, 0, 0), step(0, 0, 0);
  if (!U32(n)) return -1;
  if (packed && (!Vec3(offset) || !Vec3(step))) return -1;
  // Fits has proved that n records remain, so the unchecked per-vertex reads in the loop cannot
  // run short. A packed record is 3 bytes, a plain one 12.
  if (!Fits(n, packed ? 3 : 12, "vertices")) return -1;
  std::vector<D3DXVECTOR3> positions(n);
  for (D3DXVECTOR3& p : positions) {
    if (packed) {
      uint8_t q[3];
      Bytes(q, 3);
      // Packed coordinates are offset + byte * step. For example, an offset of 1, a step of 0.5
      // and a byte of 4 give 3.
      p = D3DXVECTOR3(offset.x + q[0] * step.x, offset.y + q[1] * step.y, offset.z + q[2] * step.z);
    } else {
      Vec3(p);
    }
  }
  // Normals, skin and the index check all size or bound themselves by this count. A later vertices
  // chunk in the same mesh replaces it.
  m_uiVertices = n;
  return Handler(m_pHandler->OnVertices(positions));
}

int C3ddReader::ReadNormals(bool packed) {
  D3DXVECTOR3 offset(0, 0, 0), step(0, 0, 0);
  if (packed && (!Vec3(offset) || !Vec3(step))) return -1;
  // The count comes from the mesh, not the chunk. Before any vertices chunk it is 0, so no normals
  // are read and any bytes left make ReadChunk fail.
  if (!Fits(m_uiVertices, packed ? 3 : 12, "normals (one per vertex)")) return -1;
  std::vector<D3DXVECTOR3> normals(m_uiVertices);
  for (D3DXVECTOR3& v : normals) {
    if (packed) {
      uint8_t q[3];
      Bytes(q, 3);
      v = D3DXVECTOR3(offset.x + q[0] * step.x, offset.y + q[1] * step.y, offset.z + q[2] * step.z);
    } else {
      Vec3(v);
    }
  }
  return Handler(m_pHandler->OnNormals(normals));
}

int C3ddReader::ReadTexCoords() {
  int32_t n;
  uint32_t at = m_uiPos;
  if (!I32(n)) return -1;
  // The count is signed in the file, so a negative value is rejected before it is cast to
  // uint32_t.
  if (n < 0) return Fail(at, "CHUNK_TEXCOORDS at offset %u has a negative count %d", m_uiChunkStart, n);
  if (!Fits(static_cast<uint32_t>(n), 8, "texture coordinates")) return -1;
  std::vector<D3DXVECTOR2> coords(n);
  for (D3DXVECTOR2& c : coords) F32(c.x), F32(c.y);
  m_uiTexCoords = static_cast<uint32_t>(n);
  return Handler(m_pHandler->OnTexCoords(coords));
}

int C3ddReader::ReadColors() {
  uint32_t n;
  if (!U32(n) || !Fits(n, 12, "colours")) return -1;
  std::vector<D3DXVECTOR3> colors(n);
  for (D3DXVECTOR3& c : colors) Vec3(c);
  return Handler(m_pHandler->OnColors(colors));
}

int C3ddReader::ReadSkin() {
  // Each vertex takes at least its count byte.
  if (!Fits(m_uiVertices, 1, "skin entries (one per vertex)")) return -1;
  std::vector<_s3ddSkinVertex> skin;
  for (uint32_t i = 0; i < m_uiVertices; ++i) {
    uint8_t k;
    // Each influence is one bone byte plus a float weight, 5 bytes. Vertices with no influences
    // are left out, so skin holds only influenced vertices, each tagged with uiVertex.
    if (!U8(k) || !Fits(k, 5, "influences")) return -1;
    if (k == 0) continue;
    _s3ddSkinVertex record;
    record.uiVertex = i;
    for (int j = 0; j < k; ++j) {
      uint8_t bone;
      float weight;
      U8(bone), F32(weight);
      record.viBones.push_back(bone);
      record.vfWeights.push_back(weight);
    }
    skin.push_back(std::move(record));
  }
  return Handler(m_pHandler->OnSkin(skin));
}

int C3ddReader::ReadFaces(int depth) {
  uint32_t n, at = m_uiChunkStart;
  // Each face is 16 bytes: three vertex indices and a fourth word that is discarded.
  if (!U32(n) || !Fits(n, 16, "faces")) return -1;
  std::vector<_s3ddFace> faces(n);
  for (_s3ddFace& f : faces) {
    uint32_t unused;
    U32(f.a), U32(f.b), U32(f.c), U32(unused);
    uint32_t top = std::max(f.a, std::max(f.b, f.c));
    // The first face always sets the maximum. For example, faces (0,1,2) and (2,3,5) leave 5,
    // tagged with this chunk's start.
    if (!m_bHasFaces || top > m_uiMaxVertexIndex) m_uiMaxVertexIndex = top, m_uiMaxVertexAt = at;
    m_bHasFaces = true;
  }
  // A faces chunk with no faces leaves nothing for CheckMeshIndices to check, even after an
  // earlier faces chunk in the same mesh.
  if (n == 0) m_bHasFaces = false;
  // This is set before the child chunks are read, because the per-face chunks nested below size
  // themselves by it.
  m_uiFaces = n;
  if (Handler(m_pHandler->OnFaces(faces)) < 0) return -1;
  return ReadChildren(depth);
}

int C3ddReader::ReadPerFace(uint16_t id) {
  uint32_t at = m_uiChunkStart;
  switch (id) {
    case CHUNK_FACE_MATERIALS: {
      if (!Fits(m_uiFaces, 2, "face materials (one per face)")) return -1;
      std::vector<uint16_t> materials(m_uiFaces);
      for (uint16_t& m : materials) U16(m);
      return Handler(m_pHandler->OnFaceMaterials(materials));
    }
    case CHUNK_FACE_IGNORED_4:
    case CHUNK_FACE_IGNORED_12: {
      uint32_t size = id == CHUNK_FACE_IGNORED_4 ? 4 : 12;
      if (!Fits(m_uiFaces, size, "face entries (one per face)")) return -1;
      // Fits has shown that m_uiFaces * size bytes remain, so this 32-bit product cannot wrap.
      return Skip(m_uiFaces * size) ? 0 : -1;
    }
    case CHUNK_FACE_COLOR_INDICES:
    case CHUNK_FACE_TEXCOORD_INDICES: {
      if (!Fits(m_uiFaces, 12, "index triples (one per face)")) return -1;
      std::vector<_s3ddFace> indices(m_uiFaces);
      for (_s3ddFace& f : indices) U32(f.a), U32(f.b), U32(f.c);
      // Colour indices are passed on without any range tracking. Only texture-coordinate indices
      // feed CheckMeshIndices.
      if (id == CHUNK_FACE_COLOR_INDICES) return Handler(m_pHandler->OnFaceColorIndices(indices));
      for (const _s3ddFace& f : indices) {
        uint32_t top = std::max(f.a, std::max(f.b, f.c));
        if (!m_bHasTexIndices || top > m_uiMaxTexIndex) m_uiMaxTexIndex = top, m_uiMaxTexAt = at;
        m_bHasTexIndices = true;
      }
      return Handler(m_pHandler->OnFaceTexCoordIndices(indices));
    }
    default:
      return 0;
  }
}

int C3ddReader::ReadKeys(e3ddTrack track, bool target, uint32_t start) {
  int32_t n;
  uint32_t kind = 0;
  if (!I32(n)) return -1;
  std::vector<_s3ddKey> keys;
  // The kind word is present only when n > 0. A zero or negative count sends an empty key list
  // with kind 0.
  if (n > 0) {
    uint32_t at = m_uiPos;
    if (!U32(kind)) return -1;
    // The field count is the number of floats per key. A negative count means the kind does not
    // fit this track, and the track's value picks the name printed from kTrack.
    int fields = KeyFieldCount(track, kind);
    static const char* const kTrack[] = {"position", "rotation", "scale", "camera float"};
    if (fields < 0)
      return Fail(at, "%s at offset %u holds keys of kind 0x%X, which do not belong in a %s track", Name(m_usChunk),
                  start, kind, kTrack[track]);
    // Each key is a 4-byte time followed by 4 bytes per field. For example, 3 fields give 16 bytes
    // per key.
    if (!Fits(static_cast<uint32_t>(n), 4 + 4 * fields, "keys")) return -1;
    keys.resize(n);
    for (_s3ddKey& key : keys) {
      I32(key.iTime);
      const uint32_t values = m_uiPos;
      for (int i = 0; i < fields; ++i) F32(key.afValue[i]);
      if (!Finite(key.afValue.data(), fields, values, "key")) return -1;
    }
  }
  return Handler(m_pHandler->OnKeys(track, target, kind, keys));
}

int C3ddReader::ReadCamera(int depth) {
  uint8_t hasTarget;
  D3DXMATRIX camera, target;
  D3DXMatrixIdentity(&target);
  // The target matrix is present only when the flag byte is non-zero. Otherwise the identity set
  // above is passed.
  if (!U8(hasTarget) || !Matrix(camera) || (hasTarget && !Matrix(target))) return -1;
  if (Handler(m_pHandler->OnCameraBegin(hasTarget != 0, camera, target)) < 0) return -1;
  // The camera's float keys follow its matrices directly, not as a child chunk, and are never
  // flagged as target keys.
  if (ReadKeys(TRACK_FLOAT, false, m_uiChunkStart) < 0 || ReadChildren(depth) < 0) return -1;
  return Handler(m_pHandler->OnCameraEnd());
}

int C3ddReader::ReadLight(int depth) {
  _s3ddLight light;
  uint8_t unused[3];
  D3DXMatrixIdentity(&light.mtrxTarget);
  if (!F32(light.afColor[0]) || !F32(light.afColor[1]) || !F32(light.afColor[2]) || !U8(light.ucType) ||
      !Matrix(light.mtrxLight))
    return -1;
  // Only the two targeted light types carry a second matrix. For all other types the target stays
  // the identity.
  light.bHasTarget = light.ucType == LIGHT_TARGET_SPOT || light.ucType == LIGHT_TARGET_DIRECT;
  if (light.bHasTarget && !Matrix(light.mtrxTarget)) return -1;
  if (!Bytes(unused, 3) || !U8(light.ucDiffuseOn) || !U8(light.ucSpecularOn)) return -1;
  if (Handler(m_pHandler->OnLightBegin(light)) < 0 || ReadChildren(depth) < 0) return -1;
  return Handler(m_pHandler->OnLightEnd());
}

int C3ddReader::ReadLightMultiplier() {
  int32_t n;
  uint32_t kind, at = m_uiPos;
  // Unlike ReadKeys, the kind word is read even when the count is 0. It is not passed on.
  if (!I32(n) || !U32(kind)) return -1;
  if (n < 0) return Fail(at, "CHUNK_LIGHT_MULTIPLIER at offset %u has a negative count %d", m_uiChunkStart, n);
  if (!Fits(static_cast<uint32_t>(n), 8, "multiplier keys")) return -1;
  std::vector<_s3ddKey> keys(n);
  for (_s3ddKey& key : keys) {
    I32(key.iTime);
    const uint32_t value = m_uiPos;
    F32(key.afValue[0]);
    if (!Finite(key.afValue.data(), 1, value, "key")) return -1;
  }
  return Handler(m_pHandler->OnLightMultiplier(keys));
}

int C3ddReader::ReadMaterialProps() {
  _s3ddMaterialProps p;
  uint8_t byte;
  float unused;
  // The three colours come first, 36 bytes. The whole record is 60 bytes, and of its scalar fields
  // only shininess, its strength, transparency and the additive flag are kept.
  for (float* colour : {p.afAmbient, p.afDiffuse, p.afSpecular})
    if (!F32(colour[0]) || !F32(colour[1]) || !F32(colour[2])) return -1;
  if (!F32(p.fShininess) || !F32(p.fShininessStrength) || !F32(p.fTransparency) || !U8(byte) || !F32(unused) ||
      !F32(unused) || !U8(byte) || !U8(byte) || !U8(p.ucAdditive))
    return -1;
  return Handler(m_pHandler->OnMaterialProps(p));
}

int C3ddReader::ReadMap(int depth) {
  _s3ddMap map;
  std::string unused;
  // The fixed part is the kind byte, two discarded strings and 8 skipped bytes.
  if (!U8(map.ucKind) || !String(unused) || !String(unused) || !Skip(8)) return -1;
  // Any byte left after the fixed part is taken as the start of the path section. Whatever follows
  // that section is read as child chunks.
  if (m_uiPos < m_uiLimit) {
    uint8_t byte;
    map.bHasPath = true;
    if (!String(map.strPath) || !U8(byte) || !F32(map.fUOffset) || !F32(map.fVOffset) || !F32(map.fUTiling) ||
        !F32(map.fVTiling) || !Skip(28))
      return -1;
  }
  if (Handler(m_pHandler->OnMap(map)) < 0) return -1;
  return ReadChildren(depth);
}

int C3ddReader::ReadHierarchyNode(int depth) {
  std::string name;
  int16_t nodeId, parentId;
  if (!String(name) || !I16(nodeId) || !I16(parentId)) return -1;
  if (Handler(m_pHandler->OnHierarchyNode(name, nodeId, parentId)) < 0) return -1;
  uint32_t end = m_uiLimit;
  // OnHierarchyChild runs after each child chunk, with this node's ids, so the handler learns
  // which node the child just read belongs under.
  while (m_uiPos < end) {
    if (ReadChunk(end, depth + 1) < 0) return -1;
    m_uiLimit = end;
    if (Handler(m_pHandler->OnHierarchyChild(nodeId, parentId)) < 0) return -1;
  }
  return 0;
}

}  // namespace qvengine
