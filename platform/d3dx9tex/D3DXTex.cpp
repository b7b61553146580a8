// The D3DX texture and surface loaders: D3DX's size, level and format
// choices over the device's own texture interface.
#include <algorithm>

#include "platform/d3dx9tex/Image.h"
#include "platform/d3dx9tex/d3dx9tex.h"

using qvd3dx::CImage;

namespace {

// Gives the smallest power of two not below n, so 0 and 1 give 1 and 300 gives 512; the doubling
// stops at 0x80000000 so p never shifts to zero.
UINT NextPowerOfTwo(UINT n) {
  UINT p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// Counts the levels of a full mip chain by halving the larger side down to 1; for 256x64, m runs
// 256, 128, …, 2, eight halvings, so 9 levels.
UINT FullChain(UINT w, UINT h) {
  UINT levels = 1;
  for (UINT m = std::max(w, h); m > 1; m /= 2) ++levels;
  return levels;
}

// The size D3DX gives one side of a texture.
UINT ChooseSize(UINT requested, UINT imageSize) {
  // Zero and D3DX_DEFAULT round the image side up to a power of two; any value not matched here is
  // used exactly as requested.
  if (requested == 0 || requested == D3DX_DEFAULT) return NextPowerOfTwo(imageSize);
  if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return imageSize;
  return requested;
}

// Level 0 is top itself, and each later level is a box halving of the one before, so the chain is
// built from the previous level rather than from the source each time.
HRESULT FillLevels(IDirect3DTexture9* pTexture, D3DFORMAT format, const CImage& top, DWORD mipFilter) {
  CImage level = top;
  DWORD levels = pTexture->GetLevelCount();
  for (DWORD i = 0; i < levels; ++i) {
    if (i > 0) {
      // A mip filter of D3DX_FILTER_NONE in its low byte stops after level 0, leaving lower levels
      // unwritten; D3DX_DEFAULT is tested before the mask so it always halves.
      if (mipFilter != D3DX_DEFAULT && (mipFilter & 0xFF) == D3DX_FILTER_NONE) break;
      level = qvd3dx::HalveBox(level);
    }
    D3DLOCKED_RECT lr;
    HRESULT hr = pTexture->LockRect(i, &lr, nullptr, 0);
    if (FAILED(hr)) return hr;
    bool bOk = qvd3dx::WriteTexels(level, format, static_cast<BYTE*>(lr.pBits), lr.Pitch);
    // The unlock comes before bOk is tested so a failed write never leaves the level locked.
    pTexture->UnlockRect(i);
    if (!bOk) return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT srcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
  if (!pSrcInfo) return D3DERR_INVALIDCALL;
  return qvd3dx::ProbeImage(pSrcData, srcDataSize, pSrcInfo);
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT srcDataSize,
                                          IDirect3DTexture9** ppTexture) {
  // Defaults throughout: sizes and levels from the image, no usage, the file's format, the managed
  // pool, default filters and no colour key.
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, srcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                             0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT srcDataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture) {
  (void)pPalette;
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  CImage image;
  D3DXIMAGE_INFO info;
  HRESULT hr = qvd3dx::DecodeImage(pSrcData, srcDataSize, &image, &info);
  if (FAILED(hr)) return hr;
  // The key is applied before any resampling, so keyed texels are filtered along with the rest.
  qvd3dx::ApplyColorKey(&image, colorKey);

  D3DCAPS9 caps;
  pDevice->GetDeviceCaps(&caps);
  UINT w = ChooseSize(width, info.Width), h = ChooseSize(height, info.Height);
  // Zero here stands for a full chain and is resolved once the final size is known; D3DX_FROM_FILE
  // gives a single level.
  UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? 0 : mipLevels == D3DX_FROM_FILE ? 1 : mipLevels;
  // Devices that need powers of two allow other sizes only for single-level
  // textures when they say so.
  bool bNonPow2Ok = !(caps.TextureCaps & D3DPTEXTURECAPS_POW2) ||
                    ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && levels == 1);
  if (!bNonPow2Ok) w = NextPowerOfTwo(w), h = NextPowerOfTwo(h);
  // Beyond the device's limit the texture is the largest it takes.
  if (caps.MaxTextureWidth && w > caps.MaxTextureWidth) w = caps.MaxTextureWidth;
  if (caps.MaxTextureHeight && h > caps.MaxTextureHeight) h = caps.MaxTextureHeight;
  UINT full = FullChain(w, h);
  // For a 300x200 image with defaults, w=512 and h=256, so full is 10; a request of 20 levels is
  // cut to 10.
  levels = levels == 0 ? full : std::min(levels, full);
  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = info.Format;

  IDirect3DTexture9* pTexture = nullptr;
  hr = pDevice->CreateTexture(w, h, levels, usage, format, pool, &pTexture, nullptr);
  if (FAILED(hr)) return hr;
  RECT all = {0, 0, (LONG)image.uWidth, (LONG)image.uHeight};
  // The image is resampled only when the chosen size differs from it, so an exact fit is copied
  // unfiltered.
  CImage top = (w == image.uWidth && h == image.uHeight) ? image : qvd3dx::Resample(image, all, w, h, filter);
  hr = FillLevels(pTexture, format, top, mipFilter);
  // The texture is released on failure and *ppTexture, cleared at entry, stays null.
  if (FAILED(hr)) {
    pTexture->Release();
    return hr;
  }
  if (pSrcInfo) *pSrcInfo = info;
  *ppTexture = pTexture;
  return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT srcDataSize, const RECT* pSrcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* pSrcInfo) {
  (void)pDestPalette;
  if (!pDestSurface) return D3DERR_INVALIDCALL;
  CImage image;
  D3DXIMAGE_INFO info;
  HRESULT hr = qvd3dx::DecodeImage(pSrcData, srcDataSize, &image, &info);
  if (FAILED(hr)) return hr;
  qvd3dx::ApplyColorKey(&image, colorKey);
  D3DSURFACE_DESC desc;
  pDestSurface->GetDesc(&desc);
  RECT src = {0, 0, (LONG)image.uWidth, (LONG)image.uHeight};
  if (pSrcRect) {
    // The source rectangle must be non-empty and lie inside the decoded image.
    if (pSrcRect->left < 0 || pSrcRect->top < 0 || pSrcRect->right > src.right || pSrcRect->bottom > src.bottom ||
        pSrcRect->left >= pSrcRect->right || pSrcRect->top >= pSrcRect->bottom)
      return D3DERR_INVALIDCALL;
    src = *pSrcRect;
  }
  RECT dest = {0, 0, (LONG)desc.Width, (LONG)desc.Height};
  if (pDestRect) dest = *pDestRect;
  // A reversed destination rectangle gives a zero extent here and is rejected.
  UINT dw = (UINT)std::max<LONG>(dest.right - dest.left, 0), dh = (UINT)std::max<LONG>(dest.bottom - dest.top, 0);
  if (dw == 0 || dh == 0) return D3DERR_INVALIDCALL;
  bool bSameSize = dw == (UINT)(src.right - src.left) && dh == (UINT)(src.bottom - src.top);
  // Equal sizes force point sampling so the texels copy through unchanged whatever filter was
  // asked for.
  CImage scaled = qvd3dx::Resample(image, src, dw, dh, bSameSize ? D3DX_FILTER_POINT : filter);
  D3DLOCKED_RECT lr;
  // The same pDestRect is locked, so a null one covers the whole surface, matching dest above.
  hr = pDestSurface->LockRect(&lr, pDestRect, 0);
  if (FAILED(hr)) return hr;
  bool bOk = qvd3dx::WriteTexels(scaled, desc.Format, static_cast<BYTE*>(lr.pBits), lr.Pitch);
  pDestSurface->UnlockRect();
  if (!bOk) return D3DERR_INVALIDCALL;
  // The image information reaches the caller only when the load succeeds.
  if (pSrcInfo) *pSrcInfo = info;
  return D3D_OK;
}
