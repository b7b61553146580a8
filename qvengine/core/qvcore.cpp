// Device start-up and shutdown: creates the one device for the player's window,
// keeps the facts the engine asks for, and releases everything at the end.
#include "qvengine/core/qvcore.h"

#include <cstdarg>
#include <cstdio>

#include "platform/window/WindowGL.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcoreinternal.h"

using namespace qvcommon;

namespace qvcore {

namespace {

// Both are owned here and released only by ReleaseAll, which also nulls them, so a non-null
// g_pDevice means the last QVInitCore got past device creation.
IDirect3D9* g_pD3D = nullptr;
IDirect3DDevice9* g_pDevice = nullptr;
int g_iWidth = 0;
int g_iHeight = 0;
bool g_bFullScreen = false;
// Zero until QVInitCore reads the caps once the device exists.
D3DCAPS9 g_Caps{};
int g_iVertexProcessing = -1;

// mode is the value QVVertexProcessingMode reports once this flag created the device.
struct VertexProcessing {
  DWORD flag;
  int mode;
  const char* name;
};

// Tried in this order: the first the adapter accepts is kept.
const VertexProcessing kVertexProcessing[] = {
    {D3DCREATE_MIXED_VERTEXPROCESSING, 1, "Mixed"},
    {D3DCREATE_HARDWARE_VERTEXPROCESSING, 2, "Hardware"},
    {D3DCREATE_SOFTWARE_VERTEXPROCESSING, 0, "Software"},
};

void Release(IUnknown* object) {
  if (object) object->Release();
}

// Everything a start-up may have made so far, so that a failed start leaves
// nothing behind and the next QVInitCore begins from scratch.
void ReleaseAll() {
  // The render targets go first because slot 0 holds surfaces taken from the device; the pointers
  // are nulled so that a second call releases nothing twice.
  detail::DestroyAllRenderTargets();
  Release(g_pDevice);
  g_pDevice = nullptr;
  Release(g_pD3D);
  g_pD3D = nullptr;
  detail::ResetFrame();
}

// MakeBackBufferRecord returns through this, so each of its failures logs, releases everything and
// yields E_FAIL.
int FailLogged(const char* message) {
  QVErrorLog("%s", message);
  ReleaseAll();
  return E_FAIL;
}

// The device draws into the window's own GL context where the window has
// pixels; full screen there is the desktop's resolution.
void ConnectWindow(HWND hWnd, bool fullScreen) {
  if (fullScreen && QVWindowSDLWindow(hWnd)) QVWindowSetFullscreen(hWnd, true);
}

// Each try gets a fresh copy because device creation may write back into the parameters it is
// given; a failed try leaves g_pDevice null.
HRESULT CreateDevice(HWND hWnd, D3DPRESENT_PARAMETERS& pp) {
  for (const VertexProcessing& vp : kVertexProcessing) {
    D3DPRESENT_PARAMETERS params = pp;
    if (SUCCEEDED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, vp.flag, &params, &g_pDevice))) {
      g_iVertexProcessing = vp.mode;
      QVDemoLog("***QVCORE***: Using %s VP", vp.name);
      return S_OK;
    }
    g_pDevice = nullptr;
  }
  return E_FAIL;
}

// The back-buffer record: the device's back buffer with a depth-stencil
// surface of our own in place of the automatic one.
int MakeBackBufferRecord() {
  // The record enters slot 0 before anything can fail, so ReleaseAll frees it on every failure
  // path; fields whose surface was not obtained are nulled or cleared first. The new depth-stencil
  // surface copies the automatic one's size, format and multisampling, and the automatic one is
  // released on every path once obtained.
  auto* record = new QVRenderTarget{};
  detail::g_pRenderTargets[0] = record;
  record->iWidth = g_iWidth;
  record->iHeight = g_iHeight;
  record->bZBuffer = true;
  if (FAILED(g_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &record->pSurface))) {
    record->pSurface = nullptr;
    record->bZBuffer = false;
    return FailLogged("***QVCORE***: Couldn't retrieve device's backbuffer.");
  }
  IDirect3DSurface9* autoZ = nullptr;
  if (FAILED(g_pDevice->GetDepthStencilSurface(&autoZ)) || !autoZ) {
    record->bZBuffer = false;
    return FailLogged("***QVCORE***: Couldn't retrieve Zbuffer.");
  }
  D3DSURFACE_DESC desc{};
  if (FAILED(autoZ->GetDesc(&desc))) {
    autoZ->Release();
    record->bZBuffer = false;
    return FailLogged("***QVCORE***: Couldn't retrieve Surface descriptor.");
  }
  // With the formats QVInitCore asks for, a D24S8 automatic buffer gives true and D16 gives false.
  record->bStencil = desc.Format == D3DFMT_D15S1 || desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D24X4S4;
  if (FAILED(g_pDevice->CreateDepthStencilSurface(desc.Width, desc.Height, desc.Format, desc.MultiSampleType, 0, FALSE,
                                                  &record->pZBuffer, nullptr))) {
    autoZ->Release();
    record->pZBuffer = nullptr;
    record->bZBuffer = false;
    return FailLogged("***QVCORE***: Couldn't create new depth-stencil surface...");
  }
  // The target is bound before the clear so that the clear reaches the new surfaces: opaque black,
  // depth 1.
  QVSetRenderTarget(record, false);
  QVClear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, static_cast<int>(0xff000000), 1.0f, 0);
  autoZ->Release();
  return 0;
}

}  // namespace

