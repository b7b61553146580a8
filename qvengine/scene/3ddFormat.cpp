// Tables and small conversions of the 3dd scene file.
#include "qvengine/scene/3ddFormat.h"

#include <cmath>

namespace qvengine {

// Looks up the kind within the given track only, so a kind from another track gives -1
// (KEY_LINEAR_SCALE on TRACK_POSITION). A TCB float key, for example, is read as its time plus 6
// floats.
int KeyFieldCount(e3ddTrack track, uint32_t kind) {
  switch (track) {
    case TRACK_FLOAT:
      return kind == KEY_LINEAR_FLOAT ? 1 : kind == KEY_BEZIER_FLOAT ? 3 : kind == KEY_TCB_FLOAT ? 6 : -1;
    case TRACK_POSITION:
      return kind == KEY_LINEAR_POSITION ? 3 : kind == KEY_BEZIER_POSITION ? 9 : kind == KEY_TCB_POSITION ? 8 : -1;
    case TRACK_ROTATION:
      // Linear and Bezier rotation keys both hold 4 fields. The loader reads a linear key as a
      // quaternion (v0..v3), and a TCB key as an angle, an axis and five more values (v4..v8).
      return kind == KEY_LINEAR_ROTATION ? 4 : kind == KEY_BEZIER_ROTATION ? 4 : kind == KEY_TCB_ROTATION ? 9 : -1;
    case TRACK_SCALE:
      // The loader takes a scale key's x, y, z from the first three fields, and a TCB key's
      // remaining values from fields 7..11, which is why TCB scale needs 12.
      return kind == KEY_LINEAR_SCALE ? 7 : kind == KEY_BEZIER_SCALE ? 13 : kind == KEY_TCB_SCALE ? 12 : -1;
  }
  // Reached only for a track value outside the four enumerators.
  return -1;
}

// Never returns null, unlike ChunkName, so the result can go straight into a %s format.
const char* KeyKindName(uint32_t kind) {
  switch (kind) {
    case KEY_LINEAR_FLOAT:
      return "KEY_LINEAR_FLOAT";
    case KEY_LINEAR_POSITION:
      return "KEY_LINEAR_POSITION";
    case KEY_LINEAR_ROTATION:
      return "KEY_LINEAR_ROTATION";
    case KEY_LINEAR_SCALE:
      return "KEY_LINEAR_SCALE";
    case KEY_BEZIER_FLOAT:
      return "KEY_BEZIER_FLOAT";
    case KEY_BEZIER_POSITION:
      return "KEY_BEZIER_POSITION";
    case KEY_BEZIER_ROTATION:
      return "KEY_BEZIER_ROTATION";
    case KEY_BEZIER_SCALE:
      return "KEY_BEZIER_SCALE";
    case KEY_TCB_FLOAT:
      return "KEY_TCB_FLOAT";
    case KEY_TCB_POSITION:
      return "KEY_TCB_POSITION";
    case KEY_TCB_ROTATION:
      return "KEY_TCB_ROTATION";
    case KEY_TCB_SCALE:
      return "KEY_TCB_SCALE";
    default:
      return "unknown";
  }
}

// Callers must check for null before printing. The ignored ids still have names here, so they are
// known ids.
const char* ChunkName(uint16_t id) {
  switch (id) {
    case CHUNK_ROOT:
      return "CHUNK_ROOT";
    case CHUNK_SKIP_WORD:
      return "CHUNK_SKIP_WORD";
    case CHUNK_SCENE_INFO:
      return "CHUNK_SCENE_INFO";
    case CHUNK_IGNORED_3:
      return "CHUNK_IGNORED_3";
    case CHUNK_IGNORED_4:
      return "CHUNK_IGNORED_4";
    case CHUNK_GROUP:
      return "CHUNK_GROUP";
    case CHUNK_OBJECT:
      return "CHUNK_OBJECT";
    case CHUNK_OBJECT_HIDDEN:
      return "CHUNK_OBJECT_HIDDEN";
    case CHUNK_MESH:
      return "CHUNK_MESH";
    case CHUNK_MESH_MATRIX:
      return "CHUNK_MESH_MATRIX";
    case CHUNK_VERTICES:
      return "CHUNK_VERTICES";
    case CHUNK_TEXCOORDS:
      return "CHUNK_TEXCOORDS";
    case CHUNK_COLORS:
      return "CHUNK_COLORS";
    case CHUNK_NORMALS:
      return "CHUNK_NORMALS";
    case CHUNK_PACKED_NORMALS:
      return "CHUNK_PACKED_NORMALS";
    case CHUNK_SKIN:
      return "CHUNK_SKIN";
    case CHUNK_FACES:
      return "CHUNK_FACES";
    case CHUNK_FACE_MATERIALS:
      return "CHUNK_FACE_MATERIALS";
    case CHUNK_FACE_IGNORED_4:
      return "CHUNK_FACE_IGNORED_4";
    case CHUNK_FACE_IGNORED_12:
      return "CHUNK_FACE_IGNORED_12";
    case CHUNK_FACE_COLOR_INDICES:
      return "CHUNK_FACE_COLOR_INDICES";
    case CHUNK_FACE_TEXCOORD_INDICES:
      return "CHUNK_FACE_TEXCOORD_INDICES";
    case CHUNK_PACKED_VERTICES:
      return "CHUNK_PACKED_VERTICES";
    case CHUNK_CAMERA:
      return "CHUNK_CAMERA";
    case CHUNK_TRACK_GROUP:
      return "CHUNK_TRACK_GROUP";
    case CHUNK_TARGET_GROUP:
      return "CHUNK_TARGET_GROUP";
    case CHUNK_LIGHT:
      return "CHUNK_LIGHT";
    case CHUNK_LIGHT_MULTIPLIER:
      return "CHUNK_LIGHT_MULTIPLIER";
    case CHUNK_DUMMY:
      return "CHUNK_DUMMY";
    case CHUNK_MATERIAL_LIST:
      return "CHUNK_MATERIAL_LIST";
    case CHUNK_MATERIAL:
      return "CHUNK_MATERIAL";
    case CHUNK_MATERIAL_PROPS:
      return "CHUNK_MATERIAL_PROPS";
    case CHUNK_HIERARCHY:
      return "CHUNK_HIERARCHY";
    case CHUNK_HIERARCHY_NODE:
      return "CHUNK_HIERARCHY_NODE";
    case CHUNK_MAP:
      return "CHUNK_MAP";
    case CHUNK_POSITION_KEYS:
      return "CHUNK_POSITION_KEYS";
    case CHUNK_ROTATION_KEYS:
      return "CHUNK_ROTATION_KEYS";
    case CHUNK_SCALE_KEYS:
      return "CHUNK_SCALE_KEYS";
    default:
      return nullptr;
  }
}

// The record holds the 3×3 part row by row and then the translation. In D3DX's row-vector layout,
// f[9..11] = (5, 0, 2) becomes the translation row _41.._43.
D3DXMATRIX Make3ddMatrix(const float (&afRecord)[12]) {
  D3DXMATRIX m;
  const float* f = afRecord;
  m._11 = f[0], m._12 = f[1], m._13 = f[2], m._14 = 0;
  m._21 = f[3], m._22 = f[4], m._23 = f[5], m._24 = 0;
  m._31 = f[6], m._32 = f[7], m._33 = f[8], m._34 = 0;
  m._41 = f[9], m._42 = f[10], m._43 = f[11], m._44 = 1;
  return m;
}

// "maps\\wood.bmp" gives "wood.bmp", and a path without a backslash comes back whole. A path
// ending in a backslash gives an empty string.
std::string Map3ddFileName(const std::string& strPath) {
  size_t slash = strPath.rfind('\\');
  return slash == std::string::npos ? strPath : strPath.substr(slash + 1);
}

// Example: r = 0.5 gives 127 (127.5 truncated), g = 1.2 gives 255 and b = NaN gives 0. The result
// is 0xFF000000 + 127·65536 + 255·256 + 0 = 0xFF7FFF00.
uint32_t Pack3ddColor(float r, float g, float b) {
  // Converting a float outside the integer's range is undefined, and a value
  // above 1 would spill into the next component: hold each to 0..1 first.
  auto byte = [](float v) -> uint32_t {
    // Written as !(v > 0) so that NaN, which fails every comparison, lands here along with zero
    // and negatives.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // Because of truncation, a value just below 1 gives at most 254; only v >= 1 reaches 255.
    return static_cast<uint32_t>(v * 255.0f);
  };
  return 0xFF000000u + byte(r) * 65536u + byte(g) * 256u + byte(b);
}

}  // namespace qvengine
