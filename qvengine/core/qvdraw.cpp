// Draw calls (which flush the state cache first), the calls passed straight to
// the device, and the frame bracket with its background colour.
#include <cstdio>

#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvcoreinternal.h"

using namespace qvcommon;

namespace qvcore {

namespace {

// Set only after BeginScene succeeds and cleared only after EndScene succeeds or by ResetFrame, so
// a failed BeginScene leaves the frame out of scene.
bool g_bInScene = false;
// ARGB: opaque blue until QVSetBackgroundColor is called.
D3DCOLOR g_BackgroundColor = 0xff0000ff;
// All zero until the first successful QVSetViewport.
QVViewport g_Viewport = {0, 0, 0, 0};

// The device's failure codes by their symbolic names, for the error log.
const char* ErrorName(HRESULT hr) {
  // Used for QVCreateVertexBuffer's log; codes not listed give "Unknown error".
  switch (hr) {
    case D3DERR_INVALIDCALL:
      return "D3DERR_INVALIDCALL";
    case D3DERR_OUTOFVIDEOMEMORY:
      return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_NOTAVAILABLE:
      return "D3DERR_NOTAVAILABLE";
    case E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    case E_INVALIDARG:
      return "E_INVALIDARG";
    case E_NOTIMPL:
      return "E_NOTIMPL";
    case E_FAIL:
      return "E_FAIL";
    default:
      return "Unknown error";
  }
}

// Device calls made without a device fail the way a failing device would.
HRESULT NoDevice() { return D3DERR_INVALIDCALL; }

// message must take a string then an int, in that order, as they are filled with "qvcore" and the
// given number; hr comes back unchanged.
HRESULT Checked(HRESULT hr, const char* message, int line) {
  if (FAILED(hr)) detail::SpecificError(message, "qvcore", line);
  return hr;
}

}  // namespace

namespace detail {

// Called from ReleaseAll, so after a shutdown or failed start no scene is open and the viewport
// reads as zero.
void ResetFrame() {
  g_bInScene = false;
  g_Viewport = {0, 0, 0, 0};
}

}  // namespace detail

// States set since the last draw are sent first, so the draw sees them; without a device the call
// fails with D3DERR_INVALIDCALL and sets the last error.
HRESULT QVDrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  QVUpdateStates();
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->DrawPrimitive(type, startVertex, primitiveCount) : NoDevice();
  return Checked(hr, "***QVCORE***: Call to DrawPrimitive failed! %s(%d)", 1333);
}

// The cache is told about the unbinding even when the draw failed or there is no device.
HRESULT QVDrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  QVUpdateStates();
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->DrawPrimitiveUP(type, primitiveCount, vertices, stride) : NoDevice();
  detail::ForgetStream0AndIndices();
  return Checked(hr, "***QVCORE***: Call to DrawPrimitiveUP failed! %s(%d)", 1345);
}

// The base vertex index is always 0; minIndex goes to MinVertexIndex, and negative ints turn into
// large unsigned values in the casts.
HRESULT QVDrawIndexedPrimitive(D3DPRIMITIVETYPE type, int minIndex, int vertexCount, int startIndex,
                               int primitiveCount) {
  QVUpdateStates();
  IDirect3DDevice9* device = Device();
  HRESULT hr = device
                   ? device->DrawIndexedPrimitive(type, 0, static_cast<UINT>(minIndex), static_cast<UINT>(vertexCount),
                                                  static_cast<UINT>(startIndex), static_cast<UINT>(primitiveCount))
                   : NoDevice();
  return Checked(hr, "***QVCORE***: Call to DrawIndexedPrimitive failed! %s(%d)", 1370);
}

HRESULT QVDrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, int minVertexIndex, int vertexCount, int primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) {
  QVUpdateStates();
  IDirect3DDevice9* device = Device();
  HRESULT hr =
      device ? device->DrawIndexedPrimitiveUP(type, static_cast<UINT>(minVertexIndex), static_cast<UINT>(vertexCount),
                                              static_cast<UINT>(primitiveCount), indices, indexFormat, vertices, stride)
             : NoDevice();
  detail::ForgetStream0AndIndices();
  return Checked(hr, "***QVCORE***: Call to DrawIndexedPrimitiveUP failed! %s(%d)", 1393);
}

// Goes around the render-state cache; a failure records the stage in the last error.
HRESULT QVSetTexture(int stage, IDirect3DTexture9* texture) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetTexture(static_cast<DWORD>(stage), texture) : NoDevice();
  if (FAILED(hr))
    detail::SpecificError("***QVCORE***: Could not set texture for stage %d...%s(%d)", stage, "qvcore", 717);
  return hr;
}

