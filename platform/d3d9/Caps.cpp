// The capabilities of an OpenGL 3.3 device as Direct3D 9 names them.
#include "platform/d3d9/Caps.h"

#include <cstring>

namespace qvd3d {

void FillCaps(D3DCAPS9* pCaps) {
  std::memset(pCaps, 0, sizeof *pCaps);
  pCaps->DeviceType = D3DDEVTYPE_HAL;
  pCaps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  pCaps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  // Power-of-two sizes are native; other sizes work without mipmaps and
  // wrapping limits, which GL does not have but callers test for.
  pCaps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                       D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_MIPMAP;
  pCaps->MaxTextureWidth = pCaps->MaxTextureHeight = kMaxTextureSize;
  pCaps->MaxTextureRepeat = 8192;
  pCaps->MaxTextureAspectRatio = kMaxTextureSize;
  pCaps->MaxAnisotropy = 1;
  pCaps->MaxVertexW = 1e10f;
  pCaps->StencilCaps = 0xFF;
  pCaps->FVFCaps = 8;  // texture coordinate sets
  pCaps->TextureOpCaps = 0x03FFFFFF;
  pCaps->MaxTextureBlendStages = 8;
  pCaps->MaxSimultaneousTextures = 8;
  pCaps->MaxActiveLights = 8;
  pCaps->MaxPointSize = 64.0f;
  pCaps->MaxPrimitiveCount = 0xFFFFF;
  pCaps->MaxVertexIndex = 0xFFFFFF;
  pCaps->MaxStreams = 1;
  pCaps->MaxStreamStride = 255;
  pCaps->VertexShaderVersion = 0xFFFE0101;  // vs_1_1
  pCaps->MaxVertexShaderConst = 96;
  pCaps->NumSimultaneousRTs = 1;
  pCaps->NumberOfAdaptersInGroup = 1;
}

}  // namespace qvd3d
