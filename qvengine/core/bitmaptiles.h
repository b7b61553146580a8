// How a bitmap cuts its image into tiles, each small enough (and, for cards
// without free texture sizes, shaped enough) to live on a texture of its own.
#pragma once

#include <string>
#include <vector>

namespace qvengine {

// One tile: the rectangle [x0, x1) x [y0, y1) of the image.
struct QVTileRect {
  int x0, y0, x1, y1;
};

// The largest power of two that divides the dimension, at most 512; -1 when
// the dimension is 0 or not a multiple of 16.
int QVLargestPowerOf2(int dimension);

// The tiles of a w x h image in drawing order. bNewCard: the device takes
// textures of any size (conditional non-power-of-two). False with strError set
// to the bitmap's message when the image cannot be cut for the card.
bool QVCutIntoTiles(int w, int h, bool bNewCard, std::vector<QVTileRect>& tiles, std::string& strError);

}  // namespace qvengine
