// The "font" script object: loading fonts and effects, rows of text, and the
// timed prints and fades of the rows.
#include "qvdemo/objects/font/FontScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/font/FontArguments.h"
#include "qvdemo/objects/font/Text.h"
#include "qvdemo/objects/font/d3dfont.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"

#include <strings.h>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

using namespace qvcommon;

namespace {

// Fixed error positions (see _QVSetErrorPos).
constexpr int kPosEffectName = 174;  // "loadeffect" without a readable name
constexpr int kPosNoFade = 426;      // the fade between two effects could not be made

TScriptObjectFactory<CFontScriptObject> g_FontFactory("font", 9);

}  // namespace

// The renderer starts with an empty name and height 0, so "flags" has an address to register from
// construction on.
CFontScriptObject::CFontScriptObject(int iTypeId)
    : CScriptObject(iTypeId), m_pRenderer(new CFontRenderer("", 0, 0)), m_pText(new CText()) {
  m_ucLayer = 150;
  // Qualified calls bind to this class's own registrations.
  CFontScriptObject::RegisterDataMembers();
  CFontScriptObject::RegisterFunctions();
}

CFontScriptObject::~CFontScriptObject() = default;

void CFontScriptObject::RegisterFunctions() {
  RegisterFunction(&CFontScriptObject::FuncLoadQVF, "loadqvf <arg>");
  RegisterFunction(&CFontScriptObject::FuncLoadTTF, "loadttf <arg> height <arg>");
  RegisterFunction(&CFontScriptObject::FuncLoadEffect, "loadeffect <arg>");
  RegisterFunction(&CFontScriptObject::FuncClear, "clear");
  RegisterFunction(&CFontScriptObject::FuncUseFromCurrentEffect, "use from current effect");
  RegisterFunction(&CFontScriptObject::FuncPrintUsingEffect, "print using effect <arg> for <arg> ms");
  RegisterFunction(&CFontScriptObject::FuncCreateRows, "create <arg> rows");
  RegisterFunction(&CFontScriptObject::FuncFillRow, "fill row <arg> with <arg>");
  RegisterFunction(&CFontScriptObject::FuncFadeOut, "fadeout from effect <arg> to effect <arg> for <arg> ms");
}

void CFontScriptObject::RegisterDataMembers() {
  if (m_pRenderer) RegisterDataMember(m_pRenderer->GetFlagsAddress(), Q3_INT, "flags");
  RegisterDataMember(&m_fX, Q3_FLT, "x");
  RegisterDataMember(&m_fY, Q3_FLT, "y");
}

bool CFontScriptObject::ReplaceRenderer(const char* pszName, DWORD dwHeight, int iLine) {
  if (m_pRenderer) {
    // The old name is logged before the reset destroys the renderer.
    QVDemoLog("FONT: Replacing font '%s' with '%s'.", m_pRenderer->GetName(), pszName);
    m_pRenderer.reset();
  }
  // The nothrow new turns an allocation failure into a null renderer, with an error at the
  // caller's position iLine instead of an exception.
  m_pRenderer.reset(new (std::nothrow) CFontRenderer(pszName, dwHeight, 0));
  if (!m_pRenderer) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("FontScriptObject", iLine);
    return false;
  }
  // The member must not keep pointing into the renderer just deleted.
  RegisterDataMember(m_pRenderer->GetFlagsAddress(), Q3_INT, "flags");
  return true;
}

void CFontScriptObject::FuncLoadQVF() {
  std::string strName;
  if (!FontArgText(this, strName) || !ReplaceRenderer(strName.c_str(), 0, 87)) return;
  // The vertex buffer is made only when LoadQVF does not return E_FAIL.
  if (m_pRenderer->LoadQVF() != E_FAIL) m_pRenderer->CreateVertexBuffer();
}

void CFontScriptObject::FuncLoadTTF() {
  std::string strFace;
  int iHeight = 0;
  // Face then height are read in script order. A failure in either leaves the current renderer in
  // place.
  if (!FontArgText(this, strFace) || !FontArgInt(this, &iHeight)) return;
  if (!ReplaceRenderer(strFace.c_str(), static_cast<DWORD>(iHeight), 122)) return;
  m_pRenderer->BuildFromTrueType();
  m_pRenderer->CreateVertexBuffer();
}

void CFontScriptObject::FuncLoadEffect() {
  std::string strName;
  bool bRead = FontArgText(this, strName);
  // A pending error, whether set by this read or earlier, ends the command.
  if (QVGetLastError()) return;
  if (!bRead) {
    _QVSetErrorPos("FontScriptObject", kPosEffectName);
    QVSetLastError(QV_ERR_NULL_POINTER);
    return;
  }
  // Effects load into the current renderer; with no renderer the command does nothing.
  if (m_pRenderer) m_pRenderer->LoadEffect(strName.c_str());
}

void CFontScriptObject::FuncClear() {
  // A negative time offset means the command acts now. Otherwise CText::Clear runs once at that
  // time on the font's layer.
  int t = GetVM()->GetTimeOffset();
  if (t < 0)
    m_pText->Clear();
  else
    GetVM()->GetEventManager()->EventOnce(m_ucLayer, static_cast<CClass*>(m_pText.get()), QVAsEvent(&CText::Clear),
                                          static_cast<unsigned long>(t), nullptr);
}

