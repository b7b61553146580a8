// The device: state storage with Direct3D 9's defaults, resources, targets,
// clears and present. The draws and the state they apply live in Draw.cpp.
#include "platform/d3d9/Device.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/Caps.h"
#include "platform/d3d9/Downsample.h"

namespace qvd3d {

// Taking its value at two successive Presents gives one frame's GL call count in EndFrameStats.
unsigned g_uGLCalls = 0;

namespace {

D3DMATRIX Identity() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Float render states are stored as their bit patterns in the DWORD array. memcpy copies the bits
// without a numeric conversion.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// Draws one triangle from gl_VertexID alone, with no vertex buffer. IDs 0, 1 and 2 give p = (0,0),
// (2,0) and (0,2). These cover the unit square of the viewport, with v_uv running 0 to 1 across
// it.
const char* kPresentVertex =
    "#version 330 core\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "  v_uv = p;\n"
    "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

// The back buffer is stored top row first; the window's bottom row comes
// from its last row. A back buffer of several samples per output pixel
// (u_samples above 1, shown at its output size) gives each pixel the mean of
// its block. Each channel then goes through its gamma ramp.
const char* kPresentFragment =
    "#version 330 core\n"
    "in vec2 v_uv;\n"
    "uniform sampler2D u_image;\n"
    "uniform sampler2D u_gamma;\n"
    "uniform int u_samples;\n"
    "uniform ivec3 u_picture;\n"  // x, y of the picture's lower left corner, its rows
    "out vec4 o_color;\n"
    "void main() {\n"
    "  vec3 c = vec3(0.0);\n"
    "  if (u_samples > 1) {\n"
    "    ivec2 p = ivec2(gl_FragCoord.xy) - u_picture.xy;\n"
    "    ivec2 at = ivec2(p.x, u_picture.z - 1 - p.y) * u_samples;\n"
    "    for (int j = 0; j < u_samples; ++j)\n"
    "      for (int i = 0; i < u_samples; ++i) c += texelFetch(u_image, at + ivec2(i, j), 0).rgb;\n"
    "    c /= float(u_samples * u_samples);\n"
    "  } else {\n"
    "    c = texture(u_image, vec2(v_uv.x, 1.0 - v_uv.y)).rgb;\n"
    "  }\n"
    "  ivec3 i = ivec3(clamp(c, 0.0, 1.0) * 255.0 + 0.5);\n"
    "  o_color = vec4(texelFetch(u_gamma, ivec2(i.r, 0), 0).r, texelFetch(u_gamma, ivec2(i.g, 1), 0).r,\n"
    "                 texelFetch(u_gamma, ivec2(i.b, 2), 0).r, 1.0);\n"
    "}\n";

}  // namespace

// m_bValid is set only when the context, the size check and the back buffer all succeed. Each
// early return leaves the device invalid.
CDevice::CDevice(IDirect3D9* pD3D, HWND hWindow, const D3DPRESENT_PARAMETERS& params, float fScale, UINT uSamples)
    : m_pD3D(pD3D), m_fScale(fScale), m_uSamples(uSamples), m_hWindow(hWindow), m_params(params) {
  m_pD3D->AddRef();
  m_world = m_view = m_projection = Identity();
  for (auto& m : m_textureMatrices) m = Identity();
  std::memset(&m_material, 0, sizeof m_material);
  // The identity ramp: i * 257 spreads 0..255 over 0..65535, since 255 * 257 = 65535.
  for (int i = 0; i < 256; ++i) m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = (WORD)(i * 257);
  if (!m_context.Create(hWindow)) return;
  SetDefaultStates();
  glGenVertexArrays(1, &m_uVertexArray);
  glBindVertexArray(m_uVertexArray);
  if (m_context.HasModernPath()) {
    // Every attribute reads the one vertex buffer binding.
    for (GLuint loc = 0; loc < kAttrTex0 + 8; ++loc) glVertexAttribBinding(loc, 0);
  }
  m_vertexStream.Create(m_context.HasModernPath());
  m_indexStream.Create(m_context.HasModernPath());
  glGenFramebuffers(1, &m_uReadFramebuffer);
  // Direct3D 9 flat shading takes its colour from a triangle's first vertex, so GL is told to do
  // the same.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Makes clip-space depth run 0 to 1 as in Direct3D, where the driver offers clip control.
  if (m_context.HasClipControl()) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  // Rows of memory copies are packed: 1-, 2- and 3-byte texels at any width.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (IsScaled()) {
    // A back buffer larger than GL allows cannot be had.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    UINT uLimit = std::min<UINT>((UINT)maxSize, kQVMaxDeviceSurfaceSize);
    // The check is in device pixels, which include the scale and the samples.
    if (DeviceExtent(params.BackBufferWidth) > uLimit || DeviceExtent(params.BackBufferHeight) > uLimit) return;
    // Lines and points cover as many device pixels as they covered pixels.
    float fWidth = m_fScale * (float)m_uSamples;
    glLineWidth(fWidth);
    glPointSize(fWidth);
    glGetError();  // a driver without wide lines keeps them one pixel wide
  }
  if (!CreateBackBuffer(params)) return;
  m_bValid = true;
}

