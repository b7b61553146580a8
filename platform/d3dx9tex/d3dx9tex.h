// The D3DX image helpers: image information, textures and surfaces from
// image files held in memory (JPEG, PNG, BMP, TGA), with D3DX's sizing rules.
//
// Sizes given as D3DX_DEFAULT (or 0) become the image size rounded up to
// the next power of two and the image is rescaled to it; sizes beyond the
// device's maximum are brought down to it; mip levels 0 or D3DX_DEFAULT give
// the full chain down to 1 x 1. Damaged data or an unknown format fails with
// D3DXERR_INVALIDDATA.
#pragma once

#include "platform/d3d9/d3d9.h"

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)

#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, 0x876, code)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8
};

typedef struct _D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

#ifndef QV_PALETTEENTRY_DEFINED
#define QV_PALETTEENTRY_DEFINED
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;
#endif

// Format reported for an image: A8R8G8B8 when it has alpha, X8R8G8B8
// otherwise (greyscale images included); that is also the format textures
// get when D3DFMT_UNKNOWN asks for the file's own.
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT srcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// All defaults: power-of-two size, full mip chain, the file's format,
// managed pool.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT srcDataSize,
                                          IDirect3DTexture9** ppTexture);

// colorKey: texels equal to it (alpha included) become transparent black;
// 0 turns keying off. pPalette is not used (no palettised formats).
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);

// Loads (a rectangle of) the image into (a rectangle of) a lockable surface,
// rescaling with the filter; images without alpha give alpha 255.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT srcDataSize, const RECT* pSrcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* pSrcInfo);