namespace detail {

// vsnprintf cuts longer text to QV_ADDITIONAL_INFO_SIZE - 1 characters.
void SpecificError(const char* format, ...) {
  char text[QV_ADDITIONAL_INFO_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  QVSetLastError(QV_ERR_SPECIFIC);
  QVSetAdditionalErrorInformation("%s", text);
}

}  // namespace detail

// A second call shuts the first device down before starting; QVInitStates runs before creation so
// the cache sends every state to the new device.
int QVInitCore(HWND hWnd, int width, int height, bool fullScreen) {
  if (g_pDevice || g_pD3D) QVShutdownCore();
  g_iWidth = width;
  g_iHeight = height;
  g_bFullScreen = fullScreen;
  g_iVertexProcessing = -1;
  QVInitStates();

  ConnectWindow(hWnd, fullScreen);
  // The interface version the player was built against.
  g_pD3D = Direct3DCreate9(31);
  if (!g_pD3D) {
    detail::SpecificError(
        "***QVCORE***: Error at creating LPDIRECT3D9 at %s(%d)\nDo you have DirectX 9.0 or later installed? "
        "(http://www.microsoft.com/directx)",
        "qvcore", 96);
    return E_FAIL;
  }

  D3DDISPLAYMODE mode{};
  if (FAILED(g_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
    detail::SpecificError("***QVCORE***: Error at getting Adapter DPM at %s(%d)", "qvcore", 107);
    ReleaseAll();
    return E_FAIL;
  }

  // A back-buffer count of 0 is taken as one; flip for full screen, copy in a window. A 16-bit
  // R5G6B5 desktop gets a 16-bit depth buffer, any other 24 depth bits with 8 stencil bits; the
  // immediate interval presents without waiting for the vertical retrace.
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = static_cast<UINT>(width);
  pp.BackBufferHeight = static_cast<UINT>(height);
  pp.BackBufferFormat = mode.Format;
  pp.BackBufferCount = 0;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = fullScreen ? D3DSWAPEFFECT_FLIP : D3DSWAPEFFECT_COPY;
  pp.hDeviceWindow = nullptr;
  pp.Windowed = fullScreen ? FALSE : TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = mode.Format == D3DFMT_R5G6B5 ? D3DFMT_D16 : D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  pp.FullScreen_RefreshRateInHz = 0;
  if (FAILED(CreateDevice(hWnd, pp))) {
    detail::SpecificError("***QVCORE***: Error at creating device at %s(%d)", "qvcore", 151);
    ReleaseAll();
    return E_FAIL;
  }

  // The render state only enters the cache here; it reaches the device at the next QVUpdateStates
  // or draw.
  if (SUCCEEDED(g_pD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, FALSE,
                                                   D3DMULTISAMPLE_2_SAMPLES, nullptr))) {
    QVSetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    QVDemoLog("***QVCORE***: Enabled Fullscreen antialiasing!");
  } else {
    QVDemoLog("***QVCORE***: No Fullscreen antialiasing available...:(");
  }

  g_pDevice->GetDeviceCaps(&g_Caps);
  // On failure everything has already been released, so nothing more is cleaned up here.
  if (MakeBackBufferRecord() != 0) return E_FAIL;

  // Slot 0 keeps the back-buffer record; the others start empty.
  for (int i = 1; i < QV_MAX_RENDERTARGETS; ++i) detail::g_pRenderTargets[i] = nullptr;
  detail::ResetStreamCache();
  QVDemoLog("***QVCORE***: Initalization of core complete!");
  return 0;
}

void QVShutdownCore() {
  ReleaseAll();
  detail::ResetStateCache();
  g_iVertexProcessing = -1;
}

// Candidates run from smallest to largest; the first one wanted for the bit counts, offered as a
// depth-stencil format and matching adapterFormat as render format wins. E.g. 24 depth and 8
// stencil bits skip D16, D15S1 and D24X8 and take D24S8 if the adapter has it. False before
// QVInitCore or for a null result.
bool FindDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, D3DFORMAT* result,
                            DWORD depthBits, DWORD stencilBits) {
  if (!g_pD3D || !result) return false;
  struct Candidate {
    D3DFORMAT format;
    bool wanted;
  };
  const Candidate candidates[] = {
      {D3DFMT_D16, depthBits <= 16 && stencilBits == 0},     {D3DFMT_D15S1, depthBits < 16 && stencilBits < 2},
      {D3DFMT_D24X8, depthBits <= 24 && stencilBits == 0},   {D3DFMT_D24S8, depthBits <= 24 && stencilBits <= 8},
      {D3DFMT_D24X4S4, depthBits <= 24 && stencilBits <= 4}, {D3DFMT_D32, depthBits <= 32 && stencilBits == 0},
  };
  for (const Candidate& c : candidates) {
    if (!c.wanted) continue;
    if (FAILED(g_pD3D->CheckDeviceFormat(adapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         c.format)))
      continue;
    if (FAILED(g_pD3D->CheckDepthStencilMatch(adapter, deviceType, adapterFormat, adapterFormat, c.format))) continue;
    *result = c.format;
    return true;
  }
  return false;
}

// These report the last QVInitCore; after QVShutdownCore the device is null but width, height and
// caps keep their old values.
IDirect3DDevice9* Device() { return g_pDevice; }
int Width() { return g_iWidth; }
int Height() { return g_iHeight; }
const D3DCAPS9& DeviceCaps() { return g_Caps; }
QVRenderTarget* BackBuffer() { return detail::g_pRenderTargets[0]; }
int QVVertexProcessingMode() { return g_iVertexProcessing; }

}  // namespace qvcore
