// What a draw sends: uniforms only when they changed since the program last
// drew, seen through the frame statistics; draws from user memory mixed with
// draws from buffers, through the growing stream buffer.
#include <vector>

#include "tests/platform/d3d9/DeviceFixture.h"

namespace {

struct LitVertex {
  float x, y, z, nx, ny, nz;
};

D3DMATRIX Translation(float x) {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  m._41 = x;
  return m;
}

D3DMATERIAL9 Material(float r, float g, float b) {
  D3DMATERIAL9 m = {};
  m.Diffuse = {r, g, b, 1.0f};
  return m;
}

class DrawCostTest : public DeviceTest {
 protected:
  // Clears, draws one lit quad facing the camera (clip x -0.25..0.25 before
  // the world matrix) and ends the frame; returns its statistics.
  QVFrameStats LitFrame() {
    const LitVertex quad[6] = {{-0.25f, -0.5f, 0.5f, 0, 0, -1}, {0.25f, -0.5f, 0.5f, 0, 0, -1},
                               {-0.25f, 0.5f, 0.5f, 0, 0, -1},  {0.25f, -0.5f, 0.5f, 0, 0, -1},
                               {0.25f, 0.5f, 0.5f, 0, 0, -1},   {-0.25f, 0.5f, 0.5f, 0, 0, -1}};
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(LitVertex)), D3D_OK);
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    QVFrameStats stats = {};
    m_pDevice->QVGetFrameStats(&stats);
    return stats;
  }

  void Light() {
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    m_pDevice->SetLight(0, &light);
    m_pDevice->LightEnable(0, TRUE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
};

TEST_F(DrawCostTest, ChangedUniformsReachTheNextDrawAndUnchangedOnesStayUnsent) {
  Light();
  const int left = kWidth / 4, right = kWidth * 3 / 4, y = kHeight / 2;
  D3DMATRIX world = Translation(-0.5f);
  D3DMATERIAL9 red = Material(1, 0, 0), green = Material(0, 1, 0);
  m_pDevice->SetTransform(D3DTS_WORLD, &world);
  m_pDevice->SetMaterial(&red);
  QVFrameStats first = LitFrame();
  EXPECT_TRUE(ColorNear(Pixel(left, y), 0xFFFF0000, 1));
  EXPECT_EQ(first.draws, 1u);
  EXPECT_GT(first.uniformBytes, 0u);
  EXPECT_EQ(first.bufferBytes, 6 * sizeof(LitVertex));

  // Only the material changed: its colours (diffuse, ambient, emissive; the
  // specular ones are not in a program without specular light) go out.
  m_pDevice->SetMaterial(&green);
  QVFrameStats material = LitFrame();
  EXPECT_TRUE(ColorNear(Pixel(left, y), 0xFF00FF00, 1));
  EXPECT_EQ(material.uniformBytes, 3 * 16u);

  // Only the world matrix changed: world-view and normal matrices go out.
  world = Translation(0.5f);
  m_pDevice->SetTransform(D3DTS_WORLD, &world);
  QVFrameStats moved = LitFrame();
  EXPECT_TRUE(ColorNear(Pixel(left, y), 0xFF000000));
  EXPECT_TRUE(ColorNear(Pixel(right, y), 0xFF00FF00, 1));
  EXPECT_EQ(moved.uniformBytes, 64u + 36u);

  // Setting the same values again changes nothing either.
  m_pDevice->SetTransform(D3DTS_WORLD, &world);
  m_pDevice->SetMaterial(&green);
  QVFrameStats same = LitFrame();
  EXPECT_TRUE(ColorNear(Pixel(right, y), 0xFF00FF00, 1));
  EXPECT_EQ(same.uniformBytes, 0u);
  EXPECT_EQ(same.draws, 1u);
  EXPECT_LT(same.glCalls, first.glCalls);
}

TEST_F(DrawCostTest, DrawsFromMemoryAndFromBuffersTakeTheirOwnVertices) {
  m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // Two rectangles in a buffer: red at columns 0-7, blue at 8-15.
  auto rect = [](float x0, float x1, D3DCOLOR c, TLVertex* v) {
    TLVertex q[6] = {{x0, 0, 0, 1, c}, {x1, 0, 0, 1, c}, {x0, 8, 0, 1, c},
                     {x1, 0, 0, 1, c}, {x1, 8, 0, 1, c}, {x0, 8, 0, 1, c}};
    for (int i = 0; i < 6; ++i) v[i] = q[i];
  };
  IDirect3DVertexBuffer9* pBuffer = nullptr;
  ASSERT_EQ(m_pDevice->CreateVertexBuffer(12 * sizeof(TLVertex), 0, 0, D3DPOOL_MANAGED, &pBuffer, nullptr), D3D_OK);
  TLVertex* pLocked = nullptr;
  ASSERT_EQ(pBuffer->Lock(0, 0, (void**)&pLocked, 0), D3D_OK);
  rect(0, 8, 0xFFFF0000, pLocked);
  rect(8, 16, 0xFF0000FF, pLocked + 6);
  pBuffer->Unlock();
  IDirect3DIndexBuffer9* pIndices = nullptr;
  ASSERT_EQ(m_pDevice->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &pIndices, nullptr), D3D_OK);
  WORD* pIndex = nullptr;
  ASSERT_EQ(pIndices->Lock(0, 0, (void**)&pIndex, 0), D3D_OK);
  for (WORD i = 0; i < 6; ++i) pIndex[i] = (WORD)(6 + i);
  pIndices->Unlock();

  // Large enough to outgrow the stream buffer's first store: degenerate
  // triangles, then a green rectangle at columns 16-23.
  std::vector<TLVertex> big(60000, TLVertex{30, 30, 0, 1, 0xFFFFFFFF});
  rect(16, 24, 0xFF00FF00, &big[big.size() - 6]);
  TLVertex yellow[6], white[4];
  rect(24, 32, 0xFFFFFF00, yellow);
  const TLVertex corners[4] = {
      {32, 0, 0, 1, 0xFFFFFFFF}, {40, 0, 0, 1, 0xFFFFFFFF}, {32, 8, 0, 1, 0xFFFFFFFF}, {40, 8, 0, 1, 0xFFFFFFFF}};
  for (int i = 0; i < 4; ++i) white[i] = corners[i];
  const WORD whiteIndices[6] = {0, 1, 2, 1, 3, 2};
  m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);  // the uploads above are a frame of their own

  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_pDevice->SetStreamSource(0, pBuffer, 0, sizeof(TLVertex));
  EXPECT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);  // red
  EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)big.size() / 3, big.data(), sizeof(TLVertex)),
            D3D_OK);  // green
  EXPECT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, yellow, sizeof(TLVertex)), D3D_OK);
  // The draws from memory left stream 0 unset, as Direct3D's do.
  EXPECT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3DERR_INVALIDCALL);
  m_pDevice->SetStreamSource(0, pBuffer, 0, sizeof(TLVertex));
  m_pDevice->SetIndices(pIndices);
  EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 6, 0, 2), D3D_OK);  // blue
  EXPECT_EQ(m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, whiteIndices, D3DFMT_INDEX16, white,
                                              sizeof(TLVertex)),
            D3D_OK);
  m_pDevice->SetStreamSource(0, pBuffer, 0, sizeof(TLVertex));
  EXPECT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3D_OK);  // blue again, over nothing new
  m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);

  std::vector<DWORD> pixels = Read();
  const DWORD expected[5] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFF00, 0xFFFFFFFF};
  const int columns[5] = {4, 12, 20, 28, 36};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ColorNear(pixels[4 * kWidth + columns[i]], expected[i])) << "rect " << i;
  EXPECT_TRUE(ColorNear(pixels[4 * kWidth + 44], 0xFF000000));

  QVFrameStats stats = {};
  m_pDevice->QVGetFrameStats(&stats);
  EXPECT_EQ(stats.draws, 6u);
  // Memory draws upload what they draw: vertices, and indices for the indexed one.
  EXPECT_EQ(stats.bufferBytes, (big.size() + 6 + 4) * sizeof(TLVertex) + sizeof whiteIndices);
  m_pDevice->SetStreamSource(0, nullptr, 0, 0);
  m_pDevice->SetIndices(nullptr);
  pIndices->Release();
  pBuffer->Release();
}

