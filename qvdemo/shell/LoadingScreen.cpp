// Drawing the loading screen.
#include "qvdemo/shell/LoadingScreen.h"

#include "qvcommon/QVCommon.h"
#include "qvengine/core/bitmap.h"
#include "qvengine/core/qvcore.h"

#include <stdexcept>

namespace qvdemo {

namespace {

struct SBarVertex {
  float x, y, z, rhw;
  DWORD colour;
};
const DWORD BAR_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

}  // namespace

CLoadingScreen::CLoadingScreen() : m_pBitmap(std::make_unique<qvengine::CBitmap>()) {}

CLoadingScreen::~CLoadingScreen() = default;

void CLoadingScreen::Load(const char* pcFileName) {
  try {
    m_pBitmap->LoadImageA(pcFileName);
  } catch (const std::exception& e) {
    // The author sees why; start-up goes on without the picture. Without a
    // person in front of it the message goes to standard error and the log.
    qvcommon::QVErrorMsg("%s", e.what());
  }
}

void CLoadingScreen::BarRect(int percent, float& x0, float& y0, float& x1, float& y1) {
  x0 = 22.0f;
  y0 = 492.0f;
  x1 = 22.0f + 672.0f * static_cast<float>(percent) / 100.0f;
  y1 = 492.0f + 17.0f;
}

void CLoadingScreen::Draw(int percent) {
  using namespace qvcore;
  QVBeginRender(true);
  m_pBitmap->Render(nullptr);
  float x0, y0, x1, y1;
  BarRect(percent, x0, y0, x1, y1);
  const SBarVertex aBar[6] = {
      {x0, y0, 0.0f, 1.0f, BAR_COLOUR}, {x1, y0, 0.0f, 1.0f, BAR_COLOUR}, {x1, y1, 0.0f, 1.0f, BAR_COLOUR},
      {x0, y0, 0.0f, 1.0f, BAR_COLOUR}, {x1, y1, 0.0f, 1.0f, BAR_COLOUR}, {x0, y1, 0.0f, 1.0f, BAR_COLOUR},
  };
  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  // The bar's colour is its vertices' alone, whatever texture the picture
  // left bound.
  QVSetTexture(0, nullptr);
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  QVSetFVF(BAR_FVF);
  if (x1 > x0) QVDrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, aBar, sizeof(SBarVertex));
  QVSetRenderState(D3DRS_ZENABLE, TRUE);
  QVEndRender(true);
}

}  // namespace qvdemo
