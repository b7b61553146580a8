// "BeatSync": the music's spectrum as a pulsing value.
#include "qvdemo/objects/music/BeatSyncScriptObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/bass/bass.h"
#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvdemo/script/Vm.h"
#include "qvfw/effects/common/DemoTime.h"

using namespace qvcommon;

// One spectrum buffer shared by every BeatSync object. BASS_DATA_FFT512 fills 256 floats, one for
// each bin.
float g_afBeatSyncFFT[256];
int g_iBeatSyncFFTTime = 0;

namespace {

// Fixed error positions (see _QVSetErrorPos).
constexpr int kPosSyncAddType = 122;  // "syncadd" to a member that is no float or vector
constexpr int kPosSyncMulType = 80;   // "syncmul" of a member that is no float or vector

// The factory object that makes "BeatSync" objects; it is constructed during static
// initialisation.
TScriptObjectFactory<CBeatSyncScriptObject> g_BeatSyncFactory("BeatSync", 47806);

}  // namespace

CBeatSyncScriptObject::CBeatSyncScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  // Only the first object ever constructed clears the shared spectrum; later objects keep whatever
  // it holds.
  static bool s_bCleared = false;
  if (!s_bCleared) {
    std::fill(std::begin(g_afBeatSyncFFT), std::end(g_afBeatSyncFFT), 0.0f);
    s_bCleared = true;
  }
  // The qualified calls run this class's registrations.
  CBeatSyncScriptObject::RegisterDataMembers();
  CBeatSyncScriptObject::RegisterFunctions();
}

void CBeatSyncScriptObject::RegisterDataMembers() {
  RegisterDataMember(&m_iLow, Q3_INT, "low");
  RegisterDataMember(&m_iHigh, Q3_INT, "high");
  RegisterDataMember(&m_iDamping, Q3_INT, "damping");
  RegisterDataMember(&m_fTreshold, Q3_FLT, "treshold");
  RegisterDataMember(&m_fMin, Q3_FLT, "min");
  RegisterDataMember(&m_fMax, Q3_FLT, "max");
  RegisterDataMember(&m_fExp, Q3_FLT, "exp");
  RegisterDataMember(&m_fFactor, Q3_FLT, "factor");
}

void CBeatSyncScriptObject::RegisterFunctions() {
  RegisterFunction(&CBeatSyncScriptObject::FuncSyncAdd, "syncadd <arg> for <int> ms");
  RegisterFunction(&CBeatSyncScriptObject::FuncSyncMul, "syncmul <arg> for <int> ms");
}

void CBeatSyncScriptObject::FuncSyncAdd() { Sync(false, kPosSyncAddType); }

void CBeatSyncScriptObject::FuncSyncMul() { Sync(true, kPosSyncMulType); }

// Reads the target member and the duration, then schedules three calls at the script's current
// time. For example, with offset 2000 and "for 500 ms", it saves at 2000, applies from 2000 until
// 2500, and restores at 2500.
void CBeatSyncScriptObject::Sync(bool bMultiply, int iLine) {
  CVM* pVM = GetVM();
  const qvscript::_sDataMember* pTarget = pVM->GetInstructionData();
  const qvscript::_sDataMember* pDuration = pVM->GetInstructionData();
  if (!pTarget || !pDuration) return;
  // Only float and three-float vector members are accepted. Others set a type-mismatch error at
  // the given position and schedule nothing.
  if (pTarget->iType != Q3_FLT && pTarget->iType != Q3_V3) {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    _QVSetErrorPos("BeatSyncScriptObject", iLine);
    return;
  }
  int iDuration = 0;
  if (!ReadArgumentNumber(pDuration, &iDuration)) return;

  const bool bVector = pTarget->iType == Q3_V3;
  // A negative script time offset is treated as 0.
  const int iStart = std::max(pVM->m_iTimeOffset, 0);
  const auto ulStart = static_cast<unsigned long>(iStart);
  // The end time is summed in long long so that a large offset plus duration does not overflow
  // int.
  const auto ulEnd = static_cast<unsigned long>(static_cast<long long>(iStart) + iDuration);
  QVEventFunction pfnApply;
  if (bMultiply)
    pfnApply = bVector ? QVAsEvent(&CBeatSyncScriptObject::MulVector) : QVAsEvent(&CBeatSyncScriptObject::MulFloat);
  else
    pfnApply = bVector ? QVAsEvent(&CBeatSyncScriptObject::AddVector) : QVAsEvent(&CBeatSyncScriptObject::AddFloat);

  CEventManager* pEvents = pVM->GetEventManager();
  CClass* pThis = static_cast<CClass*>(this);
  // Saves the member's value at the window's start. The apply and restore calls work from this
  // saved copy, not from the live member.
  pEvents->EventOnce(
      m_ucLayer, pThis,
      bVector ? QVAsEvent(&CBeatSyncScriptObject::SaveVector) : QVAsEvent(&CBeatSyncScriptObject::SaveFloat), ulStart,
      pTarget->pAddress);
  const int iId = pEvents->EventStart(m_ucLayer, pThis, pfnApply, ulStart, pTarget->pAddress);
  // The stop is scheduled only if the start returned a valid id. The restore below is scheduled in
  // either case.
  if (iId >= 0) pEvents->EventStop(static_cast<unsigned short>(iId), ulEnd);
  // At the window's end, the saved value is written back, which undoes the pulsing.
  pEvents->EventOnce(
      m_ucLayer, pThis,
      bVector ? QVAsEvent(&CBeatSyncScriptObject::RestoreVector) : QVAsEvent(&CBeatSyncScriptObject::RestoreFloat),
      ulEnd, pTarget->pAddress);
}

