// The device's state setters and its draws: each draw binds the target,
// brings the GL raster state and the fixed-function program up to date with
// the Direct3D state, then draws from the buffers' GL copies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/Device.h"

namespace qvd3d {

namespace {

// Direct3D compare values 1 to 8 index the table, where 1 gives GL_NEVER and 8 gives GL_ALWAYS; 0
// and anything above 8 fall back to GL_ALWAYS.
GLenum CompareFunc(DWORD func) {
  static const GLenum kFuncs[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return func <= 8 ? kFuncs[func] : GL_ALWAYS;
}

// Direct3D stencil operations 1 to 8 index the table, where 1 gives GL_KEEP; 0 and anything out of
// range also keep the stored value.
GLenum StencilOp(DWORD op) {
  static const GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return op <= 8 ? kOps[op] : GL_KEEP;
}

// A blend factor; bSource tells which side of the equation it is on, for
// the two "both" factors that set both sides at once.
GLenum BlendFactor(DWORD blend, bool bSource) {
  switch (blend) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    // For the source side this is the source alpha and for the destination side its inverse;
    // WantedRaster also forces the destination factor whenever this value is the source blend.
    case D3DBLEND_BOTHSRCALPHA:
      return bSource ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA:
      return bSource ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    // An unknown factor leaves the plain equation: ONE for the source and ZERO for the
    // destination, so the incoming colour replaces what is stored.
    default:
      return bSource ? GL_ONE : GL_ZERO;
  }
}

GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

// Wrap and any value not named below repeat the texture.
GLenum AddressMode(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
      return GL_MIRROR_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

// Splits a 0xAARRGGBB colour into RGBA floats from 0 to 1, reordered for GL: 0x80FF0000 gives 1,
// 0, 0, 0.502.
void ColorToFloats(DWORD c, float* p) {
  p[0] = ((c >> 16) & 0xFF) / 255.0f;
  p[1] = ((c >> 8) & 0xFF) / 255.0f;
  p[2] = (c & 0xFF) / 255.0f;
  p[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Row-major product a × b into 16 floats; with row vectors, v × a × b applies a first, so world ×
// view takes a point to camera space.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, float* pOut) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[r][k] * b.m[k][c];
      pOut[r * 4 + c] = s;
    }
}

// Row vector times matrix: w 1 for points, 0 for directions.
D3DVECTOR Transform(const D3DVECTOR& v, const D3DMATRIX& m, float w) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31 + w * m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + w * m._42,
          v.x * m._13 + v.y * m._23 + v.z * m._33 + w * m._43};
}

// The format of texture set i lives in two bits starting at bit 16 + 2i; the all-zero pattern and
// anything not listed give two coordinates.
UINT TexCoordSize(DWORD fvf, UINT i) {
  switch ((fvf >> (16 + 2 * i)) & 3) {
    case D3DFVF_TEXTUREFORMAT1:
      return 1;
    case D3DFVF_TEXTUREFORMAT3:
      return 3;
    case D3DFVF_TEXTUREFORMAT4:
      return 4;
    default:
      return 2;
  }
}

// Tells whether a stage reads its texture: either operation blending by texture alpha, any
// argument that selects the texture, or argument 0 of the two three-argument operations. A
// disabled alpha operation stops the alpha checks.
bool UsesTexture(const DWORD* ts) {
  auto isTex = [](DWORD a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
  DWORD op = ts[D3DTSS_COLOROP];
  if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
  if (isTex(ts[D3DTSS_COLORARG1]) || isTex(ts[D3DTSS_COLORARG2])) return true;
  if ((op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP) && isTex(ts[D3DTSS_COLORARG0])) return true;
  DWORD aop = ts[D3DTSS_ALPHAOP];
  if (aop == D3DTOP_DISABLE) return false;
  if (aop == D3DTOP_BLENDTEXTUREALPHA || aop == D3DTOP_BLENDTEXTUREALPHAPM) return true;
  if (isTex(ts[D3DTSS_ALPHAARG1]) || isTex(ts[D3DTSS_ALPHAARG2])) return true;
  return (aop == D3DTOP_MULTIPLYADD || aop == D3DTOP_LERP) && isTex(ts[D3DTSS_ALPHAARG0]);
}

}  // namespace

// ---- State setters ----

HRESULT CDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Render states index a 256-entry array; anything past it is refused before the listener hears
  // of it.
  if (state >= 256) return D3DERR_INVALIDCALL;
  // The listener hears every accepted call, including one that repeats the stored value and
  // returns on the next line.
  if (m_pListener) m_pListener->OnSetRenderState(state, value);
  if (m_renderStates[state] == value) return D3D_OK;
  m_renderStates[state] = value;
  // States built into the fixed-function program mark it dirty; states sent as uniforms bump a
  // serial so UploadUniforms resends them; every other state is GL raster state, which
  // ApplyRasterState rebuilds at the next draw.
  switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_SPECULARENABLE:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
      MarkProgramDirty();
      break;
    case D3DRS_TEXTUREFACTOR:
      ++m_serials.uTextureFactor;
      break;
    case D3DRS_ALPHAREF:
      ++m_serials.uAlphaRef;
      break;
    case D3DRS_AMBIENT:
      ++m_serials.uAmbient;
      break;
    default:
      m_bRasterDirty = true;
      break;
  }
  return D3D_OK;
}

HRESULT CDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) {
  if (state >= 256 || !pValue) return D3DERR_INVALIDCALL;
  *pValue = m_renderStates[state];
  return D3D_OK;
}

HRESULT CDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) {
  if (stage >= kStages) return D3DERR_INVALIDCALL;
  if (m_pListener) m_pListener->OnSetTexture(stage, pTexture);
  // Only going from no texture to a texture, or back, marks the program dirty; exchanging one
  // texture for another leaves it, and BindTextures binds the new one at the draw.
  if ((m_pTextures[stage] == nullptr) != (pTexture == nullptr)) MarkProgramDirty();
  m_pTextures[stage] = pTexture;
  return D3D_OK;
}

HRESULT CDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) {
  if (stage >= kStages || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = m_pTextures[stage];
  // The reference added here belongs to the caller; SetTexture stores the pointer without adding
  // one.
  if (*ppTexture) (*ppTexture)->AddRef();
  return D3D_OK;
}

HRESULT CDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kStages || type > D3DTSS_CONSTANT) return D3DERR_INVALIDCALL;
  if (m_pListener) m_pListener->OnSetTextureStageState(stage, type, value);
  if (m_stageStates[stage][type] == value) return D3D_OK;
  m_stageStates[stage][type] = value;
  MarkProgramDirty();
  return D3D_OK;
}

HRESULT CDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* pValue) {
  if (stage >= kStages || type > D3DTSS_CONSTANT || !pValue) return D3DERR_INVALIDCALL;
  *pValue = m_stageStates[stage][type];
  return D3D_OK;
}

