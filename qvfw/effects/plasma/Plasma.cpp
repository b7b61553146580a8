// The plasma effect: building its layers, moving them every frame and drawing them.
#include "qvfw/effects/plasma/Plasma.h"

#include <cstdio>
#include <stdexcept>

#include "platform/d3dx9tex/d3dx9tex.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"
#include "qvfw/effects/common/DemoTime.h"

using namespace qvcore;
using namespace qvcommon;

namespace {

constexpr DWORD kPlasmaFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

}  // namespace

// No layers exist until Init; the target defaults to the back buffer.
CPlasma::CPlasma() : m_pRenderTarget(BackBuffer()) {}

CPlasma::~CPlasma() { ReleaseLayers(); }

// Also runs on an object with no layers, where it only zeroes the counts; Init calls it first, so
// every rebuild starts empty.
void CPlasma::ReleaseLayers() {
  for (_sPlasmaLayer& layer : m_vLayers) {
    if (layer.pVertexBuffer) layer.pVertexBuffer->Release();
    if (layer.pTexture) layer.pTexture->Release();
  }
  m_vLayers.clear();
  m_vStates.clear();
  if (m_pIndexBuffer) m_pIndexBuffer->Release();
  m_pIndexBuffer = nullptr;
  m_iLayerCount = m_iVertexCount = m_iIndexCount = m_iTextureCount = m_iCols = m_iRows = 0;
}