// Sizes in device pixels. At scale 1.5 with 2 samples, 640 becomes lround(960) * 2 = 1920. A very
// small scale still leaves at least one pixel per sample.
UINT CDevice::DeviceExtent(UINT uSize) const {
  if (!IsScaled()) return uSize;
  long n = std::lround((double)uSize * m_fScale);
  return m_uSamples * (UINT)std::max(1L, n);
}

CDevice::~CDevice() {
  // GL objects can only be deleted with this device's context current.
  m_context.MakeCurrent();
  delete m_pBackBuffer;
  delete m_pAutoDepth;
  m_programs.Release();
  for (auto& entry : m_framebuffers) glDeleteFramebuffers(1, &entry.second);
  if (m_uReadFramebuffer) glDeleteFramebuffers(1, &m_uReadFramebuffer);
  if (m_uVertexArray) glDeleteVertexArrays(1, &m_uVertexArray);
  m_vertexStream.Release();
  m_indexStream.Release();
  if (m_uPresentProgram) glDeleteProgram(m_uPresentProgram);
  if (m_uGammaTexture) glDeleteTextures(1, &m_uGammaTexture);
  m_pD3D->Release();
}

void CDevice::MakeCurrent() { m_context.MakeCurrent(); }

void CDevice::SetDefaultStates() {
  // Everything not named below defaults to zero. Depth testing starts on only when an automatic
  // depth buffer was asked for.
  std::memset(m_renderStates, 0, sizeof m_renderStates);
  DWORD* rs = m_renderStates;
  rs[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_DEBUGMONITORTOKEN] = 0xbaadcafe;
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] = rs[D3DRS_COLORWRITEENABLE3] =
      0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONDEGREE] = 3;
  rs[D3DRS_NORMALDEGREE] = 1;
  rs[D3DRS_MINTESSELLATIONLEVEL] = rs[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
  rs[D3DRS_ADAPTIVETESS_Z] = FloatBits(1.0f);
  rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

  std::memset(m_stageStates, 0, sizeof m_stageStates);
  for (DWORD s = 0; s < kStages; ++s) {
    DWORD* ts = m_stageStates[s];
    // Stage 0 modulates the texture by the diffuse colour and takes its alpha from the texture.
    // Every later stage starts disabled, and each stage reads the texture coordinate set of its
    // own number.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = s;
    ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    DWORD* ss = m_samplerStates[s];
    std::memset(ss, 0, sizeof m_samplerStates[s]);
    // Samplers start wrapping, point-filtered and without mipmaps.
    ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DSAMP_MAXANISOTROPY] = 1;
  }
}

// The back buffer and its optional depth surface become the current target and depth, and the
// viewport covers the whole back buffer. Success is judged by the GL error state after creation.
bool CDevice::CreateBackBuffer(const D3DPRESENT_PARAMETERS& params) {
  D3DSURFACE_DESC desc = {params.BackBufferFormat, D3DRTYPE_SURFACE,       D3DUSAGE_RENDERTARGET,
                          D3DPOOL_DEFAULT,         D3DMULTISAMPLE_NONE,    0,
                          params.BackBufferWidth,  params.BackBufferHeight};
  m_pBackBuffer = new CSurface(this, false, CSurface::Kind::Color, desc);
  if (params.EnableAutoDepthStencil) {
    D3DSURFACE_DESC depth = desc;
    depth.Format = params.AutoDepthStencilFormat;
    depth.Usage = D3DUSAGE_DEPTHSTENCIL;
    m_pAutoDepth = new CSurface(this, false, CSurface::Kind::Depth, depth);
  }
  m_pRenderTarget = m_pBackBuffer;
  m_pDepthStencil = m_pAutoDepth;
  m_viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
  return glGetError() == GL_NO_ERROR;
}