HRESULT CDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= kStages || type > D3DSAMP_DMAPOFFSET) return D3DERR_INVALIDCALL;
  if (m_pListener) m_pListener->OnSetSamplerState(sampler, type, value);
  // Stored with no dirty flag: ApplySampler compares these values against what each texture last
  // had applied.
  m_samplerStates[sampler][type] = value;
  return D3D_OK;
}

HRESULT CDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) {
  if (sampler >= kStages || type > D3DSAMP_DMAPOFFSET || !pValue) return D3DERR_INVALIDCALL;
  *pValue = m_samplerStates[sampler][type];
  return D3D_OK;
}

HRESULT CDevice::SetSoftwareVertexProcessing(BOOL software) {
  m_bSoftwareVP = software;
  return D3D_OK;
}

HRESULT CDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) {
  if (!pMatrix) return D3DERR_INVALIDCALL;
  // Setting a matrix to what it holds changes no uniform.
  auto assign = [pMatrix](D3DMATRIX& m) {
    if (std::memcmp(&m, pMatrix, sizeof m) == 0) return false;
    m = *pMatrix;
    return true;
  };
  // World and view changes fall through to the tail below, which marks the world-view product
  // stale; projection and texture matrices have serials of their own and return early.
  if (state == D3DTS_WORLD) {
    if (!assign(m_world)) return D3D_OK;
  } else if (state == D3DTS_VIEW) {
    if (!assign(m_view)) return D3D_OK;
    // A view change also resends the lights, whose positions and directions UploadUniforms moves
    // through the view matrix.
    ++m_serials.uLights;  // lights live in camera space
  } else if (state == D3DTS_PROJECTION) {
    if (assign(m_projection)) ++m_serials.uProjection;
    return D3D_OK;
  } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
    if (assign(m_textureMatrices[state - D3DTS_TEXTURE0])) ++m_serials.uTexMatrix;
    return D3D_OK;
  } else if ((DWORD)state > 256 && (DWORD)state < 512) {
    return D3D_OK;  // further world matrices: no vertex blending here
  } else {
    return D3DERR_INVALIDCALL;
  }
  // The stale flag has UpdateSceneMatrices redo the product and the normal matrix; the serial has
  // every program resend them.
  m_bMatricesStale = true;
  ++m_serials.uWorldView;
  return D3D_OK;
}

HRESULT CDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix) {
  if (!pMatrix) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD)
    *pMatrix = m_world;
  else if (state == D3DTS_VIEW)
    *pMatrix = m_view;
  else if (state == D3DTS_PROJECTION)
    *pMatrix = m_projection;
  else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
    *pMatrix = m_textureMatrices[state - D3DTS_TEXTURE0];
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT CDevice::SetViewport(const D3DVIEWPORT9* pViewport) {
  if (!pViewport) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& d = m_pRenderTarget->Desc();
  const D3DVIEWPORT9& v = *pViewport;
  // The viewport must lie inside the current render target; the sums are taken in 64 bits so that
  // X = 0xFFFFFFF0 with Width 0x20 cannot wrap round to 0x10 and pass.
  if (v.Width == 0 || v.Height == 0 || (UINT64)v.X + v.Width > d.Width || (UINT64)v.Y + v.Height > d.Height)
    return D3DERR_INVALIDCALL;
  // Written as a negated range test, so a NaN MinZ or MaxZ fails too, since every comparison with
  // NaN is false.
  if (!(v.MinZ >= 0.0f && v.MinZ <= 1.0f && v.MaxZ >= 0.0f && v.MaxZ <= 1.0f)) return D3DERR_INVALIDCALL;
  if (std::memcmp(&m_viewport, &v, sizeof v) == 0) return D3D_OK;
  m_viewport = v;
  m_bViewportDirty = true;
  return D3D_OK;
}

HRESULT CDevice::GetViewport(D3DVIEWPORT9* pViewport) {
  if (!pViewport) return D3DERR_INVALIDCALL;
  *pViewport = m_viewport;
  return D3D_OK;
}

HRESULT CDevice::SetMaterial(const D3DMATERIAL9* pMaterial) {
  if (!pMaterial) return D3DERR_INVALIDCALL;
  if (std::memcmp(&m_material, pMaterial, sizeof m_material) == 0) return D3D_OK;
  m_material = *pMaterial;
  ++m_serials.uMaterial;
  return D3D_OK;
}

HRESULT CDevice::GetMaterial(D3DMATERIAL9* pMaterial) {
  if (!pMaterial) return D3DERR_INVALIDCALL;
  *pMaterial = m_material;
  return D3D_OK;
}

HRESULT CDevice::SetLight(DWORD index, const D3DLIGHT9* pLight) {
  if (!pLight) return D3DERR_INVALIDCALL;
  const D3DLIGHT9& l = *pLight;
  // The type must be point, spot or directional, and a negative range is refused.
  if (l.Type < D3DLIGHT_POINT || l.Type > D3DLIGHT_DIRECTIONAL || l.Range < 0.0f) return D3DERR_INVALIDCALL;
  // A light that needs a direction must have one.
  if (l.Type != D3DLIGHT_POINT && l.Direction.x == 0.0f && l.Direction.y == 0.0f && l.Direction.z == 0.0f)
    return D3DERR_INVALIDCALL;
  auto it = m_lights.find(index);
  // A light that is byte for byte the one stored changes nothing.
  if (it != m_lights.end() && std::memcmp(&it->second.light, &l, sizeof l) == 0) return D3D_OK;
  Light& entry = m_lights[index];
  // The program depends only on the types of enabled lights, so changing the type of a disabled
  // light needs no new program, only the serial.
  if (entry.light.Type != l.Type && entry.bEnabled) MarkProgramDirty();
  entry.light = l;
  ++m_serials.uLights;
  return D3D_OK;
}

HRESULT CDevice::GetLight(DWORD index, D3DLIGHT9* pLight) {
  auto it = m_lights.find(index);
  if (!pLight || it == m_lights.end()) return D3DERR_INVALIDCALL;
  *pLight = it->second.light;
  return D3D_OK;
}

HRESULT CDevice::LightEnable(DWORD index, BOOL enable) {
  auto it = m_lights.find(index);
  // A light never set is created here, disabled, and then goes through the same enable steps as
  // any other.
  if (it == m_lights.end()) {
    // Enabling a light never set gives Direct3D's default light: white,
    // directional, shining along +z.
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.Direction = {0.0f, 0.0f, 1.0f};
    it = m_lights.emplace(index, Light{l, false}).first;
  }
  bool bEnable = enable != FALSE;
  if (it->second.bEnabled == bEnable) return D3D_OK;
  if (bEnable) {
    // Enabled lights are counted over the whole map, and enabling one more than kMaxActiveLights
    // is refused.
    UINT uActive = 0;
    for (const auto& entry : m_lights) uActive += entry.second.bEnabled ? 1 : 0;
    if (uActive >= kMaxActiveLights) return D3DERR_INVALIDCALL;
  }
  it->second.bEnabled = bEnable;
  MarkProgramDirty();
  ++m_serials.uLights;
  return D3D_OK;
}

