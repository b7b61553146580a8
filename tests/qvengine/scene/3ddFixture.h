// Small 3dd files written by the scene tests: materials, hierarchy nodes,
// lit squares facing the camera, cameras and lights.
#pragma once

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "qvengine/scene/3ddFormat.h"
#include "tools/qv3dd/3ddWriter.h"

namespace qvtest {

using qv3dd::C3ddWriter;
using namespace qvengine;

inline D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

inline void WriteFile(const char* name, const std::function<void(C3ddWriter&)>& body) {
  C3ddWriter w;
  w.Begin(CHUNK_ROOT);
  body(w);
  w.End();
  FILE* f = std::fopen(name, "wb");
  std::fwrite(w.Data().data(), 1, w.Data().size(), f);
  std::fclose(f);
}

inline void Material(C3ddWriter& w, const char* name, float r, float g, float b) {
  w.Begin(CHUNK_MATERIAL), w.Str(name);
  w.Begin(CHUNK_MATERIAL_PROPS);
  for (int i = 0; i < 2; ++i) w.F32(r), w.F32(g), w.F32(b);
  w.F32(0), w.F32(0), w.F32(0);                               // specular
  w.F32(0), w.F32(0), w.F32(0), w.U8(0), w.F32(0), w.F32(0);  // shininess, strength, transparency, unused
  w.U8(0), w.U8(0), w.U8(0);
  w.End();
  w.End();
}

// An object chunk wrapped in its hierarchy node.
inline void Node(C3ddWriter& w, const char* name, int16_t id, int16_t parent, const std::function<void()>& body) {
  w.Begin(CHUNK_HIERARCHY_NODE), w.Str(name), w.I16(id), w.I16(parent);
  w.Begin(CHUNK_OBJECT), w.Str(name);
  w.Begin(CHUNK_OBJECT_HIDDEN), w.U8(0), w.End();
  body();
  w.End();
  w.End();
}

// A square of half size h in the plane z = 0 around (cx, cy) in file world
// space, two faces of the given file materials, with the matrix (relative
// to its parent).
inline void Square(C3ddWriter& w, const D3DXMATRIX& matrix, float cx, float cy, float h, uint16_t m0, uint16_t m1,
                   const std::function<void()>& tracks = {}) {
  w.Begin(CHUNK_MESH);
  w.Begin(CHUNK_MESH_MATRIX), w.Matrix(matrix), w.End();
  w.Begin(CHUNK_VERTICES), w.U32(4);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) w.Vec3(D3DXVECTOR3(cx + (2 * i - 1) * h, cy + (2 * j - 1) * h, 0));
  w.End();
  w.Begin(CHUNK_NORMALS);
  for (int i = 0; i < 4; ++i) w.Vec3(D3DXVECTOR3(0, 0, -1));
  w.End();
  w.Begin(CHUNK_FACES), w.U32(2);
  w.U32(0), w.U32(1), w.U32(2), w.U32(0);
  w.U32(1), w.U32(3), w.U32(2), w.U32(0);
  w.Begin(CHUNK_FACE_MATERIALS), w.U16(m0), w.U16(m1), w.End();
  w.End();
  if (tracks) tracks();
  w.End();
}

inline void PositionKeys(C3ddWriter& w, uint32_t kind, const std::vector<std::pair<int, D3DXVECTOR3>>& keys) {
  w.Begin(CHUNK_POSITION_KEYS), w.I32(static_cast<int>(keys.size())), w.U32(kind);
  for (const auto& [t, p] : keys) {
    w.I32(t), w.Vec3(p);
    if (kind == KEY_BEZIER_POSITION) w.Vec3(D3DXVECTOR3(500, 500, 500)), w.Vec3(D3DXVECTOR3(-500, 900, 0));
  }
  w.End();
}

inline void Camera(C3ddWriter& w, const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
  w.Begin(CHUNK_CAMERA), w.U8(1), w.Matrix(Translation(eye.x, eye.y, eye.z));
  w.Matrix(Translation(target.x, target.y, target.z));
  w.I32(0);  // the float track, empty
  w.End();
}

// Directional light along +z, from a target-direct light's two matrices.
inline void Light(C3ddWriter& w, float r, float g, float b) {
  w.Begin(CHUNK_LIGHT), w.F32(r), w.F32(g), w.F32(b), w.U8(LIGHT_TARGET_DIRECT);
  w.Matrix(Translation(0, 0, -10)), w.Matrix(Translation(0, 0, 0));
  w.U8(0), w.U8(0), w.U8(0), w.U8(1), w.U8(0);
  w.End();
}

}  // namespace qvtest
