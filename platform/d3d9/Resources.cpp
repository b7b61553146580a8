// Surfaces, textures and buffers with their memory copies and GL objects.
#include "platform/d3d9/Resources.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/Device.h"

namespace qvd3d {

// ---- CSurface ----

CSurface::CSurface(CDevice* pDevice, bool bHoldDevice, Kind eKind, const D3DSURFACE_DESC& desc)
    : m_pDevice(pDevice),
      m_bHoldDevice(bHoldDevice),
      m_eKind(eKind),
      m_desc(desc),
      m_uGLWidth(eKind == Kind::Plain ? desc.Width : pDevice->DeviceExtent(desc.Width)),
      m_uGLHeight(eKind == Kind::Plain ? desc.Height : pDevice->DeviceExtent(desc.Height)) {
  if (m_bHoldDevice) m_pDevice->AddRef();
  CreateGLObject();
}

CSurface::CSurface(CTexture* pContainer, UINT uLevel, const D3DSURFACE_DESC& desc, UINT uGLWidth, UINT uGLHeight)
    : m_pDevice(pContainer->Device()),
      m_bHoldDevice(false),
      m_eKind(pContainer->IsRenderTarget() ? Kind::Color : Kind::TextureLevel),
      m_desc(desc),
      m_uGLWidth(uGLWidth),
      m_uGLHeight(uGLHeight),
      m_pContainer(pContainer),
      m_uLevel(uLevel) {
  // Only levels of a non-render-target texture get a zeroed memory copy of Pitch() × Height bytes;
  // for example, a 64×32 level of a 4-byte format gets 256 × 32 = 8192 bytes. A Color level keeps
  // none, so LockRect refuses it.
  if (m_eKind == Kind::TextureLevel) m_bytes.assign((size_t)Pitch() * desc.Height, 0);
}

// Plain surfaces live only in memory at their requested size. Depth surfaces get a renderbuffer
// and Color surfaces a texture, both at the scaled GL size and both after the device's context is
// made current.
void CSurface::CreateGLObject() {
  if (m_eKind == Kind::Plain) {
    m_bytes.assign((size_t)Pitch() * m_desc.Height, 0);
    return;
  }
  m_pDevice->MakeCurrent();
  if (m_eKind == Kind::Depth) {
    glGenRenderbuffers(1, &m_uRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uRenderbuffer);
    // The renderbuffer uses the scaled size, so a depth surface matches colour targets of the same
    // requested size.
    glRenderbufferStorage(GL_RENDERBUFFER, DepthInternalFormat(m_desc.Format), (GLsizei)m_uGLWidth,
                          (GLsizei)m_uGLHeight);
    return;
  }
  // A colour target: a texture, so that the present pass and readers can use
  // it alike. Targets without alpha get storage without alpha, so that
  // destination alpha reads 1 in blending.
  glGenTextures(1, &m_uTexture);
  glBindTexture(GL_TEXTURE_2D, m_uTexture);
  // A8R8G8B8 keeps alpha and R5G6B5 gets 565 storage; every other format falls to RGB8, which has
  // no alpha channel.
  GLenum internal = m_desc.Format == D3DFMT_A8R8G8B8 ? GL_RGBA8 : m_desc.Format == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGB8;
  // Null data only allocates storage, so the format and type describe a source that is never read.
  glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internal, (GLsizei)m_uGLWidth, (GLsizei)m_uGLHeight, 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
  // With a single level and nearest filters, the texture is complete without mipmaps and can be
  // sampled at once.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The glBindTexture above changed the bound texture, so the device is told of it.
  m_pDevice->TextureBindingsChanged();
}

CSurface::~CSurface() {
  if (m_pContainer) return;  // the container owns the GL texture
  m_pDevice->MakeCurrent();
  // The device is told of the surface and of each GL name before deletion, so it can drop what it
  // keeps of them.
  m_pDevice->Forget(this);
  if (m_uTexture) {
    m_pDevice->ForgetTexture(m_uTexture);
    glDeleteTextures(1, &m_uTexture);
  }
  if (m_uRenderbuffer) {
    m_pDevice->ForgetRenderbuffer(m_uRenderbuffer);
    glDeleteRenderbuffers(1, &m_uRenderbuffer);
  }
  // The device reference goes last, after every GL call that needs its context.
  if (m_bHoldDevice) m_pDevice->Release();
}

// A texture level lives as long as its texture, the back buffer and the
// automatic depth surface as long as the device: their references are theirs.
ULONG CSurface::AddRef() {
  if (m_pContainer) return m_pContainer->AddRef();
  if (!m_bHoldDevice) return m_pDevice->AddRef();
  // Only caller-owned surfaces count references themselves.
  return ++m_uRefs;
}

ULONG CSurface::Release() {
  if (m_pContainer) return m_pContainer->Release();
  if (!m_bHoldDevice) return m_pDevice->Release();
  ULONG uLeft = --m_uRefs;
  // Reaching zero deletes the surface, and its destructor releases the device.
  if (uLeft == 0) delete this;
  return uLeft;
}

HRESULT CSurface::GetDevice(IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  // The caller gets a counted reference, as Direct3D's GetDevice gives.
  m_pDevice->AddRef();
  *ppDevice = m_pDevice;
  return D3D_OK;
}

HRESULT CSurface::GetDesc(D3DSURFACE_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = m_desc;
  return D3D_OK;
}

// A level has no texture of its own and answers with its container's.
GLuint CSurface::ColorTexture() const { return m_pContainer ? m_pContainer->GLTexture() : m_uTexture; }

UINT CSurface::Pitch() const {
  const FormatInfo* pInfo = GetColorFormat(m_desc.Format);
  // Rows are tightly packed: bytes per pixel times width, with no padding. The result is 0 when
  // GetColorFormat does not know the format.
  return pInfo ? pInfo->uBytesPerPixel * m_desc.Width : 0;
}

HRESULT CSurface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) {
  (void)flags;
  // Surfaces without a memory copy and a surface already locked are refused. The flags have no
  // effect.
  if (!pLockedRect || m_bytes.empty() || m_bLocked) return D3DERR_INVALIDCALL;
  RECT r = {0, 0, (LONG)m_desc.Width, (LONG)m_desc.Height};
  if (pRect) {
    // The rectangle must lie inside the surface and be non-empty; right and bottom are exclusive.
    if (pRect->left < 0 || pRect->top < 0 || pRect->right > r.right || pRect->bottom > r.bottom ||
        pRect->left >= pRect->right || pRect->top >= pRect->bottom)
      return D3DERR_INVALIDCALL;
    r = *pRect;
  }
  UINT uBpp = GetColorFormat(m_desc.Format)->uBytesPerPixel;
  pLockedRect->Pitch = (INT)Pitch();
  // pBits points at the rectangle's first texel inside full-width rows, so Pitch stays the whole
  // row. For example, left 8, top 2, 4 bytes per pixel and pitch 2560 give offset 2 × 2560 + 32 =
  // 5152.
  pLockedRect->pBits = m_bytes.data() + (size_t)r.top * Pitch() + (size_t)r.left * uBpp;
  // The locked rectangle is kept so that UnlockRect sends only its rows.
  m_lockedRect = r;
  m_bLocked = true;
  return D3D_OK;
}