HRESULT CDevice::GetLightEnable(DWORD index, BOOL* pEnable) {
  auto it = m_lights.find(index);
  if (!pEnable || it == m_lights.end()) return D3DERR_INVALIDCALL;
  *pEnable = it->second.bEnabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT CDevice::SetFVF(DWORD fvf) {
  // A new vertex format drops the cached attribute binding, so the next BindAttributes rebinds
  // even for the same buffer, stride and offset.
  if (fvf != m_fvf) {
    m_fvf = fvf;
    MarkProgramDirty();
    m_attribs = AttribBinding();
  }
  return D3D_OK;
}

HRESULT CDevice::GetFVF(DWORD* pFVF) {
  if (!pFVF) return D3DERR_INVALIDCALL;
  *pFVF = m_fvf;
  return D3D_OK;
}

HRESULT CDevice::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* pStreamData, UINT offsetInBytes,
                                 UINT stride) {
  if (streamNumber >= kStages) return D3DERR_INVALIDCALL;
  if (m_pListener) m_pListener->OnSetStreamSource(streamNumber, pStreamData, offsetInBytes, stride);
  // The stream keeps the pointer as a CVertexBuffer and adds no reference.
  m_streams[streamNumber] = {static_cast<CVertexBuffer*>(pStreamData), offsetInBytes, stride};
  return D3D_OK;
}

HRESULT CDevice::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                 UINT* pStride) {
  if (streamNumber >= kStages || !ppStreamData || !pOffsetInBytes || !pStride) return D3DERR_INVALIDCALL;
  const Stream& s = m_streams[streamNumber];
  *ppStreamData = s.pBuffer;
  if (s.pBuffer) s.pBuffer->AddRef();
  *pOffsetInBytes = s.uOffset;
  *pStride = s.uStride;
  return D3D_OK;
}

HRESULT CDevice::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
  if (m_pListener) m_pListener->OnSetIndices(pIndexData);
  m_pIndices = static_cast<CIndexBuffer*>(pIndexData);
  return D3D_OK;
}

HRESULT CDevice::GetIndices(IDirect3DIndexBuffer9** ppIndexData) {
  if (!ppIndexData) return D3DERR_INVALIDCALL;
  *ppIndexData = m_pIndices;
  if (m_pIndices) m_pIndices->AddRef();
  return D3D_OK;
}

// ---- Applying state ----

CDevice::GLRaster CDevice::WantedRaster() const {
  // Builds from the render states the whole GL raster state a draw wants; ApplyRasterState
  // compares it with m_glRaster and issues only the calls for fields that differ.
  const DWORD* rs = m_renderStates;
  GLRaster n;
  n.bValid = true;
  // Depth testing needs a depth buffer attached to the bound target, and stencil testing also
  // needs that surface to have stencil bits.
  n.bDepthTest = m_bHasDepthAttached && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  n.bDepthMask = rs[D3DRS_ZWRITEENABLE] != 0;
  n.eDepthFunc = CompareFunc(rs[D3DRS_ZFUNC]);
  n.bStencil = m_bHasDepthAttached && m_pDepthStencil && m_pDepthStencil->HasStencil() && rs[D3DRS_STENCILENABLE];
  n.bTwoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
  // GL's front faces are Direct3D's clockwise ones (the y flip turns them).
  n.aStencil[0][0] = CompareFunc(rs[D3DRS_STENCILFUNC]);
  n.aStencil[0][1] = StencilOp(rs[D3DRS_STENCILFAIL]);
  n.aStencil[0][2] = StencilOp(rs[D3DRS_STENCILZFAIL]);
  n.aStencil[0][3] = StencilOp(rs[D3DRS_STENCILPASS]);
  n.aStencil[0][4] = 0;
  const DWORD back[4] = {D3DRS_CCW_STENCILFUNC, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS};
  // Back faces start as copies of the front ones; only two-sided mode gives them the
  // counter-clockwise states.
  for (int i = 0; i < 5; ++i) n.aStencil[1][i] = n.aStencil[0][i];
  if (n.bTwoSided) {
    n.aStencil[1][0] = CompareFunc(rs[back[0]]);
    for (int i = 1; i < 4; ++i) n.aStencil[1][i] = StencilOp(rs[back[i]]);
  }
  // The reference and both masks are cut to their low 8 bits.
  n.uStencilRef = rs[D3DRS_STENCILREF] & 0xFF;
  n.uStencilMask = rs[D3DRS_STENCILMASK] & 0xFF;
  n.uStencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & 0xFF;
  n.bBlend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  n.aBlend[0] = BlendFactor(rs[D3DRS_SRCBLEND], true);
  n.aBlend[1] = BlendFactor(rs[D3DRS_DESTBLEND], false);
  n.aBlend[2] = BlendOp(rs[D3DRS_BLENDOP]);
  // A "both" source blend sets the destination factor too, whatever DESTBLEND holds: BOTHSRCALPHA
  // gives source alpha and one minus source alpha.
  if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) n.aBlend[1] = GL_ONE_MINUS_SRC_ALPHA;
  if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) n.aBlend[1] = GL_SRC_ALPHA;
  if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
    n.aBlend[3] = BlendFactor(rs[D3DRS_SRCBLENDALPHA], true);
    n.aBlend[4] = BlendFactor(rs[D3DRS_DESTBLENDALPHA], false);
    n.aBlend[5] = BlendOp(rs[D3DRS_BLENDOPALPHA]);
  } else {
    // Without separate alpha blending, alpha uses the colour factors and operation.
    n.aBlend[3] = n.aBlend[0], n.aBlend[4] = n.aBlend[1], n.aBlend[5] = n.aBlend[2];
  }
  n.uBlendFactor = rs[D3DRS_BLENDFACTOR];
  // Bits 0 to 3 of COLORWRITEENABLE are red, green, blue and alpha, the order glColorMask takes
  // them in below.
  n.uColorMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
  n.bCull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
  // Culling clockwise culls GL front faces; with D3DCULL_NONE bCull is false and the face left at
  // GL_BACK has no effect.
  n.eCullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
  n.ePolygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                             : GL_FILL;
  return n;
}

