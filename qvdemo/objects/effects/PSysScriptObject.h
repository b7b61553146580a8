// "PSys": the particle fountain, drawn additively as camera-facing squares
// through a fixed camera into whatever render target is current.
#pragma once

#include <memory>

#include "platform/d3d9/d3d9.h"
#include "qvdemo/script/ScriptObject.h"
#include "qvfw/effects/psys/ParticleSystem.h"

class CPSysScriptObject : public CScriptObject {
 public:
  explicit CPSysScriptObject(int iTypeId);
  ~CPSysScriptObject() override;

  CParticleSystem& System() { return *m_pSystem; }

  // One frame: steps by the demo time passed since the last frame, then draws.
  int Frame(void* pParam = nullptr);
  // Draws the live particles.
  void Draw();

  float m_fLastTime = 0.0f;  // demo time of the last frame, seconds
  int m_iRenderEvent = -1;
  int m_iTexture = -1;

 private:
  void FuncShow();
  void FuncHide();
  void FuncTexture();
  int ResetClock(void*);
  int SetTexture(void* p);

  std::unique_ptr<CParticleSystem> m_pSystem;
  std::unique_ptr<QVParticleVertex[]> m_pVertices;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
};
