// "Image": one texture of the texture manager drawn as a screen-space quad
// that can be placed, scaled, rotated, tinted, blended and repeated (overdraw
// copies that grow out of the picture). The object is its own renderer.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "qvdemo/objects/base/RenderableScriptObject.h"
#include "qvfw/effects/image/ImageQuad.h"

class CImageScriptObject : public IRenderableScriptObject, public IRenderable {
 public:
  explicit CImageScriptObject(int iTypeId);
  ~CImageScriptObject() override;

  void SetRenderTarget(qvcore::QVRenderTarget* pTarget) override { m_pRenderTarget = pTarget; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pRenderTarget; }

  // Draws the picture; the render event's function. Returns 0 (or the
  // failed lock's result).
  int Render(void* pParam = nullptr);

  // Script data members.
  QVImagePlacement m_Place{0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1};

  int m_iTexture = -1;      // texture manager handle
  int m_iRenderEvent = -1;  // -1: never shown
  unsigned char m_byBlend = 1;
  DWORD m_dwSrcBlend = D3DBLEND_SRCALPHA;
  DWORD m_dwDestBlend = D3DBLEND_INVSRCALPHA;

  // Loading; "AnimImage" appends frames instead.
  virtual void LoadImage(const char* szName);
  virtual void LoadWithAlpha(const char* szImage, const char* szAlpha);

 protected:
  virtual void FuncShow();

  void FuncHide();

 private:
  void FuncLoadImage();
  void FuncLoadWithAlpha();
  void FuncWidthToScreen();
  void FuncHeightToScreen();
  void FuncFitToScreen();
  void FuncBlendOn();
  void FuncBlendOff();
  void FuncBlendMode();
  void FuncTexture();
  // Run at once or at the call's time.
  void Act(int (CImageScriptObject::*pfn)(void*), void* param);
  int WidthToScreen(void*);
  int HeightToScreen(void*);
  int BlendOn(void*);
  int BlendOff(void*);
  int SetBlendFactors(void* param);
  int SetTexture(void* param);
  int RenderEvent(void*);

  qvcore::QVRenderTarget* m_pRenderTarget;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  QVImageVertex m_Vertices[QV_IMAGE_VERTICES];
};
