// Bitmaps: loading an image into tiles, and drawing the tiles as rotated,
// scaled, tinted quads.
#include "qvengine/core/bitmap.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/d3dx9tex/d3dx9tex.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/core/texturemanager.h"

namespace qvengine {

namespace {

// Must match QVBitmapVertex's 28-byte layout. It is used both to create the vertex buffers and to
// set the vertex format in Render.
const DWORD BITMAP_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The format may use at most one %s, which is filled from name. Calls without %s ignore it.
// Messages are cut off at 511 characters.
[[noreturn]] void Throw(const char* format, const char* name = "") {
  char text[512];
  std::snprintf(text, sizeof(text), format, name);
  throw std::runtime_error(text);
}

// Releases a COM object and forgets it.
template <class T>
void SafeRelease(T*& p) {
  // Nulling the pointer lets Release run again (for example, from the destructor after an explicit
  // Release) without releasing twice.
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

// The scale starts as the target's size over 640x480, so an image laid out for 640 pixels covers
// the same share of any screen. For example, a 1280-wide screen gives a scale of 2.0.
CBitmap::CBitmap()
    : m_fAlpha(1.0f),
      m_dwColor(0xFFFFFF),
      m_fPosX(0.0f),
      m_fPosY(0.0f),
      m_fScaleX(static_cast<float>(qvcore::Width()) / 640.0f),
      m_fScaleY(static_cast<float>(qvcore::Height()) / 480.0f),
      m_fAngle(0.0f),
      m_pRenderTarget(qvcore::BackBuffer()) {}

CBitmap::~CBitmap() { Release(); }

// Zeroing both counts makes Render return at once until a new image is built. The counts must also
// start at zero because SetupGrid adds to them.
void CBitmap::Release() {
  for (IDirect3DTexture9*& pTexture : m_vTextures) SafeRelease(pTexture);
  m_vTextures.clear();
  m_vCorners.clear();
  m_vTemplate.clear();
  SafeRelease(m_pVertexBuffer);
  SafeRelease(m_pIndexBuffer);
  m_iVertexCount = 0;
  m_iTileCount = 0;
}

// Release is reached only after the file has loaded, so a missing file keeps whatever image was
// loaded before.
qvcommon::CMemBlock* CBitmap::OpenImage(const char* fileName) {
  qvcommon::QVDebugLog("Loading bitmap %s", fileName);
  qvcommon::CMemBlock* pBlock = qvcommon::QVLoadFile(fileName, true);
  if (!pBlock) {
    qvcommon::QVPrintLastError();
    qvcommon::QVResetLastError();
    return nullptr;
  }
  // A second image replaces the first one's tiles.
  Release();
  return pBlock;
}

// D3DX converts the file, whatever its format, into a 32-bit A8R8G8B8 surface in system memory.
// Tiles are then copied out of that surface.
void CBitmap::LoadImageA(const char* fileName) {
  qvcommon::CMemBlock* pBlock = OpenImage(fileName);
  if (!pBlock) return;
  D3DXIMAGE_INFO info;
  if (FAILED(D3DXGetImageInfoFromFileInMemory(pBlock->GetPtr(), pBlock->GetSize(), &info))) {
    pBlock->Close();
    Throw("Get Image Info from file '%s' failed..", fileName);
  }
  m_iImageWidth = m_iTexWidth = static_cast<int>(info.Width);
  m_iImageHeight = m_iTexHeight = static_cast<int>(info.Height);
  IDirect3DSurface9* pImage = qvcore::QVCreateImageSurface(info.Width, info.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  if (!pImage || FAILED(D3DXLoadSurfaceFromFileInMemory(pImage, nullptr, nullptr, pBlock->GetPtr(), pBlock->GetSize(),
                                                        nullptr, D3DX_DEFAULT, 0, nullptr))) {
    SafeRelease(pImage);
    pBlock->Close();
    Throw("Loading file '%s' failed.", fileName);
  }
  pBlock->Close();
  // If tiling throws, the image surface is released before the exception continues.
  try {
    BuildFromSurface(pImage);
  } catch (...) {
    SafeRelease(pImage);
    throw;
  }
  SafeRelease(pImage);
}

// Fails for the same reasons as LoadImageA, plus a missing alpha file or a size mismatch. These
// throw instead of leaving the bitmap empty.
void CBitmap::LoadAlphaMappedImage(const char* fileName, const char* alphaFileName) {
  qvcommon::QVDebugLog("Loading bitmap %s with alpha %s", fileName, alphaFileName);
  qvcommon::CMemBlock* pBlock = OpenImage(fileName);
  if (!pBlock) return;
  // Take the image's bytes over, so that loading the alpha file keeps them.
  std::vector<unsigned char> vImage(pBlock->GetPtr(), pBlock->GetPtr() + pBlock->GetSize());
  pBlock->Close();
  D3DXIMAGE_INFO info, alphaInfo;
  if (FAILED(D3DXGetImageInfoFromFileInMemory(vImage.data(), static_cast<UINT>(vImage.size()), &info)))
    Throw("Get Image Info from file failed..\n");
  m_iImageWidth = m_iTexWidth = static_cast<int>(info.Width);
  m_iImageHeight = m_iTexHeight = static_cast<int>(info.Height);
  qvcommon::CMemBlock* pAlpha = qvcommon::QVLoadFile(alphaFileName, false);
  if (!pAlpha) {
    Throw("%s", qvcommon::QVLastErrorText().c_str());
  }
  std::vector<unsigned char> vAlpha(pAlpha->GetPtr(), pAlpha->GetPtr() + pAlpha->GetSize());
  pAlpha->Close();
  if (FAILED(D3DXGetImageInfoFromFileInMemory(vAlpha.data(), static_cast<UINT>(vAlpha.size()), &alphaInfo)))
    Throw("Get Image Info from file failed..\n");
  // Both surfaces are walked with the same x and y, so their sizes must be equal.
  if (alphaInfo.Width != info.Width || alphaInfo.Height != info.Height) Throw("Alphamap is not same size as img.");

  IDirect3DSurface9* pImage = qvcore::QVCreateImageSurface(info.Width, info.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  IDirect3DSurface9* pAlphaSurface =
      qvcore::QVCreateImageSurface(info.Width, info.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  if (!pImage || !pAlphaSurface ||
      FAILED(D3DXLoadSurfaceFromFileInMemory(pImage, nullptr, nullptr, vImage.data(), static_cast<UINT>(vImage.size()),
                                             nullptr, D3DX_DEFAULT, 0, nullptr)) ||
      FAILED(D3DXLoadSurfaceFromFileInMemory(pAlphaSurface, nullptr, nullptr, vAlpha.data(),
                                             static_cast<UINT>(vAlpha.size()), nullptr, D3DX_DEFAULT, 0, nullptr))) {
    SafeRelease(pImage);
    SafeRelease(pAlphaSurface);
    Throw("Loading file failed mysteriously.\n");
  }
  D3DLOCKED_RECT image, alpha;
  // Rows are stepped by each surface's own pitch, because rows may be padded. If either lock
  // fails, the image keeps the alpha it was loaded with.
  if (SUCCEEDED(pImage->LockRect(&image, nullptr, 0))) {
    if (SUCCEEDED(pAlphaSurface->LockRect(&alpha, nullptr, D3DLOCK_READONLY))) {
      for (UINT y = 0; y < info.Height; ++y) {
        DWORD* pDst = reinterpret_cast<DWORD*>(static_cast<unsigned char*>(image.pBits) + y * image.Pitch);
        const DWORD* pSrc = reinterpret_cast<const DWORD*>(static_cast<unsigned char*>(alpha.pBits) + y * alpha.Pitch);
        for (UINT x = 0; x < info.Width; ++x) {
          // The new alpha is the mean of the alpha image's red, green and blue. For example, pixel
          // 0x00FF8000 gives (255 + 128 + 0) / 3 = 127, which becomes the top byte 0x7F while the
          // image's colour bits stay.
          DWORD a = (((pSrc[x] >> 16) & 0xFF) + ((pSrc[x] >> 8) & 0xFF) + (pSrc[x] & 0xFF)) / 3;
          pDst[x] = (pDst[x] & 0x00FFFFFF) | (a << 24);
        }
      }
      pAlphaSurface->UnlockRect();
    }
    pImage->UnlockRect();
  }
  SafeRelease(pAlphaSurface);
  try {
    BuildFromSurface(pImage);
  } catch (...) {
    SafeRelease(pImage);
    throw;
  }
  SafeRelease(pImage);
}

// Cards that report conditional non-power-of-two texture support get free tile sizes; others get
// power-of-two tiles. The vertex buffer can only be sized after the loop, since each SetupGrid
// call adds four vertices.
void CBitmap::BuildFromSurface(IDirect3DSurface9* pImage) {
  const bool bNewCard = (qvcore::DeviceCaps().TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
  D3DSURFACE_DESC desc;
  if (FAILED(pImage->GetDesc(&desc)))
    Throw(bNewCard ? "Blablub...Bitmap has pooped some naughty excptn" : "Can't get Surface Descriptor...");
  std::vector<QVTileRect> tiles;
  std::string strError;
  if (!QVCutIntoTiles(m_iImageWidth, m_iImageHeight, bNewCard, tiles, strError)) Throw("%s", strError.c_str());
  for (const QVTileRect& rect : tiles) SetupGrid(rect, pImage, desc.Format);

  const UINT vertexBytes = static_cast<UINT>(m_iVertexCount) * sizeof(QVBitmapVertex);
  m_pVertexBuffer =
      qvcore::QVCreateVertexBuffer(static_cast<int>(vertexBytes), D3DUSAGE_WRITEONLY, BITMAP_FVF, D3DPOOL_DEFAULT);
  if (!m_pVertexBuffer) Throw("Creation of Vertex Buffer failed\n");
  SetupVertices();
}

// The texture is stored with the tiles, so Release frees it later. One tile covering the whole
// image gives four vertices and one quad.
void CBitmap::AdoptWholeImage(IDirect3DTexture9* pTexture, int width, int height) {
  m_iImageWidth = m_iTexWidth = width;
  m_iImageHeight = m_iTexHeight = height;
  m_vTextures.push_back(pTexture);
  m_vCorners.push_back({0, 0, width, height});
  m_iVertexCount = 4;
  m_iTileCount = 1;
  m_pVertexBuffer = qvcore::QVCreateVertexBuffer(static_cast<int>(4 * sizeof(QVBitmapVertex)), D3DUSAGE_WRITEONLY,
                                                 BITMAP_FVF, D3DPOOL_DEFAULT);
  if (!m_pVertexBuffer) Throw("Creation of Vertex Buffer failed\n");
  SetupVertices();
}

// Tries a default-pool texture first and falls back to system memory if that cannot be made. The
// tile's rectangle of the image is copied to level 0 at the texture's origin.
void CBitmap::SetupGrid(const QVTileRect& rect, IDirect3DSurface9* pImage, D3DFORMAT format) {
  m_vCorners.push_back(rect);
  const UINT w = static_cast<UINT>(rect.x1 - rect.x0), h = static_cast<UINT>(rect.y1 - rect.y0);
  IDirect3DTexture9* pTexture = qvcore::QVCreateTexture(w, h, 1, 0, format, D3DPOOL_DEFAULT);
  if (!pTexture) pTexture = qvcore::QVCreateTexture(w, h, 1, 0, format, D3DPOOL_SYSTEMMEM);
  if (!pTexture) Throw("GetSurfaceLevel fucked up..");
  m_vTextures.push_back(pTexture);
  IDirect3DSurface9* pLevel = nullptr;
  if (FAILED(pTexture->GetSurfaceLevel(0, &pLevel))) Throw("GetSurfaceLevel fucked up..");
  RECT source = {rect.x0, rect.y0, rect.x1, rect.y1};
  POINT at = {0, 0};
  qvcore::QVCopySurface(pImage, &source, pLevel, &at);
  pLevel->Release();
  m_iVertexCount += 4;
  m_iTileCount += 1;
}

// Builds four vertices per tile, in the order top-left, top-right, bottom-right, bottom-left, with
// texture coordinates running 0..1. For example, tile {0, 0, 512, 256} gives x from -0.5 to 511.5.
void CBitmap::SetupVertices() {
  // Corners sit half a pixel up and left, so that texels fall on pixel centres.
  m_vTemplate.clear();
  for (const QVTileRect& t : m_vCorners) {
    const float x0 = t.x0 - 0.5f, y0 = t.y0 - 0.5f, x1 = t.x1 - 0.5f, y1 = t.y1 - 0.5f;
    m_vTemplate.push_back({x0, y0, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f});
    m_vTemplate.push_back({x1, y0, 0.0f, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f});
    m_vTemplate.push_back({x1, y1, 0.0f, 1.0f, 0xFFFFFFFF, 1.0f, 1.0f});
    m_vTemplate.push_back({x0, y1, 0.0f, 1.0f, 0xFFFFFFFF, 0.0f, 1.0f});
  }
  // Each tile needs six 16-bit indices, so 3 tiles take 36 bytes.
  const UINT indexBytes = static_cast<UINT>(m_iTileCount) * 6 * sizeof(WORD);
  m_pIndexBuffer =
      qvcore::QVCreateIndexBuffer(static_cast<int>(indexBytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
  void* pData = nullptr;
  if (!m_pIndexBuffer || FAILED(m_pIndexBuffer->Lock(0, indexBytes, &pData, 0))) {
    qvcommon::QVErrorLog("Bitmap: Locking the Indexbuffer failed...");
    throw std::runtime_error("Bitmap: Could not lock Indexbuffer.");
  }
  WORD* pIndex = static_cast<WORD*>(pData);
  // Tile t uses indices 4t, 4t+1, 4t+2 and 4t+3, 4t+2, 4t, which splits its quad along one
  // diagonal into two triangles. For example, tile 1 gives 4,5,6 and 7,6,4.
  for (int tile = 0; tile < m_iTileCount; ++tile) {
    const WORD c = static_cast<WORD>(4 * tile);
    const WORD a[6] = {
        c, static_cast<WORD>(c + 1), static_cast<WORD>(c + 2), static_cast<WORD>(c + 3), static_cast<WORD>(c + 2), c};
    for (int i = 0; i < 6; ++i) *pIndex++ = a[i];
  }
  m_pIndexBuffer->Unlock();
}

int CBitmap::Render(void*) {
  if (!m_iTileCount || !m_pVertexBuffer || !m_pIndexBuffer || !m_pRenderTarget) return 0;
  using namespace qvcore;
  // The tint's top byte is replaced with the faded alpha. For example, m_fAlpha 0.5 gives 127.5,
  // which becomes 127 (0x7F). Values outside 0..1 clamp to 0 or 255.
  m_dwColor &= 0x00FFFFFF;
  float alpha = m_fAlpha * 255.0f;
  DWORD a = alpha >= 255.0f ? 255u : alpha > 0.0f ? static_cast<DWORD>(alpha) : 0u;
  const DWORD diffuse = (a << 24) | m_dwColor;

  const int W = m_pRenderTarget->iWidth, H = m_pRenderTarget->iHeight;
  qvengine::QVSetViewport(0, 0, W, H);

  // Each template corner is taken relative to the texture centre, scaled, rotated, and moved back
  // by the scaled half-size plus the position times the target size. At angle 0 and scale 1 this
  // gives x = t.x + W * m_fPosX.
  const float cx = m_iTexWidth / 2.0f, cy = m_iTexHeight / 2.0f;
  const float ox = m_iTexWidth * m_fScaleX / 2.0f, oy = m_iTexHeight * m_fScaleY / 2.0f;
  // With y pointing down, a positive angle turns the picture counter-clockwise. At 90 degrees, a
  // point right of centre moves to above it.
  const float c = std::cos(m_fAngle), s = std::sin(m_fAngle);
  void* pData = nullptr;
  // If the lock fails, nothing is drawn this frame.
  if (FAILED(m_pVertexBuffer->Lock(0, 0, &pData, 0))) return 0;
  QVBitmapVertex* pOut = static_cast<QVBitmapVertex*>(pData);
  for (const QVBitmapVertex& t : m_vTemplate) {
    const float u = (t.x - cx) * m_fScaleX, v = (t.y - cy) * m_fScaleY;
    *pOut++ = {ox + c * u + s * v + W * m_fPosX, oy + H * m_fPosY + c * v - s * u, 0.0f, t.rhw, diffuse, t.u, t.v};
  }
  m_pVertexBuffer->Unlock();

  QVSetRenderState(D3DRS_LIGHTING, FALSE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_BLENDOP, m_BlendOp);
  QVSetRenderState(D3DRS_SRCBLEND, m_SrcBlend);
  QVSetRenderState(D3DRS_DESTBLEND, m_DestBlend);
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  // Colour and alpha are diffuse x texture: the vertex alpha is the faded
  // "a". DIFFUSE is 0, which the cache would hold back while it still has
  // the 0 it started with, leaving the device's TEXTURE there.
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureStateSent(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  QVSetTextureStateSent(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  QVSetTextureState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  QVSetFVF(BITMAP_FVF);
  QVSetRenderTarget(m_pRenderTarget, false);
  // Each tile has its own texture, so the tiles are drawn one at a time: two triangles from the
  // tile's four vertices and six indices.
  for (int tile = 0; tile < m_iTileCount; ++tile) {
    QVSetTexture(0, m_vTextures[static_cast<size_t>(tile)]);
    QVSetVertexBuffer(0, m_pVertexBuffer, sizeof(QVBitmapVertex));
    QVSetIndexBuffer(m_pIndexBuffer, 0);
    QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 * tile, 4, 6 * tile, 2);
  }
  // Turns depth testing and lighting back on and blending back off, so drawing that follows does
  // not inherit the bitmap's states.
  QVSetRenderState(D3DRS_ZENABLE, TRUE);
  QVSetRenderState(D3DRS_LIGHTING, TRUE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  if (g_pTextureManager) g_pTextureManager->ResetStage(0);
  return 0;
}

}  // namespace qvengine