void CPlasma::Init(int layerCount) {
  ReleaseLayers();
  const int width = Width(), height = Height();
  // Vertices are indexed by 16-bit values, so a grid above 65536 vertices cannot be drawn with one
  // index buffer; a rejected request leaves the object empty, because the old layers are already
  // gone.
  if (layerCount < 0 || layerCount > kMaxLayers || QVPlasmaVertexCount(width, height) > 65536) {
    QVErrorLog("CPlasma::Init: cannot build %d layers over %d x %d pixels.", layerCount, width, height);
    return;
  }
  QVSetPlasmaScreenSize(width, height);
  m_iLayerCount = layerCount;
  m_iCols = QVPlasmaCols(width);
  m_iRows = QVPlasmaRows(height);
  m_iVertexCount = QVPlasmaVertexCount(width, height);
  m_vLayers.assign(layerCount, _sPlasmaLayer{nullptr, nullptr});
  // Every layer starts with function 0 and no locked vertex pointer, then takes its amplitude and
  // frequency from the defaults.
  m_vStates.assign(layerCount, QVPlasmaLayerState{nullptr, QVGetPlasmaFunction(0), 0.0f, 0.0f});

  std::vector<QVPlasmaLayerDefaults> defaults(layerCount);
  QVPlasmaGetLayerDefaults(defaults.data(), layerCount);
  const UINT bytes = static_cast<UINT>(m_iVertexCount * sizeof(QVPlasmaVertex));
  for (int i = 0; i < layerCount; ++i) {
    m_vStates[i].fAmplitude = defaults[i].fAmplitude;
    m_vStates[i].fFrequency = defaults[i].fFrequency;
    IDirect3DVertexBuffer9* vb = QVCreateVertexBuffer(bytes, 0, kPlasmaFVF, D3DPOOL_MANAGED);
    m_vLayers[i].pVertexBuffer = vb;
    void* data = nullptr;
    // A throw here leaves the buffers made so far in m_vLayers, with the layer count already set;
    // ReleaseLayers or the destructor releases them later.
    if (!vb || FAILED(vb->Lock(0, 0, &data, 0))) throw std::runtime_error("Couldn't create vertex buffer for CPlasma!");
    QVPlasmaFillLayer(static_cast<QVPlasmaVertex*>(data), width, height, QVPlasmaLayerColor(defaults[i].fAlpha));
    vb->Unlock();
  }

  // Each grid cell takes two triangles, which is six indices of two bytes each.
  const int indexCount = m_iCols * m_iRows * 6;
  m_pIndexBuffer = QVCreateIndexBuffer(indexCount * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
  void* data = nullptr;
  // An empty grid has no indices, so the lock and the fill are skipped.
  if (!m_pIndexBuffer || (indexCount > 0 && FAILED(m_pIndexBuffer->Lock(0, 0, &data, 0))))
    throw std::runtime_error("Could not lock index buffer (CPlasma::Init(int))");
  if (indexCount > 0) {
    QVPlasmaFillIndices(static_cast<uint16_t*>(data), m_iCols, m_iRows);
    m_pIndexBuffer->Unlock();
  }
  // The index count is stored only after the buffer is filled, so a throw above leaves it at 0,
  // and Render then draws no triangles.
  m_iIndexCount = indexCount;
}

bool CPlasma::CheckLayer(int layer, const char* what) const {
  if (layer >= 0 && layer < m_iLayerCount) return true;
  // With no layers the highest index reported is -1.
  QVErrorLog("Tried to set %s of layer %d, but layer %d is the highest!!! Leaving function...", what, layer,
             m_iLayerCount - 1);
  return false;
}

void CPlasma::SetAmplitude(int layer, float amplitude) {
  if (CheckLayer(layer, "amplitude")) m_vStates[layer].fAmplitude = amplitude;
}

void CPlasma::SetFrequency(int layer, float frequency) {
  if (CheckLayer(layer, "frequency")) m_vStates[layer].fFrequency = frequency;
}

float CPlasma::GetAmplitude(int layer) const {
  // An index out of range gives -1, which cannot be told apart from a stored -1.
  return layer >= 0 && layer < m_iLayerCount ? m_vStates[layer].fAmplitude : -1.0f;
}

float CPlasma::GetFrequency(int layer) const {
  return layer >= 0 && layer < m_iLayerCount ? m_vStates[layer].fFrequency : -1.0f;
}

void CPlasma::SetFunction(int layer, int function) {
  if (!CheckLayer(layer, "function")) return;
  QVPlasmaFunction pfn = QVGetPlasmaFunction(function);
  // An unknown number keeps the layer's current function.
  if (!pfn) {
    QVErrorLog(
        "Tried to set unknown function for layer %d. Function # was %d.\nPlease refer to qvplasmafunctions "
        "for possible #'s...",
        layer, function);
    return;
  }
  m_vStates[layer].pfnFunction = pfn;
}

void CPlasma::SetTexture(int layer, const char* fileName) {
  if (!CheckLayer(layer, "texture")) return;
  _sPlasmaLayer& l = m_vLayers[layer];
  // The old texture is released before the new file is read, so a failed load leaves the layer
  // with no texture and the counter already lowered.
  if (l.pTexture) {
    l.pTexture->Release();
    l.pTexture = nullptr;
    --m_iTextureCount;
  }
  CMemBlock* block = QVLoadFile(fileName, true);
  if (!block) {
    throw std::runtime_error(QVLastErrorText());
  }
  IDirect3DTexture9* texture = nullptr;
  const HRESULT hr = D3DXCreateTextureFromFileInMemory(Device(), block->GetPtr(), block->GetSize(), &texture);
  // The file's memory is closed before the result is checked, on success and on failure alike.
  block->Close();
  // The picture decoder sets no last error: its result is the whole reason.
  if (FAILED(hr) || !texture) {
    char acWhy[QV_ADDITIONAL_INFO_SIZE + 64];
    // snprintf cuts a long message to fit the buffer.
    std::snprintf(acWhy, sizeof(acWhy), "CPlasma: the texture '%s' could not be loaded: %s", fileName,
                  hr == E_OUTOFMEMORY ? "not enough memory" : "it is no picture of a known format, or it is damaged");
    throw std::runtime_error(acWhy);
  }
  l.pTexture = texture;
  ++m_iTextureCount;
}

IDirect3DVertexBuffer9* CPlasma::GetVertexBuffer(int layer) const {
  return layer >= 0 && layer < m_iLayerCount ? m_vLayers[layer].pVertexBuffer : nullptr;
}

void CPlasma::Update() {
  // Render has just switched blending off; with an input it is switched back on here, so layer 0
  // blends too, while without an input layer 0 draws opaque.
  if (m_pInput) QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  int locked = 0;
  // Every layer is locked before the displacement, which works on all layers at once through the
  // states' vertex pointers; those pointers are valid only until the unlocks below.
  for (; locked < m_iLayerCount; ++locked) {
    void* data = nullptr;
    if (FAILED(m_vLayers[locked].pVertexBuffer->Lock(0, 0, &data, 0))) break;
    m_vStates[locked].pVertices = static_cast<QVPlasmaVertex*>(data);
  }
  // If a lock fails, the layers already locked are unlocked before the throw.
  if (locked < m_iLayerCount) {
    for (int i = 0; i < locked; ++i) m_vLayers[i].pVertexBuffer->Unlock();
    throw std::runtime_error("Coudln't lock vertex buffer (CPlasma::Update(void))");
  }
  // Demo time goes in as seconds: 2500 ms gives 2.5.
  const float t = static_cast<float>(g_iDemoTime) * 0.001f;
  QVPlasmaDisplace(m_vStates.data(), m_iLayerCount, Width(), Height(), t);
  for (int i = 0; i < m_iLayerCount; ++i) m_vLayers[i].pVertexBuffer->Unlock();
}

IDirect3DTexture9* CPlasma::InputTexture() {
  // Callers check m_pInput before calling; a target without a texture gives null.
  QVRenderTarget* target = m_pInput->GetRenderTarget();
  return target ? target->pTexture : nullptr;
}

int CPlasma::Render(void*) {
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  try {
    Update();
  } catch (const std::exception& e) {
    // Nothing up the render path catches: log it and skip this frame.
    QVErrorLog("%s", e.what());
    // Render returns 0 whether or not the frame was drawn.
    return 0;
  }
  QVSetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  QVSetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  QVSetTextureState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  QVSetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  QVSetRenderState(D3DRS_ZENABLE, FALSE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  QVSetFVF(kPlasmaFVF);
  QVSetRenderTarget(m_pRenderTarget, true);

  // Three indices make one triangle; every layer shares the one index buffer and draws the whole
  // grid.
  const int primitives = m_iIndexCount / 3;
  for (int i = 0; i < m_iLayerCount; ++i) {
    // From layer 1 onward blending is always on, so later layers lay their texture alpha over the
    // earlier ones.
    if (i == 1) QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With an input every layer samples the input's picture; otherwise each layer uses its own
    // texture, which is null if SetTexture was never called for it.
    QVSetTexture(0, m_pInput ? InputTexture() : m_vLayers[i].pTexture);
    QVSetVertexBuffer(0, m_vLayers[i].pVertexBuffer, sizeof(QVPlasmaVertex));
    QVSetIndexBuffer(m_pIndexBuffer, 0);
    QVDrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_iVertexCount, 0, primitives);
  }

  // Afterwards depth, blending and wrap addressing go back to these values.
  QVSetRenderState(D3DRS_ZENABLE, TRUE);
  QVSetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  QVSetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  QVSetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  qvengine::g_pTextureManager->ResetStage(0);
  return 0;
}
