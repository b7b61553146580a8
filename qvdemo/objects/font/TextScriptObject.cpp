// The "text" script object.
#include "qvdemo/objects/font/TextScriptObject.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/font/FontArguments.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"

#include <cstdint>
#include <string>

using namespace qvcommon;

namespace {

TScriptObjectFactory<CTextScriptObject> g_TextFactory("text", 8);

}  // namespace

CTextScriptObject::CTextScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  // The qualified calls run this class's own versions, data members first and then functions.
  CTextScriptObject::RegisterDataMembers();
  CTextScriptObject::RegisterFunctions();
}

CTextScriptObject::~CTextScriptObject() = default;

void CTextScriptObject::RegisterFunctions() {
  RegisterFunction(&CTextScriptObject::FuncSetup, "setup <arg> columns");
  RegisterFunction(&CTextScriptObject::FuncFillRow, "fill row <arg> with <arg>");
  RegisterFunction(&CTextScriptObject::FuncClear, "clear");
}

void CTextScriptObject::RegisterDataMembers() {
  // Each name passes the address of an m_Text field, so the script's values land in the CText
  // itself.
  RegisterDataMember(&m_Text.m_iR1, Q3_INT, "r1");
  RegisterDataMember(&m_Text.m_iG1, Q3_INT, "g1");
  RegisterDataMember(&m_Text.m_iB1, Q3_INT, "b1");
  RegisterDataMember(&m_Text.m_iA1, Q3_INT, "a1");
  RegisterDataMember(&m_Text.m_iR2, Q3_INT, "r2");
  RegisterDataMember(&m_Text.m_iG2, Q3_INT, "g2");
  RegisterDataMember(&m_Text.m_iB2, Q3_INT, "b2");
  RegisterDataMember(&m_Text.m_iA2, Q3_INT, "a2");
  RegisterDataMember(&m_Text.m_fX, Q3_FLT, "x");
  RegisterDataMember(&m_Text.m_fY, Q3_FLT, "y");
  RegisterDataMember(&m_Text.m_iRot, Q3_INT, "rot");
}

void CTextScriptObject::FuncSetup() {
  int iRows = 0;
  // A bad or missing argument ends the call with nothing done or scheduled.
  if (!FontArgInt(this, &iRows)) return;
  // Either the rows change at once, or the count goes into a parameter block that SetRowsEvent
  // reads when the timeline runs it.
  if (QVActsNow(this)) {
    m_Text.SetRows(iRows);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&CTextScriptObject::SetRowsEvent), NewParamBlock<int>(iRows));
}

void CTextScriptObject::FuncFillRow() {
  int iRow = 0;
  std::string strText;
  // Both arguments must parse. The text travels in a std::string, so a scheduled fill carries its
  // own copy in SFillRowBlock.
  if (!FontArgInt(this, &iRow) || !FontArgText(this, strText)) return;
  if (QVActsNow(this)) {
    m_Text.FillColumn(iRow, strText.c_str());
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&CTextScriptObject::FillRowEvent), NewParamBlock<SFillRowBlock>(iRow, strText));
}

// Unlike setup and fill, clear is never scheduled: it empties the rows when the call is made.
void CTextScriptObject::FuncClear() { m_Text.Clear(); }

// The block must start with the int that FuncSetup put there. The result is SetRows's 0 or 1.
int CTextScriptObject::SetRowsEvent(void* pRows) { return m_Text.SetRows(*static_cast<const int*>(pRows)); }

int CTextScriptObject::FillRowEvent(void* pBlock) {
  const SFillRowBlock* pFill = static_cast<const SFillRowBlock*>(pBlock);
  return m_Text.FillColumn(pFill->m_iRow, pFill->m_strText.c_str());
}