HRESULT CSurface::UnlockRect() {
  if (!m_bLocked) return D3DERR_INVALIDCALL;
  m_bLocked = false;
  // Only texture levels upload; a plain surface keeps its change in memory. Whole rows from top to
  // bottom are sent, not only the locked columns.
  if (m_pContainer) Upload((UINT)m_lockedRect.top, (UINT)m_lockedRect.bottom);
  return D3D_OK;
}

void CSurface::Upload(UINT uTop, UINT uBottom) {
  // There is nothing to send for a texture made without a GL texture (pools other than default and
  // managed) or for an empty row range.
  if (!m_pContainer || !m_pContainer->GLTexture() || uTop >= uBottom) return;
  const FormatInfo* pInfo = GetColorFormat(m_desc.Format);
  m_pDevice->MakeCurrent();
  glBindTexture(GL_TEXTURE_2D, m_pContainer->GLTexture());
  // Rows in memory are tightly packed, so the default 4-byte row alignment would misread a pitch
  // that is not a multiple of 4, such as R5G6B5 at an odd width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, (GLint)m_uLevel, 0, (GLint)uTop, (GLsizei)m_desc.Width, (GLsizei)(uBottom - uTop),
                  pInfo->eUploadFormat, pInfo->eUploadType, m_bytes.data() + (size_t)uTop * Pitch());
  m_pDevice->TextureBindingsChanged();
}