HRESULT QVSetLight(int index, const D3DLIGHT9& light) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetLight(static_cast<DWORD>(index), &light) : NoDevice();
  if (FAILED(hr)) detail::SpecificError("***QVCORE***: Could not set light at index %d...%s(%d)", index, "qvcore", 735);
  return hr;
}

// A null material is passed on to the device as it is.
HRESULT QVSetMaterial(const D3DMATERIAL9* material) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetMaterial(material) : NoDevice();
  if (FAILED(hr)) detail::SpecificError("%s", "***QVCORE***: Could not set material!!!");
  return hr;
}

HRESULT QVEnableLight(int index) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->LightEnable(static_cast<DWORD>(index), TRUE) : NoDevice();
  if (FAILED(hr))
    detail::SpecificError("***QVCORE***: Could not enable light at index %d...%s(%d)", index, "qvcore", 766);
  return hr;
}

HRESULT QVDisableLight(int index) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->LightEnable(static_cast<DWORD>(index), FALSE) : NoDevice();
  if (FAILED(hr))
    detail::SpecificError("***QVCORE***: Could not disable light at index %d...%s(%d)", index, "qvcore", 780);
  return hr;
}

HRESULT QVSetFVF(DWORD fvf) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetFVF(fvf) : NoDevice();
  return Checked(hr, "***QVCORE***: SetFVF(DWORD) failed! at %s(%d)", 860);
}

// Without a device nothing happens; QVGetTransform then leaves matrix as it was.
void QVSetTransform(int state, const D3DXMATRIX& matrix) {
  if (IDirect3DDevice9* device = Device()) device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &matrix);
}

void QVGetTransform(int state, D3DXMATRIX& matrix) {
  if (IDirect3DDevice9* device = Device()) device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &matrix);
}

// The depth range is always 0 to 1; negative values become large DWORDs in the casts.
HRESULT QVSetViewport(int x, int y, int width, int height) {
  D3DVIEWPORT9 vp{
      static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetViewport(&vp) : NoDevice();
  if (FAILED(hr)) {
    detail::SpecificError("***QVCORE***: Error setting new viewport with dimensions: %d %d %d %d at %s(%d)", x, y,
                          width, height, "qvcore", 988);
    return hr;
  }
  g_Viewport = {x, y, width, height};
  return hr;
}

const QVViewport& QVGetViewport() { return g_Viewport; }

// A failure writes only the code's name to the error log and leaves the last error as it was,
// unlike the index-buffer call below, which sets it through Checked.
IDirect3DVertexBuffer9* QVCreateVertexBuffer(int length, DWORD usage, DWORD fvf, D3DPOOL pool) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  IDirect3DDevice9* device = Device();
  HRESULT hr =
      device ? device->CreateVertexBuffer(static_cast<UINT>(length), usage, fvf, pool, &buffer, nullptr) : NoDevice();
  if (FAILED(hr)) {
    QVErrorLog("%s", ErrorName(hr));
    return nullptr;
  }
  return buffer;
}

IDirect3DIndexBuffer9* QVCreateIndexBuffer(int length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  IDirect3DIndexBuffer9* buffer = nullptr;
  IDirect3DDevice9* device = Device();
  HRESULT hr =
      device ? device->CreateIndexBuffer(static_cast<UINT>(length), usage, format, pool, &buffer, nullptr) : NoDevice();
  if (FAILED(Checked(hr, "***QVCORE***: Error at creating vertex buffer at %s(%d)", 654))) return nullptr;
  return buffer;
}

// Any result other than S_OK counts as a failure, and a texture handed back with such a result is
// released.
IDirect3DTexture9* QVCreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  IDirect3DTexture9* texture = nullptr;
  IDirect3DDevice9* device = Device();
  HRESULT hr =
      device ? device->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr) : NoDevice();
  if (hr != S_OK) {
    detail::SpecificError("%s", "***QVCORE***: Texture creation failed...");
    if (texture) texture->Release();
    return nullptr;
  }
  return texture;
}

// Without a device or on failure this logs and returns null; the last error is untouched.
IDirect3DVertexShader9* QVCreateVertexShader(const DWORD* function) {
  IDirect3DVertexShader9* shader = nullptr;
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->CreateVertexShader(function, &shader) : NoDevice();
  if (FAILED(hr)) {
    QVErrorLog("***QVCORE***: Could not create vertex shader...");
    return nullptr;
  }
  return shader;
}