// Clears every reference the device holds to a resource that is going away. A released render
// target falls back to the back buffer, and a texture slot that loses its texture marks the
// program for recomputation.
void CDevice::Forget(const void* pResource) {
  for (auto& pTexture : m_pTextures)
    if (pTexture == pResource) {
      pTexture = nullptr;
      MarkProgramDirty();
    }
  for (auto& stream : m_streams)
    if (stream.pBuffer == pResource) stream = Stream();
  if (m_pIndices == pResource) m_pIndices = nullptr;
  if (m_pVertexShader == pResource) m_pVertexShader = nullptr;
  if (m_pRenderTarget == pResource) m_pRenderTarget = m_pBackBuffer;
  if (m_pDepthStencil == pResource) m_pDepthStencil = nullptr;
}

// Framebuffers are cached by (colour texture, depth renderbuffer), so every one built on this
// texture is deleted. If the bound one goes, 0xFFFFFFFF matches no framebuffer, and the next
// BindTarget binds again.
void CDevice::ForgetTexture(GLuint uTexture) {
  for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
    if (it->first.first == uTexture) {
      if (m_uBoundFramebuffer == it->second) m_uBoundFramebuffer = 0xFFFFFFFF;
      glDeleteFramebuffers(1, &it->second);
      it = m_framebuffers.erase(it);
    } else {
      ++it;
    }
  }
  // A deleted texture name may be handed out again, so the cached unit bindings are dropped too.
  TextureBindingsChanged();
}

void CDevice::ForgetRenderbuffer(GLuint uRenderbuffer) {
  for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
    if (it->first.second == uRenderbuffer) {
      if (m_uBoundFramebuffer == it->second) m_uBoundFramebuffer = 0xFFFFFFFF;
      glDeleteFramebuffers(1, &it->second);
      it = m_framebuffers.erase(it);
    } else {
      ++it;
    }
  }
}

// Forgets the cached attribute and element buffer bindings, so the next draw binds again rather
// than trusting a stale name.
void CDevice::ForgetBuffer(GLuint uBuffer) {
  if (m_attribs.uBuffer == uBuffer) m_attribs = AttribBinding();
  if (m_uBoundElementBuffer == uBuffer) m_uBoundElementBuffer = 0xFFFFFFFF;
}

void CDevice::TextureBindingsChanged() {
  for (auto& t : m_boundTextures) t = 0xFFFFFFFF;
}

HRESULT CDevice::GetDeviceCaps(D3DCAPS9* pCaps) {
  if (!pCaps) return D3DERR_INVALIDCALL;
  FillCaps(pCaps);
  return D3D_OK;
}

HRESULT CDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* pMode) {
  if (swapChain != 0) return D3DERR_INVALIDCALL;
  return m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, pMode);
}

// ---- Resources ----

