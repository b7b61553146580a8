// "Animation" objects.
#include "qvdemo/objects/images/AnimationScriptObject.h"

#include <exception>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/images/ScreenImageFunctions.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/core/qvcore.h"
#include "qvfw/effects/common/DemoTime.h"

using namespace qvcommon;
using qvengine::CBitmap;

signed char g_cAnimationDirection = 1;

namespace {
// Factory for script objects named "Animation", with the type id 16.
TScriptObjectFactory<CAnimationScriptObject> g_AnimationFactory("Animation", 16);
}  // namespace

CAnimationScriptObject::CAnimationScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  m_ucLayer = 130;
  RegisterDataMember(&m_fW, Q3_FLT, "w");
  RegisterDataMember(&m_fH, Q3_FLT, "h");
  RegisterDataMember(&m_dwColor, Q3_INT, "col");
  RegisterDataMember(&m_fX, Q3_FLT, "x");
  RegisterDataMember(&m_fY, Q3_FLT, "y");
  RegisterDataMember(&m_fRot, Q3_FLT, "rot");
  RegisterDataMember(&m_fA, Q3_FLT, "a");
  RegisterDataMember(&m_iDelay, Q3_INT, "delay");
  RegisterDataMember(&m_iType, Q3_INT, "type");
  RegisterFunction(&CAnimationScriptObject::FuncAddImage, "addimage <arg>");
  RegisterFunction(&CAnimationScriptObject::FuncAddWithAlpha, "addwithalpha image <arg> alpha <arg>");
  RegisterFunction(&CAnimationScriptObject::FuncShow, "show");
  RegisterFunction(&CAnimationScriptObject::FuncHide, "hide");
  // The shared screen-image grammars are registered after this type's own four functions, in the
  // order of the table.
  for (const auto& [szGrammar, pfnHandler] : TScreenImageFunctions<CAnimationScriptObject>::kFunctions)
    RegisterFunction(pfnHandler, szGrammar);
}

CAnimationScriptObject::~CAnimationScriptObject() = default;

int CAnimationScriptObject::AddImage(const char* szImage, const char* szAlpha) {
  // The unique_ptr releases the bitmap on every refusal below; it moves into m_vFrames only once
  // it has passed every check.
  auto bitmap = std::make_unique<CBitmap>();
  // Only std::exception is turned into QV_ERR_READ_FAULT with its message; the bitmap is then
  // dropped and the call returns 1.
  try {
    if (szAlpha)
      bitmap->LoadAlphaMappedImage(szImage, szAlpha);
    else
      bitmap->LoadImageA(szImage);
  } catch (const std::exception& e) {
    QVSetLastError(QV_ERR_READ_FAULT);
    QVSetAdditionalErrorInformation("ERROR: LoadImage failed: '%s'", e.what());
    return 1;
  }
  // A file that is not found leaves the bitmap empty (the loader has logged
  // it); as a frame it would draw nothing, and as the first one it would fix
  // the frame size at 0 x 0 and turn every later frame away.
  if (bitmap->GetTexWidth() <= 0 || bitmap->GetTexHeight() <= 0) return 1;
  // The first accepted frame fixes the size: after a 256 x 128 first frame, a 256 x 256 frame is
  // refused with QV_ERR_SPECIFIC and the call returns 1.
  if (m_vFrames.empty()) {
    m_iFrameWidth = bitmap->GetTexWidth();
    m_iFrameHeight = bitmap->GetTexHeight();
  } else if (bitmap->GetTexWidth() != m_iFrameWidth || bitmap->GetTexHeight() != m_iFrameHeight) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation(
        "ERROR: animation::add failed. bitmap '%s' has to be of dimension (%d/%d) according to first inserted "
        "element.",
        szImage, m_iFrameWidth, m_iFrameHeight);
    return 1;
  }
  m_vFrames.push_back(std::move(bitmap));
  return 0;
}

void CAnimationScriptObject::FuncAddImage() {
  if (const char* name = QVArgText(GetVM()->GetInstructionData())) AddImage(name);
}

void CAnimationScriptObject::FuncAddWithAlpha() {
  const char* image = QVArgText(GetVM()->GetInstructionData());
  const char* alpha = QVArgText(GetVM()->GetInstructionData());
  if (image && alpha) AddImage(image, alpha);
}

