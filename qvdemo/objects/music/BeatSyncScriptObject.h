// "BeatSync": turns the music's spectrum into a pulsing value. Over a window
// of demo time it adds to or multiplies a float or vector data member of any
// object by a level that jumps up on loud passages in a band of spectrum bins
// and decays linearly.
#pragma once

#include "qvdemo/script/ScriptObject.h"

class CBeatSyncScriptObject : public CScriptObject {
 public:
  explicit CBeatSyncScriptObject(int iTypeId);

  void RegisterFunctions() override;
  void RegisterDataMembers() override;

  // Script functions, in registration order.
  void FuncSyncAdd();
  void FuncSyncMul();

  // The scheduled calls of a window; the parameter is the target member's
  // address.
  int SaveFloat(void* pTarget);
  int SaveVector(void* pTarget);
  int AddFloat(void* pTarget);
  int AddVector(void* pTarget);
  int MulFloat(void* pTarget);
  int MulVector(void* pTarget);
  int RestoreFloat(void* pTarget);
  int RestoreVector(void* pTarget);

  // Brings the level up to "demotime" and returns the output value.
  float Update();

  int m_iLow = 1;
  int m_iHigh = 15;
  int m_iDamping = 1500;
  float m_fTreshold = 0.05f;
  float m_fMin = 0.5f;
  float m_fMax = 2.0f;
  float m_fExp = 1.5f;
  float m_fFactor = 1.5f;

  float m_fSaved = 0.0f;
  float m_afSaved[3] = {};
  float m_fLevel = 0.0f;
  int m_iLastTime = 0;

 private:
  void Sync(bool bMultiply, int iLine);
};

// The spectrum all BeatSync objects share, and the "demotime" of its last
// fetch: at most one fetch per clock value.
extern float g_afBeatSyncFFT[256];
extern int g_iBeatSyncFFTTime;
