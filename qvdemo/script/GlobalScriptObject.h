// The global object ("global", object 0 of every machine): the language's
// built-in functions (the script clock, object creation, assignment and
// conversion, fades, macro calls and loops, "print", "provide", "run") and
// the variables every script can name.
#pragma once

#include "qvdemo/script/ScriptObject.h"

class CHeapScriptObject;

class CGlobalScriptObject : public CScriptObject {
 public:
  explicit CGlobalScriptObject(int iTypeId);

  void RegisterFunctions() override;
  void RegisterDataMembers() override;

  void SetHeap(CHeapScriptObject* pHeap) { m_pHeap = pHeap; }
  CHeapScriptObject* GetHeap() const { return m_pHeap; }

  // Script functions, by function number 0 to 13.
  void FuncObject();
  void FuncCall();
  void FuncSet();
  void FuncPrint();
  void FuncAtMs();
  void FuncFirst();
  void FuncLinearInterpolate();
  void FuncOverhauserInterpolate();
  void FuncProvide();
  void FuncLoop();
  void FuncWaitFor();
  void FuncAdd();
  void FuncRun();
  void FuncDefine();

  // Functions the event manager calls with a parameter block.
  int CopyValue(void* pBlock);
  int PrintValue(void* pBlock);
  int AddValue(void* pBlock);
  int FadeFrame(void* pBlock);
  int FadeEnd(void* pBlock);

  // Nested "run" statements deeper than this fail (a script that runs
  // itself would otherwise never end).
  static constexpr int kMaxRunDepth = 16;

  char m_szVersion[52];
  int m_iTestInt = 0;
  float m_fTestFloat = 0.0f;
  bool m_bTestBool = false;
  float m_afTestV2[2] = {};
  float m_afTestV3[3] = {};
  float m_afTestV32[3] = {};

 private:
  void Fade(bool bOverhauser);
  // Fails a statement whose target is a constant and steps over its two
  // argument words; true when it did.
  bool RejectConstantTarget(const char* szWhat, int iLine);

  CHeapScriptObject* m_pHeap = nullptr;
};