TEST_F(DrawCostTest, IndexedDrawsReachingPastTheVerticesAreRefusedWhateverWasWrittenBefore) {
  m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  IDirect3DVertexBuffer9* pBuffer = nullptr;
  IDirect3DIndexBuffer9* pIndices = nullptr;
  ASSERT_EQ(m_pDevice->CreateVertexBuffer(8 * sizeof(TLVertex), 0, 0, D3DPOOL_MANAGED, &pBuffer, nullptr), D3D_OK);
  ASSERT_EQ(m_pDevice->CreateIndexBuffer(12 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &pIndices, nullptr), D3D_OK);
  m_pDevice->SetStreamSource(0, pBuffer, 0, sizeof(TLVertex));
  m_pDevice->SetIndices(pIndices);
  auto write = [&](UINT first, std::vector<WORD> values) {
    WORD* p = nullptr;
    ASSERT_EQ(pIndices->Lock(first * 2, (UINT)values.size() * 2, (void**)&p, 0), D3D_OK);
    for (size_t i = 0; i < values.size(); ++i) p[i] = values[i];
    pIndices->Unlock();
  };
  write(0, {0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6, 7});
  struct Case {
    const char* pWhat;
    std::vector<WORD> write;  // written at index 3 first, when not empty
    INT base;
    UINT start;
    HRESULT expected;
  } cases[] = {
      {"all indices inside", {}, 0, 0, D3D_OK},
      {"base vertex pushes the last index past the end", {}, 1, 6, D3DERR_INVALIDCALL},
      {"base vertex inside for the first six", {}, 2, 0, D3D_OK},
      {"negative base vertex", {}, -1, 0, D3DERR_INVALIDCALL},
      {"an index past the end", {8}, 0, 0, D3DERR_INVALIDCALL},
      {"the bad index lies outside the drawn range", {}, 0, 6, D3D_OK},
      {"the bad index rewritten", {3}, 0, 0, D3D_OK},
  };
  for (const Case& c : cases) {
    if (!c.write.empty()) write(3, c.write);
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, 0, 8, c.start, 2), c.expected) << c.pWhat;
  }
  m_pDevice->SetStreamSource(0, nullptr, 0, 0);
  m_pDevice->SetIndices(nullptr);
  pIndices->Release();
  pBuffer->Release();
}

}  // namespace
