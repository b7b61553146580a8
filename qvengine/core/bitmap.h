// Bitmaps: one image file shown as a flat screen-space picture, positioned,
// scaled, rotated about its centre, tinted and blended into a render target.
// Images larger than a texture may be are cut into tiles, one texture each.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "qvengine/core/Renderable.h"
#include "qvengine/core/bitmaptiles.h"

namespace qvcommon {
class CMemBlock;
}

namespace qvengine {

// A bitmap vertex: pre-transformed position, colour and texture coordinates
// (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28 bytes).
struct QVBitmapVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};

class CBitmap : public IRenderable {
 public:
  CBitmap();
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // Loads the image and builds its tiles. A file that is not found is printed
  // to the error log and leaves the bitmap empty; later failures throw
  // std::runtime_error with the message for the user.
  void LoadImageA(const char* fileName);
  // The same, with the alpha channel taken from a second image of the same
  // size: alpha = (red + green + blue) / 3 of its pixels.
  void LoadAlphaMappedImage(const char* fileName, const char* alphaFileName);

  // Draws every tile into the render target; 0. A bitmap without an image
  // draws nothing.
  int Render(void* ignored);

  void SetSourceBlendMode(D3DBLEND blend) { m_SrcBlend = blend; }
  void SetDestBlendMode(D3DBLEND blend) { m_DestBlend = blend; }
  void SetBlendOp(D3DBLENDOP op) { m_BlendOp = op; }
  void SetRenderTarget(qvcore::QVRenderTarget* target) override { m_pRenderTarget = target; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pRenderTarget; }
  int GetTexWidth() const { return m_iTexWidth; }
  int GetTexHeight() const { return m_iTexHeight; }
  int GetTileCount() const { return m_iTileCount; }

  // Set directly by callers (the "bitmap" script object shows them as data members).
  float m_fAlpha;   // opacity 0..1
  DWORD m_dwColor;  // tint 0x00RRGGBB; the top byte is cleared at every render
  float m_fPosX;    // unrotated top-left corner as a fraction of the target
  float m_fPosY;
  float m_fScaleX;  // drawn size = image size x scale; Width()/640 at start
  float m_fScaleY;
  float m_fAngle;  // rotation about the image centre, radians

 protected:
  // Takes one texture holding the whole image as the bitmap's only tile and
  // builds the buffers for it (a variant without tiling).
  void AdoptWholeImage(IDirect3DTexture9* pTexture, int width, int height);
  // The image file's bytes, with the bitmap emptied for it; null (printed to
  // the error log) when the file is not found.
  qvcommon::CMemBlock* OpenImage(const char* fileName);
  void Release();

 private:
  // Whole image surface (system memory, A8R8G8B8) into tiles and buffers.
  void BuildFromSurface(IDirect3DSurface9* pImage);
  void SetupGrid(const QVTileRect& rect, IDirect3DSurface9* pImage, D3DFORMAT format);
  void SetupVertices();

  int m_iImageWidth = 0;
  int m_iImageHeight = 0;
  int m_iVertexCount = 0;
  int m_iTileCount = 0;
  std::vector<IDirect3DTexture9*> m_vTextures;
  std::vector<QVTileRect> m_vCorners;  // the tiles' corners, in tile order
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  // The template vertices (pixel corners of the unscaled image), read at
  // every render; kept in memory rather than in a second vertex buffer.
  std::vector<QVBitmapVertex> m_vTemplate;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  qvcore::QVRenderTarget* m_pRenderTarget;
  int m_iTexWidth = 0;
  int m_iTexHeight = 0;
  D3DBLEND m_SrcBlend = D3DBLEND_SRCALPHA;
  D3DBLEND m_DestBlend = D3DBLEND_INVSRCALPHA;
  D3DBLENDOP m_BlendOp = D3DBLENDOP_ADD;
};

}  // namespace qvengine