HRESULT CDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
  if (!ppTexture || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  // Sizes above the reported texture limit are refused. So are formats with no colour layout, and
  // render targets outside the default pool or in a format that cannot be drawn to.
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
  if (!GetColorFormat(format)) return D3DERR_INVALIDCALL;
  bool bTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (bTarget && (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format))) return D3DERR_INVALIDCALL;
  if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  UINT uFull = 1;
  // Counts the mip levels down to 1x1 along the longer side. 256x64 gives 9 levels, and levels 0
  // asks for all of them.
  for (UINT m = std::max(width, height); m > 1; m /= 2) ++uFull;
  if (levels == 0) levels = uFull;
  if (levels > uFull) return D3DERR_INVALIDCALL;
  MakeCurrent();
  *ppTexture = new CTexture(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT CDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
  if (!ppVertexBuffer || pSharedHandle || length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  *ppVertexBuffer = new CVertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT CDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) {
  if (!ppIndexBuffer || pSharedHandle || length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // Only 16- and 32-bit indices exist.
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  *ppIndexBuffer = new CIndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT CDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9** ppSurface,
                                    HANDLE* pSharedHandle) {
  (void)multisampleQuality;
  if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
  // Multisampled and lockable render targets are reported as not available rather than as a bad
  // call.
  if (!IsRenderTargetFormat(format) || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (lockable) return D3DERR_NOTAVAILABLE;
  D3DSURFACE_DESC desc = {
      format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, width, height};
  *ppSurface = new CSurface(this, true, CSurface::Kind::Color, desc);
  return D3D_OK;
}

HRESULT CDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                           DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** ppSurface,
                                           HANDLE* pSharedHandle) {
  (void)multisampleQuality, (void)discard;
  if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
  if (!IsDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  D3DSURFACE_DESC desc = {
      format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, width, height};
  *ppSurface = new CSurface(this, true, CSurface::Kind::Depth, desc);
  return D3D_OK;
}

HRESULT CDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
  if (!ppSurface || pSharedHandle) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
  if (!GetColorFormat(format) || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
  *ppSurface = new CSurface(this, true, CSurface::Kind::Plain, desc);
  return D3D_OK;
}

HRESULT CDevice::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                               IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) {
  auto* pSrc = static_cast<CSurface*>(pSourceSurface);
  auto* pDst = static_cast<CSurface*>(pDestinationSurface);
  // The source must keep a memory copy. The two formats must share one upload layout, whether the
  // same format or two with the same GL format and type.
  if (!pSrc || !pDst || !pSrc->HasMemory()) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& sd = pSrc->Desc();
  const D3DSURFACE_DESC& dd = pDst->Desc();
  const FormatInfo* pSrcInfo = GetColorFormat(sd.Format);
  const FormatInfo* pDstInfo = GetColorFormat(dd.Format);
  bool bSameLayout =
      sd.Format == dd.Format || (pSrcInfo && pDstInfo && pSrcInfo->eUploadFormat == pDstInfo->eUploadFormat &&
                                 pSrcInfo->eUploadType == pDstInfo->eUploadType);
  if (!bSameLayout) return D3DERR_INVALIDCALL;
  RECT r = {0, 0, (LONG)sd.Width, (LONG)sd.Height};
  if (pSourceRect) r = *pSourceRect;
  // Without a destination point, the rectangle lands where it was in the source.
  POINT p = pDestPoint ? *pDestPoint : POINT{r.left, r.top};
  if (r.left < 0 || r.top < 0 || r.right > (LONG)sd.Width || r.bottom > (LONG)sd.Height || r.left >= r.right ||
      r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  LONG w = r.right - r.left, h = r.bottom - r.top;
  if (p.x < 0 || p.y < 0 || p.x + w > (LONG)dd.Width || p.y + h > (LONG)dd.Height) return D3DERR_INVALIDCALL;
  UINT uBpp = pSrcInfo->uBytesPerPixel;
  const BYTE* pFrom = pSrc->Memory() + (size_t)r.top * pSrc->Pitch() + (size_t)r.left * uBpp;
  MakeCurrent();
  // A destination with memory gets the rows copied into it, and then only rows p.y to p.y + h are
  // uploaded.
  if (pDst->HasMemory()) {
    for (LONG y = 0; y < h; ++y)
      std::memcpy(pDst->Memory() + (size_t)(p.y + y) * pDst->Pitch() + (size_t)p.x * uBpp,
                  pFrom + (size_t)y * pSrc->Pitch(), (size_t)w * uBpp);
    pDst->Upload((UINT)p.y, (UINT)(p.y + h));
    return D3D_OK;
  }
  if (pDst->GetKind() != CSurface::Kind::Color) return D3DERR_INVALIDCALL;
  glBindTexture(GL_TEXTURE_2D, pDst->ColorTexture());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A GL texture of another size than the surface's description is a scaled target, so the
  // rectangle is resampled.
  if (pDst->GLWidth() != dd.Width || pDst->GLHeight() != dd.Height) {
    UpdateScaled(pFrom, pSrc->Pitch(), uBpp, r, p, pDst);
  } else {
    // GL steps between source rows by the whole source width while uploading only w pixels of
    // each. The row length is reset afterwards.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)sd.Width);
    glTexSubImage2D(GL_TEXTURE_2D, (GLint)pDst->Level(), p.x, p.y, w, h, pSrcInfo->eUploadFormat, pSrcInfo->eUploadType,
                    pFrom);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  // Binding the destination texture on the active unit invalidates the cached bindings.
  TextureBindingsChanged();
  return D3D_OK;
}

// With scale 2, p.x 3 and w 4, device columns 6 to 13 are written. Column 7 samples (7.5 / 2) - 3
// = 0, and column 13 samples 6.75 - 3, truncated to 3.
void CDevice::UpdateScaled(const BYTE* pFrom, UINT uPitch, UINT uBpp, const RECT& r, const POINT& p, CSurface* pDst) {
  // The rectangle covers the device pixels of the rectangle it was asked
  // for; each takes the source pixel under its centre.
  const float sx = pDst->ScaleX(), sy = pDst->ScaleY();
  LONG w = r.right - r.left, h = r.bottom - r.top;
  LONG x0 = std::lround(p.x * sx), x1 = std::lround((p.x + w) * sx);
  LONG y0 = std::lround(p.y * sy), y1 = std::lround((p.y + h) * sy);
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<BYTE> scaled((size_t)(x1 - x0) * (size_t)(y1 - y0) * uBpp);
  for (LONG y = y0; y < y1; ++y) {
    LONG sy0 = std::clamp<LONG>((LONG)((y + 0.5f) / sy) - p.y, 0, h - 1);
    for (LONG x = x0; x < x1; ++x) {
      LONG sx0 = std::clamp<LONG>((LONG)((x + 0.5f) / sx) - p.x, 0, w - 1);
      std::memcpy(scaled.data() + ((size_t)(y - y0) * (size_t)(x1 - x0) + (size_t)(x - x0)) * uBpp,
                  pFrom + (size_t)sy0 * uPitch + (size_t)sx0 * uBpp, uBpp);
    }
  }
  const FormatInfo* pInfo = GetColorFormat(pDst->Desc().Format);
  glTexSubImage2D(GL_TEXTURE_2D, (GLint)pDst->Level(), x0, y0, x1 - x0, y1 - y0, pInfo->eUploadFormat,
                  pInfo->eUploadType, scaled.data());
}

// ---- Targets ----

HRESULT CDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                               IDirect3DSurface9** ppBackBuffer) {
  if (!ppBackBuffer || swapChain != 0 || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and must release it.
  m_pBackBuffer->AddRef();
  *ppBackBuffer = m_pBackBuffer;
  return D3D_OK;
}

HRESULT CDevice::SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* pRenderTarget) {
  auto* pSurface = static_cast<CSurface*>(pRenderTarget);
  if (renderTargetIndex != 0 || !pSurface || pSurface->GetKind() != CSurface::Kind::Color) return D3DERR_INVALIDCALL;
  m_pRenderTarget = pSurface;
  // Setting a target resets the viewport to cover it, as Direct3D 9 does; the depth surface is
  // left alone.
  m_viewport = {0, 0, pSurface->Desc().Width, pSurface->Desc().Height, 0.0f, 1.0f};
  m_bViewportDirty = true;
  return D3D_OK;
}

HRESULT CDevice::GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** ppRenderTarget) {
  if (!ppRenderTarget) return D3DERR_INVALIDCALL;
  *ppRenderTarget = nullptr;
  if (renderTargetIndex != 0) return D3DERR_NOTFOUND;
  m_pRenderTarget->AddRef();
  *ppRenderTarget = m_pRenderTarget;
  return D3D_OK;
}

HRESULT CDevice::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) {
  auto* pSurface = static_cast<CSurface*>(pNewZStencil);
  if (pSurface && pSurface->GetKind() != CSurface::Kind::Depth) return D3DERR_INVALIDCALL;
  m_pDepthStencil = pSurface;
  m_bRasterDirty = true;
  return D3D_OK;
}

HRESULT CDevice::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) {
  if (!ppZStencilSurface) return D3DERR_INVALIDCALL;
  *ppZStencilSurface = m_pDepthStencil;
  if (!m_pDepthStencil) return D3DERR_NOTFOUND;
  m_pDepthStencil->AddRef();
  return D3D_OK;
}

