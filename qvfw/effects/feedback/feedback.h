// The feedback trail: every frame the accumulated picture of the previous
// frames, faded (and optionally a little enlarged), is laid over the input's
// picture; the result is kept in a private scratch target for the next frame
// and drawn into the effect's own render target.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "qvengine/core/Renderable.h"
#include "qvfw/effects/common/EffectVertex.h"

class CFeedBack : public IEffect {
 public:
  CFeedBack();
  ~CFeedBack() override;
  CFeedBack(const CFeedBack&) = delete;
  CFeedBack& operator=(const CFeedBack&) = delete;

  // Builds the scratch target and the quads; 0 or E_FAIL.
  HRESULT Create(int scratchWidth, int scratchHeight);
  // The trail's fade; rewrites the alpha of the zoomed quad when bZoom,
  // else of the plain one.
  HRESULT SetDelay(float fDelay, bool bZoom);
  // Texture-coordinate inset of the zoomed trail per frame.
  HRESULT SetZoomStep(float fStep);
  // The render event's function: 0, or E_FAIL without an input picture.
  int Render(void* pParam = nullptr);

  void SetRenderTarget(qvcore::QVRenderTarget* pTarget) override { m_pRenderTarget = pTarget; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pRenderTarget; }
  void SetInput(IRenderable* pInput) override { m_pInput = pInput; }

  float GetDelay() const { return m_fDelay; }
  float GetZoomStep() const { return m_fZoomStep; }
  int GetScratch() const { return m_scratch; }

  unsigned char m_byZoom = 0;  // draw the zoomed trail quad

 private:
  HRESULT FillQuad(IDirect3DVertexBuffer9* pBuffer, const QVScreenVertex* pVertices, int line);

  int m_iScratchWidth = 512;
  int m_iScratchHeight = 512;
  float m_fDelay = 0.98f;
  float m_fZoomStep = 0.01f;
  IDirect3DVertexBuffer9* m_pCopyQuad = nullptr;
  IDirect3DVertexBuffer9* m_pTrailQuad = nullptr;
  IDirect3DVertexBuffer9* m_pScreenQuad = nullptr;
  IDirect3DVertexBuffer9* m_pZoomQuad = nullptr;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  qvcore::QVRenderTarget* m_pRenderTarget;
  int m_scratch = -1;
  IRenderable* m_pInput = nullptr;
};
