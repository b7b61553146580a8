// The device against raw OpenGL doing the same draws in the same run:
// 2,000 small textured quads per frame with state changes before each draw
// (texture, blend function, colour operation), four full-screen blended
// quads at 800 x 600, and a scene-like frame of 1,000 lit meshes with a world
// matrix and a material set before each; with the program cache's hit rate
// and the device's frame statistics. Times are the process's CPU time (the
// rasterizer works in the drawing thread, see QVBenchSteadyDriver).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/glbench/RawGL.h"

namespace {

// CDeviceScene owns one headless device that Scene() builds on first use and every device
// benchmark then shares, so a frame cannot rely on the states an earlier benchmark left behind:
// SmallQuads and FullScreen reset theirs through SetQuadStates, and LitMeshes resets its own at
// the start. Raw() likewise builds one CRawGL of the same size for the raw benchmarks. Each
// benchmark draws one untimed frame, then one frame per iteration, and every frame ends in
// QVGLFinishCurrent or Finish so that the drawing itself falls inside the iteration. The device
// benchmarks afterwards report the device's program-cache and frame counters.
constexpr UINT kWidth = 800, kHeight = 600;
constexpr int kQuads = 2000;

// Pre-transformed vertex for D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1: screen position with
// rhw 1, a colour and one texture coordinate. The field order must follow that format, because the
// buffers are bound with a stride of sizeof(TLTexVertex).
struct TLTexVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

// Appends two triangles (six vertices, no indices) covering x0..x1 by y0..y1, with u and v running
// 0 to 1. Quad i therefore starts at vertex i * 6, which is what SmallQuads passes to
// DrawPrimitive.
void PushQuad(std::vector<TLTexVertex>& out, float x0, float y0, float x1, float y1, D3DCOLOR c) {
  TLTexVertex q[6] = {{x0, y0, 0, 1, c, 0, 0}, {x1, y0, 0, 1, c, 1, 0}, {x0, y1, 0, 1, c, 0, 1},
                      {x1, y0, 0, 1, c, 1, 0}, {x1, y1, 0, 1, c, 1, 1}, {x0, y1, 0, 1, c, 0, 1}};
  out.insert(out.end(), q, q + 6);
}

// Position and normal, matching D3DFVF_XYZ | D3DFVF_NORMAL in LitMeshes. CreateMeshes copies
// QVBenchMeshVertex data at sizeof(MeshVertex) per vertex, so the two layouts must agree.
struct MeshVertex {
  float x, y, z, nx, ny, nz;
};

// A headless device with the benchmark's textures and vertex buffers.
class CDeviceScene {
 public:
  bool Create() {
    QVBenchSteadyDriver();
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (!m_pD3D ||
        FAILED(m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &m_pDevice)))
      return false;
    for (int t = 0; t < 2; ++t) {
      // Texture 0 is opaque: XOR with the texel index only changes the low 12 bits (i < 4096), so
      // alpha stays FF while the colour varies. Texture 1 is one colour with alpha 0x80.
      m_pDevice->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pTextures[t], nullptr);
      D3DLOCKED_RECT lr;
      m_pTextures[t]->LockRect(0, &lr, nullptr, 0);
      for (UINT i = 0; i < 64 * 64; ++i) ((DWORD*)lr.pBits)[i] = t ? 0x80FF8040u : 0xFF40C0FFu ^ i;
      m_pTextures[t]->UnlockRect(0);
    }
    std::vector<TLTexVertex> quads, screen;
    for (int i = 0; i < kQuads; ++i) {
      // Quads sit 80 to a row, 10 px apart, with rows 15 px apart; 2,000 quads make 25 rows, the
      // last at y = 360, all inside 600. Each quad is 8 px wide, offset by half a pixel.
      float x = (float)(i % 80) * 10.0f, y = (float)(i / 80) * 15.0f;
      PushQuad(quads, x - 0.5f, y - 0.5f, x + 7.5f, y + 7.5f, 0xFFFFFFFF);
    }
    // Diffuse alpha 0x40, modulated by texture 0's opaque alpha, so each full-screen draw blends
    // in at about a quarter weight.
    PushQuad(screen, -0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0x40FFFFFF);
    m_pQuads = MakeBuffer(quads);
    m_pScreen = MakeBuffer(screen);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    return CreateMeshes();
  }

  // Texture and stream are unbound before their objects are released, and every resource is
  // released before the device, and the device before the Direct3D object. The mesh buffer lists
  // hold no nulls, because CreateMeshes pushes a buffer only after it has been created.
  ~CDeviceScene() {
    if (m_pDevice) {
      m_pDevice->SetTexture(0, nullptr);
      m_pDevice->SetStreamSource(0, nullptr, 0, 0);
    }
    for (auto* p : m_pTextures)
      if (p) p->Release();
    for (auto* p : m_meshVertices) p->Release();
    for (auto* p : m_meshIndices) p->Release();
    if (m_pQuads) m_pQuads->Release();
    if (m_pScreen) m_pScreen->Release();
    if (m_pDevice) m_pDevice->Release();
    if (m_pD3D) m_pD3D->Release();
  }

  // Every quad changes texture, colour operation and blend pair from the quad before, so each of
  // the 2,000 draws comes after four state calls that really change something. Even quads draw
  // texture 0 modulated with blend ONE/ZERO, which replaces the pixel; odd quads draw texture 1's
  // colour alone, alpha-blended.
  void SmallQuads() {
    SetQuadStates();
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetStreamSource(0, m_pQuads, 0, sizeof(TLTexVertex));
    for (int i = 0; i < kQuads; ++i) {
      m_pDevice->SetTexture(0, m_pTextures[i & 1]);
      m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, (i & 1) ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
      m_pDevice->SetRenderState(D3DRS_SRCBLEND, (i & 1) ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
      m_pDevice->SetRenderState(D3DRS_DESTBLEND, (i & 1) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ZERO);
      m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, (UINT)i * 6, 2);
    }
    m_pDevice->EndScene();
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    QVGLFinishCurrent();
  }

  // The states are set once and the same quad is drawn count times, each draw blending over the
  // last, so this frame stresses whole-screen blending rather than state changes.
  void FullScreen(int count) {
    SetQuadStates();
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetStreamSource(0, m_pScreen, 0, sizeof(TLTexVertex));
    m_pDevice->SetTexture(0, m_pTextures[0]);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (int i = 0; i < count; ++i) m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    m_pDevice->EndScene();
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    QVGLFinishCurrent();
  }

  // The scene-like frame: per mesh a world matrix, a material, its buffers
  // and one indexed draw, lit by one directional light.
  void LitMeshes() {
    // Undoes what SetQuadStates leaves behind (texture, blending, no depth, no lighting, the
    // pre-transformed format), so the benchmarks may run in any order on the shared device.
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    for (int i = 0; i < kBenchMeshes; ++i) {
      m_pDevice->SetTransform(D3DTS_WORLD, &m_meshWorlds[i]);
      m_pDevice->SetMaterial(&m_meshMaterials[i]);
      m_pDevice->SetStreamSource(0, m_meshVertices[i], 0, sizeof(MeshVertex));
      m_pDevice->SetIndices(m_meshIndices[i]);
      // Every mesh is a copy of the same grid, so one vertex count and one triangle count serve
      // all draws.
      m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_uMeshVertices, 0, m_uMeshTriangles);
    }
    m_pDevice->EndScene();
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    QVGLFinishCurrent();
  }

  // The counters accumulate over the device's life; BM_SmallQuads_Device therefore takes
  // differences around its timed loop.
  void CacheStats(UINT* pLookups, UINT* pCompilations) { m_pDevice->QVGetShaderCacheStats(pLookups, pCompilations); }

  // The last frame's statistics as counters of the benchmark.
  void ReportFrame(benchmark::State& state) {
    QVFrameStats stats = {};
    // Read after the timed loop, so these describe the last frame drawn.
    m_pDevice->QVGetFrameStats(&stats);
    state.counters["gl_calls"] = stats.glCalls;
    state.counters["draws"] = stats.draws;
    state.counters["uniform_bytes"] = stats.uniformBytes;
    state.counters["buffer_bytes"] = stats.bufferBytes;
  }

 private:
  // Resets only the states that LitMeshes changes. Texture, colour operation and blend are set by
  // each quad frame itself.
  void SetQuadStates() {
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  }

  // Each mesh gets its own vertex and index buffers holding the same grid, so every draw in
  // LitMeshes rebinds both; only the world matrix and the diffuse colour depend on i. The 16-bit
  // indices take 2 bytes each and allow at most 65,536 vertices. On the first failed creation this
  // returns false, and the buffers already pushed are released by the destructor.
  bool CreateMeshes() {
    std::vector<QVBenchMeshVertex> vertices;
    std::vector<unsigned short> indices;
    QVBenchMeshGrid(&vertices, &indices);
    m_uMeshVertices = (UINT)vertices.size();
    m_uMeshTriangles = (UINT)indices.size() / 3;
    UINT vertexBytes = (UINT)(vertices.size() * sizeof(MeshVertex)), indexBytes = (UINT)(indices.size() * 2);
    for (int i = 0; i < kBenchMeshes; ++i) {
      IDirect3DVertexBuffer9* pVertices = nullptr;
      IDirect3DIndexBuffer9* pIndices = nullptr;
      if (FAILED(m_pDevice->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &pVertices,
                                               nullptr)) ||
          FAILED(m_pDevice->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                              &pIndices, nullptr)))
        return false;
      m_meshVertices.push_back(pVertices);
      m_meshIndices.push_back(pIndices);
      void* p = nullptr;
      pVertices->Lock(0, 0, &p, 0);
      std::memcpy(p, vertices.data(), vertexBytes);
      pVertices->Unlock();
      pIndices->Lock(0, 0, &p, 0);
      std::memcpy(p, indices.data(), indexBytes);
      pIndices->Unlock();
      D3DMATRIX world;
      QVBenchMeshWorld(i, &world._11);
      m_meshWorlds.push_back(world);
      D3DMATERIAL9 material = {};
      QVBenchMeshDiffuse(i, &material.Diffuse.r);
      // Ambient equals diffuse, so the grey D3DRS_AMBIENT of 32 tints the side away from the light
      // in each mesh's own colour.
      material.Ambient = material.Diffuse;
      m_meshMaterials.push_back(material);
    }
    // No frame changes the projection, light or ambient, so setting them once here holds for every
    // LitMeshes call.
    D3DMATRIX projection;
    QVBenchProjection(&projection._11);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {kBenchLightDirection[0], kBenchLightDirection[1], kBenchLightDirection[2]};
    m_pDevice->SetLight(0, &light);
    m_pDevice->LightEnable(0, TRUE);
    m_pDevice->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(255, 32, 32, 32));
    return true;
  }

  // Offset 0 and size 0 lock the whole buffer, so the vector is copied in one lock.
  IDirect3DVertexBuffer9* MakeBuffer(const std::vector<TLTexVertex>& v) {
    IDirect3DVertexBuffer9* pBuffer = nullptr;
    UINT size = (UINT)(v.size() * sizeof(TLTexVertex));
    m_pDevice->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &pBuffer, nullptr);
    void* p = nullptr;
    pBuffer->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), size);
    pBuffer->Unlock();
    return pBuffer;
  }

  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
  IDirect3DTexture9* m_pTextures[2] = {nullptr, nullptr};
  IDirect3DVertexBuffer9* m_pQuads = nullptr;
  IDirect3DVertexBuffer9* m_pScreen = nullptr;
  std::vector<IDirect3DVertexBuffer9*> m_meshVertices;
  std::vector<IDirect3DIndexBuffer9*> m_meshIndices;
  std::vector<D3DMATRIX> m_meshWorlds;
  std::vector<D3DMATERIAL9> m_meshMaterials;
  UINT m_uMeshVertices = 0, m_uMeshTriangles = 0;
};

