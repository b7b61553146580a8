// The radial blur.
#include "qvfw/effects/blur/Bluromat.h"

#include <cstring>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"
#include "qvfw/effects/blur/BlurPasses.h"

using namespace qvcommon;
using namespace qvcore;

namespace {
// Pretransformed screen vertices with colour and one texture coordinate, the layout QVScreenVertex
// is copied as.
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
}

CBluromat::CBluromat() : m_pRenderTarget(BackBuffer()) {
  const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
  const float corners[8] = {0, 0, w, 0, w, h, 0, h};
  std::memcpy(m_fCorners, corners, sizeof(corners));
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  for (int k = 0; k < 4; ++k)
    m_Vertices[k] = {
        m_fCorners[2 * k] - 0.5f, m_fCorners[2 * k + 1] - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, uv[2 * k], uv[2 * k + 1]};
  // A failed build is logged and cleared, so construction does not fail; Render skips all passes
  // without a vertex buffer.
  if (FAILED(Build())) {
    QVPrintLastError();
    QVResetLastError();
  }
}

CBluromat::~CBluromat() {
  if (m_pVertexBuffer) m_pVertexBuffer->Release();
  if (m_pIndexBuffer) m_pIndexBuffer->Release();
}

HRESULT CBluromat::Build() {
  // The vertex buffer is rewritten for every pass in Render; the index buffer is written once
  // here.
  m_pVertexBuffer = QVCreateVertexBuffer(sizeof(m_Vertices), 0, kFVF, D3DPOOL_MANAGED);
  m_pIndexBuffer = QVCreateIndexBuffer(sizeof(m_Indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
  void* data = nullptr;
  if (!m_pVertexBuffer || FAILED(m_pVertexBuffer->Lock(0, 0, &data, 0))) {
    QVErrorLog("Couldnt lock vertexBuffer...");
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Couldnt lock vertexBuffer...");
    return E_FAIL;
  }
  std::memcpy(data, m_Vertices, sizeof(m_Vertices));
  m_pVertexBuffer->Unlock();
  if (!m_pIndexBuffer || FAILED(m_pIndexBuffer->Lock(0, 0, &data, 0))) {
    QVErrorLog("Couldnt lock vertexBuffer...");
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Couldnt lock indexBuffer...");
    return E_FAIL;
  }
  // The indices make the two triangles drawn per pass over the four corners.
  std::memcpy(data, m_Indices, sizeof(m_Indices));
  m_pIndexBuffer->Unlock();
  return S_OK;
}

void CBluromat::SetBlurMode(int mode, float times, float step) {
  // The values are stored and take effect at the next Render.
  m_iMode = mode;
  m_fTimes = times;
  m_fStep = step;
}

int CBluromat::Render(void*) {
  if (!m_pInput) {
    QVErrorLog("***Bluromat***: Tried to Render without input set...");
    // Without input no state is touched and -1 is returned.
    return -1;
  }
  m_pInputTarget = m_pInput->GetRenderTarget();
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  QVSetRenderState(D3DRS_SPECULARENABLE, FALSE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  QVSetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  QVSetRenderState(D3DRS_COLORVERTEX, FALSE);
  // Texture colour and alpha are multiplied by the vertex colour, white with the pass alpha, so
  // each pass draws the input fainter.
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  QVSetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  QVSetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

  QVSetRenderTarget(m_pRenderTarget, false);
  QVSetFVF(kFVF);
  QVSetVertexBuffer(0, m_pVertexBuffer, sizeof(QVScreenVertex));
  QVSetIndexBuffer(m_pIndexBuffer, 0);
  QVSetTexture(0, m_pInputTarget ? m_pInputTarget->pTexture : nullptr);

  // Mode 0 narrows both u and v, mode 1 only v, mode 2 only u; any other mode draws no pass but
  // still sets and restores the states.
  if (m_iMode >= 0 && m_iMode <= 2 && m_pVertexBuffer) {
    QVBlurPass passes[QV_BLUR_MAX_PASSES];
    const int n = QVBlurPasses(passes, m_fTimes, m_fStep);
    for (int i = 0; i < n; ++i) {
      const QVBlurPass& p = passes[i];
      for (QVScreenVertex& v : m_Vertices)
        v.dwColor = (v.dwColor & 0x00FFFFFFu) | static_cast<uint32_t>(p.byAlpha) << 24;
      const float lo = p.fLo, hi = p.fHi;
      // A narrower window enlarges the image about its centre: step 0.01 at pass 3 shows 0.03 to
      // 0.97.
      if (m_iMode != 1) {  // u: left corners lo, right corners hi
        m_Vertices[0].u = m_Vertices[3].u = lo;
        m_Vertices[1].u = m_Vertices[2].u = hi;
      }
      if (m_iMode != 2) {  // v: top corners lo, bottom corners hi
        m_Vertices[0].v = m_Vertices[1].v = lo;
        m_Vertices[2].v = m_Vertices[3].v = hi;
      }
      void* data = nullptr;
      // A failed lock ends the remaining passes, but the states below are still restored.
      if (FAILED(m_pVertexBuffer->Lock(0, sizeof(m_Vertices), &data, 0))) break;
      std::memcpy(data, m_Vertices, sizeof(m_Vertices));
      m_pVertexBuffer->Unlock();
      QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    }
  }

  // Only blending and depth states are put back; the other states keep the values set above.
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  QVSetRenderState(D3DRS_ZENABLE, TRUE);
  qvengine::g_pTextureManager->ResetStage(0);
  return 0;
}
