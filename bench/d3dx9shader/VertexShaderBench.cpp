// A lit mesh drawn through an assembled vs_1_1 shader against the same
// mesh drawn through the fixed-function path, in the same run: a frame of
// 20 draws of a 32,258-triangle grid, each with its own world matrix (set
// as a transform, or as shader constants the way a bump material sets
// them).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9shader/d3dx9shader.h"
#include "platform/glbench/RawGL.h"

namespace {

// CMeshScene builds the device, one grid mesh, the assembled shader and the fixed-function light
// and material. Frame then draws the grid kDraws times through either path. The two paths light
// alike only while the constants c8 to c10, written once by SetStates, match the light and
// material set there. DrawMesh times a single path per benchmark, while
// BM_MeshShaderOverFixedFunction alternates both on one scene and reads the process CPU clock
// around each frame. Every benchmark builds its own scene and draws an untimed frame first.
constexpr UINT kWidth = 800, kHeight = 600;
constexpr int kGrid = 128, kDraws = 20;

// Laid out in kFormat's order: position, normal, diffuse, then two texture-coordinate pairs, 44
// bytes in all. The shader declares only position and normal.
struct Vertex {
  float x, y, z, nx, ny, nz;
  DWORD diffuse;
  float u0, v0, u1, v1;
};
constexpr DWORD kFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// Directional light along +z (towards the screen), white, with the
// material's diffuse grey: the shader computes what the fixed-function
// lighting computes.
const char kShader[] =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v3\n"
    "m4x4 oPos, v0, c0        ; world x view x projection, transposed\n"
    "m3x3 r0.xyz, v3, c4      ; normal into world space\n"
    "dp3 r1, r0, -c8          ; towards the light\n"
    "max r1, r1, c9.x\n"
    "mul oD0, r1, c10\n";

// Row-major product a × b. With D3D's row vectors, Multiply(world, view) applies world first.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[r][k] * b.m[k][c];
      m.m[r][c] = s;
    }
  return m;
}

// m4x4 takes a dot product of the vertex with each of c0 to c3, so those constants must hold the
// matrix's columns; the transpose turns the columns into rows.
D3DMATRIX Transposed(const D3DMATRIX& a) {
  D3DMATRIX m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = a.m[c][r];
  return m;
}

class CMeshScene {
 public:
  bool Create() {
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
    return CreateMesh() && CreateShader() && SetStates();
  }

  ~CMeshScene() {
    if (m_pDevice) {
      m_pDevice->SetVertexShader(nullptr);
      m_pDevice->SetStreamSource(0, nullptr, 0, 0);
      m_pDevice->SetIndices(nullptr);
    }
    if (m_pShader) m_pShader->Release();
    if (m_pVertices) m_pVertices->Release();
    if (m_pIndices) m_pIndices->Release();
    if (m_pDevice) m_pDevice->Release();
    if (m_pD3D) m_pD3D->Release();
  }

