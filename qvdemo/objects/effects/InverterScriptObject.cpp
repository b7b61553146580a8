// "Inverter" objects.
#include "qvdemo/objects/effects/InverterScriptObject.h"

#include <cstdint>

#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"

namespace {
TScriptObjectFactory<CInverterScriptObject> g_InverterFactory("Inverter", 17);
}

// Starts white, matching the 255 defaults of m_iR, m_iG and m_iB, so a "changecolors" before any
// of r, g or b is set finds nothing to change.
CInverterScriptObject::CInverterScriptObject(int iTypeId) : IEffectScriptObject(iTypeId), m_pInverter(new CInverter) {
  m_ucLayer = 130;
  m_pRenderable = m_pInverter.get();
  m_pEffect = m_pInverter.get();
  m_pInverter->SetColor(255, 255, 255);
  RegisterDataMember(&m_iR, Q3_INT, "r");
  RegisterDataMember(&m_iG, Q3_INT, "g");
  RegisterDataMember(&m_iB, Q3_INT, "b");
  RegisterFunction(&CInverterScriptObject::FuncStart, "start");
  RegisterFunction(&CInverterScriptObject::FuncStop, "stop");
  RegisterFunction(&CInverterScriptObject::FuncNewColors, "newcolors are <BYTE> <BYTE> <BYTE>");
  RegisterFunction(&CInverterScriptObject::FuncChangeColors, "changecolors for <int> ms");
}

CInverterScriptObject::~CInverterScriptObject() = default;

void CInverterScriptObject::FuncStart() {
  // Stopping first means a second "start" replaces the render event instead of leaving the earlier
  // one running beside it.
  FuncStop();
  m_iRenderEvent = QVStartEvent(this, QVAsEvent(&CInverterScriptObject::RenderEvent), nullptr);
}

void CInverterScriptObject::FuncStop() {
  if (m_iRenderEvent == -1) return;
  QVStopEvent(this, m_iRenderEvent);
  m_iRenderEvent = -1;
}

int CInverterScriptObject::RenderEvent(void*) { return m_pInverter->Render(); }

void CInverterScriptObject::FuncNewColors() {
  CVM* vm = GetVM();
  const qvscript::_sDataMember* r = vm->GetInstructionData();
  const qvscript::_sDataMember* g = vm->GetInstructionData();
  const qvscript::_sDataMember* b = vm->GetInstructionData();
  // All three arguments are taken before the check, so a single missing one drops the whole
  // command.
  if (!r || !g || !b) return;
  // Byte arguments are read directly; anything else goes through ReadArgumentNumber and keeps only
  // its low 8 bits, so 300 becomes 44.
  auto byteOf = [](const qvscript::_sDataMember* m) {
    int v = 0;
    if (m->iType == Q3_BYTE) return *static_cast<const BYTE*>(m->pAddress);
    ReadArgumentNumber(m, &v);
    return static_cast<BYTE>(v);
  };
  // The colour travels as one integer inside the event parameter, so no block is allocated: r 255,
  // g 128, b 0 packs to 0xFF8000.
  const uint32_t packed = static_cast<uint32_t>(byteOf(r)) << 16 | static_cast<uint32_t>(byteOf(g)) << 8 | byteOf(b);
  void* param = reinterpret_cast<void*>(static_cast<uintptr_t>(packed));
  if (QVActsNow(this))
    ApplyColors(param);
  else
    QVScheduleOnce(this, QVAsEvent(&CInverterScriptObject::ApplyColors), param);
}

int CInverterScriptObject::ApplyColors(void* p) {
  const auto packed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  // Unpacks by shifting and truncating, so 0xFF8000 gives 0xFF, 0x80 and 0x00.
  m_pInverter->SetColor(static_cast<BYTE>(packed >> 16), static_cast<BYTE>(packed >> 8), static_cast<BYTE>(packed));
  return 0;
}

void CInverterScriptObject::FuncChangeColors() {
  int duration = 0;
  // If the duration cannot be read, nothing is scheduled.
  if (ReadArgumentNumber(GetVM()->GetInstructionData(), &duration))
    QVTimedApply(this, QVAsEvent(&CInverterScriptObject::SyncColors), duration, nullptr);
}

int CInverterScriptObject::SyncColors(void*) {
  // Each run copies the r, g and b data members, truncated to bytes, into the inverter. SetColor
  // is called only when at least one of them differs.
  const BYTE r = static_cast<BYTE>(m_iR), g = static_cast<BYTE>(m_iG), b = static_cast<BYTE>(m_iB);
  if (m_pInverter->GetRed() != r || m_pInverter->GetGreen() != g || m_pInverter->GetBlue() != b)
    m_pInverter->SetColor(r, g, b);
  return 0;
}
