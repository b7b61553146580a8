// Resources and targets: render targets and their rules, buffer locks,
// surface copies, texture formats, defaults, the listener and the program
// cache.
#include <cstring>

#include "tests/platform/d3d9/DeviceFixture.h"

namespace {

// Sets up a device in which pre-transformed quads draw in their given colours whatever their
// winding or depth, because lighting, depth testing and culling are all off. TearDown unbinds
// stage 0 so the base fixture never tears down a device that still has a test's texture bound.
class ResourceTest : public DeviceTest {
 protected:
  // The base SetUp runs first because it creates m_pDevice, which the state calls below need.
  void SetUp() override {
    DeviceTest::SetUp();
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void TearDown() override {
    m_pDevice->SetTexture(0, nullptr);
    DeviceTest::TearDown();
  }
};

// Writes six pre-transformed vertices into v as two triangles: (x0,y0)(x1,y0)(x0,y1) and
// (x1,y0)(x1,y1)(x0,y1). The caller must have room for six vertices. For example, FillRect(v + 6,
// ...) fills vertices 6 to 11.
void FillRect(TLVertex* v, float x0, float y0, float x1, float y1, D3DCOLOR c) {
  TLVertex q[6] = {{x0, y0, 0, 1, c}, {x1, y0, 0, 1, c}, {x0, y1, 0, 1, c},
                   {x1, y0, 0, 1, c}, {x1, y1, 0, 1, c}, {x0, y1, 0, 1, c}};
  std::memcpy(v, q, sizeof q);
}

}  // namespace

TEST_F(ResourceTest, RenderTargetTextureIsStoredTopRowFirst) {
  IDirect3DTexture9* pTarget = nullptr;
  ASSERT_EQ(
      m_pDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &pTarget, nullptr),
      D3D_OK);
  IDirect3DSurface9* pSurface = nullptr;
  pTarget->GetSurfaceLevel(0, &pSurface);
  // The viewport is set before the target switch, so the 4 × 4 viewport read back afterwards can
  // only come from SetRenderTarget resetting it to the new target's full size.
  D3DVIEWPORT9 small = {1, 1, 8, 8, 0.0f, 1.0f};
  m_pDevice->SetViewport(&small);
  IDirect3DSurface9* pDepthBefore = nullptr;
  // GetDepthStencilSurface adds a reference to what it returns, so both pointers are released once
  // they have been compared.
  m_pDevice->GetDepthStencilSurface(&pDepthBefore);

  ASSERT_EQ(m_pDevice->SetRenderTarget(0, pSurface), D3D_OK);
  D3DVIEWPORT9 vp;
  m_pDevice->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Width, 4u);
  EXPECT_EQ(vp.Height, 4u);
  IDirect3DSurface9* pDepthAfter = nullptr;
  m_pDevice->GetDepthStencilSurface(&pDepthAfter);
  EXPECT_EQ(pDepthAfter, pDepthBefore) << "a target switch keeps the depth surface";
  pDepthAfter->Release();
  pDepthBefore->Release();

  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  // With the pixel-centre convention, y from -0.5 to 1.5 covers rows 0 and 1 of the 4 × 4 target.
  DrawRect(-0.5f, -0.5f, 3.5f, 1.5f, 0xFFFF0000);  // top half red
  m_pDevice->SetRenderTarget(0, m_pBackBuffer);
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_pDevice->SetTexture(0, pTarget);
  // The texture is drawn 1:1 over back-buffer pixels 0 to 3. Red at row 0 and the blue clear
  // colour at row 3 show that row 0 of the texture is the top of what was rendered.
  DrawTexturedRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(1, 0), 0xFFFF0000));
  EXPECT_TRUE(ColorNear(Pixel(1, 3), 0xFF0000FF));
  m_pDevice->SetTexture(0, nullptr);
  pSurface->Release();
  pTarget->Release();
}