void CFontScriptObject::FuncUseFromCurrentEffect() {
  if (!m_pRenderer) return;
  // The extension is compared without regard to case rather than upper-cased
  // in place: on this system the file name must stay as written.
  const char* pszName = m_pRenderer->GetName();
  size_t uLength = std::strlen(pszName);
  // Names shorter than three characters take the TrueType path. "logo.qvf" and "LOGO.QVF" both
  // take the QVF path.
  if (uLength >= 3 && strcasecmp(pszName + uLength - 3, "QVF") == 0)
    m_pRenderer->LoadQVF();
  else
    m_pRenderer->BuildFromTrueType();
  m_pRenderer->CreateVertexBuffer();
}

void CFontScriptObject::SchedulePrint(int iEffect, int t, int d) {
  CEventManager* pEvents = GetVM()->GetEventManager();
  // Three events go on the font's layer: effect iEffect is selected once at t, PrintEvent starts
  // at t with t as its start time, and it stops at t + d. For t = 2000 and d = 500, the text
  // prints from 2000 to 2500.
  pEvents->EventOnce(m_ucLayer, static_cast<CClass*>(this), QVAsEvent(&CFontScriptObject::SelectEffect),
                     static_cast<unsigned long>(t), QVIntParam(iEffect));
  int iId = pEvents->EventStart(m_ucLayer, static_cast<CClass*>(this), QVAsEvent(&CFontScriptObject::PrintEvent),
                                static_cast<unsigned long>(t), QVIntParam(t));
  // A negative id means the print event did not start, so no stop is scheduled.
  if (iId >= 0) pEvents->EventStop(static_cast<unsigned short>(iId), static_cast<unsigned long>(t + d));
}

void CFontScriptObject::FuncPrintUsingEffect() {
  int iEffect = 0, iDuration = 0;
  // Each read is followed by a check of the last error. The first bad argument, or an error
  // already pending, ends the command.
  FontArgInt(this, &iEffect);
  if (QVGetLastError()) return;
  FontArgInt(this, &iDuration);
  if (QVGetLastError()) return;
  int t0 = GetVM()->GetTimeOffset();
  // A negative offset is treated as time 0.
  if (t0 < 0) t0 = 0;
  SchedulePrint(iEffect, t0, iDuration);
}

void CFontScriptObject::FuncCreateRows() {
  int iRows = 0;
  FontArgInt(this, &iRows);
  if (QVGetLastError()) return;
  m_pText->SetRows(iRows);
}

void CFontScriptObject::FuncFillRow() {
  int iRow = 0;
  std::string strText;
  FontArgInt(this, &iRow);
  if (QVGetLastError()) return;
  FontArgText(this, strText);
  if (QVGetLastError()) return;
  if (QVActsNow(this)) {
    m_pText->FillColumn(iRow, strText.c_str());
    return;
  }
  // The block holds its own std::string of the text, so the deferred fill does not rely on the
  // local strText.
  QVScheduleOnce(this, QVAsEvent(&CFontScriptObject::FillRowEvent), NewParamBlock<SFillRowBlock>(iRow, strText));
}

void CFontScriptObject::FuncFadeOut() {
  int iFrom = 0, iTo = 0, iDuration = 0;
  // Arguments are read in script order (from, to, duration), stopping at the first error.
  for (int* pi : {&iFrom, &iTo, &iDuration}) {
    FontArgInt(this, pi);
    if (QVGetLastError()) return;
  }
  if (!m_pRenderer) return;
  int t = GetVM()->GetTimeOffset();
  SFontEffect* pFrom = m_pRenderer->GetEffect(iFrom);
  SFontEffect* pTo = m_pRenderer->GetEffect(iTo);
  if (!pFrom || !pTo) {
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("FONT: Cannot fade from effect %d to effect %d: there is no such effect.", iFrom,
                                    iTo);
    return;
  }
  SFontEffect* pFade = CFontRenderer::BuildFade(*pFrom, *pTo, t);
  // A null fade is reported with the fixed position kPosNoFade.
  if (!pFade) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("FontScriptObject", kPosNoFade);
    return;
  }
  m_pRenderer->AddFade(pFade);
  // The fade is printed through a negative index, the negative of the fade count just after adding
  // it. The third fade added prints as effect -3.
  SchedulePrint(-m_pRenderer->GetFadeCount(), t, iDuration);
}

int CFontScriptObject::SelectEffect(void* pIndex) {
  // With no renderer, the event returns 1 and selects nothing.
  if (!m_pRenderer) return 1;
  return m_pRenderer->SelectEffect(QVParamInt(pIndex));
}

int CFontScriptObject::PrintEvent(void* pStartTime) {
  // The start time in the parameter is the t that SchedulePrint was given.
  if (m_pRenderer) m_pRenderer->PrintWithEffect(m_fX, m_fY, *m_pText, QVParamInt(pStartTime));
  return 0;
}

int CFontScriptObject::FillRowEvent(void* pBlock) {
  const SFillRowBlock* pFill = static_cast<const SFillRowBlock*>(pBlock);
  // Returns FillColumn's result to the event system.
  return m_pText->FillColumn(pFill->m_iRow, pFill->m_strText.c_str());
}
