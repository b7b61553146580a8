// "AnimImage" objects.
#include "qvdemo/objects/images/AnimImageScriptObject.h"

#include <strings.h>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvengine/core/texturemanager.h"
#include "qvfw/effects/common/DemoTime.h"

using namespace qvcommon;
using qvengine::g_pTextureManager;

namespace {

// Factory for script objects named "AnimImage", with the type id 47807.
TScriptObjectFactory<CAnimImageScriptObject> g_AnimImageFactory("AnimImage", 47807);

struct _sAnimTypeName {
  const char* szName;
  int iType;
};
// The names "setanimtype" accepts, compared without regard to case, so "pingpong" selects
// QV_ANIM_PINGPONG; a name that is not in the table leaves m_iAnimType unchanged.
constexpr _sAnimTypeName kAnimTypes[] = {
    {"STILL", QV_ANIM_STILL},       {"NORMAL", QV_ANIM_NORMAL}, {"LOOPING", QV_ANIM_LOOPING},
    {"PINGPONG", QV_ANIM_PINGPONG}, {"RANDOM", QV_ANIM_RANDOM},
};

}  // namespace

CAnimImageScriptObject::CAnimImageScriptObject(int iTypeId) : CImageScriptObject(iTypeId) {
  // Scripts can read and write both fields between frames; RenderAnimation copies them into the
  // step state at each draw and writes the next frame time back, so a script write takes effect at
  // the next step.
  RegisterDataMember(&m_iDelay, Q3_INT, "delay");
  RegisterDataMember(&m_iNextFrameTime, Q3_INT, "nextframetime");
  // "loadimage", "loadwithalpha" and "show" of the image already reach the
  // overrides below; these registrations keep the numbering of the type.
  RegisterFunction(&CAnimImageScriptObject::FuncShow, "show");
  RegisterFunction(&CAnimImageScriptObject::FuncSetAnimType, "setanimtype to <arg>");
  RegisterFunction(
      [](CScriptObject* p) {
        auto* self = static_cast<CAnimImageScriptObject*>(p);
        // A missing argument text skips the load, and no frame is added.
        if (const char* name = QVArgText(self->GetVM()->GetInstructionData())) self->LoadImage(name);
      },
      "loadimage <arg>");
  RegisterFunction(
      [](CScriptObject* p) {
        auto* self = static_cast<CAnimImageScriptObject*>(p);
        // The two reads take the image argument and then the alpha argument, in script order; the
        // frame is added only when both are present.
        const char* image = QVArgText(self->GetVM()->GetInstructionData());
        const char* alpha = QVArgText(self->GetVM()->GetInstructionData());
        if (image && alpha) self->LoadWithAlpha(image, alpha);
      },
      "loadwithalpha imaga <arg> alpha <arg>");
  RegisterFunction(&CAnimImageScriptObject::FuncSetPos, "setpos to <int>");
}

void CAnimImageScriptObject::AddFrame(int handle) {
  m_vFrames.push_back(handle);
  // Each appended frame resets playback to the first frame, including frames added while the
  // animation is already showing.
  m_State.iCurrent = 0;
}

void CAnimImageScriptObject::LoadImage(const char* szName) {
  AddFrame(g_pTextureManager->LoadTexture(szName, false, -1, -1));
}

void CAnimImageScriptObject::LoadWithAlpha(const char* szImage, const char* szAlpha) {
  AddFrame(g_pTextureManager->LoadTextureWithAlpha(szImage, szAlpha, -1, -1));
}

void CAnimImageScriptObject::FuncShow() {
  // Renders by the event from now on; its id is kept in m_iRenderEvent.
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CAnimImageScriptObject::RenderAnimation), nullptr);
}

void CAnimImageScriptObject::FuncSetAnimType() {
  const char* name = QVArgText(GetVM()->GetInstructionData());
  if (!name) return;
  for (const _sAnimTypeName& t : kAnimTypes) {
    if (strcasecmp(t.szName, name) == 0) {
      m_iAnimType = t.iType;
      return;
    }
  }
  // Reached only when no table name matched.
  QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
  QVSetAdditionalErrorInformation("anim type descriptor '%s' unexpected!", name);
}

void CAnimImageScriptObject::FuncSetPos() {
  int pos = 0;
  if (!ReadArgumentNumber(GetVM()->GetInstructionData(), &pos)) return;
  // Only 0 to frame count - 1 is accepted: with 3 frames, "setpos to 3" fails, reports "pos: 3
  // numframes: 3" and leaves the current frame as it was.
  if (pos >= 0 && pos < GetFrameCount()) {
    m_State.iCurrent = pos;
    return;
  }
  QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
  QVSetAdditionalErrorInformation("CAnimImage::SetPos failed: pos: %d numframes: %d", pos, GetFrameCount());
}

int CAnimImageScriptObject::RenderAnimation(void*) {
  m_State.iType = m_iAnimType;
  m_State.iDelay = m_iDelay;
  m_State.iNextFrameTime = m_iNextFrameTime;
  m_State.cDirection = m_cDirection;
  // When QVAnimImageAdvance returns false, nothing is drawn and neither the next frame time nor
  // the direction is written back.
  if (!QVAnimImageAdvance(m_State, GetFrameCount(), g_iDemoTime, m_Random)) return 0;
  m_iNextFrameTime = m_State.iNextFrameTime;
  m_cDirection = m_State.cDirection;
  // The advanced index picks the texture handle, which the base image's Render then draws.
  m_iTexture = m_vFrames[static_cast<size_t>(m_State.iCurrent)];
  return Render();
}
