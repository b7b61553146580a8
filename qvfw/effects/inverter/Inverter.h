// The colour inverter: draws its input's picture over the render target as
// (1 - t * c) * c per channel, texel t and tint c; a white tint gives the
// plain negative.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "qvengine/core/Renderable.h"
#include "qvfw/effects/common/EffectVertex.h"

class CInverter : public IEffect {
 public:
  CInverter();
  ~CInverter() override;
  CInverter(const CInverter&) = delete;
  CInverter& operator=(const CInverter&) = delete;

  // Stores the tint and writes it into the quad's vertices.
  void SetColor(BYTE red, BYTE green, BYTE blue);
  BYTE GetRed() const { return m_byRed; }
  BYTE GetGreen() const { return m_byGreen; }
  BYTE GetBlue() const { return m_byBlue; }

  // The render event's function.
  int Render(void* pParam = nullptr);

  void SetRenderTarget(qvcore::QVRenderTarget* pTarget) override { m_pRenderTarget = pTarget; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pRenderTarget; }
  void SetInput(IRenderable* pInput) override { m_pInput = pInput; }

 private:
  qvcore::QVRenderTarget* m_pRenderTarget;
  IRenderable* m_pInput = nullptr;
  IDirect3DVertexBuffer9* m_pVertexBuffer = nullptr;
  BYTE m_byRed = 255, m_byGreen = 255, m_byBlue = 255;
};
