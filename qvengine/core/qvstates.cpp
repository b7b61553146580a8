// The render-state cache: callers write desired values into plain arrays, and
// QVUpdateStates sends only what differs from what the device was last sent,
// inside the range of indices touched since the last update.
#include <cstring>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvcoreinternal.h"

using namespace qvcommon;

namespace qvcore {

namespace {

constexpr int kFirstRenderState = 7;   // D3DRS_ZENABLE
constexpr int kLastRenderState = 209;  // D3DRS_BLENDOPALPHA
constexpr int kStages = 8;
constexpr int kLastStageState = 32;
constexpr int kLastSamplerState = 13;
constexpr int kStreams = 8;
constexpr DWORD kUnknown = 0xFFFFFFFF;

// One cached value: what callers asked for and what the device was sent.
struct Cached {
  DWORD desired;
  DWORD applied;
};

// Lowest and highest index set since the last update; empty when low > high.
struct Range {
  int low;
  int high;
  void Widen(int i) {
    if (i < low) low = i;
    if (i > high) high = i;
  }
};

struct Stream {
  IDirect3DVertexBuffer9* buffer;
  int stride;
};

Cached g_RenderStates[kLastRenderState + 1];
Range g_RenderRange = {kLastRenderState, kFirstRenderState};

// The stage and sampler copies start at zero, and their ranges cover only the
// unused type 0: a state set to 0 after start-up is therefore not sent until
// the cache has held another value, and the device keeps its own default.
Cached g_StageStates[kStages][kLastStageState + 1];
Range g_StageRange[kStages];
Cached g_SamplerStates[kStages][kLastSamplerState + 1];
Range g_SamplerRange[kStages];

Stream g_StreamDesired[kStreams];
Stream g_StreamApplied[kStreams];
IDirect3DIndexBuffer9* g_pIndicesDesired = nullptr;
IDirect3DIndexBuffer9* g_pIndicesApplied = nullptr;

void ForgetRange(Cached* states, Range& range, int last) {
  for (int i = range.low; i <= range.high; ++i) states[i] = {kUnknown, kUnknown};
  range = {last, 1};
}

// Sends what differs inside the range, in increasing order, and empties it.
template <typename Send>
void SendRange(Cached* states, Range& range, Range empty, Send send) {
  for (int t = range.low; t <= range.high; ++t) {
    Cached& c = states[t];
    if (c.desired == c.applied) continue;
    send(t, c.desired);
    c.applied = c.desired;
  }
  range = empty;
}

}  // namespace

namespace detail {

void ResetStateCache() {
  std::memset(g_RenderStates, 0, sizeof(g_RenderStates));
  g_RenderRange = {kLastRenderState, kFirstRenderState};
  std::memset(g_StageStates, 0, sizeof(g_StageStates));
  std::memset(g_SamplerStates, 0, sizeof(g_SamplerStates));
  for (int s = 0; s < kStages; ++s) {
    g_StageRange[s] = {0, 0};
    g_SamplerRange[s] = {0, 0};
  }
  ResetStreamCache();
}

void ResetStreamCache() {
  for (int s = 0; s < kStreams; ++s) g_StreamDesired[s] = g_StreamApplied[s] = {nullptr, 0};
  g_pIndicesDesired = g_pIndicesApplied = nullptr;
}

void ForgetStream0AndIndices() {
  g_StreamApplied[0] = {nullptr, 0};
  g_pIndicesApplied = nullptr;
}

}  // namespace detail

void QVSetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  g_RenderStates[state].desired = value;
  g_RenderRange.Widen(state);
}

void QVSetTextureState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  g_StageStates[stage][type].desired = value;
  g_StageRange[stage].Widen(type);
}

void QVSetTextureStateSent(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  QVSetTextureState(stage, type, value);
  // Whether an applied 0 was ever sent is not known: send it again.
  Cached& c = g_StageStates[stage][type];
  if (value == 0 && c.applied == 0) c.applied = kUnknown;
}

void QVSetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  g_SamplerStates[sampler][type].desired = value;
  g_SamplerRange[sampler].Widen(type);
}

int QVSetVertexBuffer(int stream, IDirect3DVertexBuffer9* buffer, int stride) {
  g_StreamDesired[stream] = {buffer, stride};
  return 0;
}

int QVSetIndexBuffer(IDirect3DIndexBuffer9* buffer, int) {
  g_pIndicesDesired = buffer;
  return 0;
}

void QVInitStates() {
  for (int i = kFirstRenderState; i <= kLastRenderState; ++i) g_RenderStates[i] = {kUnknown, kUnknown};
  g_RenderRange = {kLastRenderState, kFirstRenderState};
  for (int s = 0; s < kStages; ++s) {
    ForgetRange(g_StageStates[s], g_StageRange[s], kLastStageState);
    ForgetRange(g_SamplerStates[s], g_SamplerRange[s], kLastSamplerState);
  }
}

void QVUpdateStates() {
  IDirect3DDevice9* device = Device();
  if (!device) return;
  SendRange(g_RenderStates, g_RenderRange, {kLastRenderState, kFirstRenderState},
            [&](int i, DWORD value) { device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(i), value); });
  for (DWORD s = 0; s < kStages; ++s) {
    SendRange(g_StageStates[s], g_StageRange[s], {kLastStageState, 1}, [&](int t, DWORD value) {
      device->SetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(t), value);
    });
  }
  for (DWORD s = 0; s < kStages; ++s) {
    SendRange(g_SamplerStates[s], g_SamplerRange[s], {kLastSamplerState, 1},
              [&](int t, DWORD value) { device->SetSamplerState(s, static_cast<D3DSAMPLERSTATETYPE>(t), value); });
  }

  for (int s = 0; s < kStreams; ++s) {
    Stream& want = g_StreamDesired[s];
    Stream& have = g_StreamApplied[s];
    if (want.buffer == have.buffer && want.stride == have.stride) continue;
    have = want;
    if (FAILED(device->SetStreamSource(s, want.buffer, 0, static_cast<UINT>(want.stride)))) {
      detail::SpecificError("***QVCORE***: Couldn't set stream source for stream %d at %s(%d)", s, "qvcore", 581);
      return;
    }
  }

  if (g_pIndicesDesired != g_pIndicesApplied) {
    g_pIndicesApplied = g_pIndicesDesired;
    if (FAILED(device->SetIndices(g_pIndicesDesired)))
      detail::SpecificError("***QVCORE***: Couldn't set indices at %s(%d)", "qvcore", 594);
  }
}

void QVSetDefaultStates() {
  QVSetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  QVSetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  QVSetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  QVSetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  QVSetRenderState(D3DRS_DITHERENABLE, TRUE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  QVSetRenderState(D3DRS_SPECULARENABLE, FALSE);
  QVSetRenderState(D3DRS_CLIPPING, TRUE);
  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);

  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_TEXCOORDINDEX, 0);
  QVSetTextureState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);

  QVSetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  QVSetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  QVSetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  QVSetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  QVSetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  QVUpdateStates();
}

}  // namespace qvcore
