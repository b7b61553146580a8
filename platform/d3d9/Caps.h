// What the device reports about itself: the capabilities record and the
// limits behind it.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace qvd3d {

constexpr UINT kMaxTextureSize = 8192;

void FillCaps(D3DCAPS9* pCaps);

}  // namespace qvd3d
