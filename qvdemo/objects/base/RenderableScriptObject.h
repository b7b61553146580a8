// Script objects that draw into a render target ("setrt to <obj>", "setbb")
// and those that also read another drawer's picture ("setinput to <obj>").
#pragma once

#include "qvdemo/script/ScriptObject.h"
#include "qvengine/core/Renderable.h"

// A script object that owns, or is, an IRenderable. The derived constructor
// sets m_pRenderable; deleting what it points to is the derived object's duty.
class IRenderableScriptObject : public CScriptObject {
 public:
  explicit IRenderableScriptObject(int iTypeId);

  IRenderable* m_pRenderable = nullptr;

 protected:
  // "setrt to <obj>" (and the plasma's "setrendertarget <arg>").
  void FuncSetRenderTarget();
  // "setbb"
  void FuncSetBackBuffer();

 private:
  int ApplyRenderTarget(void* pParam);
  int ApplyBackBuffer(void* pParam);
};

// An IRenderableScriptObject whose renderer is an effect with an input.
class IEffectScriptObject : public IRenderableScriptObject {
 public:
  explicit IEffectScriptObject(int iTypeId);

  IEffect* m_pEffect = nullptr;

 private:
  // "setinput to <obj>"
  void FuncSetInput();
  int ApplyInput(void* pParam);
};