// One framebuffer per (colour, depth) pair, built on first use and cached. An incomplete one is
// logged but still cached and returned. The new framebuffer is left bound and recorded, so
// BindTarget does not bind it again.
GLuint CDevice::FramebufferFor(GLuint uColor, GLuint uDepth, bool bStencil) {
  auto key = std::make_pair(uColor, uDepth);
  auto it = m_framebuffers.find(key);
  if (it != m_framebuffers.end()) return it->second;
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uColor, 0);
  if (uDepth)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, bStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, uDepth);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "d3d9: framebuffer incomplete (0x%x)\n", status);
  m_uBoundFramebuffer = fbo;
  m_framebuffers.emplace(key, fbo);
  return fbo;
}

bool CDevice::BindTarget(bool bWantDepth) {
  bool bAttach = false;
  // A depth surface at least as large as the target is always attached. A smaller one is attached
  // only when this draw or clear needs depth.
  if (m_pDepthStencil)
    bAttach = bWantDepth || (m_pDepthStencil->GLWidth() >= m_pRenderTarget->GLWidth() &&
                             m_pDepthStencil->GLHeight() >= m_pRenderTarget->GLHeight());
  GLuint uDepth = bAttach ? m_pDepthStencil->DepthRenderbuffer() : 0;
  GLuint fbo = FramebufferFor(m_pRenderTarget->ColorTexture(), uDepth, bAttach && m_pDepthStencil->HasStencil());
  if (fbo != m_uBoundFramebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_uBoundFramebuffer = fbo;
  }
  // The raster state depends on whether depth is attached, so a change marks it for reapplying.
  if (bAttach != m_bHasDepthAttached) {
    m_bHasDepthAttached = bAttach;
    m_bRasterDirty = true;
  }
  return bAttach;
}

