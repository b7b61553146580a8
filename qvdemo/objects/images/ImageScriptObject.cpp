// "Image" objects: script functions and drawing.
#include "qvdemo/objects/images/ImageScriptObject.h"

#include <cstdint>
#include <cstring>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"

using namespace qvcommon;
using namespace qvcore;
using qvengine::g_pTextureManager;

namespace {

// The factory object that makes "Image" objects; it is constructed during static initialisation.
TScriptObjectFactory<CImageScriptObject> g_ImageFactory("Image", 47805);

// Used both to create the vertex buffer and in QVSetFVF before drawing. XYZRHW positions are
// already in screen space, so no world or view transform applies.
constexpr DWORD kImageFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Blend factors packed into one parameter: source in the low, destination in the high half.
void* PackBlend(DWORD src, DWORD dst) { return reinterpret_cast<void*>(static_cast<uintptr_t>(src | dst << 16)); }

}  // namespace

// Drawing goes to the back buffer until SetRenderTarget redirects it.
CImageScriptObject::CImageScriptObject(int iTypeId) : IRenderableScriptObject(iTypeId), m_pRenderTarget(BackBuffer()) {
  // The object renders itself through its own Render, unlike "bitmap", which hands rendering to an
  // engine object.
  m_pRenderable = this;
  // The placement fields are read by QVBuildImageQuads on every Render, so script changes show up
  // on the next frame.
  RegisterDataMember(&m_Place.fX, Q3_FLT, "x");
  RegisterDataMember(&m_Place.fY, Q3_FLT, "y");
  RegisterDataMember(&m_Place.fPX, Q3_FLT, "px");
  RegisterDataMember(&m_Place.fPY, Q3_FLT, "py");
  RegisterDataMember(&m_Place.fW, Q3_FLT, "w");
  RegisterDataMember(&m_Place.fH, Q3_FLT, "h");
  RegisterDataMember(&m_Place.fRot, Q3_FLT, "rot");
  RegisterDataMember(&m_Place.fA, Q3_FLT, "a");
  RegisterDataMember(&m_Place.fR, Q3_FLT, "r");
  RegisterDataMember(&m_Place.fG, Q3_FLT, "g");
  RegisterDataMember(&m_Place.fB, Q3_FLT, "b");
  RegisterDataMember(&m_Place.fOdsx, Q3_FLT, "odsx");
  RegisterDataMember(&m_Place.fOdsy, Q3_FLT, "odsy");
  RegisterDataMember(&m_Place.iOd, Q3_INT, "od");

  RegisterFunction(&CImageScriptObject::FuncLoadImage, "loadimage <arg>");
  RegisterFunction(&CImageScriptObject::FuncLoadWithAlpha, "loadwithalpha image <arg> alpha <arg>");
  RegisterFunction(&CImageScriptObject::FuncWidthToScreen, "widthToScreen");
  RegisterFunction(&CImageScriptObject::FuncHeightToScreen, "heightToScreen");
  RegisterFunction(&CImageScriptObject::FuncFitToScreen, "fitToScreen");
  RegisterFunction(&CImageScriptObject::FuncShow, "show");
  RegisterFunction(&CImageScriptObject::FuncHide, "hide");
  RegisterFunction(&CImageScriptObject::FuncBlendOn, "blendon");
  RegisterFunction(&CImageScriptObject::FuncBlendOff, "blendoff");
  RegisterFunction(&CImageScriptObject::FuncBlendMode, "blendmode <arg>");
  RegisterFunction(&CImageScriptObject::FuncTexture, "texture <arg>");

  // The dynamic, write-only buffer holds the whole vertex array and is created once. If creation
  // fails, it stays null and Render builds the quads but draws nothing.
  m_pVertexBuffer =
      QVCreateVertexBuffer(sizeof(m_Vertices), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kImageFVF, D3DPOOL_DEFAULT);
  // The CPU-side vertex copy starts zeroed; Render fills it in before each upload.
  std::memset(m_Vertices, 0, sizeof(m_Vertices));
}

CImageScriptObject::~CImageScriptObject() {
  // The buffer is released only if it was created.
  if (m_pVertexBuffer) m_pVertexBuffer->Release();
}

