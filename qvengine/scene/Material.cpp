// Materials: loading their textures, the alpha map, and making one current
// on the device through the engine's state cache.
#include "qvengine/scene/Material.h"

#include <strings.h>

#include <cstring>

#include "platform/d3dx9tex/d3dx9tex.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/core/texturemanager.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/lightmanager.h"

using namespace qvcommon;
using namespace qvcore;

namespace qvengine {

// Both slots start without a texture (-1). Stage 0 modulates diffuse by the texture in colour and
// alpha, and stage 1 is disabled. Blending, once turned on, uses source alpha over its inverse.
CMaterial::CMaterial()
    : m_szName{},
      m_szName2{},
      m_iTexture{-1, -1},
      m_bLighting(false),
      m_bVertexColor(false),
      m_Material{},
      m_iColorOp{D3DTOP_MODULATE, D3DTOP_DISABLE},
      m_iColorArg1{D3DTA_DIFFUSE, D3DTA_DIFFUSE},
      m_iColorArg2{D3DTA_TEXTURE, D3DTA_TEXTURE},
      m_iAlphaOp{D3DTOP_MODULATE, D3DTOP_DISABLE},
      m_iAlphaArg1{D3DTA_DIFFUSE, D3DTA_DIFFUSE},
      m_iAlphaArg2{D3DTA_TEXTURE, D3DTA_TEXTURE},
      m_bAlphaBlending(false),
      m_iSrcBlend(D3DBLEND_SRCALPHA),
      m_iDestBlend(D3DBLEND_INVSRCALPHA),
      m_bSpecular(false),
      m_bOpacityMap(false),
      m_bBump(false),
      m_iEnvMapStage(-1),
      m_mtrxEnvTexture{} {
  // White diffuse and specular, black ambient, no emission and power 0, until something sets other
  // values.
  m_Material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  m_Material.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
  m_Material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  m_Material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  m_Material.Power = 0.0f;
  // Camera-space reflection (-1..1) to texture space (0..1), v pointing down.
  m_mtrxEnvTexture._11 = 0.5f;
  // With every other entry zero, u = 0.5 rx + 0.5 and v = -0.5 ry + 0.5; so rx = 1 gives u = 1,
  // and ry = 1 gives v = 0.
  m_mtrxEnvTexture._22 = -0.5f;
  m_mtrxEnvTexture._41 = 0.5f;
  m_mtrxEnvTexture._42 = 0.5f;
  m_mtrxEnvTexture._43 = 1.0f;
  m_mtrxEnvTexture._44 = 1.0f;
}

namespace {

// Compressed textures carry their own alpha and are drawn blended.
bool IsDDSName(const char* fileName) {
  // The test starts at the first dot, so everything after it must be .dds in any case: "rock.DDS"
  // matches.
  const char* dot = std::strchr(fileName, '.');
  return dot && strcasecmp(dot, ".dds") == 0;
}

// A material has two texture slots; a stage past them is refused.
bool BadStage(unsigned stage) {
  // Only stages 0 and 1 index m_iTexture.
  if (stage < 2) return false;
  QVSetLastError(QV_ERR_UNEXPECTED_VALUE);
  QVSetAdditionalErrorInformation("ERROR: texture stage %u of a material is not 0 or 1", stage);
  QVPrintLastError();
  QVResetLastError();
  return true;
}

// The handle is stored even when the load fails, which leaves the slot at -1, the value
// ApplyAlphaMap treats as no diffuse map.
int Loaded(int handle, int& slot) {
  slot = handle;
  if (handle != -1) return 0;
  QVPrintLastError();
  QVResetLastError();
  return 1;
}

}  // namespace

int CMaterial::LoadTexture(const char* fileName, unsigned stage) {
  if (BadStage(stage)) return 1;
  // This is set before the load, so a .dds name makes the material blend even when the load then
  // fails.
  if (IsDDSName(fileName)) m_bAlphaBlending = true;
  return Loaded(g_pTextureManager->CreateTextureFromFile(fileName), m_iTexture[stage]);
}

int CMaterial::LoadTextureEx(const char* fileName, unsigned stage, int mipmaps, DWORD colorKey) {
  if (BadStage(stage)) return 1;
  if (IsDDSName(fileName)) m_bAlphaBlending = true;
  return Loaded(g_pTextureManager->CreateTextureFromFileEx(fileName, mipmaps, colorKey), m_iTexture[stage]);
}

void CMaterial::SetupDefaultStages(int stage) {
  // Stage n reads texture-coordinate set n untransformed and wraps at the edges.
  QVSetTextureState(stage, D3DTSS_TEXCOORDINDEX, stage);
  QVSetTextureState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  QVSetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  QVSetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

void CMaterial::SetupEnvMapStages(int stage) {
  // The camera-space reflection vector becomes the coordinate, and COUNT2 passes the first two
  // outputs of the texture matrix to the sampler; clamping keeps reflections at the edge from
  // wrapping round.
  QVSetTextureState(stage, D3DTSS_TEXCOORDINDEX, stage | D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  QVSetTextureState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  QVSetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  QVSetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // D3DTS_TEXTURE0 + stage picks the stage's own texture matrix, and the guard keeps stage at 0 or
  // 1.
  if (stage == 0 || stage == 1) QVSetTransform(D3DTS_TEXTURE0 + stage, m_mtrxEnvTexture);
}

void CMaterial::SetActive() {
  QVSetRenderState(D3DRS_COLORVERTEX, m_bVertexColor);
  if (m_bVertexColor) QVDebugLog("===CMaterial===: Using vertex color....");
  QVSetMaterial(&m_Material);
  // An env map on one stage gives the other stage the default settings; any other m_iEnvMapStage,
  // -1 by default, gives both stages the defaults.
  if (m_iEnvMapStage == 0 || m_iEnvMapStage == 1) {
    SetupEnvMapStages(m_iEnvMapStage);
    SetupDefaultStages(1 - m_iEnvMapStage);
  } else {
    SetupDefaultStages(0);
    SetupDefaultStages(1);
  }
  // Without a texture manager, the stages keep whatever textures were bound before.
  if (g_pTextureManager) {
    g_pTextureManager->SetTexture(0, m_iTexture[0]);
    g_pTextureManager->SetTexture(1, m_iTexture[1]);
  }
  QVSetRenderState(D3DRS_LIGHTING, m_bLighting);

  for (int s = 0; s < 2; ++s) {
    QVSetTextureState(s, D3DTSS_COLOROP, m_iColorOp[s]);
    QVSetTextureState(s, D3DTSS_COLORARG1, m_iColorArg1[s]);
    QVSetTextureState(s, D3DTSS_COLORARG2, m_iColorArg2[s]);
    QVDebugLog("%d", m_iColorOp[s]);
    // Without blending, the alpha states are left as the previous material set them.
    if (!m_bAlphaBlending) continue;
    QVSetTextureState(s, D3DTSS_ALPHAOP, m_iAlphaOp[s]);
    QVSetTextureState(s, D3DTSS_ALPHAARG1, m_iAlphaArg1[s]);
    QVSetTextureState(s, D3DTSS_ALPHAARG2, m_iAlphaArg2[s]);
  }

  QVSetRenderState(D3DRS_ALPHABLENDENABLE, m_bAlphaBlending);
  if (m_bAlphaBlending) {
    QVSetRenderState(D3DRS_SRCBLEND, m_iSrcBlend);
    QVSetRenderState(D3DRS_DESTBLEND, m_iDestBlend);
    QVSetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  } else {
    // Vertex colour drives diffuse only while the material does not blend; a blending material
    // takes diffuse from the material, as set just above.
    QVSetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, m_bVertexColor ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
  }

  // This block runs after the blend states are set, so it overrides them whatever m_bAlphaBlending
  // says.
  if (m_bOpacityMap) {
    // The texture's colour is its own opacity: bright texels cover, dark ones
    // let the background through.
    QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    QVSetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    // SELECTARG2 makes the alpha of stage 0 the texture's own alpha.
    QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    QVSetTextureState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    QVSetTextureState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    // Stage 1 is turned off, so the colour states set for it earlier have no effect here.
    QVSetTextureState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }

  // The bump shader's constants come from the world, view and projection matrices and the light as
  // they stand now. The other path sets D3DFVF_VERTEX2TEX and sets software vertex processing from
  // QVVertexProcessingMode.
  if (m_bBump) {
    SetBumpShaderConstants();
    QVSetFVF(D3DFVF_VERTEXBUMP);
    QVSetVertexShader(g_pBumpVertexShader);
  } else {
    Device()->SetSoftwareVertexProcessing(!QVVertexProcessingMode());
    QVSetFVF(D3DFVF_VERTEX2TEX);
  }
}

// What the bump vertex shader reads: c0-c3 world x view x projection and
// c8-c11 the world matrix, both transposed so that each register is one row
// of the product with a column vector; c6.x = 0.5 packs a unit vector into a
// colour; c4 the direction in which the active light shines.
void CMaterial::SetBumpShaderConstants() {
  D3DXMATRIX transposed;
  // Row-vector order, so the world matrix is applied first; the transpose then puts each row of
  // the product in the register the shader reads.
  const D3DXMATRIX worldViewProjection = g_mtrxWorld * g_mtrxView * g_mtrxProjection;
  D3DXMatrixTranspose(&transposed, &worldViewProjection);
  QVSetVSConstantFloat(0, transposed, 4);
  D3DXMatrixTranspose(&transposed, &g_mtrxWorld);
  QVSetVSConstantFloat(8, transposed, 4);
  const float half[4] = {0.5f, 0.0f, 0.0f, 0.0f};
  QVSetVSConstantFloat(6, half, 1);
  // Without a light manager, c4 gets a zero direction.
  const D3DVECTOR direction = g_pLightManager ? g_pLightManager->ActiveLight().Direction : D3DVECTOR{0, 0, 0};
  const float light[4] = {direction.x, direction.y, direction.z, 0.5f};
  QVSetVSConstantFloat(4, light, 1);
}

int CMaterial::ApplyAlphaMap(const char* fileName) {
  // The alpha is written into the slot-0 diffuse map, so that map must be loaded and known to the
  // texture manager.
  if (m_iTexture[0] == -1 || !g_pTextureManager || !g_pTextureManager->GetTexture(m_iTexture[0])) {
    QVResetLastError();
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: No diffuse map set for alpha map '%s'", fileName);
    return 1;
  }
  IDirect3DTexture9* texture = g_pTextureManager->GetTexture(m_iTexture[0])->pTexture;
  IDirect3DSurface9* surface = nullptr;
  // Only mip level 0 gets the new alpha; smaller levels keep what they had. GetSurfaceLevel adds a
  // reference, and every path below releases it.
  if (!texture || FAILED(texture->GetSurfaceLevel(0, &surface))) {
    QVSetLastError(QV_ERR_SPECIFIC);
    _QVSetErrorPos("MaterialManager", 534);
    return 1;
  }
  D3DSURFACE_DESC desc;
  if (FAILED(surface->GetDesc(&desc))) {
    surface->Release();
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation(
        "ERROR: Could not retrieve surface description for surface of\t\t\t\t\t\t\t\t\t\t\t\t\ttexture handle %d.",
        m_iTexture[0]);
    return 1;
  }
  // Only a texel of four bytes has the alpha byte this writes.
  if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) {
    surface->Release();
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: ApplyAlphaMap failed. Texture of alpha map '%s' is not 32 bits per pixel.",
                                    fileName);
    return 1;
  }
  // The file is read only after the texture checks pass, and its block is closed after the blend,
  // whatever the result.
  CMemBlock* block = QVLoadFile(fileName, true);
  if (!block) {
    surface->Release();
    return 1;
  }
  int result = BlendAlphaMap(fileName, surface, desc, block->GetPtr(), static_cast<unsigned>(block->GetSize()));
  block->Close();
  surface->Release();
  return result;
}

int CMaterial::BlendAlphaMap(const char* fileName, IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc,
                             const unsigned char* data, unsigned size) {
  D3DXIMAGE_INFO info;
  // The size is read from the header alone, so a file of the wrong size is refused before any
  // surface is made.
  if (FAILED(D3DXGetImageInfoFromFileInMemory(data, size, &info))) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: ApplyAlphaMap failed. Couldn't read image information of alphamap %s.",
                                    fileName);
    return 1;
  }
  if (info.Width != desc.Width || info.Height != desc.Height) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: ApplyAlphaMap failed. Alphamap '%s' has wrong width and/or height.",
                                    fileName);
    return 1;
  }
  // Loading into an A8R8G8B8 system-memory surface converts the image to four bytes per texel, so
  // the loop can read bytes 0 to 2 of each texel.
  IDirect3DSurface9* picture = QVCreateImageSurface(info.Width, info.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  if (!picture || FAILED(D3DXLoadSurfaceFromFileInMemory(picture, nullptr, nullptr, data, size, nullptr, D3DX_DEFAULT,
                                                         0, nullptr))) {
    if (picture) picture->Release();
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: ApplyAlphaMap failed. Couldn't load picture from alphamap file %s.",
                                    fileName);
    return 1;
  }
  D3DLOCKED_RECT from{}, to{};
  int result = 1;
  if (SUCCEEDED(picture->LockRect(&from, nullptr, D3DLOCK_READONLY))) {
    if (SUCCEEDED(surface->LockRect(&to, nullptr, 0))) {
      for (UINT y = 0; y < desc.Height; ++y) {
        // Rows step by each surface's own pitch, which can be more than the width times 4.
        const BYTE* src = static_cast<const BYTE*>(from.pBits) + static_cast<size_t>(y) * from.Pitch;
        BYTE* dst = static_cast<BYTE*>(to.pBits) + static_cast<size_t>(y) * to.Pitch;
        // Byte 3 of each texel becomes the mean of the picture's first three bytes: 30, 60 and 90
        // give 60, and 255 in all three gives 255.
        for (UINT x = 0; x < desc.Width; ++x)
          dst[x * 4 + 3] = (BYTE)((src[x * 4] + src[x * 4 + 1] + src[x * 4 + 2]) / 3);
      }
      surface->UnlockRect();
      result = 0;
    }
    // Once locked, the picture is unlocked and then released on every path; result stays 1 when
    // either lock fails.
    picture->UnlockRect();
  }
  picture->Release();
  if (result != 0) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("ERROR: ApplyAlphaMap failed. Couldn't lock the surfaces for alphamap %s.",
                                    fileName);
  }
  return result;
}

}  // namespace qvengine
