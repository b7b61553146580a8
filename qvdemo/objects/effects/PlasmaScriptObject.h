// "Plasma": the script face of the plasma effect, with amplitude and
// frequency targets for the first five layers.
#pragma once

#include <memory>

#include "qvdemo/objects/base/RenderableScriptObject.h"
#include "qvfw/effects/plasma/Plasma.h"

class CPlasmaScriptObject : public IEffectScriptObject {
 public:
  // Layers with amplitude and frequency targets ("ampl1" .. "ampl5").
  static constexpr int kTargetLayers = 5;

  explicit CPlasmaScriptObject(int iTypeId);
  ~CPlasmaScriptObject() override;

  CPlasma* GetPlasma() const { return m_pPlasma.get(); }

  float m_fAmplitude[kTargetLayers];
  float m_fFrequency[kTargetLayers];
  int m_iRenderEvent = -1;

 private:
  struct _sLayerValue {
    int iLayer;
    float fValue;
  };
  struct _sLayerFunction {
    int iLayer;
    int iFunction;
  };

  void FuncSetTexture();
  void FuncSetAmplitude();
  void FuncChangeAmplitude();
  void FuncChangeFrequency();
  void FuncSetFrequency();
  void FuncSetFunction();
  void FuncInit();
  void FuncStop();
  void FuncStart();
  void ScheduleLayerValue(int (CPlasmaScriptObject::*pfn)(void*));
  void ScheduleChange(int (CPlasmaScriptObject::*pfn)(void*));
  int ApplyAmplitude(void* p);
  int ApplyFrequency(void* p);
  int ApplyFunction(void* p);
  int SyncAmplitude(void* p);
  int SyncFrequency(void* p);
  int RenderEvent(void*);

  std::unique_ptr<CPlasma> m_pPlasma;
};
