// The colour inverter.
#include "qvfw/effects/inverter/Inverter.h"

#include <cstring>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"

using namespace qvcommon;
using namespace qvcore;

namespace {
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
}

CInverter::CInverter() : m_pRenderTarget(BackBuffer()) {
  // The -0.5 shift aligns texels with pixels; the two triangles cover the back buffer with a white
  // tint, so until SetColor runs the effect draws the plain negative.
  const float w = static_cast<float>(Width()) - 0.5f, h = static_cast<float>(Height()) - 0.5f;
  const uint32_t white = 0xFFFFFFFFu;
  const QVScreenVertex v[6] = {
      {-0.5f, -0.5f, 0, 1, white, 0, 0}, {w, -0.5f, 0, 1, white, 1, 0}, {w, h, 0, 1, white, 1, 1},
      {-0.5f, -0.5f, 0, 1, white, 0, 0}, {w, h, 0, 1, white, 1, 1},     {-0.5f, h, 0, 1, white, 0, 1},
  };
  m_pVertexBuffer = QVCreateVertexBuffer(sizeof(v), 0, kFVF, D3DPOOL_MANAGED);
  void* data = nullptr;
  // If the lock fails the buffer is left unfilled, and only a log line records it.
  if (!m_pVertexBuffer || FAILED(m_pVertexBuffer->Lock(0, sizeof(v), &data, 0))) {
    QVErrorLog("Couldnt lock vertex buffer in Inverter Konstruktor.");
    return;
  }
  std::memcpy(data, v, sizeof(v));
  m_pVertexBuffer->Unlock();
}

CInverter::~CInverter() {
  if (m_pVertexBuffer) m_pVertexBuffer->Release();
}

void CInverter::SetColor(BYTE red, BYTE green, BYTE blue) {
  m_byRed = red;
  m_byGreen = green;
  m_byBlue = blue;
  void* data = nullptr;
  // The tint is stored even when the lock fails, so the getters may report a colour the quad does
  // not carry yet; alpha is always 0xFF.
  if (!m_pVertexBuffer || FAILED(m_pVertexBuffer->Lock(0, 6 * sizeof(QVScreenVertex), &data, 0))) {
    QVSetLastError(QV_ERR_UNKNOWN);
    QVSetAdditionalErrorInformation("Couldnt lock vertex buffer in CInverter::SetColor");
    return;
  }
  auto* v = static_cast<QVScreenVertex*>(data);
  const uint32_t color = 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
  for (int i = 0; i < 6; ++i) v[i].dwColor = color;
  m_pVertexBuffer->Unlock();
}

int CInverter::Render(void*) {
  if (!m_pInput) {
    QVErrorLog("CInverter: No input set!");
    // Every outcome returns 0: a missing input, target or texture is only logged, and nothing is
    // drawn.
    return 0;
  }
  QVRenderTarget* input = m_pInput->GetRenderTarget();
  if (!input) {
    QVErrorLog("CInverter: Input had no rendertarget!");
    return 0;
  }
  if (!input->pTexture) {
    QVErrorLog("CInverter: Input rendertarget had no texture!");
    return 0;
  }
  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Stage 0 gives texel times tint, and stage 1 takes the complement of that and multiplies by the
  // tint again: texel 0.8 with tint 1 gives 0.2, with tint 0.5 it gives (1 - 0.4) * 0.5 = 0.3.
  QVSetTextureState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureState(1, D3DTSS_COLORARG1, D3DTA_CURRENT | D3DTA_COMPLEMENT);
  // D3DTA_DIFFUSE is 0, a value the state cache may hold back, so this argument goes through the
  // call that always reaches the device.
  QVSetTextureStateSent(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  QVSetFVF(kFVF);
  QVSetTexture(0, input->pTexture);
  QVSetVertexBuffer(0, m_pVertexBuffer, sizeof(QVScreenVertex));
  QVSetRenderTarget(m_pRenderTarget, false);
  QVDrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  // Afterwards both stages are reset, and the depth test and depth writes are switched back on.
  qvengine::g_pTextureManager->ResetStage(0);
  qvengine::g_pTextureManager->ResetStage(1);
  QVSetRenderState(D3DRS_ZENABLE, TRUE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}
