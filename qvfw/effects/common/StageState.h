// Texture-stage states that must reach the device whatever was drawn before:
// the effects use the state cache's own call for them.
#pragma once

#include "qvengine/core/qvcore.h"

using qvcore::QVSetTextureStateSent;
