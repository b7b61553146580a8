// After the first frames the device draws without allocating: every
// allocation of the process is counted while frames of mixed draws run,
// except those the OpenGL driver makes for itself (the software rasterizer
// compiles shader variants with LLVM whenever it meets new state).
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/platform/d3d9/DeviceFixture.h"

namespace {
// Gate for Count. It is on only while the measured frames run, and it is briefly off inside Count
// itself. Because it is one flag for the whole process, allocations made by other threads in that
// window go uncounted.
std::atomic<bool> g_bCounting{false};
// Allocations made outside the driver while counting was on. It is reset just before the measured
// frames and read after them.
std::atomic<long> g_lAllocations{0};

// Whether the allocation was asked for from inside the GL driver or LLVM.
bool FromDriver() {
  // Only the innermost 64 frames are inspected, so a driver frame deeper than that leaves the
  // allocation counted.
  void* frames[64];
  int n = backtrace(frames, 64);
  // Starting at 2 passes over the innermost frames, which belong to this counting code in the test
  // binary.
  for (int i = 2; i < n; ++i) {
    Dl_info info;
    // A frame that dladdr cannot place in a shared object is skipped, not treated as the driver's.
    if (!dladdr(frames[i], &info) || !info.dli_fname) continue;
    // A frame of a matching library anywhere on the stack excuses the allocation, including test
    // code called back from the driver.
    if (std::strstr(info.dli_fname, "/dri/") || std::strstr(info.dli_fname, "libLLVM") ||
        std::strstr(info.dli_fname, "libgallium"))
      return true;
  }
  return false;
}

void Count() {
  if (!g_bCounting) return;
  g_bCounting = false;  // backtrace and dladdr may allocate themselves
  if (!FromDriver()) ++g_lAllocations;
  g_bCounting = true;
}
}  // namespace

// Replaces the global allocator for the whole test binary. Count runs before malloc, so a request
// that then fails is counted too. Size 0 becomes 1, so a zero-byte request still gets a non-null
// pointer.
void* operator new(std::size_t size) {
  Count();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Counts the same way, but returns null instead of throwing when malloc fails.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size ? size : 1);
}
// The default array forms of new and delete forward to these, so array allocations are counted as
// well.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Six floats, 24 bytes a vertex, matching the XYZ | NORMAL format that Frame sets.
struct LitVertex {
  float x, y, z, nx, ny, nz;
};

class DrawAllocTest : public DeviceTest {
 protected:
  // The texture and both buffers are made here, before Frame(0), so their allocations fall outside
  // the measured frames.
  void SetUp() override {
    DeviceTest::SetUp();
    m_pTexture = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(6 * sizeof(LitVertex), 0, 0, D3DPOOL_MANAGED, &m_pBuffer, nullptr), D3D_OK);
    ASSERT_EQ(m_pDevice->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &m_pIndices, nullptr), D3D_OK);
    LitVertex* v = nullptr;
    m_pBuffer->Lock(0, 0, (void**)&v, 0);
    // Two triangles cover the whole clip square at depth 0.5 with normals toward the viewer, so
    // the light pointing along +z meets them head on.
    const LitVertex quad[6] = {{-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1},
                               {1, -1, 0.5f, 0, 0, -1},  {1, 1, 0.5f, 0, 0, -1},  {-1, 1, 0.5f, 0, 0, -1}};
    for (int i = 0; i < 6; ++i) v[i] = quad[i];
    m_pBuffer->Unlock();
    WORD* pIndex = nullptr;
    m_pIndices->Lock(0, 0, (void**)&pIndex, 0);
    // Indices 0..5 name the same six vertices, so the indexed draw and the plain draw in Frame
    // cover the same quad.
    for (WORD i = 0; i < 6; ++i) pIndex[i] = i;
    m_pIndices->Unlock();
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    m_pDevice->SetLight(0, &light);
    m_pDevice->LightEnable(0, TRUE);
  }
  void TearDown() override {
    // m_pDevice is checked because the base SetUp may have failed before making it. Bindings are
    // cleared before the Releases below.
    if (m_pDevice) {
      m_pDevice->SetTexture(0, nullptr);
      m_pDevice->SetStreamSource(0, nullptr, 0, 0);
      m_pDevice->SetIndices(nullptr);
    }
    if (m_pTexture) m_pTexture->Release();
    if (m_pBuffer) m_pBuffer->Release();
    if (m_pIndices) m_pIndices->Release();
    DeviceTest::TearDown();
  }

  // Textured quads from memory with state changes before each, then lit
  // meshes from buffers with a world matrix and a material before each.
  void Frame(int frame) {
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetTexture(0, m_pTexture);
    // Bit 0 of i toggles the colour operation and the source blend; bit 1 toggles the filter. That
    // gives four combinations, all met in frame 0, so later frames meet no new state.
    for (int i = 0; i < 20; ++i) {
      m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, (i & 1) ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
      m_pDevice->SetRenderState(D3DRS_SRCBLEND, (i & 1) ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
      m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, (i & 2) ? D3DTEXF_LINEAR : D3DTEXF_POINT);
      DrawTexturedRect((float)i, 0, (float)i + 8, 8, 0xFFFFFFFF);
    }
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    for (int i = 0; i < 20; ++i) {
      D3DMATRIX world = {};
      // The scale moves with the frame so the world matrix really changes on every draw: frame 1,
      // i 0 gives 0.26, and frame 3, i 19 gives 0.47. _44 is then put back to 1.
      world._11 = world._22 = world._33 = world._44 = 0.25f + 0.01f * (float)(i + frame);
      world._44 = 1.0f;
      D3DMATERIAL9 material = {};
      material.Diffuse = {0.05f * (float)i, 1.0f, 0.5f, 1.0f};
      m_pDevice->SetTransform(D3DTS_WORLD, &world);
      m_pDevice->SetMaterial(&material);
      m_pDevice->SetStreamSource(0, m_pBuffer, 0, sizeof(LitVertex));
      m_pDevice->SetIndices(m_pIndices);
      // Each pass draws twice, indexed and plain, so 20 quads plus 20 × 2 mesh draws make 60 draws
      // a frame.
      EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
      EXPECT_EQ(m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    }
    m_pDevice->EndScene();
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
  }

  IDirect3DTexture9* m_pTexture = nullptr;
  IDirect3DVertexBuffer9* m_pBuffer = nullptr;
  IDirect3DIndexBuffer9* m_pIndices = nullptr;
};

TEST_F(DrawAllocTest, FramesAfterTheFirstAllocateNothing) {
  Frame(0);  // builds the programs
  void* frames[4];
  backtrace(frames, 4);  // loads what backtrace needs before counting
  g_lAllocations = 0;
  g_bCounting = true;
  for (int frame = 1; frame <= 3; ++frame) Frame(frame);
  g_bCounting = false;
  EXPECT_EQ(g_lAllocations.load(), 0);
  QVFrameStats stats = {};
  m_pDevice->QVGetFrameStats(&stats);
  // Expects one frame's 60 draws, not the 180 of three frames.
  EXPECT_EQ(stats.draws, 60u);  // the frames drew
}

}  // namespace