void CDevice::ApplyRasterState() {
  // No render state changed since the last draw, so no GL calls are made.
  if (!m_bRasterDirty) return;
  m_bRasterDirty = false;
  const GLRaster n = WantedRaster();
  GLRaster& o = m_glRaster;
  // While m_glRaster has never been applied its bValid is false, and every call is made, since
  // what GL holds is then unknown.
  bool all = !o.bValid;
  auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  if (all || n.bDepthTest != o.bDepthTest) toggle(GL_DEPTH_TEST, n.bDepthTest);
  if (all || n.bDepthMask != o.bDepthMask) glDepthMask(n.bDepthMask ? GL_TRUE : GL_FALSE);
  if (all || n.eDepthFunc != o.eDepthFunc) glDepthFunc(n.eDepthFunc);
  if (all || n.bStencil != o.bStencil) toggle(GL_STENCIL_TEST, n.bStencil);
  // Function, reference and read mask go out together in one call per face, so a change to any of
  // them resends both faces.
  if (all || n.aStencil[0][0] != o.aStencil[0][0] || n.aStencil[1][0] != o.aStencil[1][0] ||
      n.uStencilRef != o.uStencilRef || n.uStencilMask != o.uStencilMask) {
    glStencilFuncSeparate(GL_FRONT, n.aStencil[0][0], (GLint)n.uStencilRef, n.uStencilMask);
    glStencilFuncSeparate(GL_BACK, n.aStencil[1][0], (GLint)n.uStencilRef, n.uStencilMask);
  }
  for (int face = 0; face < 2; ++face)
    if (all || std::memcmp(&n.aStencil[face][1], &o.aStencil[face][1], 3 * sizeof(GLenum)) != 0)
      glStencilOpSeparate(face ? GL_BACK : GL_FRONT, n.aStencil[face][1], n.aStencil[face][2], n.aStencil[face][3]);
  if (all || n.uStencilWriteMask != o.uStencilWriteMask) glStencilMask(n.uStencilWriteMask);
  if (all || n.bBlend != o.bBlend) toggle(GL_BLEND, n.bBlend);
  if (all || n.aBlend[0] != o.aBlend[0] || n.aBlend[1] != o.aBlend[1] || n.aBlend[3] != o.aBlend[3] ||
      n.aBlend[4] != o.aBlend[4])
    glBlendFuncSeparate(n.aBlend[0], n.aBlend[1], n.aBlend[3], n.aBlend[4]);
  if (all || n.aBlend[2] != o.aBlend[2] || n.aBlend[5] != o.aBlend[5])
    glBlendEquationSeparate(n.aBlend[2], n.aBlend[5]);
  if (all || n.uBlendFactor != o.uBlendFactor) {
    float f[4];
    ColorToFloats(n.uBlendFactor, f);
    glBlendColor(f[0], f[1], f[2], f[3]);
  }
  if (all || n.uColorMask != o.uColorMask)
    glColorMask(n.uColorMask & 1, (n.uColorMask >> 1) & 1, (n.uColorMask >> 2) & 1, (n.uColorMask >> 3) & 1);
  if (all || n.bCull != o.bCull) toggle(GL_CULL_FACE, n.bCull);
  if (all || n.eCullFace != o.eCullFace) glCullFace(n.eCullFace);
  if (all || n.ePolygonMode != o.ePolygonMode) glPolygonMode(GL_FRONT_AND_BACK, n.ePolygonMode);
  // Recorded as what GL now holds, the base for the next comparison.
  o = n;
}

// Packs everything the generated fixed-function program depends on into a key for the program
// cache. The memset zeroes every byte not set below, padding and the stages past the chain
// included, so two keys built from the same state are identical byte for byte.
FFKey CDevice::ProgramKey() const {
  FFKey key;
  std::memset(&key, 0, sizeof key);
  DWORD fvf = m_fvf;
  const DWORD* rs = m_renderStates;
  key.pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  key.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
  key.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
  key.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
  key.texCount = (uint8_t)std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (UINT i = 0; i < key.texCount; ++i) key.texSize[i] = (uint8_t)TexCoordSize(fvf, i);
  // Pretransformed (XYZRHW) vertices are never lit, whatever D3DRS_LIGHTING holds.
  key.lighting = !key.pretransformed && rs[D3DRS_LIGHTING];
  if (key.lighting) {
    // Enabled lights are taken in map order; UploadUniforms fills the light arrays in the same
    // order with the same cap, so slot i of the uniforms matches lightTypes[i].
    for (const auto& entry : m_lights)
      if (entry.second.bEnabled && key.lightCount < kMaxActiveLights)
        key.lightTypes[key.lightCount++] = (uint8_t)entry.second.light.Type;
    // A material colour comes from the vertex only when COLORVERTEX is on and the vertex has that
    // colour; otherwise 0, the material. COLOR2 asked for on a format without specular gives 0.
    auto source = [&](DWORD state) -> uint8_t {
      if (!rs[D3DRS_COLORVERTEX]) return 0;
      DWORD s = rs[state];
      if (s == D3DMCS_COLOR1 && key.hasDiffuse) return 1;
      if (s == D3DMCS_COLOR2 && key.hasSpecular) return 2;
      return 0;
    };
    key.diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
    key.ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
    key.specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
    key.emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
    key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
  }
  key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
  key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  // Alpha testing with ALWAYS leaves alphaFunc at 0, the same as no test, so both share one
  // program.
  if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
    key.alphaFunc = (uint8_t)std::min<DWORD>(rs[D3DRS_ALPHAFUNC], 8);
  // A context with clip control and one without need different programs, so it is part of the key.
  key.zeroToOne = m_context.HasClipControl();
  for (UINT s = 0; s < kStages; ++s) {
    const DWORD* ts = m_stageStates[s];
    // The first disabled colour operation ends the chain: later stages stay zero and stageCount
    // counts the stages before it.
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    FFStageKey& st = key.stages[s];
    st.colorOp = (uint8_t)ts[D3DTSS_COLOROP];
    st.colorArg0 = (uint8_t)ts[D3DTSS_COLORARG0];
    st.colorArg1 = (uint8_t)ts[D3DTSS_COLORARG1];
    st.colorArg2 = (uint8_t)ts[D3DTSS_COLORARG2];
    st.alphaOp = (uint8_t)ts[D3DTSS_ALPHAOP];
    st.alphaArg0 = (uint8_t)ts[D3DTSS_ALPHAARG0];
    st.alphaArg1 = (uint8_t)ts[D3DTSS_ALPHAARG1];
    st.alphaArg2 = (uint8_t)ts[D3DTSS_ALPHAARG2];
    st.resultTemp = ts[D3DTSS_RESULTARG] == D3DTA_TEMP;
    auto* pTexture = static_cast<CTexture*>(m_pTextures[s]);
    // A stage samples only when it has a texture with a GL texture and its operations read it.
    st.sampled = pTexture && pTexture->GLTexture() && UsesTexture(ts);
    if (st.sampled) {
      DWORD tci = ts[D3DTSS_TEXCOORDINDEX];
      DWORD set = tci & 0xFFFF;
      // A coordinate set the vertex format does not provide is marked 0xFF.
      st.texSet = set < key.texCount ? (uint8_t)set : 0xFF;
      // The high 16 bits of TEXCOORDINDEX hold the coordinate generation mode, capped at 4.
      st.texGen = (uint8_t)std::min<DWORD>(tci >> 16, 4);
      DWORD ttff = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
      // The low byte of the transform flags is the number of coordinates passed through the
      // texture matrix, capped at 4; the projected flag is a separate bit.
      st.transformCount = (uint8_t)std::min<DWORD>(ttff & 0xFF, 4);
      st.projected = (ttff & D3DTTFF_PROJECTED) != 0;
    }
    key.stageCount = (uint8_t)(s + 1);
  }
  return key;
}

