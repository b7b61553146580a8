// PNG writing over stb_image_write (the compiled libstb), and at the fastest
// setting over our own encoder, which capture needs to keep up with the demo.
#include "platform/imagewrite/imagewrite.h"

#include <cstdio>
#include <vector>

#include "platform/imagewrite/FastPng.h"
#include "platform/stb/StbLibrary.h"

namespace {

int g_iPNGLevel = 8;

bool WriteFastPNG(const char* pszPath, int iWidth, int iHeight, const void* pRGBA, int iStride) {
  std::vector<unsigned char> bytes;
  if (!QVEncodeFastPNG(bytes, iWidth, iHeight, pRGBA, iStride)) return false;
  FILE* pFile = std::fopen(pszPath, "wb");
  if (!pFile) return false;
  const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
  return std::fclose(pFile) == 0 && bWritten;
}

}  // namespace

bool QVWritePNG(const char* pszPath, int iWidth, int iHeight, const void* pRGBA, int iStride) {
  if (!pszPath || !pRGBA || iWidth <= 0 || iHeight <= 0 || iStride < iWidth * 4) return false;
  if (g_iPNGLevel <= 1) return WriteFastPNG(pszPath, iWidth, iHeight, pRGBA, iStride);
  const qvstb::SStb* pStb = qvstb::Stb();
  if (!pStb) return false;
  *pStb->stbi_write_png_compression_level = g_iPNGLevel;
  return pStb->stbi_write_png(pszPath, iWidth, iHeight, 4, pRGBA, iStride) != 0;
}

bool QVWriteJPEG(const char* pszPath, int iWidth, int iHeight, int iChannels, const void* pPixels, int iQuality) {
  if (!pszPath || !pPixels || iWidth <= 0 || iHeight <= 0 || iChannels < 3 || iChannels > 4) return false;
  const qvstb::SStb* pStb = qvstb::Stb();
  return pStb && pStb->stbi_write_jpg(pszPath, iWidth, iHeight, iChannels, pPixels, iQuality) != 0;
}

void QVSetPNGCompression(int iLevel) {
  // Handed to the library at each write, so that setting it does not load it.
  g_iPNGLevel = iLevel;
}
