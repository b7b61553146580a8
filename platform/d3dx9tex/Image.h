// Decoded images for the D3DX helpers: decoding from memory, rescaling with
// D3DX's filters, and writing texels in a Direct3D format.
#pragma once

#include <vector>

#include "platform/d3dx9tex/d3dx9tex.h"

namespace qvd3dx {

// An image as 0xAARRGGBB values, top row first.
struct CImage {
  UINT uWidth = 0;
  UINT uHeight = 0;
  std::vector<DWORD> pixels;
};

// Reads the header only. D3DXERR_INVALIDDATA for damaged data or formats
// other than JPEG, PNG, BMP and TGA.
HRESULT ProbeImage(LPCVOID pData, UINT uSize, D3DXIMAGE_INFO* pInfo);
// Decodes the whole image; images without alpha get alpha 255.
HRESULT DecodeImage(LPCVOID pData, UINT uSize, CImage* pImage, D3DXIMAGE_INFO* pInfo);

// The rectangle of the source rescaled to uWidth x uHeight with a D3DX
// filter (D3DX_DEFAULT is TRIANGLE | DITHER).
CImage Resample(const CImage& source, const RECT& rect, UINT uWidth, UINT uHeight, DWORD filter);
// The next mip level: half the size (at least 1), each texel the average of
// the texels it covers.
CImage HalveBox(const CImage& source);
// Texels equal to the key become transparent black.
void ApplyColorKey(CImage* pImage, D3DCOLOR key);

// Converts rows of 0xAARRGGBB into a surface's format; false for formats
// the helpers cannot write.
bool WriteTexels(const CImage& image, D3DFORMAT format, BYTE* pDest, INT pitch);

}  // namespace qvd3dx