// Looks the program up only after a change to state it depends on; glUseProgram is issued when the
// program differs, and again for every failed lookup so that program 0 stays bound.
const FFProgram* CDevice::CurrentProgram() {
  if (!m_bProgramDirty) return m_pProgram;
  const FFProgram* pProgram = m_programs.Get(ProgramKey());
  if (pProgram != m_pProgram || !pProgram) glUseProgram(pProgram ? pProgram->uProgram : 0);
  m_pProgram = pProgram;
  m_bProgramDirty = false;
  return pProgram;
}

void CDevice::UpdateSceneMatrices() {
  if (!m_bMatricesStale) return;
  m_bMatricesStale = false;
  Multiply(m_world, m_view, m_worldView);
  // Normals go through the inverse transpose of the upper 3x3; GL reads our
  // row-major memory as its transpose, so the inverse itself is stored.
  const float* a = m_worldView;
  // The cofactors of the first row, and the determinant by expansion along that row; n below is
  // the adjugate, so dividing by the determinant gives the inverse.
  float c00 = a[5] * a[10] - a[6] * a[9], c01 = a[6] * a[8] - a[4] * a[10], c02 = a[4] * a[9] - a[5] * a[8];
  float det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  // A determinant of 1e-30 or less in size gives an all-zero normal matrix instead of infinities.
  float inv = std::fabs(det) > 1e-30f ? 1.0f / det : 0.0f;
  float n[9] = {c00, a[2] * a[9] - a[1] * a[10], a[1] * a[6] - a[2] * a[5],
                c01, a[0] * a[10] - a[2] * a[8], a[2] * a[4] - a[0] * a[6],
                c02, a[1] * a[8] - a[0] * a[9],  a[0] * a[5] - a[1] * a[4]};
  // n holds the inverse in row-major order; transpose for GL's column reading.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m_normalMatrix[c * 3 + r] = n[r * 3 + c] * inv;
}

// Each program keeps in sent the serials of the state it last received; comparing them with the
// device's serials means a program that comes back into use resends just the groups that changed
// while it was out. The const_cast lets sent be updated on a program handed out as const.
void CDevice::UploadUniforms(const FFProgram& cp) {
  auto& p = const_cast<FFProgram&>(cp);
  FFSerials& sent = p.sent;
  // Every upload adds its size in bytes to the frame's count.
  UINT& bytes = m_frame.uniformBytes;
  // Each group goes out when it changed since this program last drew, and
  // only to the uniforms the program has.
  auto vec4 = [&bytes](GLint location, GLsizei count, const float* pValues) {
    // A location below zero is a uniform the program lacks; a count of zero means no lights.
    if (location < 0 || count == 0) return;
    glUniform4fv(location, count, pValues);
    bytes += (UINT)count * 16;
  };
  auto vec3 = [&bytes](GLint location, GLsizei count, const float* pValues) {
    if (location < 0 || count == 0) return;
    glUniform3fv(location, count, pValues);
    bytes += (UINT)count * 12;
  };
  auto mat4 = [&bytes](GLint location, GLsizei count, const float* pValues) {
    if (location < 0) return;
    glUniformMatrix4fv(location, count, GL_FALSE, pValues);
    bytes += (UINT)count * 64;
  };
  if (sent.uViewport != m_serials.uViewport) {
    sent.uViewport = m_serials.uViewport;
    const float viewport[4] = {(float)m_viewport.X, (float)m_viewport.Y, (float)m_viewport.Width,
                               (float)m_viewport.Height};
    vec4(p.uViewport, 1, viewport);
  }
  // Pretransformed programs take neither the world-view nor the projection matrix.
  if (!p.key.pretransformed) {
    if (sent.uWorldView != m_serials.uWorldView) {
      sent.uWorldView = m_serials.uWorldView;
      // The product and the normal matrix are worked out only when a program that uses them is
      // about to draw.
      UpdateSceneMatrices();
      mat4(p.uWorldView, 1, m_worldView);
      if (p.uNormalMatrix >= 0) {
        glUniformMatrix3fv(p.uNormalMatrix, 1, GL_FALSE, m_normalMatrix);
        bytes += 36;
      }
    }
    if (sent.uProjection != m_serials.uProjection) {
      sent.uProjection = m_serials.uProjection;
      mat4(p.uProjection, 1, &m_projection._11);
    }
  }
  if (p.uTexMatrix >= 0 && sent.uTexMatrix != m_serials.uTexMatrix) {
    sent.uTexMatrix = m_serials.uTexMatrix;
    // All kStages texture matrices go out as one array, read from m_textureMatrices onward.
    mat4(p.uTexMatrix, kStages, &m_textureMatrices[0]._11);
  }
  if (sent.uTextureFactor != m_serials.uTextureFactor) {
    sent.uTextureFactor = m_serials.uTextureFactor;
    float f[4];
    ColorToFloats(m_renderStates[D3DRS_TEXTUREFACTOR], f);
    vec4(p.uTextureFactor, 1, f);
  }
  if (sent.uAlphaRef != m_serials.uAlphaRef) {
    sent.uAlphaRef = m_serials.uAlphaRef;
    if (p.uAlphaRef >= 0) {
      // The reference is the low byte of ALPHAREF as a float from 0 to 255: 0x80 gives 128.0.
      glUniform1f(p.uAlphaRef, (float)(m_renderStates[D3DRS_ALPHAREF] & 0xFF));
      bytes += 4;
    }
  }
  // Unlit programs have none of the uniforms that follow.
  if (!p.key.lighting) return;
  if (sent.uAmbient != m_serials.uAmbient) {
    sent.uAmbient = m_serials.uAmbient;
    float f[4];
    ColorToFloats(m_renderStates[D3DRS_AMBIENT], f);
    vec4(p.uGlobalAmbient, 1, f);
  }
  if (sent.uMaterial != m_serials.uMaterial) {
    sent.uMaterial = m_serials.uMaterial;
    // A D3DCOLORVALUE is four floats r, g, b, a, so the address of r is a vec4.
    vec4(p.uMatDiffuse, 1, &m_material.Diffuse.r);
    vec4(p.uMatAmbient, 1, &m_material.Ambient.r);
    vec4(p.uMatSpecular, 1, &m_material.Specular.r);
    vec4(p.uMatEmissive, 1, &m_material.Emissive.r);
    if (p.uMatPower >= 0) {
      glUniform1f(p.uMatPower, m_material.Power);
      bytes += 4;
    }
  }
  // With no lights in the key the serial stays behind, so the lights go out once lights are
  // enabled again.
  if (sent.uLights != m_serials.uLights && p.key.lightCount > 0) {
    sent.uLights = m_serials.uLights;
    // Room for eight vec4 entries (32 floats) and eight vec3 entries (24 floats).
    float diffuse[32], specular[32], ambient[32], attenuation[32], position[24], direction[24], spot[24];
    UINT i = 0;
    for (const auto& entry : m_lights) {
      if (!entry.second.bEnabled || i >= kMaxActiveLights) continue;
      const D3DLIGHT9& l = entry.second.light;
      std::memcpy(&diffuse[i * 4], &l.Diffuse, 16);
      std::memcpy(&specular[i * 4], &l.Specular, 16);
      std::memcpy(&ambient[i * 4], &l.Ambient, 16);
      // One vec4 per light packs the three attenuation factors and the range.
      attenuation[i * 4] = l.Attenuation0, attenuation[i * 4 + 1] = l.Attenuation1;
      attenuation[i * 4 + 2] = l.Attenuation2, attenuation[i * 4 + 3] = l.Range;
      // Positions take the view matrix with w 1 and directions with w 0, so lights reach the
      // shader in camera space; a direction is then normalised unless its length is zero.
      D3DVECTOR pos = Transform(l.Position, m_view, 1.0f);
      D3DVECTOR dir = Transform(l.Direction, m_view, 0.0f);
      float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
      if (len > 0.0f) dir = {dir.x / len, dir.y / len, dir.z / len};
      std::memcpy(&position[i * 3], &pos, 12);
      std::memcpy(&direction[i * 3], &dir, 12);
      // Theta and Phi are whole cone angles, so the cosines of their halves go out: Theta = π/2
      // gives cos(π/4), about 0.707.
      spot[i * 3] = std::cos(l.Theta * 0.5f), spot[i * 3 + 1] = std::cos(l.Phi * 0.5f), spot[i * 3 + 2] = l.Falloff;
      ++i;
    }
    auto n = (GLsizei)i;
    vec4(p.uLightDiffuse, n, diffuse);
    vec4(p.uLightSpecular, n, specular);
    vec4(p.uLightAmbient, n, ambient);
    vec4(p.uLightAttenuation, n, attenuation);
    vec3(p.uLightPosition, n, position);
    vec3(p.uLightDirection, n, direction);
    vec3(p.uLightSpot, n, spot);
  }
}

