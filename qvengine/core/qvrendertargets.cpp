// The render-target table: 50 slots, slot 0 the back buffer, the rest created
// targets; switching between them, also in the middle of a frame, and copies
// between surfaces.
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvcoreinternal.h"

using namespace qvcommon;

namespace qvcore {

namespace detail {

// Slot 0 is never filled by QVCreateRenderTarget, which searches from 1. QVGetRenderTargetCount
// and QVDestroyRenderTarget(int) also skip slot 0.
QVRenderTarget* g_pRenderTargets[QV_MAX_RENDERTARGETS] = {};
QVRenderTarget* g_pCurrentTarget = nullptr;

void DestroyAllRenderTargets() {
  for (QVRenderTarget*& slot : g_pRenderTargets) {
    QVRenderTarget* target = slot;
    // The slot is emptied before the record is destroyed. QVDestroyRenderTarget would clear it
    // anyway, so the order only saves a second match.
    slot = nullptr;
    if (target) QVDestroyRenderTarget(target);
  }
  g_pCurrentTarget = nullptr;
}

}  // namespace detail

namespace {

using detail::g_pCurrentTarget;
using detail::g_pRenderTargets;

bool ValidId(int id) { return id >= 0 && id < QV_MAX_RENDERTARGETS; }

}  // namespace

// Returns the slot id, from 1 upward, on success. If a device call fails it returns E_FAIL, a
// negative value that ValidId rejects. If every slot is taken it returns QV_MAX_RENDERTARGETS,
// which ValidId also rejects. A texture target is drawn into through its level 0 surface.
int QVCreateRenderTarget(int width, int height, bool zBuffer, bool texture) {
  auto* target = new QVRenderTarget{};
  target->iWidth = width;
  target->iHeight = height;
  IDirect3DDevice9* device = Device();
  UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
  // Starts as a failure code, so having no device takes the error path below.
  HRESULT hr = D3DERR_INVALIDCALL;
  if (texture) {
    if (device)
      hr = device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target->pTexture,
                                 nullptr);
  } else if (device) {
    hr = device->CreateRenderTarget(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target->pSurface, nullptr);
  }
  if (FAILED(hr)) {
    detail::SpecificError("***QVCORE***: Creating rendertarget of width %d and height %d failed at %s(%d)", width,
                          height, "qvcore", texture ? 1113 : 1125);
    QVDestroyRenderTarget(target);
    return E_FAIL;
  }
  if (zBuffer) {
    if (FAILED(device->CreateDepthStencilSurface(w, h, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &target->pZBuffer,
                                                 nullptr))) {
      detail::SpecificError(
          "***QVCORE***: Creating zbuffer for rendertarget of width %d and height %d failed at %s(%d)", width, height,
          "qvcore", 1136);
      // The pointer is cleared so that QVDestroyRenderTarget releases no z-buffer, even though
      // bZBuffer is still false at this point.
      target->pZBuffer = nullptr;
      QVDestroyRenderTarget(target);
      return E_FAIL;
    }
    target->bZBuffer = true;
  }

  int id = QV_MAX_RENDERTARGETS;
  for (int i = 1; i < QV_MAX_RENDERTARGETS; ++i) {
    if (!g_pRenderTargets[i]) {
      id = i;
      break;
    }
  }
  // Without a free slot the id is one the table rejects; the record is not
  // kept, so its surfaces go back at once.
  if (id < QV_MAX_RENDERTARGETS)
    g_pRenderTargets[id] = target;
  else
    QVDestroyRenderTarget(target);
  QVDebugLog("Created rendertarget with id %d", id);
  return id;
}

// An invalid id is logged. A valid id whose slot is empty is ignored without an error.
void QVSetRenderTarget(int id, bool clear) {
  if (!ValidId(id)) {
    detail::SpecificError("***QVCORE***: Render target index invalid! %s(%d)", "qvcore", 1013);
    return;
  }
  if (g_pRenderTargets[id]) QVSetRenderTarget(g_pRenderTargets[id], clear);
}