TEST_F(ResourceTest, EachDrawSeesTheBufferAsItWasAtThatDraw) {
  IDirect3DVertexBuffer9* pBuffer = nullptr;
  ASSERT_EQ(m_pDevice->CreateVertexBuffer(12 * sizeof(TLVertex), 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
                                          &pBuffer, nullptr),
            D3D_OK);
  TLVertex* v = nullptr;
  ASSERT_EQ(pBuffer->Lock(0, 0, (void**)&v, 0), D3D_OK);
  // Vertices 0 to 5 cover pixels 0 to 3 across, and vertices 6 to 11 cover pixels 4 to 7, both on
  // rows 0 to 3.
  FillRect(v, -0.5f, -0.5f, 3.5f, 3.5f, 0xFFFF0000);
  FillRect(v + 6, 3.5f, -0.5f, 7.5f, 3.5f, 0xFFFF0000);
  pBuffer->Unlock();
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  m_pDevice->SetStreamSource(0, pBuffer, 0, sizeof(TLVertex));
  // Draws only the first quad, while every colour is still red.
  ASSERT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  // Relock without DISCARD and rewrite only the colours: positions stay.
  ASSERT_EQ(pBuffer->Lock(0, 0, (void**)&v, 0), D3D_OK);
  // v[7] is the (x1,y0) vertex of the second quad. It still reads 7.5, so a lock without DISCARD
  // keeps what was written before.
  EXPECT_FLOAT_EQ(v[7].x, 7.5f);
  for (int i = 0; i < 12; ++i) v[i].color = 0xFF00FF00;
  pBuffer->Unlock();
  // Draws the second quad, which is now green. Pixel (1,1) stays red, so the earlier draw used the
  // buffer as it was when that draw was made.
  ASSERT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 2), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(1, 1), 0xFFFF0000));
  EXPECT_TRUE(ColorNear(Pixel(5, 1), 0xFF00FF00));

  // Locks outside the buffer are refused; so are draws past its end.
  void* p = nullptr;
  // This range starts 4 bytes before the end and is 8 bytes long, so it runs 4 bytes past the
  // buffer.
  EXPECT_EQ(pBuffer->Lock(12 * sizeof(TLVertex) - 4, 8, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(pBuffer->Lock(13 * sizeof(TLVertex), 0, &p, 0), D3DERR_INVALIDCALL);
  // Start vertex 8 with two triangles needs vertices 8 to 13, but the buffer holds only 12.
  EXPECT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 8, 2), D3DERR_INVALIDCALL);
  m_pDevice->SetStreamSource(0, nullptr, 0, 0);
  pBuffer->Release();
}

TEST_F(ResourceTest, IndexedDrawsAndDrawsFromUserMemoryUnbindStreams) {
  IDirect3DVertexBuffer9* pBuffer = nullptr;
  IDirect3DIndexBuffer9* pIndices = nullptr;
  ASSERT_EQ(
      m_pDevice->CreateVertexBuffer(4 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &pBuffer, nullptr),
      D3D_OK);
  // 12 bytes hold six 16-bit indices, which is one quad.
  ASSERT_EQ(m_pDevice->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &pIndices, nullptr),
            D3D_OK);
  TLVertex* v = nullptr;
  pBuffer->Lock(0, 0, (void**)&v, D3DLOCK_DISCARD);
  v[0] = {-0.5f, -0.5f, 0, 1, 0xFF00FFFF};
  v[1] = {3.5f, -0.5f, 0, 1, 0xFF00FFFF};
  v[2] = {-0.5f, 3.5f, 0, 1, 0xFF00FFFF};
  v[3] = {3.5f, 3.5f, 0, 1, 0xFF00FFFF};
  pBuffer->Unlock();
  WORD* idx = nullptr;
  pIndices->Lock(0, 0, (void**)&idx, 0);
  // Triangles 0-1-2 and 1-3-2 together cover the 4 × 4 square of the four vertices.
  const WORD quad[6] = {0, 1, 2, 1, 3, 2};
  std::memcpy(idx, quad, sizeof quad);
  pIndices->Unlock();
  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  m_pDevice->SetStreamSource(0, pBuffer, 0, sizeof(TLVertex));
  m_pDevice->SetIndices(pIndices);
  // Base vertex 0, minimum index 0, four vertices used, start index 0, two triangles.
  ASSERT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(3, 3), 0xFF00FFFF));

  // Here the fixture's DrawRect is the draw from user memory whose effect on the bindings is
  // checked next.
  DrawRect(4, 4, 8, 8, 0xFFFFFFFF);
  IDirect3DVertexBuffer9* pStream = pBuffer;
  // The out-values start as non-null and non-zero values, so a null stream can only have been
  // written by GetStreamSource.
  UINT offset = 1, stride = 1;
  m_pDevice->GetStreamSource(0, &pStream, &offset, &stride);
  EXPECT_EQ(pStream, nullptr);
  IDirect3DIndexBuffer9* pBound = nullptr;
  m_pDevice->GetIndices(&pBound);
  EXPECT_EQ(pBound, pIndices) << "a plain draw from user memory keeps the indices";
  // GetIndices adds a reference to the buffer it returns.
  if (pBound) pBound->Release();
  m_pDevice->SetIndices(nullptr);
  pIndices->Release();
  pBuffer->Release();
}

