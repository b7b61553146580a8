// Averages a picture of 0xAARRGGBB pixels down to a smaller size: how a
// device with a render scale hands back the picture in the size a caller
// asked for.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"

namespace qvd3d {

// Each destination pixel is the mean of the source pixels it covers, by
// area, rounded to nearest; a whole number of source pixels per destination
// pixel gives the plain mean of each block. The destination is no larger
// than the source on either axis.
void Downsample(const DWORD* pSource, UINT uSourceWidth, UINT uSourceHeight, DWORD* pDest, UINT uDestWidth,
                UINT uDestHeight);

}  // namespace qvd3d