// ---- CTexture ----

CTexture::CTexture(CDevice* pDevice, UINT uWidth, UINT uHeight, UINT uLevels, DWORD usage, D3DFORMAT format,
                   D3DPOOL pool)
    : m_pDevice(pDevice), m_format(format), m_usage(usage), m_pool(pool) {
  // The texture holds the device so that the GL context outlives the texture and its levels.
  m_pDevice->AddRef();
  // Only the default and managed pools get a GL texture; other pools keep their levels in memory
  // only.
  bool bGL = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
  if (bGL) {
    m_pDevice->MakeCurrent();
    glGenTextures(1, &m_uTexture);
    glBindTexture(GL_TEXTURE_2D, m_uTexture);
  }
  const FormatInfo* pInfo = GetColorFormat(format);
  GLenum internal = pInfo->eInternal;
  // Render-target textures get the same internal formats as colour surfaces, so destination alpha
  // behaves the same when they are drawn into.
  if (IsRenderTarget()) internal = format == D3DFMT_A8R8G8B8 ? GL_RGBA8 : format == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGB8;
  UINT w = uWidth, h = uHeight;
  // Each level halves the previous size and never goes below 1; for example, 100×30 with 3 levels
  // gives 100×30, 50×15 and 25×7.
  for (UINT i = 0; i < uLevels; ++i) {
    D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, w, h};
    // Render targets hold the device's render scale; other textures keep
    // the texels they are given.
    // (levels below the first halve as GL's do).
    UINT gw = IsRenderTarget() ? std::max(1u, pDevice->DeviceExtent(uWidth) >> i) : w;
    // For render targets the scaled base extent is shifted per level: a DeviceExtent of 200 gives
    // 200, 100, 50.
    UINT gh = IsRenderTarget() ? std::max(1u, pDevice->DeviceExtent(uHeight) >> i) : h;
    m_levels.push_back(new CSurface(this, i, desc, gw, gh));
    if (bGL)
      glTexImage2D(GL_TEXTURE_2D, (GLint)i, (GLint)internal, (GLsizei)gw, (GLsizei)gh, 0, pInfo->eUploadFormat,
                   pInfo->eUploadType, IsRenderTarget() ? nullptr : m_levels.back()->Memory());
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  if (bGL) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The base and max levels bound the mip chain to the levels made, so a chain shorter than the
    // full one still samples.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)uLevels - 1);
    // The format table's swizzle is applied to every sample of this texture.
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, pInfo->aSwizzle);
    m_pDevice->TextureBindingsChanged();
  }
}

CTexture::~CTexture() {
  m_pDevice->MakeCurrent();
  m_pDevice->Forget(this);
  // Levels are deleted directly rather than released, because their reference counts belong to
  // this texture.
  for (CSurface* pLevel : m_levels) {
    m_pDevice->Forget(pLevel);
    delete pLevel;
  }
  if (m_uTexture) {
    m_pDevice->ForgetTexture(m_uTexture);
    glDeleteTextures(1, &m_uTexture);
  }
  // The device is released last, after the GL deletions that need its context.
  m_pDevice->Release();
}

HRESULT CTexture::GetDevice(IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  m_pDevice->AddRef();
  *ppDevice = m_pDevice;
  return D3D_OK;
}

HRESULT CTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) {
  if (level >= m_levels.size() || !pDesc) return D3DERR_INVALIDCALL;
  *pDesc = m_levels[level]->Desc();
  return D3D_OK;
}

HRESULT CTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurfaceLevel) {
  if (level >= m_levels.size() || !ppSurfaceLevel) return D3DERR_INVALIDCALL;
  // The level's reference is counted on the texture, matching the level's own AddRef and Release.
  AddRef();
  *ppSurfaceLevel = m_levels[level];
  return D3D_OK;
}

HRESULT CTexture::LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) {
  if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
  return m_levels[level]->LockRect(pLockedRect, pRect, flags);
}

