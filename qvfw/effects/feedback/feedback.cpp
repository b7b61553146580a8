// The feedback trail.
#include "qvfw/effects/feedback/feedback.h"

#include <cstring>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"

using namespace qvcommon;
using namespace qvcore;

namespace {

// The copy, trail, screen and zoom quads all use this pre-transformed, coloured, textured layout,
// four vertices and 112 bytes each.
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kQuadBytes = 4 * sizeof(QVScreenVertex);

// z of the trail quads: the float with bits 0x3F7FFFFE.
constexpr float kTrailZ = 0.99999988f;

// A quad over w x h pixels from (-0.5, -0.5), corners top-left, top-right,
// bottom-right, bottom-left, sampling lo..hi.
void BuildQuad(QVScreenVertex* v, float w, float h, float z, uint32_t color, float lo, float hi) {
  // The half-pixel shift lines texel centres up with pixel centres under Direct3D 9's
  // rasterisation rules; the corners go top-left, top-right, bottom-right, bottom-left, which the
  // indices 0,1,2 and 2,3,0 split into two triangles.
  v[0] = {-0.5f, -0.5f, z, 1.0f, color, lo, lo};
  v[1] = {w - 0.5f, -0.5f, z, 1.0f, color, hi, lo};
  v[2] = {w - 0.5f, h - 0.5f, z, 1.0f, color, hi, hi};
  v[3] = {-0.5f, h - 0.5f, z, 1.0f, color, lo, hi};
}

// White RGB keeps the texture's colour under modulation, and the fade becomes the alpha byte: the
// default delay 0.98 gives 0.98 * 255 + 0.5 = 250.4, so 0xFAFFFFFF.
uint32_t TrailColor(float delay) { return QVAlphaByte(delay) << 24 | 0xFFFFFFu; }

}  // namespace

// On failure the error is logged and cleared, and the object keeps whatever Create built before it
// stopped; Render then refuses to draw while the scratch target or the index buffer is missing.
CFeedBack::CFeedBack() : m_pRenderTarget(BackBuffer()) {
  if (FAILED(Create(m_iScratchWidth, m_iScratchHeight))) {
    QVErrorMsg("Initialization of CFeedBack failed, see Dizizeda logs for details...");
    QVPrintLastError();
    QVResetLastError();
  }
}

CFeedBack::~CFeedBack() {
  for (IDirect3DVertexBuffer9* vb : {m_pCopyQuad, m_pTrailQuad, m_pScreenQuad, m_pZoomQuad})
    if (vb) vb->Release();
  if (m_pIndexBuffer) m_pIndexBuffer->Release();
  // The scratch target is the effect's own: its slot goes back with it.
  QVDestroyRenderTarget(m_scratch);
}

HRESULT CFeedBack::FillQuad(IDirect3DVertexBuffer9* pBuffer, const QVScreenVertex* pVertices, int line) {
  void* data = nullptr;
  if (!pBuffer || FAILED(pBuffer->Lock(0, 0, &data, 0))) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Couldn't lock vertex buffer %s(%d)", "feedback", line);
    return E_FAIL;
  }
  std::memcpy(data, pVertices, kQuadBytes);
  pBuffer->Unlock();
  return S_OK;
}

HRESULT CFeedBack::Create(int sw, int sh) {
  m_iScratchWidth = sw;
  m_iScratchHeight = sh;
  const int scratch = QVCreateRenderTarget(sw, sh, true, true);
  // A full table (50) or a failure gives no usable target.
  m_scratch = scratch >= 1 && scratch < QV_MAX_RENDERTARGETS ? scratch : -1;
  if (m_scratch != -1) {
    QVSetRenderTarget(m_scratch, false);
    // The new scratch target is cleared before its first use, and the effect's own target is bound
    // again afterwards.
    QVClear(3, 0x00FFFFFF, 1.0f, 0);
    QVSetRenderTarget(m_pRenderTarget, false);
  }
  QVDebugLog("m_scratch = %d, %d, %d", m_scratch, sw, sh);

  // The copy and trail quads span the scratch size and the screen quad spans the back-buffer size;
  // only the trail and zoom quads carry the faded alpha, and they are the two that SetDelay and
  // SetZoomStep lock and rewrite later.
  m_pCopyQuad = QVCreateVertexBuffer(kQuadBytes, 0, kFVF, D3DPOOL_DEFAULT);
  m_pZoomQuad = QVCreateVertexBuffer(kQuadBytes, 0, kFVF, D3DPOOL_MANAGED);
  m_pScreenQuad = QVCreateVertexBuffer(kQuadBytes, 0, kFVF, D3DPOOL_DEFAULT);
  m_pTrailQuad = QVCreateVertexBuffer(kQuadBytes, 0, kFVF, D3DPOOL_MANAGED);

  const float fw = static_cast<float>(sw), fh = static_cast<float>(sh);
  QVScreenVertex v[4];
  BuildQuad(v, fw, fh, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f);
  if (FAILED(FillQuad(m_pCopyQuad, v, 110))) return E_FAIL;
  // The zoom quad samples only the inner part of the scratch and stretches it over the whole quad,
  // so the history grows every frame: with the default step 0.01 it reads 0.01..0.99, an
  // enlargement of 1 / 0.98, about 2 percent per frame.
  BuildQuad(v, fw, fh, kTrailZ, TrailColor(m_fDelay), m_fZoomStep, 1.0f - m_fZoomStep);
  if (FAILED(FillQuad(m_pZoomQuad, v, 153))) return E_FAIL;
  BuildQuad(v, static_cast<float>(Width()), static_cast<float>(Height()), 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f);
  if (FAILED(FillQuad(m_pScreenQuad, v, 196))) return E_FAIL;
  BuildQuad(v, fw, fh, kTrailZ, TrailColor(m_fDelay), 0.0f, 1.0f);
  if (FAILED(FillQuad(m_pTrailQuad, v, 240))) return E_FAIL;

  // Twelve bytes hold the six 16-bit indices of the two triangles that every quad shares.
  m_pIndexBuffer = QVCreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
  void* data = nullptr;
  if (!m_pIndexBuffer || FAILED(m_pIndexBuffer->Lock(0, 12, &data, 0))) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Couldn't lock index buffer %s(%d)", "feedback", 287);
    return E_FAIL;
  }
  const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
  std::memcpy(data, indices, sizeof(indices));
  m_pIndexBuffer->Unlock();
  return S_OK;
}