// In GL these sampler values are parameters of the texture object, so each texture caches the six
// values last applied to it; a texture drawn on two stages with different sampler states is
// rewritten at each switch.
void CDevice::ApplySampler(CTexture* pTexture, DWORD stage) {
  const DWORD* ss = m_samplerStates[stage];
  DWORD want[6] = {ss[D3DSAMP_ADDRESSU],  ss[D3DSAMP_ADDRESSV],  ss[D3DSAMP_MAGFILTER],
                   ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER], ss[D3DSAMP_MAXMIPLEVEL]};
  DWORD* have = pTexture->m_appliedSampler;
  if (std::memcmp(want, have, sizeof want) == 0) return;
  // 4.5 sets the texture's parameters by name; 3.3 through the unit it is
  // bound to.
  bool bByName = HasModernPath();
  // The 3.3 path sets parameters through the active unit, so the unit is selected here;
  // BindTextures has bound the texture to it before calling.
  if (!bByName) SelectTextureUnit(stage);
  GLuint uTexture = pTexture->GLTexture();
  auto param = [bByName, uTexture](GLenum name, GLint value) {
    if (bByName)
      glTextureParameteri(uTexture, name, value);
    else
      glTexParameteri(GL_TEXTURE_2D, name, value);
  };
  if (want[0] != have[0]) param(GL_TEXTURE_WRAP_S, (GLint)AddressMode(want[0]));
  if (want[1] != have[1]) param(GL_TEXTURE_WRAP_T, (GLint)AddressMode(want[1]));
  if (want[2] != have[2]) param(GL_TEXTURE_MAG_FILTER, want[2] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
  if (want[3] != have[3] || want[4] != have[4]) {
    // POINT or NONE minification filters take the nearest texel; a POINT mip filter picks the
    // nearest level, LINEAR and above blend two, NONE uses no mipmaps. LINEAR with a POINT mip
    // filter gives GL_LINEAR_MIPMAP_NEAREST.
    bool bLinear = want[3] != D3DTEXF_POINT && want[3] != D3DTEXF_NONE;
    GLint filter = bLinear ? GL_LINEAR : GL_NEAREST;
    if (want[4] == D3DTEXF_POINT) filter = bLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (want[4] >= D3DTEXF_LINEAR) filter = bLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    param(GL_TEXTURE_MIN_FILTER, filter);
  }
  // MAXMIPLEVEL is the most detailed level used, which is GL's base level, clamped to the last
  // level: 3 on a two-level texture gives 1.
  if (want[5] != have[5]) param(GL_TEXTURE_BASE_LEVEL, (GLint)std::min<DWORD>(want[5], pTexture->GetLevelCount() - 1));
  std::memcpy(have, want, sizeof want);
}

void CDevice::SelectTextureUnit(UINT uUnit) {
  if (m_uActiveUnit == uUnit) return;
  glActiveTexture(GL_TEXTURE0 + uUnit);
  m_uActiveUnit = uUnit;
}

void CDevice::BindTextures(const FFProgram& program) {
  // Only sampling stages bind; m_boundTextures holds the texture each unit has, to skip binds that
  // would change nothing.
  for (UINT s = 0; s < program.key.stageCount; ++s) {
    if (!program.key.stages[s].sampled) continue;
    auto* pTexture = static_cast<CTexture*>(m_pTextures[s]);
    GLuint uTexture = pTexture->GLTexture();
    if (m_boundTextures[s] != uTexture) {
      if (HasModernPath()) {
        glBindTextureUnit(s, uTexture);
      } else {
        SelectTextureUnit(s);
        glBindTexture(GL_TEXTURE_2D, uTexture);
      }
      m_boundTextures[s] = uTexture;
    }
    ApplySampler(pTexture, s);
  }
}

