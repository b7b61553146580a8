// Objects that modulate another object's float or int data member over a
// window of demo time ("mul <arg> for <int> ms", "add <arg> for <int> ms"):
// the member is saved at the start, set from a value every frame, and put
// back at the end.
#pragma once

#include "qvdemo/script/ScriptObject.h"

class CModulatorScriptObject : public CScriptObject {
 public:
  // szSource and the lines name where type errors are reported.
  CModulatorScriptObject(int iTypeId, const char* szSource, int iMulLine, int iAddLine);

  // The modulating value at the current demo time.
  virtual float Value() = 0;

  int m_iSaved = 0;
  float m_fSaved = 0.0f;

 protected:
  void RegisterMul();
  void RegisterAdd();

 private:
  void FuncMul();
  void FuncAdd();
  void Schedule(bool bMultiply, int iLine);
  int SaveInt(void* p);
  int SaveFloat(void* p);
  int RestoreInt(void* p);
  int RestoreFloat(void* p);
  int MulInt(void* p);
  int MulFloat(void* p);
  int AddInt(void* p);
  int AddFloat(void* p);

  const char* m_szSource;
  int m_iMulLine;
  int m_iAddLine;
};
