// The plasma: a grid of pre-transformed vertices over the screen whose
// texture coordinates flow by displacement functions every frame, in stacked
// layers, the first opaque and the others blended over it.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "qvengine/core/Renderable.h"
#include "qvfw/effects/plasma/PlasmaGrid.h"

class CPlasma : public IEffect {
 public:
  // Init refuses more layers than this (each has a vertex buffer of its own).
  static constexpr int kMaxLayers = 256;

  CPlasma();
  ~CPlasma() override;
  CPlasma(const CPlasma&) = delete;
  CPlasma& operator=(const CPlasma&) = delete;

  // Builds (or rebuilds) layerCount layers with their default fades,
  // functions, amplitudes and frequencies. Throws std::runtime_error when a
  // buffer cannot be locked.
  void Init(int layerCount);

  // Setters of one layer; a layer number out of range is logged and changes nothing.
  void SetAmplitude(int layer, float amplitude);
  void SetFrequency(int layer, float frequency);
  void SetFunction(int layer, int function);
  // Loads the layer's own texture; throws std::runtime_error with the reason.
  void SetTexture(int layer, const char* fileName);

  // The layer's current values; -1 for a layer out of range.
  float GetAmplitude(int layer) const;
  float GetFrequency(int layer) const;

  // Moves every layer's texture coordinates to the current demo time. Throws
  // std::runtime_error when a vertex buffer cannot be locked.
  void Update();
  // Draws every layer into the render target; the render event's function.
  int Render(void* pParam = nullptr);

  void SetRenderTarget(qvcore::QVRenderTarget* pTarget) override { m_pRenderTarget = pTarget; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pRenderTarget; }
  void SetInput(IRenderable* pInput) override { m_pInput = pInput; }

  int GetLayerCount() const { return m_iLayerCount; }
  int GetVertexCount() const { return m_iVertexCount; }
  int GetIndexCount() const { return m_iIndexCount; }
  int GetTextureCount() const { return m_iTextureCount; }
  // The layer's vertex buffer (tests read the grid back from it).
  IDirect3DVertexBuffer9* GetVertexBuffer(int layer) const;

 private:
  struct _sPlasmaLayer {
    IDirect3DTexture9* pTexture;
    IDirect3DVertexBuffer9* pVertexBuffer;
  };

  void ReleaseLayers();
  bool CheckLayer(int layer, const char* what) const;
  IDirect3DTexture9* InputTexture();

  qvcore::QVRenderTarget* m_pRenderTarget;
  IRenderable* m_pInput = nullptr;
  IDirect3DIndexBuffer9* m_pIndexBuffer = nullptr;
  std::vector<_sPlasmaLayer> m_vLayers;
  // What the per-frame displacement needs of each layer; the vertex pointers
  // are valid while the buffers are locked.
  std::vector<QVPlasmaLayerState> m_vStates;
  int m_iLayerCount = 0;
  int m_iVertexCount = 0;
  int m_iIndexCount = 0;
  int m_iTextureCount = 0;
  int m_iCols = 0;
  int m_iRows = 0;
};