void CDevice::ApplyViewport() {
  if (!m_bViewportDirty) return;
  // In device pixels; the programs keep the viewport as it was set, so that
  // pre-transformed positions and the pixel-centre offset scale with it.
  GLint x0 = (GLint)m_viewport.X, y0 = (GLint)m_viewport.Y;
  GLint x1 = x0 + (GLint)m_viewport.Width, y1 = y0 + (GLint)m_viewport.Height;
  if (IsScaled()) {
    const float sx = m_pRenderTarget->ScaleX(), sy = m_pRenderTarget->ScaleY();
    x0 = (GLint)std::lround(x0 * sx), x1 = (GLint)std::lround(x1 * sx);
    y0 = (GLint)std::lround(y0 * sy), y1 = (GLint)std::lround(y1 * sy);
  }
  glViewport(x0, y0, x1 - x0, y1 - y0);
  glDepthRange(m_viewport.MinZ, m_viewport.MaxZ);
  m_bViewportDirty = false;
  // The serial lets the programs notice that the viewport changed.
  ++m_serials.uViewport;
}

// ---- Frame ----

HRESULT CDevice::BeginScene() {
  if (m_bInScene) return D3DERR_INVALIDCALL;
  MakeCurrent();
  m_bInScene = true;
  return D3D_OK;
}

HRESULT CDevice::EndScene() {
  if (!m_bInScene) return D3DERR_INVALIDCALL;
  m_bInScene = false;
  return D3D_OK;
}

HRESULT CDevice::Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_pDepthStencil) return D3DERR_INVALIDCALL;
  // Runs after the depth check, so a stencil clear always has a depth surface here.
  if ((flags & D3DCLEAR_STENCIL) && !m_pDepthStencil->HasStencil()) return D3DERR_INVALIDCALL;
  if (count > 0 && !pRects) return D3DERR_INVALIDCALL;
  MakeCurrent();
  BindTarget((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0);
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // D3DCOLOR is ARGB. 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255.
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 ((color >> 24) & 0xFF) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glDepthMask(GL_TRUE);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glStencilMask(0xFF);
    glClearStencil((GLint)(stencil & 0xFF));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  // The clear changes the masks behind the raster shadow copy, so the next draw sets them again.
  m_glRaster.bValid = false;  // masks changed behind the shadow copy
  m_bRasterDirty = true;
  glEnable(GL_SCISSOR_TEST);
  LONG vx0 = (LONG)m_viewport.X, vy0 = (LONG)m_viewport.Y;
  LONG vx1 = vx0 + (LONG)m_viewport.Width, vy1 = vy0 + (LONG)m_viewport.Height;
  const float sx = m_pRenderTarget->ScaleX(), sy = m_pRenderTarget->ScaleY();
  // Each rectangle is clipped to the viewport in Direct3D pixels before being scaled, and an empty
  // one is skipped. With no rectangles, the whole viewport is cleared.
  auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    x0 = std::max(x0, vx0), y0 = std::max(y0, vy0), x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
    if (x0 >= x1 || y0 >= y1) return;
    if (IsScaled()) {
      x0 = std::lround(x0 * sx), x1 = std::lround(x1 * sx);
      y0 = std::lround(y0 * sy), y1 = std::lround(y1 * sy);
    }
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClear(bits);
  };
  if (count == 0) {
    clearRect(vx0, vy0, vx1, vy1);
  } else {
    for (DWORD i = 0; i < count; ++i) clearRect(pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2);
  }
  glDisable(GL_SCISSOR_TEST);
  return D3D_OK;
}