float CBeatSyncScriptObject::Update() {
  const int iPrevious = m_iLastTime;
  m_iLastTime = g_iDemoTime;
  // The spectrum is fetched at most once for each demo time, however many objects call Update in
  // that frame.
  if (g_iDemoTime != g_iBeatSyncFFTTime) {
    BASS_ChannelGetData(g_hMusicChannel, g_afBeatSyncFFT, BASS_DATA_FFT512);
    g_iBeatSyncFFTTime = g_iDemoTime;
  }
  // A band outside the spectrum, or turned round, would read past the
  // buffer or divide by zero.
  int iLow = std::clamp(m_iLow, 0, 255);
  int iHigh = std::clamp(m_iHigh, 0, 255);
  // A band given the wrong way round is swapped; for example, low 20 and high 10 become bins 10
  // through 20.
  if (iHigh < iLow) std::swap(iLow, iHigh);
  long double ldSum = 0.0L;
  for (int i = iLow; i <= iHigh; ++i) ldSum += g_afBeatSyncFFT[i];

  // A damping below one millisecond would divide by zero; it decays at once.
  const float fDamping = static_cast<float>(std::max(m_iDamping, 1));
  // The level decays linearly. With damping 1500 and 300 ms elapsed, it drops by 0.2. When time
  // goes backwards, there is no decay.
  m_fLevel -= static_cast<float>(std::max(g_iDemoTime - iPrevious, 0)) / fDamping;
  if (m_fLevel < 0.0f) m_fLevel = 0.0f;
  // The band value is the mean of the band's bins times the factor; the default band 1..15
  // averages 15 bins.
  const float fBand = static_cast<float>(m_fFactor * ldSum / (iHigh - iLow + 1));
  // The level jumps up only when the band is above the threshold and above the current level;
  // otherwise it keeps decaying.
  if (fBand > m_fTreshold && fBand > m_fLevel) m_fLevel = fBand;
  // Maps the level into the range min..max. With the defaults and a level of 0.5: 0.5 + 0.5^1.5 *
  // 1.5 ≈ 1.03. A level of 0 gives min (0.5).
  return m_fMin + std::pow(m_fLevel, m_fExp) * (m_fMax - m_fMin);
}

// Copies the member's value at the window's start.
int CBeatSyncScriptObject::SaveFloat(void* pTarget) {
  m_fSaved = *static_cast<float*>(pTarget);
  return 0;
}

int CBeatSyncScriptObject::SaveVector(void* pTarget) {
  std::copy_n(static_cast<float*>(pTarget), 3, m_afSaved);
  return 0;
}

// Each run writes saved + value, so effects do not pile up from one frame to the next.
int CBeatSyncScriptObject::AddFloat(void* pTarget) {
  *static_cast<float*>(pTarget) = m_fSaved + Update();
  return 0;
}

int CBeatSyncScriptObject::AddVector(void* pTarget) {
  const float v = Update();
  auto* pf = static_cast<float*>(pTarget);
  for (int i = 0; i < 3; ++i) pf[i] = m_afSaved[i] + v;
  return 0;
}

// Each run writes saved × value, starting again from the saved value on every frame.
int CBeatSyncScriptObject::MulFloat(void* pTarget) {
  *static_cast<float*>(pTarget) = m_fSaved * Update();
  return 0;
}

int CBeatSyncScriptObject::MulVector(void* pTarget) {
  const float v = Update();
  auto* pf = static_cast<float*>(pTarget);
  for (int i = 0; i < 3; ++i) pf[i] = m_afSaved[i] * v;
  return 0;
}

// Writes back the value saved at the start.
int CBeatSyncScriptObject::RestoreFloat(void* pTarget) {
  *static_cast<float*>(pTarget) = m_fSaved;
  return 0;
}

int CBeatSyncScriptObject::RestoreVector(void* pTarget) {
  std::copy_n(m_afSaved, 3, static_cast<float*>(pTarget));
  return 0;
}