HRESULT QVSetVertexShader(IDirect3DVertexShader9* shader) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetVertexShader(shader) : NoDevice();
  if (FAILED(hr)) QVErrorLog("***QVCORE***: Could not set vertex shader...");
  return hr;
}

// Failures of this and the two setters below go to the error log only, not to the last error.
HRESULT QVSetVSConstantBool(DWORD startRegister, const BOOL* data, DWORD count) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetVertexShaderConstantB(startRegister, data, count) : NoDevice();
  if (FAILED(hr)) QVErrorLog("***QVCORE***: Could not set vertex shader constant (boolean)");
  return hr;
}

HRESULT QVSetVSConstantInt(DWORD startRegister, const int* data, DWORD count) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetVertexShaderConstantI(startRegister, data, count) : NoDevice();
  if (FAILED(hr)) QVErrorLog("***QVCORE***: Could not set vertex shader constant (int)");
  return hr;
}

HRESULT QVSetVSConstantFloat(DWORD startRegister, const float* data, DWORD count) {
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->SetVertexShaderConstantF(startRegister, data, count) : NoDevice();
  if (FAILED(hr)) QVErrorLog("***QVCORE***: Could not set vertex shader constant (float)");
  return hr;
}

void QVCreatePixelShader() {}
void QVSetPixelShader() {}

// Flags for buffers the current target lacks are dropped: a target with depth but no stencil turns
// TARGET | ZBUFFER | STENCIL into TARGET | ZBUFFER, and with no target only TARGET and any other
// flags remain. No rectangles are passed, so the whole viewport is cleared.
void QVClear(int flags, int colour, float z, int stencil) {
  const QVRenderTarget* target = detail::g_pCurrentTarget;
  if (!target || !target->bZBuffer) flags &= ~D3DCLEAR_ZBUFFER;
  if (!target || !target->bStencil) flags &= ~D3DCLEAR_STENCIL;
  IDirect3DDevice9* device = Device();
  HRESULT hr = device ? device->Clear(0, nullptr, static_cast<DWORD>(flags), static_cast<D3DCOLOR>(colour), z,
                                      static_cast<DWORD>(stencil))
                      : NoDevice();
  Checked(hr, "***QVCORE***: Couldn't clear rendertarget %s(%d)!!", 1315);
}

// A second call inside a scene is logged and ignored; the depth buffer is cleared to 1 only when
// the current target has one, and the stencil is left alone.
void QVBeginRender(bool clear) {
  if (g_bInScene) {
    QVErrorLog("Tried to call QVBeginRender while in scene!");
    return;
  }
  IDirect3DDevice9* device = Device();
  if (!device || FAILED(device->BeginScene())) {
    detail::SpecificError("%s", "***QVCORE***: IDirect3DDevice9::BeginScene has failed!");
    return;
  }
  g_bInScene = true;
  if (!clear) return;
  const QVRenderTarget* target = detail::g_pCurrentTarget;
  int flags = D3DCLEAR_TARGET | (target && target->bZBuffer ? D3DCLEAR_ZBUFFER : 0);
  QVClear(flags, static_cast<int>(g_BackgroundColor), 1.0f, 0);
}

// Present runs only after a successful EndScene, and the in-scene flag is already false by then,
// so a failed Present still leaves the frame closed.
void QVEndRender(bool present) {
  if (!g_bInScene) {
    QVErrorLog("Tried to end scene while not in scene! %s(%d)", "qvcore", 1270);
    return;
  }
  IDirect3DDevice9* device = Device();
  if (!device || FAILED(device->EndScene())) {
    detail::SpecificError("***QVCORE***: Call to IDirect3DDevice9::EndScene failed! %s(%d)", "qvcore", 1277);
    return;
  }
  g_bInScene = false;
  if (present && FAILED(device->Present(nullptr, nullptr, nullptr, nullptr)))
    detail::SpecificError("***QVCORE***: Call to IDirect3DDevice9::Present failed! %s(%d)", "qvcore", 1286);
}

// D3DCOLOR_ARGB keeps the low 8 bits of each part; e.g. (255, 128, 0, 255) gives 0xFFFF8000.
void QVSetBackgroundColor(int red, int green, int blue, int alpha) {
  g_BackgroundColor = D3DCOLOR_ARGB(alpha, red, green, blue);
}

D3DCOLOR QVGetBackgroundColor() { return g_BackgroundColor; }

// True from a successful QVBeginRender until a successful QVEndRender or a shutdown.
bool QVIsInScene() { return g_bInScene; }

}  // namespace qvcore
