// "Plasma" objects.
#include "qvdemo/objects/effects/PlasmaScriptObject.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"

using namespace qvcommon;

namespace {
TScriptObjectFactory<CPlasmaScriptObject> g_PlasmaFactory("Plasma", 4921);

// A layer number rides in the event parameter as a pointer-sized integer and ParamLayer turns it
// back, so no parameter block is allocated.
void* LayerParam(int layer) { return reinterpret_cast<void*>(static_cast<intptr_t>(layer)); }
int ParamLayer(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }
}  // namespace

CPlasmaScriptObject::CPlasmaScriptObject(int iTypeId) : IEffectScriptObject(iTypeId), m_pPlasma(new CPlasma) {
  m_ucLayer = 200;
  m_pRenderable = m_pPlasma.get();
  m_pEffect = m_pPlasma.get();
  // The targets start at the values "init" gives the layers, so that a timed
  // change without a fade leaves them as they are.
  for (int i = 0; i < kTargetLayers; ++i) {
    // Layer i starts with amplitude 4 + 1.3 i and frequency 4 + 1.7 i. Layer 0 gets 4.0 and 4.0;
    // layer 4 gets 9.2 and 10.8.
    m_fAmplitude[i] = 4.0f + 1.3f * static_cast<float>(i);
    m_fFrequency[i] = 4.0f + 1.7f * static_cast<float>(i);
    char name[8];
    // Script names count from 1 while the arrays count from 0, so "ampl1" is m_fAmplitude[0]. The
    // 8-byte buffer fits "ampl5" and "freq5" with their terminator.
    std::snprintf(name, sizeof(name), "ampl%d", i + 1);
    RegisterDataMember(&m_fAmplitude[i], Q3_FLT, name);
    std::snprintf(name, sizeof(name), "freq%d", i + 1);
    RegisterDataMember(&m_fFrequency[i], Q3_FLT, name);
  }
  RegisterFunction(&CPlasmaScriptObject::FuncSetTexture, "settexture <arg> <arg>");
  RegisterFunction(&CPlasmaScriptObject::FuncSetAmplitude, "setamplitude <arg> <arg>");
  RegisterFunction(&CPlasmaScriptObject::FuncChangeAmplitude, "changeamplitude <int> for <int> ms");
  RegisterFunction(&CPlasmaScriptObject::FuncChangeFrequency, "changefrequency <int> for <int> ms");
  RegisterFunction(&CPlasmaScriptObject::FuncSetFrequency, "setfrequency <arg> <arg>");
  RegisterFunction(&CPlasmaScriptObject::FuncSetFunction, "setfunction <arg> <arg>");
  RegisterFunction(&CPlasmaScriptObject::FuncInit, "init <arg>");
  RegisterFunction(&CPlasmaScriptObject::FuncStop, "stop");
  RegisterFunction(&CPlasmaScriptObject::FuncStart, "start");
  RegisterFunction(&CPlasmaScriptObject::FuncSetRenderTarget, "setrendertarget <arg>");
}

CPlasmaScriptObject::~CPlasmaScriptObject() = default;

void CPlasmaScriptObject::FuncSetTexture() {
  int layer = 0;
  const qvscript::_sDataMember* first = GetVM()->GetInstructionData();
  const char* file = QVArgText(GetVM()->GetInstructionData());
  // Both arguments are taken before the check, keeping the instruction data read in order. A bad
  // layer or a missing file name drops the command.
  if (!ReadArgumentNumber(first, &layer) || !file) return;
  try {
    // Exceptions thrown by the plasma are reported as an error message instead of leaving the
    // script call.
    m_pPlasma->SetTexture(layer, file);
  } catch (const std::exception& e) {
    QVErrorMsg("%s", e.what());
  }
}

// Shared by "setamplitude" and "setfrequency", with pfn as the apply method. It is called at once
// with a block on the stack, or later with a block from NewParamBlock.
void CPlasmaScriptObject::ScheduleLayerValue(int (CPlasmaScriptObject::*pfn)(void*)) {
  int layer = 0;
  float value = 0.0f;
  const qvscript::_sDataMember* first = GetVM()->GetInstructionData();
  const qvscript::_sDataMember* second = GetVM()->GetInstructionData();
  if (!ReadArgumentNumber(first, &layer) || !ReadArgumentFloat(second, &value)) return;
  if (QVActsNow(this)) {
    // A stack block is enough here because the apply call finishes before the block goes out of
    // scope.
    _sLayerValue block{layer, value};
    (this->*pfn)(&block);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(pfn), NewParamBlock<_sLayerValue>(layer, value));
}

