// The 3dd scene file: chunk ids, key kinds, map kinds and the records the
// chunk reader hands to whoever builds something from a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dxmath/d3dx9math.h"

namespace qvengine {

enum e3ddChunk : uint16_t {
  CHUNK_ROOT = 0x0000,
  CHUNK_SKIP_WORD = 0x0001,
  CHUNK_SCENE_INFO = 0x0002,
  CHUNK_IGNORED_3 = 0x0003,
  CHUNK_IGNORED_4 = 0x0004,
  CHUNK_GROUP = 0x0005,
  CHUNK_OBJECT = 0x1000,
  CHUNK_OBJECT_HIDDEN = 0x1001,
  CHUNK_MESH = 0x1100,
  CHUNK_MESH_MATRIX = 0x1101,
  CHUNK_VERTICES = 0x1110,
  CHUNK_TEXCOORDS = 0x1111,
  CHUNK_COLORS = 0x1112,
  CHUNK_NORMALS = 0x1113,
  CHUNK_PACKED_NORMALS = 0x1114,
  CHUNK_SKIN = 0x1115,
  CHUNK_FACES = 0x1120,
  CHUNK_FACE_MATERIALS = 0x1121,
  CHUNK_FACE_IGNORED_4 = 0x1122,
  CHUNK_FACE_IGNORED_12 = 0x1123,
  CHUNK_FACE_COLOR_INDICES = 0x1124,
  CHUNK_FACE_TEXCOORD_INDICES = 0x1125,
  CHUNK_PACKED_VERTICES = 0x1130,
  CHUNK_CAMERA = 0x1200,
  CHUNK_TRACK_GROUP = 0x1210,
  CHUNK_TARGET_GROUP = 0x1220,
  CHUNK_LIGHT = 0x1300,
  CHUNK_LIGHT_MULTIPLIER = 0x1330,
  CHUNK_DUMMY = 0x1400,
  CHUNK_MATERIAL_LIST = 0x2000,
  CHUNK_MATERIAL = 0x2100,
  CHUNK_MATERIAL_PROPS = 0x2110,
  CHUNK_HIERARCHY = 0x3000,
  CHUNK_HIERARCHY_NODE = 0x3100,
  CHUNK_MAP = 0xFF00,
  CHUNK_POSITION_KEYS = 0xFF01,
  CHUNK_ROTATION_KEYS = 0xFF02,
  CHUNK_SCALE_KEYS = 0xFF03,
};

enum e3ddKeyKind : uint32_t {
  KEY_LINEAR_FLOAT = 0x2001,
  KEY_LINEAR_POSITION = 0x2002,
  KEY_LINEAR_ROTATION = 0x2003,
  KEY_LINEAR_SCALE = 0x2004,
  KEY_BEZIER_FLOAT = 0x2007,
  KEY_BEZIER_POSITION = 0x2008,
  KEY_BEZIER_ROTATION = 0x2009,
  KEY_BEZIER_SCALE = 0x2010,
  KEY_TCB_FLOAT = 0x442311,
  KEY_TCB_POSITION = 0x442312,
  KEY_TCB_ROTATION = 0x442313,
  KEY_TCB_SCALE = 0x442315,
};

enum e3ddMapKind : uint8_t { MAP_DIFFUSE = 1, MAP_OPACITY = 6, MAP_BUMP = 8 };

// The tracks a key chunk can fill; the camera's float track is read and dropped.
enum e3ddTrack { TRACK_POSITION, TRACK_ROTATION, TRACK_SCALE, TRACK_FLOAT };

// Light types of the file; 1 and 4 carry a target matrix.
enum e3ddLightType : uint8_t {
  LIGHT_OMNI = 0,
  LIGHT_TARGET_SPOT = 1,
  LIGHT_FREE_DIRECT = 2,
  LIGHT_FREE_SPOT = 3,
  LIGHT_TARGET_DIRECT = 4
};

// Largest number of fields after the time of any key kind (Bezier scale).
constexpr int k3ddMaxKeyFields = 13;

// The longest chain of fathers and children a scene may hold, root included:
// the player walks the hierarchy recursively, so a deeper file is refused
// (a chain of 30,000 dummies ran the loader's stack out).
constexpr int k3ddMaxHierarchyDepth = 1000;

// One key as stored: its time and the kind's fields in file order.
struct _s3ddKey {
  int32_t iTime = 0;
  std::array<float, k3ddMaxKeyFields> afValue{};
};

// The fields after the time of a key kind, or -1 for a kind that does not
// belong in the track.
int KeyFieldCount(e3ddTrack track, uint32_t kind);
// The kind's name as this file's tables write it ("KEY_LINEAR_POSITION"), or "unknown".
const char* KeyKindName(uint32_t kind);
// The chunk id's name ("CHUNK_MESH"), or null for an id the format does not know.
const char* ChunkName(uint16_t id);

struct _s3ddFace {
  uint32_t a = 0, b = 0, c = 0;
};

// Influences of one file vertex, in file order.
struct _s3ddSkinVertex {
  uint32_t uiVertex = 0;
  std::vector<float> vfWeights;
  std::vector<int> viBones;
};

struct _s3ddMaterialProps {
  float afAmbient[3] = {};
  float afDiffuse[3] = {};
  float afSpecular[3] = {};
  float fShininess = 0, fShininessStrength = 0, fTransparency = 0;
  uint8_t ucAdditive = 0;
};

struct _s3ddMap {
  uint8_t ucKind = 0;
  // Whether the chunk went on past its first five fields with a bitmap path.
  bool bHasPath = false;
  std::string strPath;  // as stored, backslashes and all
  float fUOffset = 0, fVOffset = 0, fUTiling = 1, fVTiling = 1;
};

struct _s3ddLight {
  float afColor[3] = {};
  uint8_t ucType = 0;
  D3DXMATRIX mtrxLight;
  bool bHasTarget = false;
  D3DXMATRIX mtrxTarget;
  uint8_t ucDiffuseOn = 0, ucSpecularOn = 0;
};

// A matrix record completed with _14 = _24 = _34 = 0 and _44 = 1.
D3DXMATRIX Make3ddMatrix(const float (&afRecord)[12]);
// The part of a map path after its last backslash ('/' is not a separator).
std::string Map3ddFileName(const std::string& strPath);
// A colour of the file packed as 0xFF000000 + R·65536 + G·256 + B, each
// component × 255 truncated; components outside 0..1 (and NaN) are held to it.
uint32_t Pack3ddColor(float r, float g, float b);

}  // namespace qvengine
