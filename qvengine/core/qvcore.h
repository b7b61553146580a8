// The engine's wrapper around the one Direct3D 9 device: start-up and shutdown,
// the render-state cache with the draw calls that flush it, the frame bracket
// and the table of render targets.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dxmath/d3dx9math.h"

namespace qvcore {

// A surface the device can render into: the back buffer (slot 0) or a target
// created by QVCreateRenderTarget. Callers read the fields directly.
struct QVRenderTarget {
  IDirect3DSurface9* pSurface;  // colour surface; null for a texture target
  IDirect3DSurface9* pZBuffer;  // depth-stencil surface when bZBuffer
  IDirect3DTexture9* pTexture;  // texture target: its level 0 is the colour surface
  int iWidth;
  int iHeight;
  bool bZBuffer;
  bool bStencil;
};

// The last viewport set successfully.
struct QVViewport {
  int x;
  int y;
  int width;
  int height;
};

const int QV_MAX_RENDERTARGETS = 50;

// --- Start-up and shutdown --------------------------------------------------

// Creates the device for the window; 0, or E_FAIL with the reason in the last
// error or the error log. A failure leaves nothing behind, so it may be tried
// again.
int QVInitCore(HWND hWnd, int width, int height, bool fullScreen);
// Releases every render target, the device and the Direct3D object.
void QVShutdownCore();
// The first depth-stencil format the adapter offers for the bit counts.
bool FindDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, D3DFORMAT* result,
                            DWORD depthBits, DWORD stencilBits);

IDirect3DDevice9* Device();
int Width();
int Height();
const D3DCAPS9& DeviceCaps();
QVRenderTarget* BackBuffer();
// 0 software, 1 mixed, 2 hardware; -1 while no device was made.
int QVVertexProcessingMode();

// --- Render-state cache -----------------------------------------------------

// Set calls only write the desired value; the draw calls below send what
// differs from what the device already has.
void QVSetRenderState(D3DRENDERSTATETYPE state, DWORD value);
void QVSetTextureState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
inline void QVSetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  QVSetTextureState(stage, type, value);
}
// The same, for a state that must reach the device whatever was drawn before.
// The stage copies start at 0 and the device at its own defaults (TEXTURE for
// argument 1, CURRENT for argument 2), so a plain set of 0 (DIFFUSE) is not
// sent until the cache has held another value for it; this one sends a 0 at
// the next update all the same.
void QVSetTextureStateSent(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
void QVSetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
int QVSetVertexBuffer(int stream, IDirect3DVertexBuffer9* buffer, int stride);
int QVSetIndexBuffer(IDirect3DIndexBuffer9* buffer, int ignored);
// Sends the differences; callers that draw through the device directly call it first.
void QVUpdateStates();
// Forgets what the device has, so that every render state set afterwards is sent.
void QVInitStates();
// The engine's default states, sent at once.
void QVSetDefaultStates();

// --- Draw calls: each sends the cached states first -------------------------

HRESULT QVDrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
HRESULT QVDrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
HRESULT QVDrawIndexedPrimitive(D3DPRIMITIVETYPE type, int minIndex, int vertexCount, int startIndex,
                               int primitiveCount);
HRESULT QVDrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, int minVertexIndex, int vertexCount, int primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);

// --- Calls passed straight to the device ------------------------------------

HRESULT QVSetTexture(int stage, IDirect3DTexture9* texture);
HRESULT QVSetLight(int index, const D3DLIGHT9& light);
HRESULT QVSetMaterial(const D3DMATERIAL9* material);
HRESULT QVEnableLight(int index);
HRESULT QVDisableLight(int index);
HRESULT QVSetFVF(DWORD fvf);
void QVSetTransform(int state, const D3DXMATRIX& matrix);
void QVGetTransform(int state, D3DXMATRIX& matrix);
HRESULT QVSetViewport(int x, int y, int width, int height);
const QVViewport& QVGetViewport();
IDirect3DVertexBuffer9* QVCreateVertexBuffer(int length, DWORD usage, DWORD fvf, D3DPOOL pool);
IDirect3DIndexBuffer9* QVCreateIndexBuffer(int length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
IDirect3DTexture9* QVCreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
IDirect3DVertexShader9* QVCreateVertexShader(const DWORD* function);
HRESULT QVSetVertexShader(IDirect3DVertexShader9* shader);
HRESULT QVSetVSConstantBool(DWORD startRegister, const BOOL* data, DWORD count);
HRESULT QVSetVSConstantInt(DWORD startRegister, const int* data, DWORD count);
HRESULT QVSetVSConstantFloat(DWORD startRegister, const float* data, DWORD count);
// Pixel shaders are not used; these take nothing and do nothing.
void QVCreatePixelShader();
void QVSetPixelShader();

// --- Frame bracket ----------------------------------------------------------

// Begins the scene, clearing the current target to the background colour.
void QVBeginRender(bool clear);
void QVEndRender(bool present);
// Clears the current viewport; depth and stencil flags are dropped where the
// current target has none.
void QVClear(int flags, int colour, float z, int stencil);
// Each 0 to 255.
void QVSetBackgroundColor(int red, int green, int blue, int alpha);
D3DCOLOR QVGetBackgroundColor();
bool QVIsInScene();

// --- Render targets ---------------------------------------------------------

// The id of the new target (1 to 49), 50 when every slot is taken, or E_FAIL.
int QVCreateRenderTarget(int width, int height, bool zBuffer, bool texture);
// Switches the device to a target; inside a scene the target is cleared.
void QVSetRenderTarget(int id, bool clear);
void QVSetRenderTarget(QVRenderTarget* target, bool clear);
// The record in the slot, or null (empty slot, or invalid id with the last error).
QVRenderTarget* QVGetRenderTarget(int id);
QVRenderTarget* QVGetCurrentRenderTarget();
// Releases a record's surfaces and texture and frees it.
void QVDestroyRenderTarget(QVRenderTarget* target);
// Releases the target in a slot (1 to 49) and leaves the slot empty, so that
// an owner that goes away gives its slot back; other ids do nothing.
void QVDestroyRenderTarget(int id);
// Created targets in the table (slots 1 to 49 in use).
int QVGetRenderTargetCount();
IDirect3DSurface9* QVCreateImageSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool);
// Copies a rectangle of a system-memory surface onto a device surface.
HRESULT QVCopySurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                      const POINT* destinationPoint);

}  // namespace qvcore
