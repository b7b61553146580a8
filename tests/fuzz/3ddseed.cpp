// 3ddseed OUTDIR: writes the hostile scene files the loader's tests refuse or
// survive into OUTDIR, fuzz_3dd's seed corpus beside the converted models:
// NaN and infinite matrices and keys, a hierarchy deeper than a scene holds,
// a hierarchy loop, and three vertices shared by many faces of two materials.
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "qvengine/scene/3ddFormat.h"
#include "tools/qv3dd/3ddWriter.h"

using namespace qvengine;
using qv3dd::C3ddWriter;

namespace {

// Builds a pure translation matrix; the hostile files start from it and then either poison one
// entry or pass an infinite offset.
D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// Each file is a single root chunk around whatever the body writes; the bytes are saved from the
// writer's buffer only after the root has been ended.
void Write(const std::string& dir, const char* name, const std::function<void(C3ddWriter&)>& body) {
  C3ddWriter w;
  w.Begin(CHUNK_ROOT);
  body(w);
  w.End();
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(w.Data().data()), static_cast<std::streamsize>(w.Data().size()));
}

// A hierarchy node named "n" with its id and its parent's id (-1 for none, as main uses it),
// holding an object chunk whose contents the body writes; the two Ends close the object and then
// the node.
void Node(C3ddWriter& w, int16_t id, int16_t parent, const std::function<void()>& body) {
  w.Begin(CHUNK_HIERARCHY_NODE), w.Str("n"), w.I16(id), w.I16(parent);
  w.Begin(CHUNK_OBJECT), w.Str("n");
  body();
  w.End();
  w.End();
}

void Dummy(C3ddWriter& w, const D3DXMATRIX& m) { w.Begin(CHUNK_DUMMY), w.Matrix(m), w.End(); }

// Three vertices under faces that alternate between two materials.
void SharedVertexMesh(C3ddWriter& w, uint32_t faces, const D3DXMATRIX& m) {
  w.Begin(CHUNK_MESH);
  w.Begin(CHUNK_MESH_MATRIX), w.Matrix(m), w.End();
  w.Begin(CHUNK_VERTICES), w.U32(3);
  w.Vec3(D3DXVECTOR3(0, 0, 0)), w.Vec3(D3DXVECTOR3(1, 0, 0)), w.Vec3(D3DXVECTOR3(0, 1, 0));
  w.End();
  w.Begin(CHUNK_FACES), w.U32(faces);
  // Every face is four words: indices 0, 1 and 2, then a 0, so all faces share the same three
  // vertices.
  for (uint32_t i = 0; i < faces; ++i) w.U32(0), w.U32(1), w.U32(2), w.U32(0);
  w.Begin(CHUNK_FACE_MATERIALS);
  // i % 2 alternates material 0 and 1, so 600 faces give 300 of each.
  for (uint32_t i = 0; i < faces; ++i) w.U16(static_cast<uint16_t>(i % 2));
  w.End();
  w.End();
  w.End();
}

void Materials(C3ddWriter& w) {
  // The count of 2 matches the two material chunks "a" and "b", which are indices 0 and 1 for the
  // face materials.
  w.Begin(CHUNK_MATERIAL_LIST), w.U32(2);
  for (const char* name : {"a", "b"}) w.Begin(CHUNK_MATERIAL), w.Str(name), w.End();
  w.End();
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder, or the exit status is 2.
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  D3DXMATRIX nanMatrix = Translation(0, 0, 0);
  // In a D3DX matrix the translation sits in the fourth row, so _42 is the y offset, here NaN.
  nanMatrix._42 = std::nanf("");
  Write(dir, "hostile-nan-matrix.3dd", [&](C3ddWriter& w) { Node(w, 1, -1, [&] { Dummy(w, nanMatrix); }); });
  Write(dir, "hostile-inf-target.3dd", [&](C3ddWriter& w) {
    w.Begin(CHUNK_CAMERA), w.U8(1), w.Matrix(Translation(0, 0, -10)), w.Matrix(Translation(0, INFINITY, 0));
    w.I32(0), w.End();
  });
  Write(dir, "hostile-nan-key.3dd", [&](C3ddWriter& w) {
    Node(w, 1, -1, [&] {
      w.Begin(CHUNK_DUMMY), w.Matrix(Translation(0, 0, 0));
      w.Begin(CHUNK_POSITION_KEYS), w.I32(2), w.U32(KEY_LINEAR_POSITION);
      // Two linear keys, at times 0 and 100; the second key's x is negative NaN.
      w.I32(0), w.Vec3(D3DXVECTOR3(0, 0, 0)), w.I32(100), w.Vec3(D3DXVECTOR3(-NAN, 0, 0));
      w.End();
      w.End();
    });
  });
  Write(dir, "hostile-inf-multiplier.3dd", [&](C3ddWriter& w) {
    w.Begin(CHUNK_LIGHT), w.F32(1), w.F32(1), w.F32(1), w.U8(LIGHT_FREE_DIRECT), w.Matrix(Translation(0, 0, -10));
    w.U8(0), w.U8(0), w.U8(0), w.U8(1), w.U8(0);
    w.Begin(CHUNK_LIGHT_MULTIPLIER), w.I32(1), w.U32(KEY_LINEAR_FLOAT), w.I32(0), w.F32(-INFINITY), w.End();
    w.End();
  });
  Write(dir, "hostile-deep-chain.3dd", [&](C3ddWriter& w) {
    // The bound is inclusive, so a chain of k3ddMaxHierarchyDepth + 1 nodes is written, each the
    // child of the one before it. With a limit of 3, ids 0 to 3 are linked under -1.
    for (int i = 0; i <= k3ddMaxHierarchyDepth; ++i)
      Node(w, static_cast<int16_t>(i), static_cast<int16_t>(i - 1), [&] { Dummy(w, Translation(1, 0, 0)); });
  });
  Write(dir, "hostile-loop.3dd", [&](C3ddWriter& w) {
    // Node 1 names 2 as its parent and node 2 names 1, so neither is a root.
    Node(w, 1, 2, [&] { Dummy(w, Translation(1, 0, 0)); });
    Node(w, 2, 1, [&] { Dummy(w, Translation(0, 1, 0)); });
  });
  Write(dir, "hostile-shared-vertices.3dd", [&](C3ddWriter& w) {
    Materials(w);
    Node(w, 1, -1, [&] { SharedVertexMesh(w, 600, Translation(0, 0, 0)); });
  });
  return 0;
}
