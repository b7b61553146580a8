// The debug shapes: eight vertices and twelve triangles in device buffers
// made and freed on every call, which is why they are for debugging only.
#include "qvengine/core/DebugShapes.h"

#include <cstring>

#include "qvengine/core/qvcore.h"

using namespace qvcore;

namespace qvengine {

namespace {

// Position, normal, colour and two texture-coordinate pairs (44 bytes).
struct DebugVertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  DWORD color;
  float u0, v0, u1, v1;
};
static_assert(sizeof(DebugVertex) == 44);
constexpr DWORD kDebugFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;
constexpr DWORD kDebugColor = 0x88FFFFFF;  // white at about half opacity

// Per vertex: the signs of the position, the box corner it takes, the normal's
// signs (y and z follow the position's z and y) and the first texture pair.
struct Corner {
  float sx, sy, sz;
  int boxCorner;
  float nx, ny, nz;
  float u, v;
};
constexpr Corner kCorners[8] = {{-1, -1, -1, 0, -1, -1, -1, 0, 1}, {-1, 1, -1, 2, -1, -1, 1, 1, 1},
                                {1, 1, -1, 6, 1, -1, 1, 0, 1},     {1, -1, -1, 4, 1, -1, -1, 1, 1},
                                {-1, -1, 1, 1, -1, 1, -1, 0, 0},   {-1, 1, 1, 3, -1, 1, 1, 1, 0},
                                {1, 1, 1, 7, 1, 1, 1, 0, 0},       {1, -1, 1, 5, 1, 1, -1, 1, 0}};
constexpr WORD kTriangles[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 3, 6, 7, 3, 2, 6,
                                 0, 4, 1, 1, 4, 5, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};

template <class Buffer>
bool Fill(Buffer* buffer, const void* data, size_t bytes) {
  void* locked = nullptr;
  if (!buffer || buffer->Lock(0, 0, &locked, 0) != D3D_OK || !locked) return false;
  std::memcpy(locked, data, bytes);
  buffer->Unlock();
  return true;
}

// positions[i] is vertex i's position.
void Draw(const D3DXVECTOR3 (&positions)[8]) {
  DebugVertex vertices[8];
  for (int i = 0; i < 8; ++i) {
    const Corner& c = kCorners[i];
    const D3DXVECTOR3 normal(c.nx, c.ny, c.nz);
    vertices[i] = {positions[i], normal, kDebugColor, c.u, c.v, 0, 0};
    D3DXVec3Normalize(&vertices[i].normal, &normal);
  }
  IDirect3DVertexBuffer9* vb = QVCreateVertexBuffer(sizeof(vertices), D3DUSAGE_WRITEONLY, kDebugFVF, D3DPOOL_DEFAULT);
  IDirect3DIndexBuffer9* ib =
      QVCreateIndexBuffer(sizeof(kTriangles), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
  if (Fill(vb, vertices, sizeof(vertices)) && Fill(ib, kTriangles, sizeof(kTriangles))) {
    QVSetVertexBuffer(0, vb, sizeof(DebugVertex));
    QVSetIndexBuffer(ib, 0);
    QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 12);
    // The buffers go at once: neither the cache nor the device may keep them.
    QVSetVertexBuffer(0, nullptr, 0);
    QVSetIndexBuffer(nullptr, 0);
    QVUpdateStates();
  }
  if (vb) vb->Release();
  if (ib) ib->Release();
}

}  // namespace

void QVRenderDebuggingCube(const D3DXVECTOR3& centre, float size, bool setFormat) {
  const float h = size / 2;
  D3DXVECTOR3 positions[8];
  for (int i = 0; i < 8; ++i) {
    const Corner& c = kCorners[i];
    positions[i] = D3DXVECTOR3(centre.x + c.sx * h, centre.y + c.sy * h, centre.z + c.sz * h);
  }
  if (setFormat) QVSetFVF(kDebugFVF);
  Draw(positions);
}

void QVRenderDebuggingBox(_s3DBOX* const& box) {
  D3DXVECTOR3 positions[8];
  for (int i = 0; i < 8; ++i) positions[i] = box->vCorners[kCorners[i].boxCorner];
  QVSetFVF(kDebugFVF);
  Draw(positions);
}

}  // namespace qvengine