void QVSetRenderTarget(QVRenderTarget* target, bool clear) {
  // Switching to the target already current does nothing, so the scene is not ended and reopened.
  if (!target || target == g_pCurrentTarget) return;
  IDirect3DDevice9* device = Device();
  if (!device) return;
  // The switch is made outside a scene. If a scene is open, it is ended here and reopened below.
  bool reopen = QVIsInScene();
  if (reopen) QVEndRender(false);

  IDirect3DSurface9* surface = target->pSurface;
  bool levelTaken = false;
  // GetSurfaceLevel adds a reference to the surface, which is released right after
  // SetRenderTarget. The device keeps its own reference while the surface is the target.
  if (target->pTexture) {
    if (FAILED(target->pTexture->GetSurfaceLevel(0, &surface))) surface = nullptr;
    levelTaken = surface != nullptr;
  }
  HRESULT hr = surface ? device->SetRenderTarget(0, surface) : D3DERR_INVALIDCALL;
  if (levelTaken) surface->Release();
  if (FAILED(hr)) {
    detail::SpecificError("***QVCORE***: Setting Render target failed! %s(%d)", "qvcore", 1051);
    return;
  }
  if (target->bZBuffer && FAILED(device->SetDepthStencilSurface(target->pZBuffer))) {
    detail::SpecificError("***QVCORE***: Setting Depth-stencil for Render target failed! %s(%d)", "qvcore", 1062);
    return;
  }
  // This only goes into the state cache and reaches the device at the next QVUpdateStates.
  QVSetRenderState(D3DRS_ZENABLE, target->bZBuffer ? D3DZB_TRUE : D3DZB_FALSE);
  // The target is recorded as current only once the device accepted both the surface and the depth
  // buffer.
  g_pCurrentTarget = target;

  if (!reopen) return;
  QVBeginRender(true);
  // The clear covers both colour and depth, using the background colour and a depth of 1.0.
  if (clear) QVClear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, static_cast<int>(QVGetBackgroundColor()), 1.0f, 0);
}

QVRenderTarget* QVGetRenderTarget(int id) {
  if (!ValidId(id)) {
    detail::SpecificError("***QVCORE***: Render target index invalid! %s(%d)", "qvcore", 1199);
    return nullptr;
  }
  return g_pRenderTargets[id];
}

QVRenderTarget* QVGetCurrentRenderTarget() { return g_pCurrentTarget; }

// Besides releasing the target, clears every table slot and the current pointer that refer to it,
// so neither is left pointing at freed memory.
void QVDestroyRenderTarget(QVRenderTarget* target) {
  if (!target) return;
  // A record still in the table leaves its slot empty, and the device is no
  // longer said to render into it.
  for (QVRenderTarget*& slot : g_pRenderTargets)
    if (slot == target) slot = nullptr;
  if (g_pCurrentTarget == target) g_pCurrentTarget = nullptr;
  if (target->bZBuffer && target->pZBuffer) target->pZBuffer->Release();
  target->bZBuffer = false;
  if (target->pSurface) target->pSurface->Release();
  if (target->pTexture) target->pTexture->Release();
  delete target;
}

// Id 0 and out-of-range ids do nothing, so the back buffer slot cannot be destroyed through this
// call.
void QVDestroyRenderTarget(int id) {
  if (id >= 1 && id < QV_MAX_RENDERTARGETS) QVDestroyRenderTarget(g_pRenderTargets[id]);
}

int QVGetRenderTargetCount() {
  int count = 0;
  for (int i = 1; i < QV_MAX_RENDERTARGETS; ++i) count += g_pRenderTargets[i] ? 1 : 0;
  return count;
}

// The caller owns the returned surface and must Release it. The function returns null after
// logging when there is no device or creation fails.
IDirect3DSurface9* QVCreateImageSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool) {
  IDirect3DSurface9* surface = nullptr;
  IDirect3DDevice9* device = Device();
  if (!device || FAILED(device->CreateOffscreenPlainSurface(width, height, format, pool, &surface, nullptr))) {
    detail::SpecificError("%s", "***QVCORE***: Couldn't create image surface...");
    return nullptr;
  }
  return surface;
}

// This uses the device's UpdateSurface, which Direct3D 9 allows only from a system-memory source
// to a default-pool destination. The HRESULT is passed back after any failure is logged.
HRESULT QVCopySurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                      const POINT* destinationPoint) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->UpdateSurface(source, sourceRect, destination, destinationPoint) : D3DERR_INVALIDCALL;
  if (FAILED(hr)) detail::SpecificError("%s", "***QVCORE***: Blitting surfaces failed...");
  return hr;
}

}  // namespace qvcore
