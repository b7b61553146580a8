// PNG writing over stb_image_write (the compiled libstb).
#include "platform/imagewrite/imagewrite.h"

#include <stb_image_write.h>

bool QVWritePNG(const char* pszPath, int iWidth, int iHeight, const void* pRGBA, int iStride) {
  if (!pszPath || !pRGBA || iWidth <= 0 || iHeight <= 0 || iStride < iWidth * 4) return false;
  return stbi_write_png(pszPath, iWidth, iHeight, 4, pRGBA, iStride) != 0;
}