// Built at the first Present, with u_image on unit 0 and u_gamma on unit 1. Using the program
// replaces the current one, so the draw program must be chosen again.
void CDevice::CreatePresentProgram() {
  m_uPresentProgram = LinkProgram(kPresentVertex, kPresentFragment);
  glGenTextures(1, &m_uGammaTexture);
  glBindTexture(GL_TEXTURE_2D, m_uGammaTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glUseProgram(m_uPresentProgram);
  glUniform1i(glGetUniformLocation(m_uPresentProgram, "u_image"), 0);
  glUniform1i(glGetUniformLocation(m_uPresentProgram, "u_gamma"), 1);
  m_iPresentSamples = glGetUniformLocation(m_uPresentProgram, "u_samples");
  m_iPresentPicture = glGetUniformLocation(m_uPresentProgram, "u_picture");
  m_pProgram = nullptr;
  m_bProgramDirty = true;
}

HRESULT CDevice::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                         const void* pDirtyRegion) {
  (void)pSourceRect, (void)pDestRect, (void)hDestWindowOverride, (void)pDirtyRegion;
  // Runs before the window check, so every Present closes a frame's statistics even with no
  // window.
  EndFrameStats();
  if (!m_context.HasWindow()) return D3D_OK;
  MakeCurrent();
  if (!m_uPresentProgram) CreatePresentProgram();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m_uGammaTexture);
  if (m_bGammaDirty) {
    // Uploaded only after SetGammaRamp, as 3 rows of 256 16-bit entries: the ramp's red, green and
    // blue arrays in turn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, 256, 3, 0, GL_RED, GL_UNSIGNED_SHORT, &m_gamma);
    m_bGammaDirty = false;
  }
  glActiveTexture(GL_TEXTURE0);
  m_uActiveUnit = 0;
  glBindTexture(GL_TEXTURE_2D, m_pBackBuffer->ColorTexture());
  TextureBindingsChanged();
  // The picture keeps its shape: the largest rectangle of the back buffer's
  // proportions that fits the window, centred, with black bars.
  const int iWidth = (int)(m_pBackBuffer->GLWidth() / m_uSamples);
  const int iHeight = (int)(m_pBackBuffer->GLHeight() / m_uSamples);
  int w = 0, h = 0;
  m_context.DrawableSize(&w, &h);
  if (w <= 0 || h <= 0) w = iWidth, h = iHeight;
  int pw = w, ph = h;
  // A 640x480 picture in a 1920x1080 window is limited by height: pw = 1440 and ph = 1080, so x0 =
  // 240.
  if ((long long)w * iHeight > (long long)h * iWidth)
    pw = (int)std::lround((double)h * iWidth / iHeight);
  else
    ph = (int)std::lround((double)w * iHeight / iWidth);
  // The block-averaging path needs the picture at exactly its output size. Otherwise the filtered
  // texture is scaled, and nearest filtering is kept only for one sample shown 1:1.
  const bool bExact = pw == iWidth && ph == iHeight;
  GLint filter = bExact && m_uSamples == 1 ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  m_uBoundFramebuffer = 0;
  // Bars are cleared only when the picture leaves part of the window uncovered.
  if (pw != w || ph != h) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  const int x0 = (w - pw) / 2, y0 = (h - ph) / 2;
  glViewport(x0, y0, pw, ph);
  // Present has overwritten the GL viewport and the raster state, so the next draw reapplies both.
  m_bViewportDirty = true;
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  m_glRaster.bValid = false;
  m_bRasterDirty = true;
  glUseProgram(m_uPresentProgram);
  glUniform1i(m_iPresentSamples, bExact ? (GLint)m_uSamples : 1);
  glUniform3i(m_iPresentPicture, x0, y0, ph);
  m_pProgram = nullptr;
  m_bProgramDirty = true;
  glDrawArrays(GL_TRIANGLES, 0, 3);
  m_context.SwapBuffers();
  return D3D_OK;
}

