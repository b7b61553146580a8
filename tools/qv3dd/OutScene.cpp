// Lays a qv3dd scene out as a 3dd file.
#include "tools/qv3dd/OutScene.h"

#include "tools/qv3dd/3ddWriter.h"

using namespace qvengine;

namespace qv3dd {

namespace {

// Writes one CHUNK_MATERIAL holding the name, then a props chunk, then one CHUNK_MAP per entry of
// vMaps in order. Each End closes the most recent Begin, so the End at the bottom closes the
// material chunk.
void WriteMaterial(C3ddWriter& w, const _sOutMaterial& m) {
  w.Begin(CHUNK_MATERIAL);
  w.Str(m.strName);
  w.Begin(CHUNK_MATERIAL_PROPS);
  // Ambient, diffuse and specular are each written as three floats, in that order.
  for (const float* c : {m.props.afAmbient, m.props.afDiffuse, m.props.afSpecular})
    w.F32(c[0]), w.F32(c[1]), w.F32(c[2]);
  w.F32(m.props.fShininess), w.F32(m.props.fShininessStrength), w.F32(m.props.fTransparency);
  // The fields between transparency and the additive flag are written as fixed zeros, and
  // ucAdditive comes last.
  w.U8(0), w.F32(0), w.F32(0), w.U8(0), w.U8(0), w.U8(m.props.ucAdditive);
  w.End();
  for (const _s3ddMap& map : m.vMaps) {
    w.Begin(CHUNK_MAP);
    // Each map is written as its kind byte, two empty strings, 8 zero bytes, the path and a zero
    // byte, four floats for offset and tiling, then 28 zero bytes.
    w.U8(map.ucKind), w.Str(""), w.Str(""), w.Zeros(8);
    w.Str(map.strPath), w.U8(0);
    w.F32(map.fUOffset), w.F32(map.fVOffset), w.F32(map.fUTiling), w.F32(map.fVTiling);
    w.Zeros(28);
    w.End();
  }
  w.End();
}

// kChunk is indexed by eTrack, so a non-float track must have eTrack 0, 1 or 2, matching position,
// rotation and scale. Float tracks are skipped entirely. A target track is wrapped in its own
// CHUNK_TARGET_GROUP.
void WriteTracks(C3ddWriter& w, const std::vector<_sOutTrack>& tracks) {
  static const uint16_t kChunk[] = {CHUNK_POSITION_KEYS, CHUNK_ROTATION_KEYS, CHUNK_SCALE_KEYS};
  for (const _sOutTrack& t : tracks) {
    if (t.eTrack == TRACK_FLOAT) continue;
    if (t.bTarget) w.Begin(CHUNK_TARGET_GROUP);
    w.Begin(kChunk[t.eTrack]);
    // The key count is always written, even when it is zero. The kind and the keys follow only
    // when there are keys, and each key is its time followed by KeyFieldCount(eTrack, uiKind)
    // floats.
    w.I32(static_cast<int32_t>(t.vKeys.size()));
    if (!t.vKeys.empty()) {
      w.U32(t.uiKind);
      int fields = KeyFieldCount(t.eTrack, t.uiKind);
      for (const _s3ddKey& key : t.vKeys) {
        w.I32(key.iTime);
        for (int i = 0; i < fields; ++i) w.F32(key.afValue[i]);
      }
    }
    w.End();
    if (t.bTarget) w.End();
  }
}

// An empty list writes no chunk at all. Otherwise three U32 per face follow, with no count before
// them.
void WriteFaceIndices(C3ddWriter& w, uint16_t id, const std::vector<_s3ddFace>& indices) {
  if (indices.empty()) return;
  w.Begin(id);
  for (const _s3ddFace& f : indices) w.U32(f.a), w.U32(f.b), w.U32(f.c);
  w.End();
}

void WriteMesh(C3ddWriter& w, const _sOutObject& o) {
  w.Begin(CHUNK_MESH);
  w.Begin(CHUNK_MESH_MATRIX), w.Matrix(o.mtrx), w.End();
  w.Begin(CHUNK_VERTICES);
  w.U32(static_cast<uint32_t>(o.vPositions.size()));
  for (const D3DXVECTOR3& p : o.vPositions) w.Vec3(p);
  w.End();
  if (!o.vNormals.empty()) {
    w.Begin(CHUNK_NORMALS);
    for (const D3DXVECTOR3& n : o.vNormals) w.Vec3(n);
    w.End();
  }
  if (!o.vTexCoords.empty()) {
    w.Begin(CHUNK_TEXCOORDS);
    w.I32(static_cast<int32_t>(o.vTexCoords.size()));
    for (const D3DXVECTOR2& t : o.vTexCoords) w.F32(t.x), w.F32(t.y);
    w.End();
  }
  if (!o.vColors.empty()) {
    w.Begin(CHUNK_COLORS);
    w.U32(static_cast<uint32_t>(o.vColors.size()));
    for (const D3DXVECTOR3& c : o.vColors) w.Vec3(c);
    w.End();
  }
  if (!o.vSkin.empty()) {
    // Skin entries are looked up by vertex, so every uiVertex must be below vPositions.size(). If
    // two entries share a vertex, the later one wins. A vertex without an entry writes a bone
    // count of 0 and nothing else.
    std::vector<const _s3ddSkinVertex*> byVertex(o.vPositions.size(), nullptr);
    for (const _s3ddSkinVertex& s : o.vSkin) byVertex[s.uiVertex] = &s;
    w.Begin(CHUNK_SKIN);
    for (const _s3ddSkinVertex* s : byVertex) {
      w.U8(s ? static_cast<uint8_t>(s->viBones.size()) : 0);
      for (size_t k = 0; s && k < s->viBones.size(); ++k)
        w.U8(static_cast<uint8_t>(s->viBones[k])), w.F32(s->vfWeights[k]);
    }
    w.End();
  }
  // Each face is written after the count as four U32, the fourth always 0. The face-material and
  // face-index chunks nest inside CHUNK_FACES, because the End after them closes it.
  w.Begin(CHUNK_FACES);
  w.U32(static_cast<uint32_t>(o.vFaces.size()));
  for (const _s3ddFace& f : o.vFaces) w.U32(f.a), w.U32(f.b), w.U32(f.c), w.U32(0);
  if (!o.vFaceMaterials.empty()) {
    w.Begin(CHUNK_FACE_MATERIALS);
    for (uint16_t m : o.vFaceMaterials) w.U16(m);
    w.End();
  }
  WriteFaceIndices(w, CHUNK_FACE_TEXCOORD_INDICES, o.vTexIndices);
  WriteFaceIndices(w, CHUNK_FACE_COLOR_INDICES, o.vColorIndices);
  w.End();
  // The mesh's tracks go in a CHUNK_TRACK_GROUP inside CHUNK_MESH. The End after it closes
  // CHUNK_MESH.
  if (!o.vTracks.empty()) w.Begin(CHUNK_TRACK_GROUP), WriteTracks(w, o.vTracks), w.End();
  w.End();
}

// Each object becomes a CHUNK_HIERARCHY_NODE carrying its name and node and parent ids. Inside
// that sits a CHUNK_OBJECT with its name, a hidden flag that is always 0, and one chunk for its
// kind.
void WriteObject(C3ddWriter& w, const _sOutObject& o) {
  w.Begin(CHUNK_HIERARCHY_NODE);
  w.Str(o.strName), w.I16(o.sNodeId), w.I16(o.sParentId);
  w.Begin(CHUNK_OBJECT);
  w.Str(o.strName);
  w.Begin(CHUNK_OBJECT_HIDDEN), w.U8(0), w.End();
  switch (o.eKind) {
    case OUT_MESH:
      WriteMesh(w, o);
      break;
    case OUT_DUMMY:
      // A dummy's tracks are written straight into CHUNK_DUMMY, with no track group around them.
      w.Begin(CHUNK_DUMMY), w.Matrix(o.mtrx), WriteTracks(w, o.vTracks), w.End();
      break;
    case OUT_CAMERA:
      w.Begin(CHUNK_CAMERA);
      // The target flag byte tells the reader whether a second matrix follows.
      w.U8(o.bHasTarget ? 1 : 0), w.Matrix(o.mtrx);
      if (o.bHasTarget) w.Matrix(o.mtrxTarget);
      w.I32(0);  // the camera's float track, which the loader drops
      WriteTracks(w, o.vTracks);
      w.End();
      break;
    case OUT_LIGHT:
      w.Begin(CHUNK_LIGHT);
      w.F32(o.light.afColor[0]), w.F32(o.light.afColor[1]), w.F32(o.light.afColor[2]);
      w.U8(o.light.ucType), w.Matrix(o.light.mtrxLight);
      // Only target spot and target direct lights carry a target matrix.
      if (o.light.ucType == LIGHT_TARGET_SPOT || o.light.ucType == LIGHT_TARGET_DIRECT) w.Matrix(o.light.mtrxTarget);
      w.Zeros(3), w.U8(o.light.ucDiffuseOn), w.U8(o.light.ucSpecularOn);
      WriteTracks(w, o.vTracks);
      w.End();
      break;
  }
  // These two Ends close CHUNK_OBJECT and then CHUNK_HIERARCHY_NODE, in that order.
  w.End();
  w.End();
}

}  // namespace

// The scene info holds iStart, iEnd and two zero U16. Next comes the material count with each
// material, then the hierarchy with the objects in vObjects order. The byte buffer is returned
// once CHUNK_ROOT is closed.
std::vector<unsigned char> Write3dd(const _sOutScene& scene) {
  C3ddWriter w;
  w.Begin(CHUNK_ROOT);
  w.Begin(CHUNK_SCENE_INFO), w.I32(scene.iStart), w.I32(scene.iEnd), w.U16(0), w.U16(0), w.End();
  w.Begin(CHUNK_MATERIAL_LIST);
  w.U32(static_cast<uint32_t>(scene.vMaterials.size()));
  for (const _sOutMaterial& m : scene.vMaterials) WriteMaterial(w, m);
  w.End();
  w.Begin(CHUNK_HIERARCHY);
  for (const _sOutObject& o : scene.vObjects) WriteObject(w, o);
  w.End();
  w.End();
  return w.Data();
}

}  // namespace qv3dd
