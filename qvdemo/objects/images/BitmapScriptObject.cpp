// "bitmap" objects.
#include "qvdemo/objects/images/BitmapScriptObject.h"

#include <exception>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/images/ScreenImageFunctions.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/core/qvcore.h"

using namespace qvcommon;

namespace {
// The factory object that makes "bitmap" objects; as a namespace-scope object it is constructed
// during static initialisation, before any script code runs.
TScriptObjectFactory<CBitmapScriptObject> g_BitmapFactory("bitmap", 4928);
}  // namespace

CBitmapScriptObject::CBitmapScriptObject(int iTypeId)
    : IRenderableScriptObject(iTypeId), m_pBitmap(new qvengine::CBitmap) {
  m_ucLayer = 150;
  // Rendering goes to the engine bitmap, not to this object. The pointer stays valid for this
  // object's whole life because m_pBitmap owns the bitmap and nothing here replaces it.
  m_pRenderable = m_pBitmap.get();
  qvengine::CBitmap& b = *m_pBitmap;
  // Each data member is registered by the address of a field inside the engine bitmap, so a script
  // write to "x", "w" and so on changes the bitmap directly. No copy is made on render.
  RegisterDataMember(&b.m_dwColor, Q3_INT, "col");
  RegisterDataMember(&b.m_fAlpha, Q3_FLT, "a");
  RegisterDataMember(&b.m_fPosX, Q3_FLT, "x");
  RegisterDataMember(&b.m_fPosY, Q3_FLT, "y");
  RegisterDataMember(&b.m_fScaleX, Q3_FLT, "w");
  RegisterDataMember(&b.m_fScaleY, Q3_FLT, "h");
  RegisterDataMember(&b.m_fAngle, Q3_FLT, "rot");
  RegisterFunction(&CBitmapScriptObject::FuncHide, "hide");
  RegisterFunction(&CBitmapScriptObject::FuncShow, "show");
  RegisterFunction(&CBitmapScriptObject::FuncLoadImage, "loadimage <arg>");
  RegisterFunction(&CBitmapScriptObject::FuncLoadWithAlpha, "loadwithalpha image <arg> alpha <arg>");
  // The shared sizing and blend-by-name functions are registered after this type's own functions,
  // in the order of kFunctions. They reach the private timeline calls through the friend
  // declaration.
  for (const auto& [szGrammar, pfnHandler] : TScreenImageFunctions<CBitmapScriptObject>::kFunctions)
    RegisterFunction(pfnHandler, szGrammar);
}

CBitmapScriptObject::~CBitmapScriptObject() = default;

void CBitmapScriptObject::FuncHide() {
  // m_iRenderEvent stays -1 until "show" has run, so calling "hide" before "show" does nothing.
  if (m_iRenderEvent >= 0) QVStopEvent(this, m_iRenderEvent);
}

void CBitmapScriptObject::FuncShow() {
  // Each call starts a new render event and overwrites the kept id. "hide" stops only the most
  // recent one.
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CBitmapScriptObject::RenderEvent), nullptr);
}

// Drawing is left entirely to the engine bitmap, which is called with a null parameter.
int CBitmapScriptObject::RenderEvent(void*) { return m_pBitmap->Render(nullptr); }

void CBitmapScriptObject::FuncLoadImage() {
  const char* name = QVArgText(GetVM()->GetInstructionData());
  if (!name) return;
  // A failed load is reported through QVErrorMsg and does not propagate, so the script goes on
  // running.
  try {
    m_pBitmap->LoadImageA(name);
  } catch (const std::exception& e) {
    QVErrorMsg("%s", e.what());
  }
}

void CBitmapScriptObject::FuncLoadWithAlpha() {
  // Both arguments are read, image first and then alpha, before either is checked. Both slots of
  // the instruction data are therefore used even when one of them is missing.
  const char* image = QVArgText(GetVM()->GetInstructionData());
  const char* alpha = QVArgText(GetVM()->GetInstructionData());
  if (!image || !alpha) return;
  try {
    m_pBitmap->LoadAlphaMappedImage(image, alpha);
  } catch (const std::exception& e) {
    QVErrorMsg("%s", e.what());
  }
}

int CBitmapScriptObject::WidthToScreen(void*) {
  // The scale is the screen width over the texture width; for example, a 1280-wide screen and a
  // 640-wide texture give a scale of 2. A zero width leaves the scale unchanged instead of
  // dividing by zero.
  if (m_pBitmap->GetTexWidth() > 0)
    m_pBitmap->m_fScaleX = static_cast<float>(qvcore::Width()) / static_cast<float>(m_pBitmap->GetTexWidth());
  return 0;
}

int CBitmapScriptObject::HeightToScreen(void*) {
  if (m_pBitmap->GetTexHeight() > 0)
    m_pBitmap->m_fScaleY = static_cast<float>(qvcore::Height()) / static_cast<float>(m_pBitmap->GetTexHeight());
  return 0;
}

int CBitmapScriptObject::SetSrcBlend(void* p) {
  // The int parameter is cast straight to D3DBLEND. Values come from the name lookup in
  // TScreenImageFunctions, which passes on only names it found.
  m_pBitmap->SetSourceBlendMode(static_cast<D3DBLEND>(QVParamInt(p)));
  return 0;
}
int CBitmapScriptObject::SetDstBlend(void* p) {
  m_pBitmap->SetDestBlendMode(static_cast<D3DBLEND>(QVParamInt(p)));
  return 0;
}
int CBitmapScriptObject::SetBlendOp(void* p) {
  // Same path as the blend factors, but the value is looked up in the operation table ("ADD",
  // "REVSUB" and so on).
  m_pBitmap->SetBlendOp(static_cast<D3DBLENDOP>(QVParamInt(p)));
  return 0;
}