// When QVActsNow is true, the call runs immediately. Otherwise it is scheduled once on the
// timeline with the same parameter, so that parameter must still be valid when the call runs.
void CImageScriptObject::Act(int (CImageScriptObject::*pfn)(void*), void* param) {
  if (QVActsNow(this))
    (this->*pfn)(param);
  else
    QVScheduleOnce(this, QVAsEvent(pfn), param);
}

void CImageScriptObject::LoadImage(const char* szName) {
  // The new handle replaces the previous texture, including -1 if the load returns -1.
  m_iTexture = g_pTextureManager->LoadTexture(szName, false, -1, -1);
}

void CImageScriptObject::LoadWithAlpha(const char* szImage, const char* szAlpha) {
  m_iTexture = g_pTextureManager->LoadTextureWithAlpha(szImage, szAlpha, -1, -1);
}

void CImageScriptObject::FuncLoadImage() {
  // A missing argument leaves the current texture unchanged.
  if (const char* name = QVArgText(GetVM()->GetInstructionData())) LoadImage(name);
}

void CImageScriptObject::FuncLoadWithAlpha() {
  const char* image = QVArgText(GetVM()->GetInstructionData());
  const char* alpha = QVArgText(GetVM()->GetInstructionData());
  if (image && alpha) LoadWithAlpha(image, alpha);
}

int CImageScriptObject::WidthToScreen(void*) {
  // The width factor is the screen width over the image width; for example, 1920 and 960 give fW =
  // 2. It is skipped when there is no texture or the width is zero. The image size is the one
  // current when the call runs.
  if (m_iTexture != -1 && g_pTextureManager->GetImageWidth(m_iTexture) > 0)
    m_Place.fW = static_cast<float>(Width()) / static_cast<float>(g_pTextureManager->GetImageWidth(m_iTexture));
  return 0;
}

int CImageScriptObject::HeightToScreen(void*) {
  if (m_iTexture != -1 && g_pTextureManager->GetImageHeight(m_iTexture) > 0)
    m_Place.fH = static_cast<float>(Height()) / static_cast<float>(g_pTextureManager->GetImageHeight(m_iTexture));
  return 0;
}

void CImageScriptObject::FuncWidthToScreen() { Act(&CImageScriptObject::WidthToScreen, nullptr); }
void CImageScriptObject::FuncHeightToScreen() { Act(&CImageScriptObject::HeightToScreen, nullptr); }
// The two halves are acted on or scheduled separately, each at the same script time.
void CImageScriptObject::FuncFitToScreen() {
  Act(&CImageScriptObject::WidthToScreen, nullptr);
  Act(&CImageScriptObject::HeightToScreen, nullptr);
}

void CImageScriptObject::FuncShow() {
  // Each call starts another render event and keeps only the newest id.
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CImageScriptObject::RenderEvent), nullptr);
}

void CImageScriptObject::FuncHide() {
  // Never shown: there is no event of ours to stop.
  if (m_iRenderEvent >= 0) QVStopEvent(this, m_iRenderEvent);
}

// Only alpha blending is switched on or off; the chosen factors are kept for the next "blendon".
int CImageScriptObject::BlendOn(void*) {
  m_byBlend = 1;
  return 0;
}
int CImageScriptObject::BlendOff(void*) {
  m_byBlend = 0;
  return 0;
}
void CImageScriptObject::FuncBlendOn() { Act(&CImageScriptObject::BlendOn, nullptr); }
void CImageScriptObject::FuncBlendOff() { Act(&CImageScriptObject::BlendOff, nullptr); }

// Unpacks what PackBlend stored. For example, OVERLAY packs SRCALPHA (5) and INVSRCALPHA (6) as 5
// | 6<<16 = 0x60005, giving source 5 and destination 6.
int CImageScriptObject::SetBlendFactors(void* param) {
  const auto packed = static_cast<DWORD>(reinterpret_cast<uintptr_t>(param));
  m_dwSrcBlend = packed & 0xFFFF;
  m_dwDestBlend = packed >> 16;
  return 0;
}

