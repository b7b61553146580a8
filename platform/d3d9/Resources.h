// The device's resources: surfaces, textures, vertex and index buffers. Each
// keeps its bytes in memory where Direct3D lets the caller lock it; Unlock
// uploads what was locked to the OpenGL object.
#pragma once

#include <vector>

#include "platform/d3d9/Formats.h"
#include "platform/d3d9/GLHeaders.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

class CDevice;
class CTexture;

// Reference counting shared by every object the device hands out. Objects
// created for the caller hold a reference on the device, as Direct3D's do, so
// that the GL context outlives them.
template <class I>
class CRefCounted : public I {
 public:
  ULONG AddRef() override { return ++m_uRefs; }
  ULONG Release() override {
    ULONG uLeft = --m_uRefs;
    if (uLeft == 0) delete this;
    return uLeft;
  }

 protected:
  ULONG m_uRefs = 1;
};

// A surface: a level of a texture (its references go to the texture), a
// render target, a depth-stencil surface or a plain off-screen surface. The
// device's own surfaces (bHoldDevice false: the back buffer and the
// automatic depth surface) pass their references to the device, which
// deletes them when it goes.
class CSurface : public IDirect3DSurface9 {
 public:
  enum class Kind { Plain, TextureLevel, Color, Depth };

  CSurface(CDevice* pDevice, bool bHoldDevice, Kind eKind, const D3DSURFACE_DESC& desc);
  // A level of a render-target texture has uGLWidth × uGLHeight device
  // pixels; any other level its own size.
  CSurface(CTexture* pContainer, UINT uLevel, const D3DSURFACE_DESC& desc, UINT uGLWidth, UINT uGLHeight);
  ~CSurface() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Kind GetKind() const { return m_eKind; }
  const D3DSURFACE_DESC& Desc() const { return m_desc; }
  CTexture* Container() const { return m_pContainer; }
  // The size in device pixels: the size asked for, times the device's
  // render scale for the back buffer, render targets and depth surfaces.
  UINT GLWidth() const { return m_uGLWidth; }
  UINT GLHeight() const { return m_uGLHeight; }
  float ScaleX() const { return (float)m_uGLWidth / (float)m_desc.Width; }
  float ScaleY() const { return (float)m_uGLHeight / (float)m_desc.Height; }
  UINT Level() const { return m_uLevel; }
  // The GL texture holding a colour surface (its container's for a level).
  GLuint ColorTexture() const;
  GLuint DepthRenderbuffer() const { return m_uRenderbuffer; }
  bool HasStencil() const { return DepthFormatHasStencil(m_desc.Format); }
  bool HasMemory() const { return !m_bytes.empty(); }
  BYTE* Memory() { return m_bytes.data(); }
  UINT Pitch() const;
  // Uploads rows [top, bottom) of the memory copy to the texture level.
  void Upload(UINT uTop, UINT uBottom);

 private:
  void CreateGLObject();

  CDevice* m_pDevice;
  bool m_bHoldDevice;
  Kind m_eKind;
  D3DSURFACE_DESC m_desc;
  UINT m_uGLWidth;
  UINT m_uGLHeight;
  CTexture* m_pContainer = nullptr;
  UINT m_uLevel = 0;
  ULONG m_uRefs = 1;
  std::vector<BYTE> m_bytes;
  GLuint m_uTexture = 0;
  GLuint m_uRenderbuffer = 0;
  bool m_bLocked = false;
  RECT m_lockedRect = {};
};

// A texture: its levels, the GL texture and the sampler values last given to
// it (so that unchanged sampler states cost no GL call).
class CTexture : public CRefCounted<IDirect3DTexture9> {
 public:
  CTexture(CDevice* pDevice, UINT uWidth, UINT uHeight, UINT uLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~CTexture() override;

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return (DWORD)m_levels.size(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurfaceLevel) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  CDevice* Device() const { return m_pDevice; }
  GLuint GLTexture() const { return m_uTexture; }
  D3DFORMAT Format() const { return m_format; }
  D3DPOOL Pool() const { return m_pool; }
  bool IsRenderTarget() const { return (m_usage & D3DUSAGE_RENDERTARGET) != 0; }
  CSurface* LevelSurface(UINT uLevel) { return m_levels[uLevel]; }
  // Sampler values as GL has them for this texture: address u, v, mag, min,
  // mip, max mip level.
  DWORD m_appliedSampler[6] = {0, 0, 0, 0, 0, 0xFFFFFFFF};

 private:
  CDevice* m_pDevice;
  D3DFORMAT m_format;
  DWORD m_usage;
  D3DPOOL m_pool;
  GLuint m_uTexture = 0;
  std::vector<CSurface*> m_levels;
};

// Vertex and index buffers share their storage: the memory copy, the GL
// buffer, and the range written since the last upload.
class CBufferStore {
 public:
  CBufferStore(CDevice* pDevice, UINT uLength);
  ~CBufferStore();
  HRESULT Lock(UINT uOffset, UINT uSize, void** ppData, DWORD flags);
  HRESULT Unlock();
  GLuint GLBuffer() const { return m_uBuffer; }
  const BYTE* Bytes() const { return m_bytes.data(); }
  // The bytes written under the current locks when the next Unlock is the
  // last one (and uploads them); an empty range otherwise.
  void PendingRange(UINT* pBegin, UINT* pEnd) const {
    bool bLast = m_uLocks == 1;
    *pBegin = bLast ? m_uDirtyBegin : 0;
    *pEnd = bLast ? m_uDirtyEnd : 0;
  }
  UINT Length() const { return (UINT)m_bytes.size(); }

 private:
  CDevice* m_pDevice;
  std::vector<BYTE> m_bytes;
  GLuint m_uBuffer = 0;
  UINT m_uLocks = 0;
  UINT m_uDirtyBegin = 0;
  UINT m_uDirtyEnd = 0;
  bool m_bDiscard = false;
};

class CVertexBuffer : public CRefCounted<IDirect3DVertexBuffer9> {
 public:
  CVertexBuffer(CDevice* pDevice, UINT uLength, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~CVertexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** ppbData, DWORD flags) override {
    return m_store.Lock(offsetToLock, sizeToLock, ppbData, flags);
  }
  HRESULT Unlock() override { return m_store.Unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
  const CBufferStore& Store() const { return m_store; }

 private:
  CDevice* m_pDevice;
  D3DVERTEXBUFFER_DESC m_desc;
  CBufferStore m_store;
};

class CIndexBuffer : public CRefCounted<IDirect3DIndexBuffer9> {
 public:
  CIndexBuffer(CDevice* pDevice, UINT uLength, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~CIndexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** ppbData, DWORD flags) override {
    return m_store.Lock(offsetToLock, sizeToLock, ppbData, flags);
  }
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
  const CBufferStore& Store() const { return m_store; }
  D3DFORMAT Format() const { return m_desc.Format; }
  // No index in the buffer is larger (it may be larger than the largest):
  // a draw whose vertices reach this far needs no look at its indices.
  UINT IndexBound() const { return m_uIndexBound; }

 private:
  CDevice* m_pDevice;
  D3DINDEXBUFFER_DESC m_desc;
  CBufferStore m_store;
  UINT m_uIndexBound = 0;
};

}  // namespace qvd3d