HRESULT CTexture::UnlockRect(UINT level) {
  if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
  return m_levels[level]->UnlockRect();
}

// ---- Buffers ----

CBufferStore::CBufferStore(CDevice* pDevice, UINT uLength) : m_pDevice(pDevice), m_bytes(uLength, 0) {
  // The store frees its GL buffer through the device, after the buffer that
  // owns it has let go of the device: it holds a reference of its own.
  m_pDevice->AddRef();
  m_pDevice->MakeCurrent();
  glGenBuffers(1, &m_uBuffer);
  // Binding to the copy-write target leaves the buffer bindings that draws use untouched.
  glBindBuffer(GL_COPY_WRITE_BUFFER, m_uBuffer);
  // The GL buffer starts from the zeroed memory copy, so both agree before the first lock.
  glBufferData(GL_COPY_WRITE_BUFFER, uLength, m_bytes.data(), GL_DYNAMIC_DRAW);
}

CBufferStore::~CBufferStore() {
  m_pDevice->MakeCurrent();
  m_pDevice->ForgetBuffer(m_uBuffer);
  glDeleteBuffers(1, &m_uBuffer);
  m_pDevice->Release();
}

HRESULT CBufferStore::Lock(UINT uOffset, UINT uSize, void** ppData, DWORD flags) {
  if (!ppData) return D3DERR_INVALIDCALL;
  UINT uLength = Length();
  // Offset 0 with size 0 locks the whole buffer; size 0 at any other offset is refused.
  if (uSize == 0 && uOffset == 0) uSize = uLength;
  // Comparing against uLength - uOffset cannot overflow the way uOffset + uSize could. For
  // example, with length 1024, Lock(1000, 100) fails because 100 > 24.
  if (uOffset > uLength || uSize > uLength - uOffset || (uSize == 0 && uOffset != 0)) {
    *ppData = nullptr;
    return D3DERR_INVALIDCALL;
  }
  *ppData = m_bytes.data() + uOffset;
  // Read-only locks count toward nesting but add nothing to the dirty range.
  if (flags & D3DLOCK_READONLY) {
    ++m_uLocks;
    return D3D_OK;
  }
  // The first writing lock, including one after only read-only locks, starts a new range. Later
  // nested locks widen it, so [0,64) and [128,192) give [0,192).
  if (m_uLocks == 0 || m_uDirtyBegin >= m_uDirtyEnd) {
    m_uDirtyBegin = uOffset;
    m_uDirtyEnd = uOffset + uSize;
  } else {
    m_uDirtyBegin = std::min(m_uDirtyBegin, uOffset);
    m_uDirtyEnd = std::max(m_uDirtyEnd, uOffset + uSize);
  }
  // Any discarding lock in the nest makes the final upload replace the store.
  if (flags & D3DLOCK_DISCARD) m_bDiscard = true;
  ++m_uLocks;
  return D3D_OK;
}

HRESULT CBufferStore::Unlock() {
  if (m_uLocks == 0) return D3DERR_INVALIDCALL;
  // Only the outermost Unlock uploads.
  if (--m_uLocks > 0) return D3D_OK;
  if (m_uDirtyBegin < m_uDirtyEnd) {
    m_pDevice->MakeCurrent();
    UINT uBytes = m_uDirtyEnd - m_uDirtyBegin;
    const BYTE* pFrom = m_bytes.data() + m_uDirtyBegin;
    // On the modern path the buffer is written by name without touching bindings; otherwise it is
    // bound to the copy-write target first.
    bool bByName = m_pDevice->HasModernPath();
    if (!bByName) glBindBuffer(GL_COPY_WRITE_BUFFER, m_uBuffer);
    if (m_bDiscard) {
      // A fresh store lets the driver keep drawing from the old one. What
      // lies outside the locked range is undefined after a discard, as in
      // Direct3D, so only the range is sent.
      bool bWhole = uBytes == Length();
      // A whole-buffer write fills the new store in one call and skips the sub-upload. A partial
      // range first gets an empty store, then the range is sent below; for example, [256,512) of
      // 4096 bytes sends 256 bytes.
      if (bByName)
        glNamedBufferData(m_uBuffer, Length(), bWhole ? pFrom : nullptr, GL_DYNAMIC_DRAW);
      else
        glBufferData(GL_COPY_WRITE_BUFFER, Length(), bWhole ? pFrom : nullptr, GL_DYNAMIC_DRAW);
      if (bWhole) uBytes = 0;
    }
    if (uBytes > 0) {
      if (bByName)
        glNamedBufferSubData(m_uBuffer, m_uDirtyBegin, uBytes, pFrom);
      else
        glBufferSubData(GL_COPY_WRITE_BUFFER, m_uDirtyBegin, uBytes, pFrom);
    }
    m_pDevice->CountBufferBytes(m_uDirtyEnd - m_uDirtyBegin);
  }
  // The range and the discard flag are cleared so that the next lock starts fresh.
  m_uDirtyBegin = m_uDirtyEnd = 0;
  m_bDiscard = false;
  return D3D_OK;
}