// Only "ADD" (ONE, ONE) and "OVERLAY" (SRCALPHA, INVSRCALPHA) are accepted. Anything else, or a
// missing argument, sets the last error and leaves the factors and m_byBlend unchanged.
void CImageScriptObject::FuncBlendMode() {
  const char* mode = QVArgText(GetVM()->GetInstructionData());
  if (mode && std::strcmp(mode, "ADD") == 0) {
    Act(&CImageScriptObject::SetBlendFactors, PackBlend(D3DBLEND_ONE, D3DBLEND_ONE));
  } else if (mode && std::strcmp(mode, "OVERLAY") == 0) {
    Act(&CImageScriptObject::SetBlendFactors, PackBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA));
  } else {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("Image: No valid blendmode specified!");
  }
}

// Looks up a texture that has already been loaded, for example by "TexMan". The handle is stored
// even when it is -1, so an unknown name also drops the image's previous texture.
int CImageScriptObject::SetTexture(void* param) {
  const char* name = static_cast<const char*>(param);
  m_iTexture = g_pTextureManager->GetTextureHandle(name);
  if (m_iTexture == -1) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("Image: Unknown texture '%s' specified!", name);
  }
  return 0;
}

void CImageScriptObject::FuncTexture() {
  const char* name = QVArgText(GetVM()->GetInstructionData());
  if (!name) return;
  // When the call is deferred, the name is copied with NewParamText so the scheduled call gets its
  // own text. When it acts now, the argument text is passed as it is.
  Act(&CImageScriptObject::SetTexture, QVActsNow(this) ? const_cast<char*>(name) : NewParamText(name));
}

int CImageScriptObject::RenderEvent(void*) { return Render(); }

int CImageScriptObject::Render(void*) {
  // The texture is looked up by handle on every frame. If it is missing, the error is set and the
  // function returns before any device state is touched.
  qvengine::QVTexture* texture = g_pTextureManager->GetTexture(m_iTexture);
  if (!texture) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("Image: texture not found!");
    return 0;
  }
  // Only the exact ONE/ONE pair counts as additive for the quad builder.
  const bool additive = m_dwSrcBlend == D3DBLEND_ONE && m_dwDestBlend == D3DBLEND_ONE;
  // Each of the n quads is two triangles of six vertices; for example, n = 3 copies 18 vertices
  // and draws 6 triangles.
  const int n = QVBuildImageQuads(m_Vertices, m_Place, texture->ImageInfo.Width, texture->ImageInfo.Height, Width(),
                                  Height(), additive);
  // The quads are built before this check, so m_Vertices is updated even without a buffer.
  if (!m_pVertexBuffer) return 0;
  void* data = nullptr;
  // D3DLOCK_DISCARD with offset and size 0 replaces the whole buffer's contents on every frame.
  const HRESULT hr = m_pVertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
  // A failed lock returns its HRESULT before any render state is changed.
  if (FAILED(hr)) return hr;
  std::memcpy(data, m_Vertices, static_cast<size_t>(n) * 6 * sizeof(QVImageVertex));
  m_pVertexBuffer->Unlock();

  // These states are set for a flat screen-space draw: no lighting, no depth test and no depth
  // writes.
  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // The source and destination factors are sent only when blending is on.
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, m_byBlend ? TRUE : FALSE);
  if (m_byBlend) {
    QVSetRenderState(D3DRS_SRCBLEND, m_dwSrcBlend);
    QVSetRenderState(D3DRS_DESTBLEND, m_dwDestBlend);
  }
  // Stage 0 multiplies the vertex diffuse colour and alpha by the texture's. Stage 1 is disabled
  // so that only one stage takes part.
  g_pTextureManager->SetTexture(0, m_iTexture);
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureStateSent(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  QVSetTextureStateSent(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  QVSetTextureState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  QVSetTextureState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // Clamp addressing applies only for this draw; the block after the draw sets wrap again.
  QVSetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  QVSetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

  // Drawing goes to m_pRenderTarget, which is the back buffer unless SetRenderTarget changed it.
  QVSetRenderTarget(m_pRenderTarget, false);
  QVSetFVF(kImageFVF);
  QVSetVertexBuffer(0, m_pVertexBuffer, sizeof(QVImageVertex));
  // The draw uses two triangles per quad, from vertex 0.
  QVDrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(2 * n));

  // The states are set to fixed values after the draw, not restored to the values found before it.
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  QVSetRenderState(D3DRS_ZENABLE, TRUE);
  QVSetRenderState(D3DRS_LIGHTING, TRUE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  QVSetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  QVSetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  QVSetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  g_pTextureManager->ResetStage(0);
  return 0;
}