TEST_F(ResourceTest, UpdateSurfaceCopiesIntoTexturesAndTheBackBuffer) {
  IDirect3DSurface9* pImage = nullptr;
  ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &pImage, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(pImage->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ((DWORD*)((BYTE*)lr.pBits + y * lr.Pitch))[x] = y < 2 ? 0xFFFF0000 : 0xFF00FF00;
  pImage->UnlockRect();

  m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Takes columns 0 to 2 of rows 1 and 2 of the image, one red row and one green row. Placed at
  // (10,20), they land on x 10 to 12: y 20 red, y 21 green. The pixels (13,21) and (10,22) stay
  // black.
  RECT src = {0, 1, 3, 3};
  POINT at = {10, 20};
  ASSERT_EQ(m_pDevice->UpdateSurface(pImage, &src, m_pBackBuffer, &at), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(10, 20), 0xFFFF0000));
  EXPECT_TRUE(ColorNear(Pixel(12, 21), 0xFF00FF00));
  EXPECT_TRUE(ColorNear(Pixel(13, 21), 0xFF000000));
  EXPECT_TRUE(ColorNear(Pixel(10, 22), 0xFF000000));

  IDirect3DTexture9* pTexture = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &pTexture, nullptr), D3D_OK);
  IDirect3DSurface9* pLevel = nullptr;
  pTexture->GetSurfaceLevel(0, &pLevel);
  // A null rectangle and a null point copy the whole 4 × 4 image to the level's origin.
  ASSERT_EQ(m_pDevice->UpdateSurface(pImage, nullptr, pLevel, nullptr), D3D_OK);
  m_pDevice->SetTexture(0, pTexture);
  DrawTexturedRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF);
  EXPECT_TRUE(ColorNear(Pixel(1, 0), 0xFFFF0000));
  EXPECT_TRUE(ColorNear(Pixel(1, 3), 0xFF00FF00));
  // A right edge of 5 goes past the image's width of 4.
  RECT outside = {0, 0, 5, 4};
  EXPECT_EQ(m_pDevice->UpdateSurface(pImage, &outside, pLevel, nullptr), D3DERR_INVALIDCALL);
  pLevel->Release();
  m_pDevice->SetTexture(0, nullptr);
  pTexture->Release();
  pImage->Release();
}

TEST_F(ResourceTest, SixteenBitTexturesReadAsTheirChannels) {
  struct {
    D3DFORMAT format;
    WORD texel;
    DWORD expected;
  } cases[] = {{D3DFMT_A4R4G4B4, 0xF0F0, 0xFF00FF00}, {D3DFMT_R5G6B5, 0xF800, 0xFFFF0000}};
  // Selecting arg1 alone makes the drawn colour the texel itself. A4R4G4B4 0xF0F0 has full alpha
  // and green, giving 0xFF00FF00. R5G6B5 0xF800 has full red and no alpha bits, giving 0xFF0000FF.
  m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  for (const auto& c : cases) {
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(2, 2, 1, 0, c.format, D3DPOOL_MANAGED, &pTexture, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    pTexture->LockRect(0, &lr, nullptr, 0);
    // 2 texels × 2 bytes gives a pitch of 4. The loop then writes texel i at row i / 2, column i %
    // 2.
    EXPECT_EQ(lr.Pitch, 4);
    for (int i = 0; i < 4; ++i) ((WORD*)((BYTE*)lr.pBits + (i / 2) * lr.Pitch))[i % 2] = c.texel;
    pTexture->UnlockRect(0);
    m_pDevice->SetTexture(0, pTexture);
    DrawTexturedRect(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFF);
    EXPECT_TRUE(ColorNear(Pixel(0, 0), c.expected)) << c.format;
    m_pDevice->SetTexture(0, nullptr);
    pTexture->Release();
  }
}

TEST_F(DeviceTest, StartsFromDirect3DDefaultStates) {
  struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } renderStates[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},     {D3DRS_LIGHTING, TRUE},         {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_COLORVERTEX, TRUE},      {D3DRS_SPECULARMATERIALSOURCE, 2},
      {D3DRS_STENCILMASK, 0xFFFFFFFF}, {D3DRS_COLORWRITEENABLE, 0xF},  {D3DRS_BLENDFACTOR, 0xFFFFFFFF}};
  for (const auto& rs : renderStates) {
    DWORD value = 0;
    m_pDevice->GetRenderState(rs.state, &value);
    EXPECT_EQ(value, rs.value) << "render state " << rs.state;
  }
  DWORD value = 0;
  m_pDevice->GetTextureStageState(0, D3DTSS_ALPHAARG1, &value);
  EXPECT_EQ(value, (DWORD)D3DTA_TEXTURE);
  // Stage 1's default texture-coordinate index is its own stage number, 1.
  m_pDevice->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &value);
  EXPECT_EQ(value, 1u);
  m_pDevice->GetTextureStageState(1, D3DTSS_COLORARG2, &value);
  EXPECT_EQ(value, (DWORD)D3DTA_CURRENT);
  m_pDevice->GetSamplerState(1, D3DSAMP_MAGFILTER, &value);
  EXPECT_EQ(value, (DWORD)D3DTEXF_POINT);
  m_pDevice->GetSamplerState(1, D3DSAMP_MIPFILTER, &value);
  EXPECT_EQ(value, (DWORD)D3DTEXF_NONE);
}

