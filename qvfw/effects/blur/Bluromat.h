// The radial blur: the input's picture drawn several times over the render
// target, each pass a little enlarged about the centre and fainter, blended
// over the passes before it; in both directions, vertically or horizontally.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "qvengine/core/Renderable.h"
#include "qvfw/effects/common/EffectVertex.h"

class CBluromat : public IEffect {
 public:
  CBluromat();
  ~CBluromat() override;
  CBluromat(const CBluromat&) = delete;
  CBluromat& operator=(const CBluromat&) = delete;

  void SetBlurMode(int mode, float times, float step);
  // The render event's function: 0, or -1 without input.
  int Render(void* pParam = nullptr);

  void SetRenderTarget(qvcore::QVRenderTarget* pTarget) override { m_pRenderTarget = pTarget; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pRenderTarget; }
  void SetInput(IRenderable* pInput) override { m_pInput = pInput; }

  int m_iMode = 0;         // 0 both directions, 1 vertical, 2 horizontal; others draw nothing
  float m_fTimes = 10.0f;  // alpha falls by 240 / times per pass
  float m_fStep = 0.01f;   // texture-coordinate inset per pass

 private:
  HRESULT Build();

  qvcore::QVRenderTarget* m_pRenderTarget;
  qvcore::QVRenderTarget* m_pInputTarget = nullptr;
  IRenderable* m_pInput = nullptr;
  QVScreenVertex m_Vertices[4];
  uint16_t m_Indices[6] = {0, 1, 2, 0, 2, 3};
  float m_fCorners[8];
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
};
