// The "font" script object: a text renderer and rows of text that the script
// prints with font effects.
#pragma once

#include "platform/win32types/windef.h"
#include "qvdemo/script/ScriptObject.h"

#include <memory>

class CFontRenderer;
class CText;

class CFontScriptObject : public CScriptObject {
 public:
  explicit CFontScriptObject(int iTypeId);
  ~CFontScriptObject() override;

  void RegisterFunctions() override;
  void RegisterDataMembers() override;

  CFontRenderer* GetRenderer() const { return m_pRenderer.get(); }
  CText* GetText() const { return m_pText.get(); }

  // The print position, fractions of the back buffer's width and height.
  float m_fX = 0, m_fY = 0;

 private:
  void FuncLoadQVF();
  void FuncLoadTTF();
  void FuncLoadEffect();
  void FuncClear();
  void FuncUseFromCurrentEffect();
  void FuncPrintUsingEffect();
  void FuncCreateRows();
  void FuncFillRow();
  void FuncFadeOut();

  // Timeline calls.
  int SelectEffect(void* pIndex);
  int PrintEvent(void* pStartTime);
  int FillRowEvent(void* pBlock);

  // Replaces the renderer by a new one; false with the last error when it
  // cannot be made. The "flags" member follows the new renderer.
  bool ReplaceRenderer(const char* pszName, DWORD dwHeight, int iLine);
  // Schedules the selection of an effect and the print event from t for d ms.
  void SchedulePrint(int iEffect, int t, int d);

  std::unique_ptr<CFontRenderer> m_pRenderer;
  std::unique_ptr<CText> m_pText;
};
