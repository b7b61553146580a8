// A screen bitmap that keeps its whole image in one texture of the image's
// exact size instead of cutting it into tiles; everything else (fields,
// blending, drawing) is the tiled bitmap's.
#pragma once

#include "qvengine/core/bitmap.h"

namespace qvengine {

class CHighMemBitmap : public CBitmap {
 public:
  // Loads the image into one texture (1 level, the image's own format,
  // managed pool). A file that is not found is printed to the error log
  // and leaves the bitmap empty; a texture that cannot be made throws
  // std::runtime_error.
  void LoadImageA(const char* fileName);
  // Not offered: the whole-image texture has no alpha image.
  void LoadAlphaMappedImage(const char* fileName, const char* alphaFileName) = delete;
};

}  // namespace qvengine