// Only the quad chosen by bZoom gets the new alpha; the other keeps the alpha of its last SetDelay
// (or of Create), even though m_fDelay now holds the new value.
HRESULT CFeedBack::SetDelay(float fDelay, bool bZoom) {
  m_fDelay = fDelay;
  IDirect3DVertexBuffer9* quad = bZoom ? m_pZoomQuad : m_pTrailQuad;
  void* data = nullptr;
  if (!quad || FAILED(quad->Lock(0, 0, &data, 0))) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Couldn't lock vertex buffer %s(%d)", "feedback", bZoom ? 395 : 411);
    return E_FAIL;
  }
  auto* v = static_cast<QVScreenVertex*>(data);
  for (int i = 0; i < 4; ++i) v[i].dwColor = TrailColor(fDelay);
  quad->Unlock();
  return S_OK;
}

HRESULT CFeedBack::SetZoomStep(float fStep) {
  m_fZoomStep = fStep;
  void* data = nullptr;
  if (!m_pZoomQuad || FAILED(m_pZoomQuad->Lock(0, 0, &data, 0))) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Couldn't lock vertex buffer %s(%d)", "feedback", 431);
    return E_FAIL;
  }
  auto* v = static_cast<QVScreenVertex*>(data);
  // The texture coordinates follow BuildQuad's corner order, so u runs lo, hi, hi, lo and v runs
  // lo, lo, hi, hi; colours and positions stay untouched.
  const float lo = fStep, hi = 1.0f - fStep;
  const float u[4] = {lo, hi, hi, lo}, tv[4] = {lo, lo, hi, hi};
  for (int i = 0; i < 4; ++i) {
    v[i].u = u[i];
    v[i].v = tv[i];
  }
  m_pZoomQuad->Unlock();
  return S_OK;
}

int CFeedBack::Render(void*) {
  QVDemoLog("FEEDBACK RENDER");
  QVRenderTarget* input = m_pInput ? m_pInput->GetRenderTarget() : nullptr;
  QVRenderTarget* scratch = m_scratch != -1 ? QVGetRenderTarget(m_scratch) : nullptr;
  // The failure value is E_FAIL cast to int, so callers see a negative result; in that case
  // nothing is drawn and no state is changed.
  if (!input || !input->pTexture || !scratch || !m_pIndexBuffer) {
    QVErrorLog("===CFEEDBACK=== : Input was not sent or it has no texture attatched...");
    return E_FAIL;
  }
  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  QVSetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  QVSetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  // Stage 0 takes colour as texture times diffuse and alpha as current times diffuse; at stage 0
  // current is the diffuse colour, so the trail's weight is the vertex alpha squared: byte 250
  // gives (250/255)^2, about 0.96.
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  QVSetTextureState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);

  // Trail: the faded history over the input's own picture.
  QVSetVertexBuffer(0, m_byZoom ? m_pZoomQuad : m_pTrailQuad, sizeof(QVScreenVertex));
  QVSetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  QVSetIndexBuffer(m_pIndexBuffer, 0);
  // The previous frame's accumulated picture is blended into the input's own target, so the
  // input's picture already holds the trail before the next two passes read it.
  QVSetTexture(0, scratch->pTexture);
  QVSetRenderTarget(input, false);
  QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);

  // Copy: input plus history into the scratch, for the next frame.
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTexture(0, input->pTexture);
  QVSetIndexBuffer(m_pIndexBuffer, 0);
  QVSetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // With blending off, alpha taken straight from the texture and a white vertex colour, the
  // scratch becomes a copy of the input target (input plus trail) scaled to the scratch size; this
  // copy is what the next frame's trail pass fades.
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  QVSetRenderTarget(m_scratch, false);
  QVSetVertexBuffer(0, m_pCopyQuad, sizeof(QVScreenVertex));
  QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);

  // Output: the input's picture into the effect's target.
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The output pass keeps the copy pass's stage settings, so its alpha is the input texture's
  // alpha, blended over whatever the effect's target already holds.
  QVSetRenderTarget(m_pRenderTarget, false);
  QVSetVertexBuffer(0, m_pScreenQuad, sizeof(QVScreenVertex));
  QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);

  // Afterwards depth writes are back on, blending is off and stage 0 is reset through the texture
  // manager.
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  qvengine::g_pTextureManager->ResetStage(0);
  return 0;
}