namespace {

// The vertex attributes of a vertex format, in the order of its bytes:
// each(location, size, type, normalized, byte offset). Returns the mask of
// the locations used.
template <class Each>
UINT ForEachAttribute(DWORD fvf, Each each) {
  // Offsets build up in the byte order of a vertex: position, blend weights, normal, point size,
  // diffuse, specular, texture sets. Weights and point size move the offset on without an
  // attribute.
  UINT uMask = 0;
  GLuint off = 0;
  auto attrib = [&](GLuint loc, GLint size, GLenum type, bool bNormalized, GLuint bytes) {
    each(loc, size, type, bNormalized, off);
    uMask |= 1u << loc;
    off += bytes;
  };
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  if (pos == D3DFVF_XYZRHW || pos == D3DFVF_XYZW) {
    attrib(kAttrPosition, 4, GL_FLOAT, false, 16);
  } else if (pos != 0) {
    attrib(kAttrPosition, 3, GL_FLOAT, false, 12);
    if (pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5) off += ((pos - D3DFVF_XYZ) / 2) * 4;  // blend weights
  }
  if (fvf & D3DFVF_NORMAL) attrib(kAttrNormal, 3, GL_FLOAT, false, 12);
  if (fvf & D3DFVF_PSIZE) off += 4;
  // Size GL_BGRA with normalised unsigned bytes has GL read a 0xAARRGGBB colour, stored as bytes
  // B, G, R, A, as RGBA from 0 to 1.
  if (fvf & D3DFVF_DIFFUSE) attrib(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
  if (fvf & D3DFVF_SPECULAR) attrib(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
  // The number of texture sets in the format, capped at 8.
  UINT uTex = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (UINT i = 0; i < uTex; ++i) {
    UINT n = TexCoordSize(fvf, i);
    attrib(kAttrTex0 + i, (GLint)n, GL_FLOAT, false, n * 4);
  }
  return uMask;
}

}  // namespace

void CDevice::EnableAttributes(UINT uMask) {
  // The XOR leaves the locations whose enable state changes, and only those get a call.
  UINT uChanged = uMask ^ m_uEnabledAttribs;
  for (GLuint loc = 0; uChanged; ++loc, uChanged >>= 1) {
    if (!(uChanged & 1)) continue;
    if (uMask & (1u << loc))
      glEnableVertexAttribArray(loc);
    else
      glDisableVertexAttribArray(loc);
  }
  m_uEnabledAttribs = uMask;
}

void CDevice::ApplyVertexFormat() {
  // On this path the format depends only on the vertex format, so it is redone only when that
  // changes; the buffer binding is kept apart.
  if (m_formatFvf == m_fvf) return;
  m_formatFvf = m_fvf;
  UINT uMask = ForEachAttribute(m_fvf, [](GLuint loc, GLint size, GLenum type, bool bNormalized, GLuint off) {
    glVertexAttribFormat(loc, size, type, bNormalized ? GL_TRUE : GL_FALSE, off);
  });
  EnableAttributes(uMask);
}

void CDevice::BindAttributes(GLuint uBuffer, size_t uOffset, UINT uStride) {
  if (!HasModernPath()) {
    BindAttributePointers(uBuffer, uOffset, uStride);
    return;
  }
  // 4.5: the format follows the vertex format, the buffer is one binding.
  ApplyVertexFormat();
  if (m_attribs.uBuffer == uBuffer && m_attribs.uStride == uStride && m_attribs.uOffset == uOffset) return;
  // The fvf field stays 0 here, since m_formatFvf tracks the format on this path.
  m_attribs = {uBuffer, 0, uStride, uOffset};
  glBindVertexBuffer(0, uBuffer, (GLintptr)uOffset, (GLsizei)uStride);
}

void CDevice::BindAttributePointers(GLuint uBuffer, size_t uOffset, UINT uStride) {
  DWORD fvf = m_fvf;
  // Attribute pointers fix buffer, stride, offset and format together, so a change to any of them
  // rebinds every attribute.
  if (m_attribs.uBuffer == uBuffer && m_attribs.fvf == fvf && m_attribs.uStride == uStride &&
      m_attribs.uOffset == uOffset)
    return;
  m_attribs = {uBuffer, fvf, uStride, uOffset};
  glBindBuffer(GL_ARRAY_BUFFER, uBuffer);
  UINT uMask = ForEachAttribute(fvf, [&](GLuint loc, GLint size, GLenum type, bool bNormalized, GLuint off) {
    glVertexAttribPointer(loc, size, type, bNormalized ? GL_TRUE : GL_FALSE, (GLsizei)uStride,
                          (const void*)(uOffset + off));
  });
  EnableAttributes(uMask);
}

void CDevice::BindElementBuffer(GLuint uBuffer) {
  if (m_uBoundElementBuffer == uBuffer) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uBuffer);
  m_uBoundElementBuffer = uBuffer;
}

// The last vertex starts at (count - 1) × stride and needs only VertexSize bytes, not a whole
// stride: 3 vertices of 24 bytes at stride 32 take 2 × 32 + 24 = 88 bytes.
GLint CDevice::StreamVertices(const void* pVertices, UINT uVertexCount, UINT uStride) {
  // The attributes keep pointing at the buffer's start: a write at a
  // multiple of the stride is reached by the first vertex alone, so that
  // consecutive draws from memory change no binding.
  size_t uBytes = (size_t)(uVertexCount - 1) * uStride + VertexSize();
  size_t uOffset = m_vertexStream.Write(pVertices, uBytes, uStride);
  m_frame.bufferBytes += (UINT)uBytes;
  BindAttributes(m_vertexStream.Buffer(), 0, uStride);
  // The write's offset counted in strides is the first vertex for GL: offset 320 at stride 32
  // gives vertex 10.
  return (GLint)(uOffset / uStride);
}

void CDevice::ResetVertexState() { m_attribs = AttribBinding(); }

// The byte size of one vertex of the current format, with the same fields ForEachAttribute lays
// out plus the point size: XYZ, normal, diffuse and one 2D set give 12 + 12 + 4 + 8 = 36.
UINT CDevice::VertexSize() const {
  DWORD fvf = m_fvf;
  UINT n = 0;
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  if (pos == D3DFVF_XYZRHW || pos == D3DFVF_XYZW)
    n += 16;
  else if (pos != 0)
    n += 12 + (pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5 ? ((pos - D3DFVF_XYZ) / 2) * 4 : 0);
  if (fvf & D3DFVF_NORMAL) n += 12;
  if (fvf & D3DFVF_PSIZE) n += 4;
  if (fvf & D3DFVF_DIFFUSE) n += 4;
  if (fvf & D3DFVF_SPECULAR) n += 4;
  UINT uTex = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (UINT i = 0; i < uTex; ++i) n += TexCoordSize(fvf, i) * 4;
  return n;
}

// Turns a primitive count into a GL mode and a vertex or index count: 10 triangles are 30 vertices
// as a list and 12 as a strip or fan.
HRESULT CDevice::PrepareDraw(D3DPRIMITIVETYPE type, UINT uPrimitives, GLenum* pMode, GLsizei* pCount) {
  switch (type) {
    case D3DPT_POINTLIST:
      *pMode = GL_POINTS, *pCount = (GLsizei)uPrimitives;
      break;
    case D3DPT_LINELIST:
      *pMode = GL_LINES, *pCount = (GLsizei)(uPrimitives * 2);
      break;
    case D3DPT_LINESTRIP:
      *pMode = GL_LINE_STRIP, *pCount = (GLsizei)(uPrimitives + 1);
      break;
    case D3DPT_TRIANGLELIST:
      *pMode = GL_TRIANGLES, *pCount = (GLsizei)(uPrimitives * 3);
      break;
    case D3DPT_TRIANGLESTRIP:
      *pMode = GL_TRIANGLE_STRIP, *pCount = (GLsizei)(uPrimitives + 2);
      break;
    case D3DPT_TRIANGLEFAN:
      *pMode = GL_TRIANGLE_FAN, *pCount = (GLsizei)(uPrimitives + 2);
      break;
    default:
      return D3DERR_INVALIDCALL;
  }
  // Capping at 0xFFFFFF keeps three times the count well inside GLsizei. The outputs are already
  // written when this refuses, and callers use them only on success.
  if (uPrimitives == 0 || uPrimitives > 0xFFFFFF) return D3DERR_INVALIDCALL;
  if ((m_fvf & D3DFVF_POSITION_MASK) == 0) return D3DERR_INVALIDCALL;
  // The listener hears of the draw before any GL state is bound, so a draw later refused for its
  // buffer bounds has still been reported.
  if (m_pListener) m_pListener->OnDraw(type, uPrimitives);
  if (m_bInScene)
    m_context.MakeCurrentInScene();
  else
    MakeCurrent();
  DWORD rs = m_renderStates[D3DRS_ZENABLE] || m_renderStates[D3DRS_STENCILENABLE];
  BindTarget(rs != 0);
  ApplyViewport();
  ApplyRasterState();
  // Uniforms are uploaded here only for the fixed-function path.
  const FFProgram* pProgram = m_pVertexShader ? PrepareShaderProgram() : CurrentProgram();
  if (!pProgram) return D3DERR_DRIVERINTERNALERROR;
  if (!m_pVertexShader) UploadUniforms(*pProgram);
  BindTextures(*pProgram);
  return D3D_OK;
}

HRESULT CDevice::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
  const Stream& s = m_streams[0];
  if (!s.pBuffer || s.uStride == 0) return D3DERR_INVALIDCALL;
  GLenum mode;
  GLsizei count;
  HRESULT hr = PrepareDraw(primitiveType, primitiveCount, &mode, &count);
  if (FAILED(hr)) return hr;
  // The end of the last vertex read, in 64 bits, must lie in the buffer: offset 0, start 10, 3
  // vertices, stride 32 and 24-byte vertices end at 12 × 32 + 24 = 408.
  UINT64 end = (UINT64)s.uOffset + (UINT64)(startVertex + (UINT64)count - 1) * s.uStride + VertexSize();
  if (end > s.pBuffer->Store().Length()) return D3DERR_INVALIDCALL;
  BindAttributes(s.pBuffer->Store().GLBuffer(), s.uOffset, s.uStride);
  glDrawArrays(mode, (GLint)startVertex, count);
  CountDraw();
  return D3D_OK;
}

