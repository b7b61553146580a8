// How each Direct3D format is stored: bytes per texel in the memory copy and
// the OpenGL storage and upload formats that give the same texel values.
#pragma once

#include "platform/d3d9/GLHeaders.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

struct FormatInfo {
  UINT uBytesPerPixel;   // 0 for formats the device cannot hold
  GLenum eInternal;      // texture storage
  GLenum eUploadFormat;  // glTexImage2D format and type of the memory copy
  GLenum eUploadType;
  GLint aSwizzle[4];  // what r, g, b, a read when sampled
};

// Null for formats the device does not offer as textures or surfaces.
const FormatInfo* GetColorFormat(D3DFORMAT format);
// Colour formats a render target can have.
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool DepthFormatHasStencil(D3DFORMAT format);
GLenum DepthInternalFormat(D3DFORMAT format);

}  // namespace qvd3d