void CAnimationScriptObject::FuncShow() {
  // With no frames, an animation that is already showing keeps running, because the hide below is
  // not reached.
  if (m_vFrames.empty()) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: animation::show: no files added.");
    return;
  }
  // Stopping any running event first means that repeated shows leave one render event. An unknown
  // type below therefore still ends the earlier show.
  FuncHide();
  int (CAnimationScriptObject::*render)(void*) = nullptr;
  // m_iType is read only here, so changing "type" takes effect at the next show.
  switch (m_iType) {
    case QV_ANIMATION_ONCE:
      render = &CAnimationScriptObject::RenderOnce;
      break;
    case QV_ANIMATION_LOOP:
      render = &CAnimationScriptObject::RenderLoop;
      break;
    case QV_ANIMATION_PINGPONG:
      render = &CAnimationScriptObject::RenderPingPong;
      break;
    case QV_ANIMATION_RANDOM:
      render = &CAnimationScriptObject::RenderRandom;
      break;
    default:
      QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
      QVSetAdditionalErrorInformation("anim::showType");
      return;
  }
  // The steps count from the time the animation shows. A later show must
  // not move the clock of an earlier one while the script runs, so a
  // scheduled show sets it on the timeline, just before its first frame.
  QVActOrSchedule(this, &CAnimationScriptObject::StartSteps, QVIntParam(QVStartTime(this)));
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(render), nullptr);
}

void CAnimationScriptObject::FuncHide() {
  // -1 marks that nothing is showing, so a second hide does nothing.
  if (m_iRenderEvent == -1) return;
  QVStopEvent(this, m_iRenderEvent);
  m_iRenderEvent = -1;
}

int CAnimationScriptObject::StartSteps(void* p) {
  // Sets the time from which QVAnimationAdvance counts delays.
  m_State.iLastStep = QVParamInt(p);
  return 0;
}

int CAnimationScriptObject::WidthToScreen(void*) {
  if (m_vFrames.empty()) return 0;
  // Makes the frame width fill the screen: with a 1280-pixel screen and 320-pixel frames, m_fW
  // becomes 4. The first frame stands for all of them because AddImage keeps every frame the same
  // size.
  m_fW = static_cast<float>(qvcore::Width()) / static_cast<float>(m_vFrames.front()->GetTexWidth());
  for (auto& frame : m_vFrames) frame->m_fScaleX = m_fW;
  return 0;
}

int CAnimationScriptObject::HeightToScreen(void*) {
  if (m_vFrames.empty()) return 0;
  // Same as WidthToScreen for the height: with a 720-pixel screen and 180-pixel frames, m_fH
  // becomes 4.
  m_fH = static_cast<float>(qvcore::Height()) / static_cast<float>(m_vFrames.front()->GetTexHeight());
  for (auto& frame : m_vFrames) frame->m_fScaleY = m_fH;
  return 0;
}

// The bitmaps take the blend settings when they draw (PushSettings).
int CAnimationScriptObject::SetSrcBlend(void* p) {
  // The stored int is cast to D3DBLEND only when PushSettings runs.
  m_iSrcBlend = QVParamInt(p);
  return 0;
}
int CAnimationScriptObject::SetDstBlend(void* p) {
  m_iDestBlend = QVParamInt(p);
  return 0;
}
int CAnimationScriptObject::SetBlendOp(void* p) {
  m_iBlendOp = QVParamInt(p);
  return 0;
}

// Each wrapper fixes one show type so that FuncShow can start it as an event function.
int CAnimationScriptObject::RenderOnce(void*) { return Draw(QV_ANIMATION_ONCE); }
int CAnimationScriptObject::RenderLoop(void*) { return Draw(QV_ANIMATION_LOOP); }
int CAnimationScriptObject::RenderPingPong(void*) { return Draw(QV_ANIMATION_PINGPONG); }
int CAnimationScriptObject::RenderRandom(void*) { return Draw(QV_ANIMATION_RANDOM); }

int CAnimationScriptObject::Draw(int type) {
  if (m_vFrames.empty()) return 0;
  // The delay is copied before every step, so a script change to "delay" applies from the next
  // step.
  m_State.iDelay = m_iDelay;
  QVAnimationAdvance(m_State, type, GetFrameCount(), g_iDemoTime, g_cAnimationDirection, m_Random);
  // QVAnimationAdvance has set iIndex to a frame of this list; only that frame is configured and
  // drawn.
  CBitmap& frame = *m_vFrames[static_cast<size_t>(m_State.iIndex)];
  PushSettings(frame);
  return frame.Render(nullptr);
}

// Only the frame that draws needs the object's values; writing them at every
// draw also reaches frames added while the animation already runs.
void CAnimationScriptObject::PushSettings(CBitmap& bitmap) const {
  bitmap.m_fPosX = m_fX;
  bitmap.m_fPosY = m_fY;
  bitmap.m_fAngle = m_fRot;
  bitmap.m_fAlpha = m_fA;
  bitmap.m_dwColor = m_dwColor;
  bitmap.m_fScaleX = m_fW;
  bitmap.m_fScaleY = m_fH;
  // The blend values are cast without a check, so a script value that is not a valid D3DBLEND or
  // D3DBLENDOP passes straight to the bitmap.
  bitmap.SetSourceBlendMode(static_cast<D3DBLEND>(m_iSrcBlend));
  bitmap.SetDestBlendMode(static_cast<D3DBLEND>(m_iDestBlend));
  bitmap.SetBlendOp(static_cast<D3DBLENDOP>(m_iBlendOp));
}
