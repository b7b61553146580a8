// Texture-stage states that must reach the device whatever was drawn before.
#pragma once

#include "qvengine/core/qvcore.h"

// The state cache never sends a 0 it has not held another value for: the
// device would keep its own default there (TEXTURE for argument 1, CURRENT
// for argument 2), and an effect would look different depending on what was
// drawn before it. A 0 is therefore sent over another value first.
inline void QVSetTextureStateSent(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (value == 0) {
    qvcore::QVSetTextureState(stage, type, 1);
    qvcore::QVUpdateStates();
  }
  qvcore::QVSetTextureState(stage, type, value);
}
