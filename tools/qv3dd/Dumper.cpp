// "qv3dd dump": the chunk tree as it is read, then the summary.
#include "tools/qv3dd/Dumper.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <sstream>

#include "qvengine/scene/3ddReader.h"

using namespace qvengine;

namespace qv3dd {

namespace {

// The format attribute lets GCC and Clang check each call's arguments against its format string.
// The text is built in a 512-byte buffer, so vsnprintf cuts any result longer than 511 characters.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Prints n floats with %g, separated by single spaces, inside parentheses; for example {1, 0.5}
// with n 2 gives "(1 0.5)".
std::string Vec(const float* v, int n) {
  std::string s = "(";
  for (int i = 0; i < n; ++i) s += Format(i ? " %g" : "%g", v[i]);
  return s + ")";
}

// The meaningful fields of a key: the value, without tangents or TCB parameters.
std::string KeyValue(uint32_t kind, const _s3ddKey& key) {
  const float* v = key.afValue.data();
  // Linear and Bezier rotations are shown as four quaternion components. A TCB rotation is shown
  // as an angle followed by a three-component axis. Float keys are shown as one value. Every other
  // kind, such as position and scale, is shown as three values.
  switch (kind) {
    case KEY_LINEAR_ROTATION:
    case KEY_BEZIER_ROTATION:
      return "quaternion " + Vec(v, 4);
    case KEY_TCB_ROTATION:
      return Format("angle %g axis ", v[0]) + Vec(v + 1, 3);
    case KEY_LINEAR_FLOAT:
    case KEY_BEZIER_FLOAT:
    case KEY_TCB_FLOAT:
      return Vec(v, 1);
    default:
      return Vec(v, 3);
  }
}

const char* LightTypeName(int type) {
  static const char* const kNames[] = {"omni", "target spot", "free direct", "free spot", "target direct"};
  // Indices 0 to 4 map to kNames. Anything else, including the -1 that non-light objects keep,
  // prints "unknown".
  return type >= 0 && type <= 4 ? kNames[type] : "unknown";
}

}  // namespace

// The reader calls back into this object's On* methods while it walks the chunks. The summary is
// printed even when reading fails, so whatever was read before the fault is listed above the fault
// line.
int C3ddDumper::Dump(const std::vector<unsigned char>& file) {
  m_Out << "chunks:\n";
  C3ddReader reader;
  int result = reader.Read(file.data(), file.size(), *this);
  PrintSummary();
  if (result == 0) return 0;
  m_Out << "fault at offset " << reader.Error().uiOffset << ": " << reader.Error().strMessage << "\n";
  return 1;
}

int C3ddDumper::OnChunkBegin(uint16_t id, uint32_t offset, uint32_t length, int depth) {
  const char* name = ChunkName(id);
  // Indentation is two spaces per depth plus two, so the chunks sit under "chunks:"; a chunk at
  // depth 1 gets four spaces. ChunkName returns null for ids it does not know.
  m_Out << std::string(2 * depth + 2, ' ')
        << Format("%04X %-28s offset %u length %u\n", id, name ? name : "(unknown)", offset, length);
  return 0;
}

int C3ddDumper::OnSceneInfo(int32_t start, int32_t end) {
  // These values are printed in the summary only when this chunk was seen.
  m_iStart = start, m_iEnd = end, m_bHasInfo = true;
  return 0;
}

int C3ddDumper::OnUnknownChunk(uint16_t id, uint32_t length) {
  m_Out << Format("  (unknown chunk 0x%04X of %u bytes skipped)\n", id, length);
  return 0;
}

int C3ddDumper::OnObjectName(const std::string& name) {
  // The name is not cleared after use; it stays set until the next name chunk, and Begin copies
  // whatever is set at that moment.
  m_strName = name;
  return 0;
}

int C3ddDumper::OnHidden(uint8_t hidden) {
  // Kept like the name, until the next hidden chunk.
  m_bHidden = hidden != 0;
  return 0;
}

// Only the translation row (_41, _42, _43) of the matrix is kept as the position. The new object
// becomes current until the matching End call sets m_iCurrent back to -1.
int C3ddDumper::Begin(const char* kind, const D3DXMATRIX& matrix) {
  SObject object;
  object.strKind = kind;
  // Dummies get no name from the file.
  if (object.strKind != "dummy") object.strName = m_strName;
  object.bHidden = m_bHidden;
  object.vPosition = D3DXVECTOR3(matrix._41, matrix._42, matrix._43);
  m_vObjects.push_back(object);
  m_iCurrent = static_cast<int>(m_vObjects.size()) - 1;
  return 0;
}

int C3ddDumper::OnMeshBegin() {
  // Meshes are given no matrix here, so their position stays at the origin.
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  return Begin("mesh", identity);
}

int C3ddDumper::OnMeshEnd() {
  m_iCurrent = -1;
  return 0;
}

int C3ddDumper::OnVertices(std::vector<D3DXVECTOR3>& positions) {
  // Current() is null outside a Begin/End pair, so data chunks arriving there are ignored.
  if (Current()) Current()->uiVertices = positions.size();
  return 0;
}

int C3ddDumper::OnNormals(std::vector<D3DXVECTOR3>& /*normals*/) {
  if (Current()) Current()->bNormals = true;
  return 0;
}

int C3ddDumper::OnTexCoords(std::vector<D3DXVECTOR2>& coords) {
  if (Current()) Current()->uiTexCoords = coords.size();
  return 0;
}

int C3ddDumper::OnColors(std::vector<D3DXVECTOR3>& colors) {
  if (Current()) Current()->uiColors = colors.size();
  return 0;
}

int C3ddDumper::OnSkin(std::vector<_s3ddSkinVertex>& skin) {
  if (!Current()) return 0;
  Current()->uiSkin = skin.size();
  // Keeps the largest bone count of any single vertex.
  for (const _s3ddSkinVertex& v : skin)
    Current()->uiMaxInfluences = std::max(Current()->uiMaxInfluences, v.viBones.size());
  return 0;
}

int C3ddDumper::OnFaces(std::vector<_s3ddFace>& faces) {
  if (Current()) Current()->uiFaces = faces.size();
  return 0;
}

int C3ddDumper::OnFaceMaterials(std::vector<uint16_t>& materials) {
  if (!Current()) return 0;
  std::vector<int>& list = Current()->viMaterials;
  // Keeps each distinct material index once, in order of first appearance; the face list 2, 0, 2,
  // 1 gives 2 0 1.
  list.clear();
  for (uint16_t m : materials)
    if (std::find(list.begin(), list.end(), m) == list.end()) list.push_back(m);
  return 0;
}

int C3ddDumper::OnCameraBegin(bool hasTarget, const D3DXMATRIX& camera, const D3DXMATRIX& target) {
  // Begin always makes the new object current, so Current() is not null here.
  Begin("camera", camera);
  Current()->bHasTarget = hasTarget;
  Current()->vTarget = D3DXVECTOR3(target._41, target._42, target._43);
  return 0;
}

int C3ddDumper::OnCameraEnd() {
  m_iCurrent = -1;
  return 0;
}

int C3ddDumper::OnLightBegin(const _s3ddLight& light) {
  Begin("light", light.mtrxLight);
  SObject& object = *Current();
  object.iLightType = light.ucType;
  std::copy(light.afColor, light.afColor + 3, object.afColor);
  object.bHasTarget = light.bHasTarget;
  object.vTarget = D3DXVECTOR3(light.mtrxTarget._41, light.mtrxTarget._42, light.mtrxTarget._43);
  return 0;
}

int C3ddDumper::OnLightEnd() {
  m_iCurrent = -1;
  return 0;
}

int C3ddDumper::OnDummyBegin(const D3DXMATRIX& matrix) { return Begin("dummy", matrix); }

int C3ddDumper::OnDummyEnd() {
  m_iCurrent = -1;
  return 0;
}

int C3ddDumper::OnKeys(e3ddTrack track, bool target, uint32_t kind, const std::vector<_s3ddKey>& keys) {
  // Float tracks are not listed. kTrack is indexed by the track value. Of the target tracks, only
  // position prints as plain "target keys"; any other target track is marked as not supported.
  if (!Current() || track == TRACK_FLOAT) return 0;
  static const char* const kTrack[] = {"position", "rotation", "scale"};
  std::string line = Format("%s%s keys: %zu", target ? "target " : "", target ? "" : kTrack[track], keys.size());
  if (target && track != TRACK_POSITION)
    line = Format("target %s keys: %zu (not supported)", kTrack[track], keys.size());
  if (!keys.empty()) {
    // Only the first and last keys are shown, each with its time in ms and its value.
    line += Format(" %s, first %d ms ", KeyKindName(kind), keys.front().iTime) + KeyValue(kind, keys.front());
    line += Format(", last %d ms ", keys.back().iTime) + KeyValue(kind, keys.back());
  }
  Current()->vTracks.push_back(line);
  return 0;
}

int C3ddDumper::OnMaterialBegin(const std::string& name) {
  // Materials are numbered in the order they are read.
  m_vMaterials.push_back(Format("%zu \"%s\"", m_vMaterials.size(), name.c_str()));
  return 0;
}

int C3ddDumper::OnMaterialProps(const _s3ddMaterialProps& p) {
  // Properties and maps are appended to the last material begun; any that arrive before the first
  // material are dropped.
  if (m_vMaterials.empty()) return 0;
  m_vMaterials.back() += " ambient " + Vec(p.afAmbient, 3) + " diffuse " + Vec(p.afDiffuse, 3) + " specular " +
                         Vec(p.afSpecular, 3) + Format(" shininess %g strength %g", p.fShininess, p.fShininessStrength);
  // Alpha is printed only when the transparency is not zero.
  if (p.fTransparency != 0) m_vMaterials.back() += Format(" alpha %g", p.fTransparency);
  if (p.ucAdditive == 1) m_vMaterials.back() += " additive";
  return 0;
}

int C3ddDumper::OnMap(const _s3ddMap& map) {
  if (m_vMaterials.empty()) return 0;
  // MAP_BUMP is printed as "normal". Any kind other than the three tested ones is printed as
  // "unused".
  const char* kind = map.ucKind == MAP_DIFFUSE   ? "diffuse"
                     : map.ucKind == MAP_OPACITY ? "opacity"
                     : map.ucKind == MAP_BUMP    ? "normal"
                                                 : "unused";
  m_vMaterials.back() += Format("; %s map \"%s\"", kind, Map3ddFileName(map.strPath).c_str());
  return 0;
}

int C3ddDumper::OnHierarchyChild(int16_t nodeId, int16_t parentId) {
  if (m_vObjects.empty()) {
    m_Out << "  (a hierarchy node without an object)\n";
    return 0;
  }
  // The ids attach to the most recently begun object, not the current one, so this works after
  // that object's End call.
  m_vObjects.back().iNodeId = nodeId;
  m_vObjects.back().iParentId = parentId;
  return 0;
}

void C3ddDumper::PrintSummary() {
  if (m_bHasInfo) m_Out << Format("scene: %d to %d ms\n", m_iStart, m_iEnd);
  m_Out << "materials: " << m_vMaterials.size() << "\n";
  for (const std::string& m : m_vMaterials) m_Out << "  " << m << "\n";
  m_Out << "objects: " << m_vObjects.size() << "\n";
  for (size_t i = 0; i < m_vObjects.size(); ++i) {
    const SObject& o = m_vObjects[i];
    // The loader's rule: the first object with the parent's node id.
    int parent = -1;
    // This is a linear search that stops at the first match. A parent id of -1 skips the search
    // and prints "none".
    for (size_t j = 0; o.iParentId != -1 && j < m_vObjects.size() && parent < 0; ++j)
      if (m_vObjects[j].iNodeId == o.iParentId) parent = static_cast<int>(j);
    m_Out << Format("  %zu %s \"%s\" node %d parent ", i, o.strKind.c_str(), o.strName.c_str(), o.iNodeId);
    m_Out << (parent < 0 ? std::string("none") : Format("%d", parent)) << (o.bHidden ? " hidden" : "") << "\n";
    // Meshes print their counts; cameras and lights print their position and target. Dummies print
    // only their header line and tracks.
    if (o.strKind == "mesh") {
      m_Out << Format("    vertices %zu faces %zu texcoords %zu colours %zu normals %s", o.uiVertices, o.uiFaces,
                      o.uiTexCoords, o.uiColors, o.bNormals ? "yes" : "no");
      m_Out << " materials";
      for (int m : o.viMaterials) m_Out << " " << m;
      if (o.uiSkin) m_Out << Format(" skinned vertices %zu (up to %zu bones each)", o.uiSkin, o.uiMaxInfluences);
      m_Out << "\n";
    } else if (o.strKind == "camera" || o.strKind == "light") {
      m_Out << "    position " << Vec(&o.vPosition.x, 3);
      if (o.bHasTarget) m_Out << " target " << Vec(&o.vTarget.x, 3);
      if (o.strKind == "light")
        m_Out << Format(" type %d (%s) colour ", o.iLightType, LightTypeName(o.iLightType)) << Vec(o.afColor, 3);
      m_Out << "\n";
    }
    for (const std::string& t : o.vTracks) m_Out << "    " << t << "\n";
  }
}

}  // namespace qv3dd
