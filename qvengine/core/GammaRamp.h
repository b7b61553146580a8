// The display's gamma ramp as a fade: one brightness per colour channel
// becomes three linear ramps. The ramp the display had is put back when the
// ramp object goes away.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace qvengine {

class CGammaRamp {
 public:
  // The one instance, made on first use (after the device exists).
  static CGammaRamp& GetInstance();
  // Puts the saved ramp back on the device and frees the instance, if any.
  void Destroy() const;

  // Linear ramps: entry i of a channel = i * (value + 2), limited to
  // 0..65535. 255 gives the identity, less darkens, more brightens.
  void SetLinMax(int red, int green, int blue);
  WORD GetLastR() const { return m_wLastR; }
  WORD GetLastG() const { return m_wLastG; }
  WORD GetLastB() const { return m_wLastB; }

  // Hand a ramp to or from the device unchanged.
  void SetGammaRamp(const D3DGAMMARAMP* pRamp, DWORD flags, UINT swapChain);
  void GetGammaRamp(D3DGAMMARAMP* pRamp, UINT swapChain);
  void SetSwapChain(int swapChain) { m_iSwapChain = swapChain; }

  // The ramp SetLinMax builds.
  static void BuildLinear(D3DGAMMARAMP& ramp, int red, int green, int blue);

  CGammaRamp(const CGammaRamp&) = delete;
  CGammaRamp& operator=(const CGammaRamp&) = delete;

 private:
  CGammaRamp();
  ~CGammaRamp();

  D3DGAMMARAMP* m_pSaved;  // the display's ramp before we changed it
  D3DGAMMARAMP m_Ramp;
  int m_iSwapChain = 0;
  [[maybe_unused]] int m_iReserved = 0;  // kept for the record layout; nothing reads it
  WORD m_wLastR, m_wLastG, m_wLastB;

  static CGammaRamp* m_pCInstance;
};

}  // namespace qvengine
