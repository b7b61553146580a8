// "TexMan" objects.
#include "qvdemo/objects/images/TexManScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvengine/core/texturemanager.h"

using qvengine::g_pTextureManager;

namespace {
// The factory object that makes "TexMan" objects; it is constructed during static initialisation.
TScriptObjectFactory<CTexManScriptObject> g_TexManFactory("TexMan", 47804);
}

CTexManScriptObject::CTexManScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  RegisterFunction(&CTexManScriptObject::FuncLimit, "limit <int>");
  RegisterFunction(&CTexManScriptObject::FuncLoad, "load <arg>");
  RegisterFunction(&CTexManScriptObject::FuncLoadMipmap, "loadmipmap <arg>");
  RegisterFunction(&CTexManScriptObject::FuncLoadWithAlpha, "loadwithalpha image <arg> alpha <arg>");
}

void CTexManScriptObject::FuncLimit() {
  int limit = 0;
  // A missing or non-numeric argument makes ReadArgumentNumber fail, and the function returns
  // without setting an error of its own.
  if (!ReadArgumentNumber(GetVM()->GetInstructionData(), &limit)) return;
  // A limit below one pixel would ask the image loader for no size at all.
  if (limit < 1) {
    qvcommon::QVSetLastError(qvcommon::QV_ERR_UNEXPECTED_VALUE);
    qvcommon::QVSetAdditionalErrorInformation("TexMan: texture size limit %d is not valid!", limit);
    return;
  }
  // The check above guarantees limit >= 1, so the cast to unsigned cannot wrap.
  g_pTextureManager->SetSizeLimit(static_cast<unsigned>(limit));
}

void CTexManScriptObject::FuncLoad() {
  // The returned handle is not kept. Images pick up the texture later by name through "texture
  // <arg>".
  if (const char* name = QVArgText(GetVM()->GetInstructionData())) g_pTextureManager->LoadTexture(name, false, -1, -1);
}

void CTexManScriptObject::FuncLoadMipmap() {
  // This differs from "load" only in the second argument, true instead of false, which is passed
  // for "loadmipmap".
  if (const char* name = QVArgText(GetVM()->GetInstructionData())) g_pTextureManager->LoadTexture(name, true, -1, -1);
}

void CTexManScriptObject::FuncLoadWithAlpha() {
  const char* image = QVArgText(GetVM()->GetInstructionData());
  const char* alpha = QVArgText(GetVM()->GetInstructionData());
  // Both arguments are read in order, image then alpha, before either is checked. Nothing is
  // loaded if either is missing.
  if (image && alpha) g_pTextureManager->LoadTextureWithAlpha(image, alpha, -1, -1);
}
