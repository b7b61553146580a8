// The device: Direct3D 9 state with its defaults, and the draws that turn
// that state into OpenGL calls through generated fixed-function programs.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/GLContext.h"
#include "platform/d3d9/Resources.h"
#include "platform/d3d9/StreamBuffer.h"
#include "platform/d3d9/VertexShader.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

constexpr UINT kStages = 8;
constexpr UINT kMaxActiveLights = 8;

class CDevice : public CRefCounted<IDirect3DDevice9> {
 public:
  // Builds the context, the back buffer and the automatic depth surface;
  // Valid() tells whether that worked.
  CDevice(IDirect3D9* pD3D, HWND hWindow, const D3DPRESENT_PARAMETERS& params, float fScale = 1.0f, UINT uSamples = 1);
  ~CDevice() override;
  bool Valid() const { return m_bValid; }

  // Makes this device's GL context current, if another one is.
  void MakeCurrent();
  // A resource is going away: forget every binding of it.
  void Forget(const void* pResource);
  // GL objects about to be deleted: drop framebuffers and cached bindings
  // that name them (GL reuses names).
  void ForgetTexture(GLuint uTexture);
  void ForgetRenderbuffer(GLuint uRenderbuffer);
  void ForgetBuffer(GLuint uBuffer);
  // A resource bound a texture on the active unit behind the device's back.
  void TextureBindingsChanged();
  // A vertex shader is deleting its programs: the current one may be one.
  void ForgetShaderPrograms();
  // Device pixels of a surface side asked for as uSize (see
  // QVD3DSetRenderScale).
  UINT DeviceExtent(UINT uSize) const;
  bool IsScaled() const { return m_fScale != 1.0f || m_uSamples != 1; }
  // The context has OpenGL 4.5 (see CGLContext::HasModernPath).
  bool HasModernPath() const { return m_context.HasModernPath(); }
  // Vertex or index bytes a resource uploaded, for the frame statistics.
  void CountBufferBytes(UINT uBytes) { m_frame.bufferBytes += uBytes; }

  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* pMode) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** ppVertexBuffer,
                             HANDLE* pSharedHandle) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9** ppSurface,
                             HANDLE* pSharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** ppSurface,
                                    HANDLE* pSharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
  HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                        IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;

  HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** ppBackBuffer) override;
  HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
  HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const void* pDirtyRegion) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* pLight) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* pLight) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* pEnable) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* pValue) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) override;
  HRESULT SetSoftwareVertexProcessing(BOOL software) override;
  BOOL GetSoftwareVertexProcessing() override { return m_bSoftwareVP; }

  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* pFVF) override;
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* pStreamData, UINT offsetInBytes,
                          UINT stride) override;
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                          UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                               UINT numVertices, UINT startIndex, UINT primCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* pVertexStreamZeroData,
                          UINT vertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                 UINT primitiveCount, const void* pIndexData, D3DFORMAT indexDataFormat,
                                 const void* pVertexStreamZeroData, UINT vertexStreamZeroStride) override;

  HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
  HRESULT SetVertexShaderConstantF(UINT startRegister, const float* pConstantData, UINT vector4fCount) override;
  HRESULT SetVertexShaderConstantI(UINT startRegister, const int* pConstantData, UINT vector4iCount) override;
  HRESULT SetVertexShaderConstantB(UINT startRegister, const BOOL* pConstantData, UINT boolCount) override;

  void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* pRamp) override;
  void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* pRamp) override;

  HRESULT QVReadPixels(IDirect3DSurface9* pSurface, DWORD* pPixels, BOOL applyGamma) override;
  HRESULT QVReadPixelsAt(IDirect3DSurface9* pSurface, DWORD* pPixels, UINT width, UINT height,
                         BOOL applyGamma) override;
  void QVGetRenderScale(float* pScale, UINT* pSamples) override;
  void QVSetListener(IQVDeviceListener* pListener) override { m_pListener = pListener; }
  void QVGetShaderCacheStats(UINT* pLookups, UINT* pCompilations) override;
  void QVGetFrameStats(QVFrameStats* pStats) override;

 private:
  struct Stream {
    CVertexBuffer* pBuffer = nullptr;
    UINT uOffset = 0;
    UINT uStride = 0;
  };
  struct Light {
    D3DLIGHT9 light;
    bool bEnabled = false;
  };
  // The GL raster state last applied, so that a state change costs only the
  // GL calls it needs.
  struct GLRaster {
    bool bValid = false;
    bool bDepthTest, bDepthMask, bStencil, bBlend, bCull, bTwoSided;
    GLenum eDepthFunc, eCullFace, ePolygonMode;
    GLenum aStencil[2][5];  // per face: func, fail, zfail, pass, (unused)
    GLuint uStencilRef, uStencilMask, uStencilWriteMask;
    GLenum aBlend[6];  // src, dst, op, srcAlpha, dstAlpha, opAlpha
    DWORD uBlendFactor, uColorMask;
  };
  // Where the current vertex attributes point, so that unchanged layouts
  // cost no GL call. On the 4.5 path the format (fvf) and the buffer binding
  // are set apart.
  struct AttribBinding {
    GLuint uBuffer = 0;
    DWORD fvf = 0;
    UINT uStride = 0;
    size_t uOffset = 0;
  };

  void SetDefaultStates();
  bool CreateBackBuffer(const D3DPRESENT_PARAMETERS& params);
  void CreatePresentProgram();
  // Copies a rectangle of memory onto a colour surface with a render scale,
  // each device pixel from the source pixel under its centre.
  void UpdateScaled(const BYTE* pFrom, UINT uPitch, UINT uBpp, const RECT& r, const POINT& p, CSurface* pDst);

  // Binds the framebuffer of the current target; the depth surface joins
  // it when bWantDepth or when it covers the whole target.
  bool BindTarget(bool bWantDepth);
  GLuint FramebufferFor(GLuint uColor, GLuint uDepth, bool bStencil);
  void ApplyViewport();
  // The GL raster state the render states ask for.
  GLRaster WantedRaster() const;
  void ApplyRasterState();
  // The key of the program the current state needs.
  FFKey ProgramKey() const;
  HRESULT PrepareDraw(D3DPRIMITIVETYPE type, UINT uPrimitives, GLenum* pMode, GLsizei* pCount);
  const FFProgram* CurrentProgram();
  void UploadUniforms(const FFProgram& program);
  void BindTextures(const FFProgram& program);
  void ApplySampler(CTexture* pTexture, DWORD stage);
  void SelectTextureUnit(UINT uUnit);
  void BindAttributes(GLuint uBuffer, size_t uOffset, UINT uStride);
  void BindAttributePointers(GLuint uBuffer, size_t uOffset, UINT uStride);
  void ApplyVertexFormat();
  void EnableAttributes(UINT uMask);
  void BindElementBuffer(GLuint uBuffer);
  // Copies user-memory vertices into the stream buffer and points the
  // attributes at it; the result is the first vertex to draw.
  GLint StreamVertices(const void* pVertices, UINT uVertexCount, UINT uStride);
  void CountDraw() { ++m_frame.draws; }
  // Present ends a frame: its statistics become the last frame's.
  void EndFrameStats();
  void ResetVertexState();
  void MarkProgramDirty() { m_bProgramDirty = true; }
  // The shader side: the pixel-stage key of a shader's program, and that
  // program made current with its uniforms up to date.
  FFKey ShaderProgramKey() const;
  const FFProgram* PrepareShaderProgram();
  void UploadShaderUniforms(VSProgram& program);
  void UpdateSceneMatrices();
  // Bytes of one vertex of the current vertex format.
  UINT VertexSize() const;

  IDirect3D9* m_pD3D;
  bool m_bValid = false;
  float m_fScale;
  UINT m_uSamples;
  CGLContext m_context;
  HWND m_hWindow;
  D3DPRESENT_PARAMETERS m_params;
  IQVDeviceListener* m_pListener = nullptr;
  bool m_bInScene = false;
  bool m_bSoftwareVP = false;

  // States.
  DWORD m_renderStates[256];
  DWORD m_stageStates[kStages][33];
  DWORD m_samplerStates[kStages][14];
  IDirect3DBaseTexture9* m_pTextures[kStages] = {};
  D3DMATRIX m_world, m_view, m_projection, m_textureMatrices[kStages];
  D3DVIEWPORT9 m_viewport;
  D3DMATERIAL9 m_material;
  std::map<DWORD, Light> m_lights;
  D3DGAMMARAMP m_gamma;
  DWORD m_fvf = 0;
  Stream m_streams[kStages];
  CIndexBuffer* m_pIndices = nullptr;
  CVertexShader* m_pVertexShader = nullptr;
  std::vector<float> m_vsConstants;
  UINT m_uConstantSerial = 1;
  VSProgram* m_pShaderProgram = nullptr;

  // Surfaces.
  CSurface* m_pBackBuffer = nullptr;
  CSurface* m_pAutoDepth = nullptr;
  CSurface* m_pRenderTarget = nullptr;
  CSurface* m_pDepthStencil = nullptr;

  // GL objects and what GL currently has.
  std::map<std::pair<GLuint, GLuint>, GLuint> m_framebuffers;
  GLuint m_uReadFramebuffer = 0;
  GLuint m_uVertexArray = 0;
  CStreamBuffer m_vertexStream;
  CStreamBuffer m_indexStream;
  GLuint m_uPresentProgram = 0;
  GLint m_iPresentSamples = -1;
  GLint m_iPresentPicture = -1;
  GLuint m_uGammaTexture = 0;
  bool m_bGammaDirty = true;
  GLuint m_uBoundFramebuffer = 0xFFFFFFFF;
  bool m_bViewportDirty = true;
  bool m_bRasterDirty = true;
  bool m_bProgramDirty = true;
  AttribBinding m_attribs;
  DWORD m_formatFvf = 0xFFFFFFFF;  // the vertex format set on the 4.5 path
  UINT m_uEnabledAttribs = 0;      // bit per attribute location
  GLuint m_uBoundElementBuffer = 0xFFFFFFFF;
  GLuint m_boundTextures[kStages] = {};
  UINT m_uActiveUnit = 0xFFFFFFFF;
  bool m_bHasDepthAttached = false;
  GLRaster m_glRaster;

  // Fixed-function programs. Each group of uniform values has a serial
  // number that grows when a value of the group changes; a program uploads a
  // group only when the serial differs from the one it last received.
  CProgramCache m_programs;
  const FFProgram* m_pProgram = nullptr;
  FFSerials m_serials;
  bool m_bMatricesStale = true;
  float m_worldView[16];
  float m_normalMatrix[9];

  // This frame's statistics so far, and the last frame's.
  QVFrameStats m_frame = {};
  QVFrameStats m_lastFrame = {};
  unsigned m_uGLCallsAtFrame = 0;
};

}  // namespace qvd3d