void CPlasmaScriptObject::FuncSetAmplitude() { ScheduleLayerValue(&CPlasmaScriptObject::ApplyAmplitude); }
void CPlasmaScriptObject::FuncSetFrequency() { ScheduleLayerValue(&CPlasmaScriptObject::ApplyFrequency); }

int CPlasmaScriptObject::ApplyAmplitude(void* p) {
  const auto* b = static_cast<const _sLayerValue*>(p);
  m_pPlasma->SetAmplitude(b->iLayer, b->fValue);
  return 0;
}

int CPlasmaScriptObject::ApplyFrequency(void* p) {
  const auto* b = static_cast<const _sLayerValue*>(p);
  m_pPlasma->SetFrequency(b->iLayer, b->fValue);
  return 0;
}

void CPlasmaScriptObject::FuncSetFunction() {
  int layer = 0, function = 0;
  const qvscript::_sDataMember* first = GetVM()->GetInstructionData();
  const qvscript::_sDataMember* second = GetVM()->GetInstructionData();
  if (!ReadArgumentNumber(first, &layer) || !ReadArgumentNumber(second, &function)) return;
  if (QVActsNow(this)) {
    // Same immediate-or-deferred pattern as ScheduleLayerValue, with two integers in the block.
    m_pPlasma->SetFunction(layer, function);
    return;
  }
  QVScheduleOnce(this, QVAsEvent(&CPlasmaScriptObject::ApplyFunction), NewParamBlock<_sLayerFunction>(layer, function));
}

int CPlasmaScriptObject::ApplyFunction(void* p) {
  const auto* b = static_cast<const _sLayerFunction*>(p);
  m_pPlasma->SetFunction(b->iLayer, b->iFunction);
  return 0;
}

void CPlasmaScriptObject::ScheduleChange(int (CPlasmaScriptObject::*pfn)(void*)) {
  int layer = 0, duration = 0;
  const qvscript::_sDataMember* first = GetVM()->GetInstructionData();
  const qvscript::_sDataMember* second = GetVM()->GetInstructionData();
  if (!ReadArgumentNumber(first, &layer) || !ReadArgumentNumber(second, &duration)) return;
  // Only the first layers have target data members to follow.
  if (layer < 0 || layer >= kTargetLayers) {
    // The layer is checked here because SyncAmplitude and SyncFrequency index the target arrays
    // with it directly. Layer 5, for example, is refused because the arrays hold five entries.
    QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
    QVSetAdditionalErrorInformation("Plasma: layer %d has no amplitude or frequency target (0 to %d)!", layer,
                                    kTargetLayers - 1);
    return;
  }
  // Layer 2, for example, is passed as the parameter value 2, and each run then follows
  // m_fAmplitude[2] or m_fFrequency[2], which scripts name "ampl3" or "freq3".
  QVTimedApply(this, QVAsEvent(pfn), duration, LayerParam(layer));
}

void CPlasmaScriptObject::FuncChangeAmplitude() { ScheduleChange(&CPlasmaScriptObject::SyncAmplitude); }
void CPlasmaScriptObject::FuncChangeFrequency() { ScheduleChange(&CPlasmaScriptObject::SyncFrequency); }

int CPlasmaScriptObject::SyncAmplitude(void* p) {
  const int layer = ParamLayer(p);
  // The comparison is exact: the setter runs only when the target differs from what the plasma
  // holds.
  if (m_pPlasma->GetAmplitude(layer) != m_fAmplitude[layer]) m_pPlasma->SetAmplitude(layer, m_fAmplitude[layer]);
  return 0;
}

int CPlasmaScriptObject::SyncFrequency(void* p) {
  const int layer = ParamLayer(p);
  if (m_pPlasma->GetFrequency(layer) != m_fFrequency[layer]) m_pPlasma->SetFrequency(layer, m_fFrequency[layer]);
  return 0;
}

void CPlasmaScriptObject::FuncInit() {
  int layers = 0;
  // An unreadable layer count drops the command. Exceptions from Init become error messages, as in
  // FuncSetTexture.
  if (!ReadArgumentNumber(GetVM()->GetInstructionData(), &layers)) return;
  try {
    m_pPlasma->Init(layers);
  } catch (const std::exception& e) {
    QVErrorMsg("%s", e.what());
  }
}

void CPlasmaScriptObject::FuncStop() {
  if (m_iRenderEvent >= 0) QVStopEvent(this, m_iRenderEvent);
}

void CPlasmaScriptObject::FuncStart() {
  // The id is kept so FuncStop can end this event.
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CPlasmaScriptObject::RenderEvent), nullptr);
}

// Passes Render's result unchanged to the event system.
int CPlasmaScriptObject::RenderEvent(void*) { return m_pPlasma->Render(); }
