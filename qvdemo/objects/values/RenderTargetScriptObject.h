// "RenderTarget": creates an off-screen render target and holds its number
// for the drawing objects' "setrt to <obj>".
#pragma once

#include "qvdemo/script/ScriptObject.h"

class CRenderTargetScriptObject : public CScriptObject {
 public:
  explicit CRenderTargetScriptObject(int iTypeId);
  ~CRenderTargetScriptObject() override;

  // The render target's number; -1 until created.
  int m_iNumber = -1;

  // The target of the number, or null while there is none.
  void Create(int width, int height, bool zBuffer, bool texture);

 private:
  void FuncCreate();
  void FuncCreateDefault();
};
