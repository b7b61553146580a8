// The display's gamma ramp as a fade.
#include "qvengine/core/GammaRamp.h"

#include <cstdint>

#include "qvengine/core/qvcore.h"

namespace qvengine {

// Set by GetInstance on first use and reset to null by Destroy, so a later GetInstance makes a
// fresh instance that saves the ramp again.
CGammaRamp* CGammaRamp::m_pCInstance = nullptr;

namespace {

// Computes i * (value + 2) in 64 bits and clamps it to 0..65535, so large values cannot wrap. For
// example, value 255 gives 255 * 257 = 65535 at the top entry (the identity ramp), and value 0
// tops out at 510. Any value of -2 or less makes every entry 0.
WORD RampEntry(int i, int value) {
  const int64_t v = static_cast<int64_t>(i) * (static_cast<int64_t>(value) + 2);
  return static_cast<WORD>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

// Without a device the display keeps the identity ramp.
void ReadDeviceRamp(D3DGAMMARAMP* pRamp) {
  if (IDirect3DDevice9* device = qvcore::Device()) {
    device->GetGammaRamp(0, pRamp);
    return;
  }
  CGammaRamp::BuildLinear(*pRamp, 255, 255, 255);
}

void WriteDeviceRamp(const D3DGAMMARAMP* pRamp) {
  if (IDirect3DDevice9* device = qvcore::Device()) device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, pRamp);
}

}  // namespace

// Each channel's 256 entries come from RampEntry with that channel's own value, so the three
// channels fade independently.
void CGammaRamp::BuildLinear(D3DGAMMARAMP& ramp, int red, int green, int blue) {
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = RampEntry(i, red);
    ramp.green[i] = RampEntry(i, green);
    ramp.blue[i] = RampEntry(i, blue);
  }
}

CGammaRamp& CGammaRamp::GetInstance() {
  if (!m_pCInstance) m_pCInstance = new CGammaRamp();
  return *m_pCInstance;
}

// Saves the display's ramp before anything changes it, so the destructor can restore it. The
// working ramp and the last values start from that saved ramp.
CGammaRamp::CGammaRamp() : m_pSaved(new D3DGAMMARAMP) {
  ReadDeviceRamp(m_pSaved);
  m_Ramp = *m_pSaved;
  m_wLastR = m_pSaved->red[255];
  m_wLastG = m_pSaved->green[255];
  m_wLastB = m_pSaved->blue[255];
}

CGammaRamp::~CGammaRamp() {
  WriteDeviceRamp(m_pSaved);
  delete m_pSaved;
}

void CGammaRamp::Destroy() const {
  if (!m_pCInstance) return;
  delete m_pCInstance;  // the destructor puts the saved ramp back
  m_pCInstance = nullptr;
}

// The working ramp is rebuilt and sent to swap chain 0 without calibration. Without a device only
// the stored values change.
void CGammaRamp::SetLinMax(int red, int green, int blue) {
  m_wLastR = static_cast<WORD>(red);
  m_wLastG = static_cast<WORD>(green);
  m_wLastB = static_cast<WORD>(blue);
  BuildLinear(m_Ramp, red, green, blue);
  WriteDeviceRamp(&m_Ramp);
}

void CGammaRamp::SetGammaRamp(const D3DGAMMARAMP* pRamp, DWORD flags, UINT swapChain) {
  if (IDirect3DDevice9* device = qvcore::Device()) device->SetGammaRamp(swapChain, flags, pRamp);
}

void CGammaRamp::GetGammaRamp(D3DGAMMARAMP* pRamp, UINT swapChain) {
  if (IDirect3DDevice9* device = qvcore::Device()) device->GetGammaRamp(swapChain, pRamp);
}

}  // namespace qvengine
