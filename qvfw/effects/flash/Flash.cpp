// The flash.
#include "qvfw/effects/flash/Flash.h"

#include <cmath>
#include <cstring>

#include "qvcommon/PerlinNoise.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"
#include "qvfw/effects/common/DemoTime.h"

using namespace qvcore;

namespace {
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr unsigned kBytes = 4 * sizeof(QVFlashVertex);

// Locks exactly the 80 bytes of the quad; if the buffer is missing or the lock fails it returns
// silently, and the buffer keeps its previous corners and colour.
void Upload(IDirect3DVertexBuffer9* buffer, const QVFlashVertex* vertices) {
  void* p = nullptr;
  if (!buffer || FAILED(buffer->Lock(0, kBytes, &p, 0)) || !p) return;
  std::memcpy(p, vertices, kBytes);
  buffer->Unlock();
}
}  // namespace

int QVFlashAlpha(int t, int s, int L, unsigned char byMaxAlpha, float fTension) {
  // A flash without length has no curve (its segments would divide by zero).
  if (L <= 0) return 0;
  const int half = L / 2;
  // The midpoint and the end are computed in 64 bits, so s + L cannot overflow an int for late or
  // long flashes.
  const long long mid = static_cast<long long>(s) + half;
  const float peak = byMaxAlpha;
  float a;
  // The peak sits at s + L/2: with s 5000 and L 1000, t 5200 lies on the rising segment from
  // (5000, 0) to (5500, peak), and t 5700 on the falling one from (5500, peak) to (6000, 0).
  if (static_cast<long long>(t) - s > half)
    a = qvcommon::GetCardinalInterpolatedValue(0.0f, static_cast<float>(mid), peak,
                                               static_cast<float>(static_cast<long long>(s) + L), 0.0f, 0.0f,
                                               static_cast<float>(t), fTension);
  else
    a = qvcommon::GetCardinalInterpolatedValue(0.0f, static_cast<float>(s), 0.0f, static_cast<float>(mid), peak, 0.0f,
                                               static_cast<float>(t), fTension);
  if (!std::isfinite(a)) return 0;
  // Both truncations leave a non-negative value at its integer part, so 200.7 gives 200; the
  // result is then held within -255..255, and values that are not finite count as 0.
  const float rounded = std::trunc(std::trunc(a) + 0.5f);
  if (rounded > 255.0f) return 255;
  if (rounded < -255.0f) return -255;
  return static_cast<int>(rounded);
}

CFlash::CFlash() {
  const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
  // The four corners run around the screen for a triangle fan of two triangles; their alpha starts
  // at 0 and is only set by Render.
  m_aVertices[0] = {w, 0.0f, 0.5f, 1.0f, 0x00FFFFFFu};
  m_aVertices[1] = {w, h, 0.5f, 1.0f, 0x00FFFFFFu};
  m_aVertices[2] = {0.0f, h, 0.5f, 1.0f, 0x00FFFFFFu};
  m_aVertices[3] = {0.0f, 0.0f, 0.5f, 1.0f, 0x00FFFFFFu};
  m_pVertexBuffer = QVCreateVertexBuffer(kBytes, D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_DEFAULT);
  Upload(m_pVertexBuffer, m_aVertices);
}

CFlash::~CFlash() {
  if (m_pVertexBuffer) m_pVertexBuffer->Release();
}

int CFlash::Render() {
  const int a = QVFlashAlpha(g_iDemoTime, m_iStartTime, m_iLength, m_byMaxAlpha, m_fTension);
  // Zero and negative curve values return at once, before any state change or drawing.
  if (a <= 0) return a;

  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // At stage 0 the current colour is the diffuse one. Named so, the argument
  // is never the 0 that the state cache may hold back from the device.
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  // The depth test always passes and depth writes are off, so the flash covers everything already
  // drawn; both are restored to LESSEQUAL and writes on before returning.
  QVSetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);

  // The alpha replaces the top byte of m_iColor and keeps its RGB: colour 0xFFFFFF at alpha 128
  // becomes 0x80FFFFFF, which every vertex then takes.
  m_iColor = static_cast<int>((static_cast<uint32_t>(m_iColor) & 0x00FFFFFFu) | static_cast<uint32_t>(a) << 24);
  for (QVFlashVertex& v : m_aVertices) v.dwColor = static_cast<uint32_t>(m_iColor);
  Upload(m_pVertexBuffer, m_aVertices);

  QVSetVertexBuffer(0, m_pVertexBuffer, sizeof(QVFlashVertex));
  QVSetFVF(kFVF);
  if (qvengine::g_pTextureManager) qvengine::g_pTextureManager->SetTexture(0, -1);
  QVDrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);

  QVSetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return a;
}
