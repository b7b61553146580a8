// The Direct3D object: adapter questions and device creation.
#include <malloc.h>

#include <cfenv>
#include <cstring>

#include "platform/d3d9/Caps.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

namespace {

// The software rasteriser allocates and frees a block of several megabytes
// for the vertices of every large draw. With glibc's defaults such a block is
// handed back to the kernel when it is freed and faulted in again, page by
// page, at the next draw, which made a 100,000-triangle mesh draw three times
// slower than the same draw in a process whose heap happened to keep the
// block. Blocks up to 32 MB are kept on the heap instead, and the heap is not
// trimmed below 256 MB of free space.
void KeepLargeBlocks() {
  static const bool s_bDone = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    return true;
  }();
  (void)s_bDone;
}

D3DFORMAT g_adapterFormat = D3DFMT_X8R8G8B8;
DWORD g_refusedBehaviors = 0;
float g_fRenderScale = 1.0f;
UINT g_uRenderSamples = 1;

bool IsBackBufferFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

class CDirect3D9 : public CRefCounted<IDirect3D9> {
 public:
  UINT GetAdapterCount() override { return 1; }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) override {
    if (adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
    // No desktop is asked for: the size is nominal, the format is what
    // start-up code decides the back buffer from.
    *pMode = {1920, 1080, 60, g_adapterFormat};
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE devType, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    (void)windowed;
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (devType != D3DDEVTYPE_HAL || !IsBackBufferFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    return IsBackBufferFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE rType, D3DFORMAT checkFormat) override {
    (void)adapterFormat;
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
      return rType == D3DRTYPE_SURFACE && IsDepthFormat(checkFormat) && checkFormat != D3DFMT_D15S1 &&
                     checkFormat != D3DFMT_D24X4S4
                 ? D3D_OK
                 : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET) return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return GetColorFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType, DWORD* pQualityLevels) override {
    (void)surfaceFormat, (void)windowed, (void)deviceType;
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (pQualityLevels) *pQualityLevels = 1;
    // The back buffer is a single-sampled framebuffer object.
    return multiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override {
    (void)adapterFormat;
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL || !IsRenderTargetFormat(renderTargetFormat)) return D3DERR_NOTAVAILABLE;
    return CheckDeviceFormat(adapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                             depthStencilFormat);
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* pCaps) override {
    if (adapter != 0 || !pCaps) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    FillCaps(pCaps);
    return D3D_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* pParams, IDirect3DDevice9** ppDevice) override {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = nullptr;
    if (adapter != 0 || !pParams) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp == 0 || (vp & (vp - 1)) != 0) return D3DERR_INVALIDCALL;
    if (vp & g_refusedBehaviors) return D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS params = *pParams;
    if (params.BackBufferFormat == D3DFMT_UNKNOWN && params.Windowed) params.BackBufferFormat = g_adapterFormat;
    if (!IsBackBufferFormat(params.BackBufferFormat) || params.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 || params.BackBufferWidth > kMaxTextureSize ||
        params.BackBufferHeight > kMaxTextureSize)
      return D3DERR_INVALIDCALL;
    if (params.EnableAutoDepthStencil && !IsDepthFormat(params.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    if (params.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (params.BackBufferCount == 0) params.BackBufferCount = 1;
    HWND hWindow = params.hDeviceWindow ? params.hDeviceWindow : hFocusWindow;
    auto* pDevice = new CDevice(this, hWindow, params, g_fRenderScale, g_uRenderSamples);
    if (!pDevice->Valid()) {
      pDevice->Release();
      return D3DERR_NOTAVAILABLE;
    }
    // Creating the device sets the floating-point unit to round to nearest
    // unless asked to keep the caller's settings.
    if (!(behaviorFlags & D3DCREATE_FPU_PRESERVE)) std::fesetround(FE_TONEAREST);
    KeepLargeBlocks();
    *pParams = params;
    *ppDevice = pDevice;
    return D3D_OK;
  }
};

}  // namespace

}  // namespace qvd3d

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  (void)sdkVersion;
  return new qvd3d::CDirect3D9();
}

void QVD3DSetAdapterFormat(D3DFORMAT format) {
  qvd3d::g_adapterFormat = format == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : format;
}

void QVD3DSetRefusedBehaviors(DWORD behaviorFlags) { qvd3d::g_refusedBehaviors = behaviorFlags; }

void QVD3DSetRenderScale(float scale, UINT samples) {
  qvd3d::g_fRenderScale = scale >= 1.0f ? scale : 1.0f;
  qvd3d::g_uRenderSamples = samples >= 1 && samples <= 4 ? samples : 1;
}