  // On the shader path, each draw uploads world × view × projection into c0 to c3 and the first
  // three rows of the transposed world into c4 to c6 for the normals. On the fixed path only the
  // world transform changes, because view and projection were set in SetStates.
  void Frame(bool bShader) {
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetVertexShader(bShader ? m_pShader : nullptr);
    m_pDevice->SetStreamSource(0, m_pVertices, 0, sizeof(Vertex));
    m_pDevice->SetIndices(m_pIndices);
    for (int i = 0; i < kDraws; ++i) {
      D3DMATRIX world = World(i);
      if (bShader) {
        D3DMATRIX wvp = Transposed(Multiply(Multiply(world, m_view), m_projection));
        D3DMATRIX w = Transposed(world);
        m_pDevice->SetVertexShaderConstantF(0, &wvp._11, 4);
        m_pDevice->SetVertexShaderConstantF(4, &w._11, 3);
      } else {
        m_pDevice->SetTransform(D3DTS_WORLD, &world);
      }
      // 128 × 128 = 16,384 vertices, so the largest index, 16,383, fits in 16 bits.
      m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kGrid * kGrid, 0, m_uTriangles);
    }
    m_pDevice->EndScene();
    QVGLFinishCurrent();
  }

 private:
  // Rotates by 0.05·i rad about y and places the meshes on a grid five wide at z = 3. For example,
  // i = 7 gives x = 2 × 0.4 − 0.8 = 0 and y = 1 × 0.4 − 0.6 = −0.2.
  D3DMATRIX World(int i) const {
    float a = 0.05f * (float)i, c = std::cos(a), s = std::sin(a);
    D3DMATRIX m = {};
    m._11 = c, m._13 = -s, m._22 = 1, m._31 = s, m._33 = c, m._44 = 1;
    m._41 = (float)(i % 5) * 0.4f - 0.8f, m._42 = (float)(i / 5) * 0.4f - 0.6f, m._43 = 3.0f;
    return m;
  }

  bool CreateMesh() {
    std::vector<Vertex> vertices;
    for (int y = 0; y < kGrid; ++y)
      for (int x = 0; x < kGrid; ++x) {
        float u = (float)x / (kGrid - 1), v = (float)y / (kGrid - 1);
        float h = 0.05f * std::sin(u * 12.0f) * std::cos(v * 9.0f);
        // The grid is centred on the origin from −0.5 to 0.5 with a small ripple in z. Every
        // normal is (0, 0, −1), so with the light along +z an unrotated vertex gets full
        // intensity, giving 0.8 grey.
        vertices.push_back({u - 0.5f, v - 0.5f, h, 0.0f, 0.0f, -1.0f, 0xFFFFFFFF, u, v, 0, 0});
      }
    std::vector<WORD> indices;
    for (int y = 0; y + 1 < kGrid; ++y)
      for (int x = 0; x + 1 < kGrid; ++x) {
        WORD a = (WORD)(y * kGrid + x), b = (WORD)(a + 1), c = (WORD)(a + kGrid), d = (WORD)(c + 1);
        // Two triangles per cell. Culling is off, so the winding does not matter.
        WORD quad[6] = {a, c, b, b, c, d};
        indices.insert(indices.end(), quad, quad + 6);
      }
    m_uTriangles = (UINT)indices.size() / 3;
    if (FAILED(m_pDevice->CreateVertexBuffer((UINT)(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFormat,
                                             D3DPOOL_DEFAULT, &m_pVertices, nullptr)) ||
        FAILED(m_pDevice->CreateIndexBuffer((UINT)(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                            D3DPOOL_DEFAULT, &m_pIndices, nullptr)))
      return false;
    void* p;
    m_pVertices->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), vertices.size() * sizeof(Vertex));
    m_pVertices->Unlock();
    m_pIndices->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    m_pIndices->Unlock();
    return true;
  }

  bool CreateShader() {
    LPD3DXBUFFER pTokens = nullptr;
    // The length excludes the terminating null.
    if (FAILED(D3DXAssembleShader(kShader, sizeof kShader - 1, nullptr, nullptr, 0, &pTokens, nullptr))) return false;
    HRESULT hr = m_pDevice->CreateVertexShader(static_cast<const DWORD*>(pTokens->GetBufferPointer()), &m_pShader);
    pTokens->Release();
    return SUCCEEDED(hr);
  }

  bool SetStates() {
    m_view = {};
    m_view._11 = m_view._22 = m_view._33 = m_view._44 = 1;
    // f = cot(0.4) gives a vertical field of view of 0.8 rad, and x is scaled by 600 / 800 for the
    // aspect. With near 1 and far 100, q = 100 / 99 and _43 = −near × q, and _34 = 1 makes w equal
    // view-space z.
    float f = 1.0f / std::tan(0.4f), q = 100.0f / 99.0f;
    m_projection = {};
    m_projection._11 = f * kHeight / kWidth, m_projection._22 = f, m_projection._33 = q, m_projection._34 = 1;
    m_projection._43 = -q;
    m_pDevice->SetTransform(D3DTS_VIEW, &m_view);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &m_projection);
    m_pDevice->SetFVF(kFormat);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    m_pDevice->SetLight(0, &light);
    m_pDevice->LightEnable(0, TRUE);
    D3DMATERIAL9 material = {};
    material.Diffuse = {0.8f, 0.8f, 0.8f, 1};
    m_pDevice->SetMaterial(&material);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // c8 is the light direction (0, 0, 1, 0), c9 is zero for the clamp, and c10 is the material's
    // 0.8 grey; these must change together with the light and material above.
    const float constants[] = {0, 0, 1, 0, 0, 0, 0, 0, 0.8f, 0.8f, 0.8f, 1};
    return SUCCEEDED(m_pDevice->SetVertexShaderConstantF(8, constants, 3));
  }

  IDirect3D9* m_pD3D = nullptr;
  IDirect3DDevice9* m_pDevice = nullptr;
  IDirect3DVertexShader9* m_pShader = nullptr;
  IDirect3DVertexBuffer9* m_pVertices = nullptr;
  IDirect3DIndexBuffer9* m_pIndices = nullptr;
  UINT m_uTriangles = 0;
  D3DMATRIX m_view, m_projection;
};

void DrawMesh(benchmark::State& state, bool bShader) {
  CMeshScene scene;
  if (!scene.Create()) {
    state.SkipWithError("no device");
    return;
  }
  scene.Frame(bShader);  // programs compiled outside the timing
  for (auto _ : state) scene.Frame(bShader);
  state.counters["triangles/s"] =
      benchmark::Counter((double)kDraws * 2 * (kGrid - 1) * (kGrid - 1), benchmark::Counter::kIsIterationInvariantRate);
}

// Process CPU time, the same measure as MeasureProcessCPUTime, so work in any thread of the
// process counts.
double ProcessSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// Both paths frame by frame in turn, so that the load of a shared machine
// falls on both alike; the ratio is the shader's cost over the
// fixed-function path's.
void BM_MeshShaderOverFixedFunction(benchmark::State& state) {
  CMeshScene scene;
  if (!scene.Create()) {
    state.SkipWithError("no device");
    return;
  }
  // One warm-up frame per path, so neither path's first-frame setup falls inside the timing.
  scene.Frame(false);
  scene.Frame(true);
  double fixed = 0, shader = 0;
  for (auto _ : state) {
    double t0 = ProcessSeconds();
    scene.Frame(false);
    double t1 = ProcessSeconds();
    scene.Frame(true);
    double t2 = ProcessSeconds();
    fixed += t1 - t0, shader += t2 - t1;
  }
  double n = (double)state.iterations();
  state.counters["fixed_ms"] = 1e3 * fixed / n;
  state.counters["shader_ms"] = 1e3 * shader / n;
  // Shader time over fixed time; for example, 12 ms against 10 ms gives 1.2. It is 0 when the
  // fixed frames measured no time.
  state.counters["ratio"] = fixed > 0 ? shader / fixed : 0;
}

void BM_MeshFixedFunction(benchmark::State& state) { DrawMesh(state, false); }
void BM_MeshVertexShader(benchmark::State& state) { DrawMesh(state, true); }

}  // namespace

// Each iteration holds two frames, and the run lasts at least 5 seconds.
BENCHMARK(BM_MeshShaderOverFixedFunction)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(5.0);
BENCHMARK(BM_MeshFixedFunction)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MeshVertexShader)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