// A function-local static: the device is created by the first benchmark that asks for it and kept
// until the process exits, so state carries from one benchmark into the next.
CDeviceScene& Scene() {
  static std::unique_ptr<CDeviceScene> s_scene = [] {
    auto p = std::make_unique<CDeviceScene>();
    return p->Create() ? std::move(p) : nullptr;
  }();
  return *s_scene;
}

// Like Scene(), built once on first use, with QVBenchSteadyDriver called before creation as
// CDeviceScene::Create does.
CRawGL& Raw() {
  static std::unique_ptr<CRawGL> s_raw = [] {
    QVBenchSteadyDriver();
    auto p = std::make_unique<CRawGL>();
    return p->Create((int)kWidth, (int)kHeight) ? std::move(p) : nullptr;
  }();
  return *s_raw;
}

void BM_SmallQuads_RawGL(benchmark::State& state) {
  CRawGL& raw = Raw();
  raw.DrawSmallQuads(kQuads);  // the first frame compiles the shaders
  raw.Finish();
  for (auto _ : state) {
    raw.DrawSmallQuads(kQuads);
    raw.Finish();
  }
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SmallQuads_Device(benchmark::State& state) {
  CDeviceScene& scene = Scene();
  scene.SmallQuads();  // the first frame builds its programs
  // Taken after the warm-up frame, so the differences below count only timed frames.
  UINT lookups0 = 0, compiled0 = 0;
  scene.CacheStats(&lookups0, &compiled0);
  for (auto _ : state) scene.SmallQuads();
  UINT lookups = 0, compiled = 0;
  scene.CacheStats(&lookups, &compiled);
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["program_lookups"] = lookups - lookups0;
  state.counters["program_compiles"] = compiled - compiled0;
  // One minus compilations per lookup. For example, 8,000 lookups with 2 compilations gives
  // 0.99975; with no lookups at all it reports 1.
  state.counters["cache_hit_rate"] =
      lookups > lookups0 ? 1.0 - (double)(compiled - compiled0) / (double)(lookups - lookups0) : 1.0;
  scene.ReportFrame(state);
}

void BM_FullScreen4_RawGL(benchmark::State& state) {
  CRawGL& raw = Raw();
  raw.DrawFullScreenQuads(4);
  raw.Finish();
  for (auto _ : state) {
    raw.DrawFullScreenQuads(4);
    raw.Finish();
  }
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FullScreen4_Device(benchmark::State& state) {
  CDeviceScene& scene = Scene();
  // Untimed first frame, as in the other benchmarks.
  scene.FullScreen(4);
  for (auto _ : state) scene.FullScreen(4);
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  scene.ReportFrame(state);
}

void BM_LitMeshes_RawGL(benchmark::State& state) {
  CRawGL& raw = Raw();
  raw.DrawLitMeshes();
  raw.Finish();
  for (auto _ : state) {
    raw.DrawLitMeshes();
    raw.Finish();
  }
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_LitMeshes_Device(benchmark::State& state) {
  CDeviceScene& scene = Scene();
  // Untimed first frame, which also applies the lighting states before timing starts.
  scene.LitMeshes();
  for (auto _ : state) scene.LitMeshes();
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  scene.ReportFrame(state);
}

}  // namespace

// CPU time of the whole process is the figure to compare (the CPU column);
// wall time on a shared machine mostly measures the other processes.
BENCHMARK(BM_SmallQuads_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SmallQuads_Device)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FullScreen4_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FullScreen4_Device)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LitMeshes_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LitMeshes_Device)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