HRESULT CDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                      UINT numVertices, UINT startIndex, UINT primCount) {
  const Stream& s = m_streams[0];
  if (!s.pBuffer || s.uStride == 0 || !m_pIndices) return D3DERR_INVALIDCALL;
  GLenum mode;
  GLsizei count;
  HRESULT hr = PrepareDraw(primitiveType, primCount, &mode, &count);
  if (FAILED(hr)) return hr;
  UINT uIndexSize = m_pIndices->Format() == D3DFMT_INDEX32 ? 4 : 2;
  // The indices read, from startIndex on, must lie inside the index buffer.
  if ((UINT64)(startIndex + (UINT64)count) * uIndexSize > m_pIndices->Store().Length()) return D3DERR_INVALIDCALL;
  // Every index must reach into the buffer: GL does not check. The buffer's
  // index bound settles most draws without a look at their indices.
  (void)minVertexIndex, (void)numVertices;
  // A negative base vertex must not take the smallest index before the
  // buffer's start either.
  auto fits = [&](UINT uMin, UINT uMax) {
    INT64 first = (INT64)baseVertexIndex + uMin, last = (INT64)baseVertexIndex + uMax;
    return first >= 0 && (UINT64)s.uOffset + (UINT64)last * s.uStride + VertexSize() <= s.pBuffer->Store().Length();
  };
  // A negative base vertex always has the draw's own indices scanned: base -5 with a smallest
  // index of 3 puts the first vertex at -2, which fits refuses.
  if (baseVertexIndex < 0 || !fits(0, m_pIndices->IndexBound())) {
    const BYTE* pIdx = m_pIndices->Store().Bytes() + (size_t)startIndex * uIndexSize;
    // Scans just the count indices this draw reads, from startIndex on.
    UINT uMin = 0xFFFFFFFF, uMax = 0;
    for (GLsizei i = 0; i < count; ++i) {
      UINT v = uIndexSize == 2 ? ((const WORD*)pIdx)[i] : ((const DWORD*)pIdx)[i];
      uMin = std::min(uMin, v);
      uMax = std::max(uMax, v);
    }
    if (!fits(uMin, uMax)) return D3DERR_INVALIDCALL;
  }
  BindAttributes(s.pBuffer->Store().GLBuffer(), s.uOffset, s.uStride);
  BindElementBuffer(m_pIndices->Store().GLBuffer());
  glDrawElementsBaseVertex(mode, count, uIndexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           (const void*)((size_t)startIndex * uIndexSize), baseVertexIndex);
  CountDraw();
  return D3D_OK;
}

HRESULT CDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* pVertexStreamZeroData,
                                 UINT vertexStreamZeroStride) {
  if (!pVertexStreamZeroData || vertexStreamZeroStride == 0) return D3DERR_INVALIDCALL;
  GLenum mode;
  GLsizei count;
  HRESULT hr = PrepareDraw(primitiveType, primitiveCount, &mode, &count);
  if (FAILED(hr)) return hr;
  GLint first = StreamVertices(pVertexStreamZeroData, (UINT)count, vertexStreamZeroStride);
  glDrawArrays(mode, first, count);
  CountDraw();
  // Stream 0 is left empty afterwards, so a DrawPrimitive with no new SetStreamSource is refused
  // by its buffer check.
  m_streams[0] = Stream();
  return D3D_OK;
}

HRESULT CDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                        UINT primitiveCount, const void* pIndexData, D3DFORMAT indexDataFormat,
                                        const void* pVertexStreamZeroData, UINT vertexStreamZeroStride) {
  if (!pIndexData || !pVertexStreamZeroData || vertexStreamZeroStride == 0 || numVertices == 0)
    return D3DERR_INVALIDCALL;
  if (indexDataFormat != D3DFMT_INDEX16 && indexDataFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  GLenum mode;
  GLsizei count;
  HRESULT hr = PrepareDraw(primitiveType, primitiveCount, &mode, &count);
  if (FAILED(hr)) return hr;
  UINT uIndexSize = indexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
  // Vertices 0 up to minVertexIndex + numVertices - 1 are copied from the start of the caller's
  // data, and every index must fall below that end.
  UINT uEnd = minVertexIndex + numVertices;
  for (GLsizei i = 0; i < count; ++i) {
    UINT v = uIndexSize == 2 ? ((const WORD*)pIndexData)[i] : ((const DWORD*)pIndexData)[i];
    if (v >= uEnd) return D3DERR_INVALIDCALL;
  }
  // The copy's first vertex becomes the base vertex, so each index reaches the same vertex it
  // names in the caller's data.
  GLint base = StreamVertices(pVertexStreamZeroData, uEnd, vertexStreamZeroStride);
  size_t uIndexBytes = (size_t)count * uIndexSize;
  // The indices are streamed as well, aligned to their own size, and drawn from that copy.
  size_t uIndexOffset = m_indexStream.Write(pIndexData, uIndexBytes, uIndexSize);
  m_frame.bufferBytes += (UINT)uIndexBytes;
  BindElementBuffer(m_indexStream.Buffer());
  glDrawElementsBaseVertex(mode, count, uIndexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           (const void*)uIndexOffset, base);
  CountDraw();
  m_streams[0] = Stream();
  // The index buffer is cleared too, so DrawIndexedPrimitive needs SetIndices again before it will
  // draw.
  m_pIndices = nullptr;
  return D3D_OK;
}

}  // namespace qvd3d
