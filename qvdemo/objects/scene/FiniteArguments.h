// Checks of script arguments that place or show something in a scene: a
// NaN or an infinity in a position, scale, rotation, key or multiplier
// places nothing anywhere (every matrix made from it is NaN). Each check
// sets the script error naming the function and the value, and says false.
#pragma once

#include <cmath>

#include "platform/d3dxmath/d3dx9math.h"
#include "qvcommon/QVCommon.h"

inline bool QVFiniteArgument(const char* function, const char* what, float value) {
  if (std::isfinite(value)) return true;
  qvcommon::QVSetLastError(qvcommon::QV_ERR_UNEXPECTED_VALUE);
  qvcommon::QVSetAdditionalErrorInformation("ERROR: %s: the %s %g is not a finite number", function, what,
                                            static_cast<double>(value));
  return false;
}

inline bool QVFiniteArgument(const char* function, const char* what, const D3DXVECTOR3& v) {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
  qvcommon::QVSetLastError(qvcommon::QV_ERR_UNEXPECTED_VALUE);
  qvcommon::QVSetAdditionalErrorInformation("ERROR: %s: the %s (%g, %g, %g) holds a value that is not a finite number",
                                            function, what, static_cast<double>(v.x), static_cast<double>(v.y),
                                            static_cast<double>(v.z));
  return false;
}
