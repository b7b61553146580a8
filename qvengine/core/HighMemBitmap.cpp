// The bitmap variant with the whole image in one texture.
#include "qvengine/core/HighMemBitmap.h"

#include <stdexcept>

#include "platform/d3dx9tex/d3dx9tex.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"

namespace qvengine {

void CHighMemBitmap::LoadImageA(const char* fileName) {
  qvcommon::CMemBlock* pBlock = OpenImage(fileName);
  if (!pBlock) return;
  D3DXIMAGE_INFO info;
  IDirect3DTexture9* pTexture = nullptr;
  // The managed pool, not system memory: a texture in system memory cannot
  // be drawn from, and the bitmap would show nothing.
  const bool bMade = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(pBlock->GetPtr(), pBlock->GetSize(), &info)) &&
                     SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(
                         qvcore::Device(), pBlock->GetPtr(), pBlock->GetSize(), info.Width, info.Height, 1, 0,
                         info.Format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &pTexture));
  pBlock->Close();
  if (!bMade) throw std::runtime_error("Blabla, texture creation ex bla ficken failed, foliba, bla...");
  AdoptWholeImage(pTexture, static_cast<int>(info.Width), static_cast<int>(info.Height));
}

}  // namespace qvengine
