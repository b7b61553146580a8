// The "text" script object: rows of text with colour and placement values;
// it stores them and draws nothing itself.
#pragma once

#include "qvdemo/objects/font/Text.h"
#include "qvdemo/script/ScriptObject.h"

class CTextScriptObject : public CScriptObject {
 public:
  explicit CTextScriptObject(int iTypeId);
  ~CTextScriptObject() override;

  void RegisterFunctions() override;
  void RegisterDataMembers() override;

  CText& GetText() { return m_Text; }

 private:
  void FuncSetup();
  void FuncFillRow();
  void FuncClear();

  int SetRowsEvent(void* pRows);
  int FillRowEvent(void* pBlock);

  CText m_Text;
};
