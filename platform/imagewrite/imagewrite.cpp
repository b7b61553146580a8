// PNG writing over stb_image_write (the compiled libstb).
#include "platform/imagewrite/imagewrite.h"

#include <stb_image_write.h>

bool QVWritePNG(const char* pszPath, int iWidth, int iHeight, const void* pRGBA, int iStride) {
  if (!pszPath || !pRGBA || iWidth <= 0 || iHeight <= 0 || iStride < iWidth * 4) return false;
  return stbi_write_png(pszPath, iWidth, iHeight, 4, pRGBA, iStride) != 0;
}

bool QVWriteJPEG(const char* pszPath, int iWidth, int iHeight, int iChannels, const void* pPixels, int iQuality) {
  if (!pszPath || !pPixels || iWidth <= 0 || iHeight <= 0 || iChannels < 3 || iChannels > 4) return false;
  return stbi_write_jpg(pszPath, iWidth, iHeight, iChannels, pPixels, iQuality) != 0;
}

void QVSetPNGCompression(int iLevel) { stbi_write_png_compression_level = iLevel; }