CVertexBuffer::CVertexBuffer(CDevice* pDevice, UINT uLength, DWORD usage, DWORD fvf, D3DPOOL pool)
    : m_pDevice(pDevice),
      m_desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, uLength, fvf},
      m_store(pDevice, uLength) {
  // Each buffer holds its own device reference besides its store's.
  m_pDevice->AddRef();
}

CVertexBuffer::~CVertexBuffer() {
  m_pDevice->Forget(this);
  // This release comes before m_store is destroyed; the store's own reference keeps the device
  // alive for its GL deletion.
  m_pDevice->Release();
}

HRESULT CVertexBuffer::GetDevice(IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  m_pDevice->AddRef();
  *ppDevice = m_pDevice;
  return D3D_OK;
}

HRESULT CVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = m_desc;
  return D3D_OK;
}

CIndexBuffer::CIndexBuffer(CDevice* pDevice, UINT uLength, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_pDevice(pDevice), m_desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, uLength}, m_store(pDevice, uLength) {
  m_pDevice->AddRef();
}

CIndexBuffer::~CIndexBuffer() {
  m_pDevice->Forget(this);
  m_pDevice->Release();
}

HRESULT CIndexBuffer::Unlock() {
  UINT uBegin = 0, uEnd = 0;
  // The range must be read before Unlock clears it. It is empty unless this is the outermost
  // Unlock.
  m_store.PendingRange(&uBegin, &uEnd);
  HRESULT hr = m_store.Unlock();
  // There is nothing to scan when the unlock failed, was nested or wrote nothing.
  if (FAILED(hr) || uBegin >= uEnd) return hr;
  // Whole indices only: a range may start or end inside one.
  UINT uSize = m_desc.Format == D3DFMT_INDEX32 ? 4 : 2;
  uBegin = uBegin / uSize * uSize;
  // The range is rounded outward to whole indices and capped at the last whole index. For example,
  // 2-byte indices with range [3,9) in a 10-byte buffer become [2,10).
  uEnd = std::min<UINT>((uEnd + uSize - 1) / uSize * uSize, m_store.Length() / uSize * uSize);
  UINT uMax = 0;
  const BYTE* p = m_store.Bytes();
  for (UINT i = uBegin; i < uEnd; i += uSize) {
    UINT v = 0;
    if (uSize == 2) {
      WORD w;
      // memcpy reads from the byte copy without alignment requirements.
      std::memcpy(&w, p + i, 2);
      v = w;
    } else {
      std::memcpy(&v, p + i, 4);
    }
    uMax = std::max(uMax, v);
  }
  // Rewriting the whole buffer makes the bound exact again.
  bool bWhole = uBegin == 0 && uEnd >= m_store.Length() / uSize * uSize;
  // A partial write can only raise the bound, since the overwritten indices may have held the
  // largest value. For example, a bound of 500 stays 500 after a partial rewrite whose largest
  // index is 20.
  m_uIndexBound = bWhole ? uMax : std::max(m_uIndexBound, uMax);
  return hr;
}

HRESULT CIndexBuffer::GetDevice(IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  m_pDevice->AddRef();
  *ppDevice = m_pDevice;
  return D3D_OK;
}

HRESULT CIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = m_desc;
  return D3D_OK;
}

}  // namespace qvd3d
