// "Inverter": the script face of the colour inverter, with a tint that can
// be set at a time or faded.
#pragma once

#include <memory>

#include "qvdemo/objects/base/RenderableScriptObject.h"
#include "qvfw/effects/inverter/Inverter.h"

class CInverterScriptObject : public IEffectScriptObject {
 public:
  explicit CInverterScriptObject(int iTypeId);
  ~CInverterScriptObject() override;

  CInverter* GetInverter() const { return m_pInverter.get(); }

  int m_iR = 255, m_iG = 255, m_iB = 255;  // tint targets
  int m_iRenderEvent = -1;

 private:
  void FuncStart();
  void FuncStop();
  void FuncNewColors();
  void FuncChangeColors();
  int ApplyColors(void* p);
  int SyncColors(void*);
  int RenderEvent(void*);

  std::unique_ptr<CInverter> m_pInverter;
};