// The new ramp reaches the screen at the next Present and applies to QVReadPixels with applyGamma.
void CDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* pRamp) {
  (void)flags;
  if (swapChain != 0 || !pRamp) return;
  m_gamma = *pRamp;
  m_bGammaDirty = true;
}

void CDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* pRamp) {
  if (swapChain != 0 || !pRamp) return;
  *pRamp = m_gamma;
}

HRESULT CDevice::QVReadPixels(IDirect3DSurface9* pSurface, DWORD* pPixels, BOOL applyGamma) {
  auto* pColor = static_cast<CSurface*>(pSurface);
  if (!pColor) return D3DERR_INVALIDCALL;
  // Reads at the surface's own size, so a scaled surface is downsampled.
  return QVReadPixelsAt(pSurface, pPixels, pColor->Desc().Width, pColor->Desc().Height, applyGamma);
}

HRESULT CDevice::QVReadPixelsAt(IDirect3DSurface9* pSurface, DWORD* pPixels, UINT width, UINT height, BOOL applyGamma) {
  auto* pColor = static_cast<CSurface*>(pSurface);
  if (!pColor || !pPixels || pColor->GetKind() != CSurface::Kind::Color) return D3DERR_INVALIDCALL;
  const UINT uGLWidth = pColor->GLWidth(), uGLHeight = pColor->GLHeight();
  // The requested size may not exceed the surface's GL size. Only a smaller size goes through the
  // intermediate buffer and Downsample.
  if (width == 0 || height == 0 || width > uGLWidth || height > uGLHeight) return D3DERR_INVALIDCALL;
  MakeCurrent();
  const bool bWhole = width == uGLWidth && height == uGLHeight;
  std::vector<DWORD> device;
  if (!bWhole) device.resize((size_t)uGLWidth * uGLHeight);
  DWORD* pRead = bWhole ? pPixels : device.data();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uReadFramebuffer);
  // The surface's mip level is attached to a framebuffer kept only for reads, so the draw binding
  // is left alone.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pColor->ColorTexture(),
                         (GLint)pColor->Level());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // BGRA with the reversed packed type gives each pixel as a DWORD with alpha in the top byte,
  // then red, green and blue.
  glReadPixels(0, 0, (GLsizei)uGLWidth, (GLsizei)uGLHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pRead);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  // The draw framebuffer binding is untouched; reads go back to it.
  if (m_uBoundFramebuffer != 0xFFFFFFFF) glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uBoundFramebuffer);
  if (!bWhole) Downsample(pRead, uGLWidth, uGLHeight, pPixels, width, height);
  if (applyGamma) {
    size_t n = (size_t)width * height;
    for (size_t i = 0; i < n; ++i) {
      DWORD c = pPixels[i];
      // Each channel takes the high byte of its 16-bit ramp entry. Under the identity ramp, 128
      // maps to 32896 >> 8 = 128. Alpha is kept.
      DWORD r = m_gamma.red[(c >> 16) & 0xFF] >> 8, g = m_gamma.green[(c >> 8) & 0xFF] >> 8,
            b = m_gamma.blue[c & 0xFF] >> 8;
      pPixels[i] = (c & 0xFF000000) | (r << 16) | (g << 8) | b;
    }
  }
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

void CDevice::QVGetRenderScale(float* pScale, UINT* pSamples) {
  if (pScale) *pScale = m_fScale;
  if (pSamples) *pSamples = m_uSamples;
}

// The frame just ended becomes the reported one, with its GL call count, and counting starts
// afresh.
void CDevice::EndFrameStats() {
  m_lastFrame = m_frame;
  m_lastFrame.glCalls = g_uGLCalls - m_uGLCallsAtFrame;
  m_frame = {};
  m_uGLCallsAtFrame = g_uGLCalls;
}

void CDevice::QVGetFrameStats(QVFrameStats* pStats) {
  if (pStats) *pStats = m_lastFrame;
}

void CDevice::QVGetShaderCacheStats(UINT* pLookups, UINT* pCompilations) {
  if (pLookups) *pLookups = m_programs.Lookups();
  if (pCompilations) *pCompilations = m_programs.Compilations();
}

}  // namespace qvd3d