namespace {

// Keeps every render-state change in the order it arrives and counts draws, so the test can check
// exactly what the device reported.
struct Recorder : IQVDeviceListener {
  std::vector<std::pair<DWORD, DWORD>> renderStates;
  int draws = 0;
  void OnSetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { renderStates.emplace_back(state, value); }
  void OnDraw(D3DPRIMITIVETYPE, UINT) override { ++draws; }
};

}  // namespace

// Each frame makes four state changes and two draws, so three frames give 12 changes and 6 draws.
// Entry 1 is frame 0's switch to flat shading. The cache figures are differences from the starting
// counts, so anything built before the loop is not counted. Gouraud and flat each need one
// program, and only frame 0 builds them.
TEST_F(ResourceTest, ListenerHearsEveryCallAndProgramsAreBuiltOncePerState) {
  Recorder recorder;
  m_pDevice->QVSetListener(&recorder);
  UINT lookups0 = 0, compiled0 = 0;
  m_pDevice->QVGetShaderCacheStats(&lookups0, &compiled0);
  for (int frame = 0; frame < 3; ++frame) {
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    m_pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    DrawRect(0, 0, 4, 4, 0xFFFFFFFF);
    m_pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  // The recorder is a local, so the listener is removed before the device could call it after the
  // recorder is gone.
  m_pDevice->QVSetListener(nullptr);
  UINT lookups = 0, compiled = 0;
  m_pDevice->QVGetShaderCacheStats(&lookups, &compiled);
  EXPECT_EQ(recorder.draws, 6);
  ASSERT_EQ(recorder.renderStates.size(), 12u);
  EXPECT_EQ(recorder.renderStates[1], std::make_pair((DWORD)D3DRS_SHADEMODE, (DWORD)D3DSHADE_FLAT));
  EXPECT_EQ(compiled - compiled0, 2u) << "one program for Gouraud, one for flat";
  EXPECT_GE(lookups - lookups0, 6u);
}

// The back buffer and the automatic depth surface keep the device alive, as
// Direct3D's do: released after the device, they are still sound.
TEST(DeviceLifetime, OwnSurfacesHoldTheDevice) {
  IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 8;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  IDirect3DDevice9* pDevice = nullptr;
  ASSERT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &pDevice), D3D_OK);
  IDirect3DSurface9 *pBack = nullptr, *pDepth = nullptr;
  pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack);
  pDevice->GetDepthStencilSurface(&pDepth);
  // Create, GetBackBuffer and GetDepthStencilSurface give the device three references, so this
  // release leaves 2.
  EXPECT_EQ(pDevice->Release(), 2u);
  D3DSURFACE_DESC desc;
  // The back buffer still answers correctly after the caller has released its own reference to the
  // device.
  EXPECT_EQ(pBack->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 8u);
  // The values expected here follow one count from 2 down: 1 after the depth surface is released,
  // and 0 after the back buffer is released.
  EXPECT_EQ(pDepth->Release(), 1u);
  EXPECT_EQ(pBack->Release(), 0u);
  pD3D->Release();
}

// A vertex or index buffer released after the device frees its GL buffer on a
// device that is still there (the engine ends its managers after the core).
TEST(DeviceLifetime, BuffersReleasedAfterTheDeviceAreSound) {
  IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 8;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  IDirect3DDevice9* pDevice = nullptr;
  ASSERT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &pDevice), D3D_OK);
  IDirect3DVertexBuffer9* pVertices = nullptr;
  IDirect3DIndexBuffer9* pIndices = nullptr;
  ASSERT_EQ(pDevice->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &pVertices, nullptr), D3D_OK);
  ASSERT_EQ(pDevice->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &pIndices, nullptr), D3D_OK);
  // The device is released while both buffers are still held. Each buffer's release must then
  // bring its count to 0 with the device already released.
  pDevice->Release();
  EXPECT_EQ(pVertices->Release(), 0u);
  EXPECT_EQ(pIndices->Release(), 0u);
  pD3D->Release();
}
