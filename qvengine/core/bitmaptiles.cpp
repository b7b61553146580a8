// Tiling of bitmap images: whole, in 512-pixel bands for cards with free
// texture sizes, or in power-of-two tiles for the older ones.
#include "qvengine/core/bitmaptiles.h"

namespace qvengine {

namespace {

// The largest tile side. It is also the cap for QVLargestPowerOf2.
const int MAX_TILE = 512;
const char* const ODD_DIMENSIONS = "Texture has too odd dimensions for this stupid app";
const char* const ODD_FORMAT = "Texture is shitty format AND your gfx card sux";

void AddTile(std::vector<QVTileRect>& tiles, int x0, int y0, int x1, int y1) { tiles.push_back({x0, y0, x1, y1}); }

// Cuts [x0, x1) x [y0, y1) into tw x th tiles, row by row from the top.
void AddGrid(std::vector<QVTileRect>& tiles, int x0, int y0, int x1, int y1, int tw, int th) {
  // Tiles fill the range exactly only when tw and th divide its width and height. The callers
  // ensure this by passing the largest power of two that divides the size.
  for (int y = y0; y < y1; y += th)
    for (int x = x0; x < x1; x += tw) AddTile(tiles, x, y, x + tw, y + th);
}

// Full 512-pixel tiles, with the last row and column clipped to the image. For example, 1300x600
// gives 3 columns by 2 bands, 6 tiles.
void SplitNewCard(int w, int h, std::vector<QVTileRect>& tiles) {
  for (int y = 0; y < h; y += MAX_TILE) {
    int y1 = y + MAX_TILE < h ? y + MAX_TILE : h;
    for (int x = 0; x < w; x += MAX_TILE) AddTile(tiles, x, y, x + MAX_TILE < w ? x + MAX_TILE : w, y1);
  }
}

// Full 512 tiles first, then a right strip and a bottom strip cut into power-of-two tiles. For
// example, 1200 wide leaves r = 176, split into eleven 16-wide tiles. A remainder that is not a
// multiple of 16 fails.
bool SplitOldCard(int w, int h, std::vector<QVTileRect>& tiles, std::string& strError) {
  const int fullColumns = w / MAX_TILE, fullBands = h / MAX_TILE;
  const int r = w % MAX_TILE;
  const int fullW = fullColumns * MAX_TILE, fullH = fullBands * MAX_TILE;
  for (int band = 0; band < fullBands; ++band) {
    int y = band * MAX_TILE;
    for (int col = 0; col < fullColumns; ++col) AddTile(tiles, col * MAX_TILE, y, (col + 1) * MAX_TILE, y + MAX_TILE);
    if (r) {
      int tw = QVLargestPowerOf2(r);
      if (tw < 0) {
        strError = ODD_FORMAT;
        return false;
      }
      AddGrid(tiles, fullW, y, w, y + MAX_TILE, tw, MAX_TILE);
    }
  }
  if (h % MAX_TILE) {
    int s = h % MAX_TILE;
    int th = QVLargestPowerOf2(s);
    if (th < 0) {
      strError = ODD_FORMAT;
      return false;
    }
    for (int col = 0; col < fullColumns; ++col)
      AddGrid(tiles, col * MAX_TILE, fullH, (col + 1) * MAX_TILE, h, MAX_TILE, th);
    if (r) {
      int tw = QVLargestPowerOf2(r);
      if (tw < 0) {
        strError = ODD_FORMAT;
        return false;
      }
      AddGrid(tiles, fullW, fullH, w, h, tw, th);
    }
  }
  return true;
}

}  // namespace

// Returns the largest power of two from 16 to 512 that divides the dimension. For example, 96
// gives 32 and 640 gives 128. Zero, negative numbers and non-multiples of 16 give -1.
int QVLargestPowerOf2(int dimension) {
  if (dimension <= 0 || dimension % 16) return -1;
  int p = 16;
  while (p < MAX_TILE && dimension % (p * 2) == 0) p *= 2;
  return p;
}

// For example, a 320x240 image on an older card gives 64x16 tiles (5 by 15, 75 tiles); on a newer
// card it is one tile. Images over 512 on either side are split.
bool QVCutIntoTiles(int w, int h, bool bNewCard, std::vector<QVTileRect>& tiles, std::string& strError) {
  tiles.clear();
  if (w <= 0 || h <= 0) {
    strError = ODD_DIMENSIONS;
    return false;
  }
  if (w <= MAX_TILE && h <= MAX_TILE) {
    if (bNewCard) {
      AddTile(tiles, 0, 0, w, h);
      return true;
    }
    int tw = QVLargestPowerOf2(w), th = QVLargestPowerOf2(h);
    if (tw < 0 || th < 0) {
      strError = ODD_DIMENSIONS;
      return false;
    }
    AddGrid(tiles, 0, 0, w, h, tw, th);
    return true;
  }
  if (bNewCard) {
    SplitNewCard(w, h, tiles);
    return true;
  }
  return SplitOldCard(w, h, tiles, strError);
}

}  // namespace qvengine
