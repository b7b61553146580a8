// 2,000 small textured quads per frame, each draw preceded by state changes
// (texture, colour operation, blend factors) made through the engine's state
// cache, against raw OpenGL doing the same draws in the same run. The cached
// path should take at most 1.4 times the raw one in CPU time; the program
// cache's hit rate over the frame loop is reported beside it. One raw context
// and one core serve every run, so that no run pays for making them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/glbench/RawGL.h"
#include "qvengine/core/qvcore.h"

using namespace qvcore;

namespace {

constexpr int kWidth = 800, kHeight = 600, kQuads = 2000;

struct Vertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};

// The started core with the quads and two textures of the raw baseline.
class CCoreScene {
 public:
  bool Create() {
    if (QVInitCore(nullptr, kWidth, kHeight, false) != 0) return false;
    QVSetDefaultStates();
    for (int t = 0; t < 2; ++t) {
      m_pTextures[t] = QVCreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
      if (!m_pTextures[t]) return false;
      D3DLOCKED_RECT lr{};
      m_pTextures[t]->LockRect(0, &lr, nullptr, 0);
      for (UINT i = 0; i < 64 * 64; ++i) static_cast<DWORD*>(lr.pBits)[i] = t ? 0x80FF8040u : 0xFF40C0FFu ^ i;
      m_pTextures[t]->UnlockRect(0);
    }
    std::vector<Vertex> v;
    for (int i = 0; i < kQuads; ++i) {
      float x0 = (i % 80) * 10.0f - 0.5f, y0 = (i / 80) * 15.0f - 0.5f, x1 = x0 + 8, y1 = y0 + 8;
      Vertex q[6] = {{x0, y0, 0, 1, 0xFFFFFFFF, 0, 0}, {x1, y0, 0, 1, 0xFFFFFFFF, 1, 0},
                     {x0, y1, 0, 1, 0xFFFFFFFF, 0, 1}, {x1, y0, 0, 1, 0xFFFFFFFF, 1, 0},
                     {x1, y1, 0, 1, 0xFFFFFFFF, 1, 1}, {x0, y1, 0, 1, 0xFFFFFFFF, 0, 1}};
      v.insert(v.end(), q, q + 6);
    }
    UINT size = static_cast<UINT>(v.size() * sizeof(Vertex));
    m_pQuads = QVCreateVertexBuffer(static_cast<int>(size), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT);
    if (!m_pQuads) return false;
    void* p = nullptr;
    m_pQuads->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), size);
    m_pQuads->Unlock();
    return true;
  }

  ~CCoreScene() {
    QVSetTexture(0, nullptr);
    QVSetVertexBuffer(0, nullptr, 0);
    QVUpdateStates();
    for (auto* t : m_pTextures)
      if (t) t->Release();
    if (m_pQuads) m_pQuads->Release();
    QVShutdownCore();
  }

  void SmallQuads() {
    QVBeginRender(true);
    QVSetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    QVSetVertexBuffer(0, m_pQuads, sizeof(Vertex));
    QVSetRenderState(D3DRS_ZENABLE, FALSE);
    QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    for (int i = 0; i < kQuads; ++i) {
      QVSetTexture(0, m_pTextures[i & 1]);
      QVSetTextureState(0, D3DTSS_COLOROP, (i & 1) ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
      QVSetRenderState(D3DRS_SRCBLEND, (i & 1) ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
      QVSetRenderState(D3DRS_DESTBLEND, (i & 1) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ZERO);
      QVDrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(i * 6), 2);
    }
    QVEndRender(true);
    QVGLFinishCurrent();
  }

 private:
  IDirect3DTexture9* m_pTextures[2] = {nullptr, nullptr};
  IDirect3DVertexBuffer9* m_pQuads = nullptr;
};

CRawGL* Raw() {
  static std::unique_ptr<CRawGL> s_raw = [] {
    QVBenchSteadyDriver();
    auto p = std::make_unique<CRawGL>();
    return p->Create(kWidth, kHeight) ? std::move(p) : nullptr;
  }();
  return s_raw.get();
}

CCoreScene* Core() {
  static std::unique_ptr<CCoreScene> s_scene = [] {
    QVBenchSteadyDriver();
    auto p = std::make_unique<CCoreScene>();
    return p->Create() ? std::move(p) : nullptr;
  }();
  return s_scene.get();
}

void BM_SmallQuads_RawGL(benchmark::State& state) {
  if (!Raw()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  CRawGL& raw = *Raw();
  raw.DrawSmallQuads(kQuads);  // the first frame compiles the shaders
  raw.Finish();
  for (auto _ : state) {
    raw.DrawSmallQuads(kQuads);
    raw.Finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SmallQuads_ThroughCache(benchmark::State& state) {
  CCoreScene* scene = Core();
  if (!scene) {
    state.SkipWithError("no device");
    return;
  }
  scene->SmallQuads();  // the first frame builds its programs
  UINT lookups0 = 0, compiled0 = 0, lookups = 0, compiled = 0;
  Device()->QVGetShaderCacheStats(&lookups0, &compiled0);
  for (auto _ : state) scene->SmallQuads();
  Device()->QVGetShaderCacheStats(&lookups, &compiled);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["program_lookups"] = lookups - lookups0;
  state.counters["program_compiles"] = compiled - compiled0;
  state.counters["cache_hit_rate"] =
      lookups > lookups0 ? 1.0 - double(compiled - compiled0) / double(lookups - lookups0) : 1.0;
}

}  // namespace

// CPU time of the whole process is the figure to compare (the CPU column).
BENCHMARK(BM_SmallQuads_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SmallQuads_ThroughCache)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
