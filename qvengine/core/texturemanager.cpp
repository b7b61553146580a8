// The texture manager: loads image files through the image loader into managed
// textures, shares them by file name and binds them to stages.
#include "qvengine/core/texturemanager.h"

#include <cstring>

#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"

using namespace qvcommon;

namespace qvengine {

// Null until assigned.
CTextureManager* g_pTextureManager = nullptr;

namespace {

// Only records the error and its details; unlike LoadFile, it does not print them.
void LoadFailed(const char* format, const char* name) {
  QVSetLastError(QV_ERR_SPECIFIC);
  QVSetAdditionalErrorInformation(format, name);
}

// The whole file, or null after the load error went to the error log.
CMemBlock* LoadFile(const char* fileName) {
  // On failure the error is printed and reset, so the caller sees no pending error.
  CMemBlock* block = QVLoadFile(fileName, true);
  if (!block) {
    QVPrintLastError();
    QVResetLastError();
  }
  return block;
}

// Every texel of the colour texture takes as alpha the red of the alpha
// texture's texel at the same place.
void CopyRedToAlpha(QVTexture* texture, IDirect3DTexture9* alpha) {
  D3DLOCKED_RECT colourRect{}, alphaRect{};
  if (FAILED(texture->pTexture->LockRect(0, &colourRect, nullptr, 0))) {
    QVDebugLog("tex-Lock failed");
    return;
  }
  if (FAILED(alpha->LockRect(0, &alphaRect, nullptr, 0))) {
    QVDebugLog("alpha-Lock failed");
  } else {
    // The loops use the colour texture's size. LoadTextureWithAlpha creates the alpha texture at
    // that same size, so x and y address the same texel in both. Example: an alpha texel
    // 0x00C08040 over a colour 0xFF112233 gives 0xC0112233.
    for (UINT y = 0; y < texture->SurfaceDesc.Height; ++y) {
      auto* colour = reinterpret_cast<DWORD*>(static_cast<BYTE*>(colourRect.pBits) + y * colourRect.Pitch);
      auto* grey = reinterpret_cast<const DWORD*>(static_cast<BYTE*>(alphaRect.pBits) + y * alphaRect.Pitch);
      for (UINT x = 0; x < texture->SurfaceDesc.Width; ++x)
        colour[x] = (colour[x] & 0x00FFFFFF) | ((grey[x] & 0x00FF0000) << 8);
    }
    alpha->UnlockRect(0);
  }
  // The colour texture is unlocked whether or not the alpha lock succeeded.
  texture->pTexture->UnlockRect(0);
}

}  // namespace

QVTexture::QVTexture() : pTexture(nullptr), ImageInfo{}, SurfaceDesc{}, cName{} {}

QVTexture::~QVTexture() {
  if (pTexture) pTexture->Release();
}

// Each stage starts with -1, meaning nothing is bound through the manager. Images larger than 4096
// on a side are loaded at 4096.
CTextureManager::CTextureManager() : m_iCount(0), m_uiSizeLimit(4096) {
  for (int& bound : m_iBound) bound = -1;
}

CTextureManager::~CTextureManager() {
  Clear();
  m_Textures.clear();
}

// Only a dimension over the limit is replaced. If the header can't be read, nothing changes.
// Example: an 8192×2048 image with width = height = -1 gives width 4096, and height stays -1,
// which is D3DX_DEFAULT, so the file's 2048 is used.
void CTextureManager::ClampToLimit(const void* data, unsigned size, int& width, int& height) const {
  D3DXIMAGE_INFO info{};
  if (FAILED(D3DXGetImageInfoFromFileInMemory(data, size, &info))) return;
  if (m_uiSizeLimit < info.Width) width = static_cast<int>(m_uiSizeLimit);
  if (m_uiSizeLimit < info.Height) height = static_cast<int>(m_uiSizeLimit);
}

// The handle is the vector index, so handles stay stable until ReleaseFrom shortens the vector.
int CTextureManager::Append(QVTexture* texture) {
  m_Textures.push_back(texture);
  ++m_iCount;
  return static_cast<int>(m_Textures.size()) - 1;
}

// A levels value of 0 asks D3DX for a full mip chain. The file block is closed whether or not the
// texture was created.
QVTexture* CTextureManager::LoadRecord(const char* fileName, UINT levels, D3DFORMAT format, int width, int height) {
  CMemBlock* block = LoadFile(fileName);
  if (!block) return nullptr;
  const void* data = block->GetPtr();
  auto size = static_cast<unsigned>(block->GetSize());
  ClampToLimit(data, size, width, height);
  auto* texture = new QVTexture;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      qvcore::Device(), data, size, static_cast<UINT>(width), static_cast<UINT>(height), levels, 0, format,
      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &texture->ImageInfo, nullptr, &texture->pTexture);
  block->Close();
  if (FAILED(hr)) {
    // Nulled so the QVTexture destructor does not Release the output of a failed call.
    texture->pTexture = nullptr;
    delete texture;
    LoadFailed("TEXM: Loading texture from '%s' failed!", fileName);
    return nullptr;
  }
  // cName is zero-filled by the constructor, so copying at most size - 1 characters leaves a
  // terminator. A longer name is cut short and will not equal the full name in GetTextureHandle.
  std::strncpy(texture->cName, fileName, sizeof(texture->cName) - 1);
  // SurfaceDesc holds the texture's real size after clamping and any rounding by D3DX, while
  // ImageInfo holds the file's size.
  texture->pTexture->GetLevelDesc(0, &texture->SurfaceDesc);
  return texture;
}

// Textures are shared by name only: asking for a loaded file again returns the first handle,
// whatever mipmaps or size were requested.
int CTextureManager::LoadTexture(const char* fileName, bool mipmaps, int width, int height) {
  int handle = GetTextureHandle(fileName);
  if (handle != -1) return handle;
  QVTexture* texture = LoadRecord(fileName, mipmaps ? 0 : 1, D3DFMT_UNKNOWN, width, height);
  return texture ? Append(texture) : -1;
}

int CTextureManager::CreateTextureFromFile(const char* fileName) { return LoadTexture(fileName, true, -1, -1); }

int CTextureManager::LoadTextureWithAlpha(const char* fileName, const char* alphaFileName, int width, int height) {
  int handle = GetTextureHandle(fileName);
  if (handle != -1) return handle;
  // Loads one level in A8R8G8B8, so CopyRedToAlpha has a single 32-bit level with an alpha byte to
  // fill.
  QVTexture* texture = LoadRecord(fileName, 1, D3DFMT_A8R8G8B8, width, height);
  if (!texture) return -1;

  // A colour texture without its alpha is not kept: it would carry the name.
  CMemBlock* block = LoadFile(alphaFileName);
  if (!block) {
    delete texture;
    return -1;
  }
  IDirect3DTexture9* alpha = nullptr;
  // The alpha file is loaded at the colour texture's surface size into the scratch pool, so it can
  // be locked and its texels line up with the colour texels.
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(qvcore::Device(), block->GetPtr(),
                                                   static_cast<UINT>(block->GetSize()), texture->SurfaceDesc.Width,
                                                   texture->SurfaceDesc.Height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &alpha);
  block->Close();
  if (FAILED(hr)) {
    // Deleting the record also releases its colour texture.
    delete texture;
    LoadFailed("TEXM: Loading alphamap from '%s' failed!", alphaFileName);
    return -1;
  }
  CopyRedToAlpha(texture, alpha);
  alpha->Release();
  return Append(texture);
}

int CTextureManager::CreateTextureFromFileEx(const char*, int, DWORD) {
  QVErrorLog(
      "Called CTextureManager::CreateTextureFromFileEx(const char* filename, int mipmaps, DWORD colorkey) whcih "
      "isn't implemented yet!");
  return -1;
}

// If the name is already present, the existing handle is returned and the passed record is not
// stored, so it stays with the caller.
int CTextureManager::RegisterTexture(QVTexture* texture) {
  int handle = GetTextureHandle(texture->cName);
  if (handle != -1) {
    QVDebugLog("Texture was already created, returning the previously created.");
    return handle;
  }
  return Append(texture);
}

// A linear scan returning the first match. Entries left null by Clear are skipped.
int CTextureManager::GetTextureHandle(const char* fileName) const {
  if (!fileName) return -1;
  for (size_t i = 0; i < m_Textures.size(); ++i)
    if (m_Textures[i] && std::strcmp(m_Textures[i]->cName, fileName) == 0) return static_cast<int>(i);
  return -1;
}

QVTexture* CTextureManager::Find(int handle) const {
  return handle >= 0 && handle < static_cast<int>(m_Textures.size()) ? m_Textures[handle] : nullptr;
}

// For a bad handle, sets the last error and returns null.
QVTexture* CTextureManager::GetTexture(int handle) const {
  if (!Find(handle)) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Requested invalid texturehandle %d at %s(%d)", handle, "texturemanager", 461);
    return nullptr;
  }
  return m_Textures[handle];
}

// Rebinding the handle already recorded for the stage is skipped. A handle of -1 unbinds the
// stage. An invalid handle binds null but is still recorded.
void CTextureManager::SetTexture(int stage, int handle) {
  if (m_iBound[stage] == handle) return;
  QVTexture* texture = handle == -1 ? nullptr : GetTexture(handle);
  qvcore::QVSetTexture(stage, texture ? texture->pTexture : nullptr);
  m_iBound[stage] = handle;
}

// Not -1: the stage may hold a texture bound directly, which -1 must unbind.
void CTextureManager::ResetStage(int stage) { m_iBound[stage] = kStageUnknown; }

// Image sizes come from the file and texture sizes from the created surface. Both are 0 for an
// unknown handle.
unsigned CTextureManager::GetImageWidth(int handle) const {
  const QVTexture* texture = Find(handle);
  return texture ? texture->ImageInfo.Width : 0;
}

unsigned CTextureManager::GetImageHeight(int handle) const {
  const QVTexture* texture = Find(handle);
  return texture ? texture->ImageInfo.Height : 0;
}

unsigned CTextureManager::GetTextureWidth(int handle) const {
  const QVTexture* texture = Find(handle);
  return texture ? texture->SurfaceDesc.Width : 0;
}

unsigned CTextureManager::GetTextureHeight(int handle) const {
  const QVTexture* texture = Find(handle);
  return texture ? texture->SurfaceDesc.Height : 0;
}

// Deletes every record from the handle onward and shortens the vector to it. Example: with five
// textures, ReleaseFrom(3) deletes 3 and 4 and leaves 3. Stages bound to a removed handle are
// marked unknown, so the next SetTexture binds again.
void CTextureManager::ReleaseFrom(int handle) {
  if (handle < 0 || handle >= static_cast<int>(m_Textures.size())) return;
  for (int& bound : m_iBound)
    if (bound >= handle) bound = kStageUnknown;
  for (size_t i = static_cast<size_t>(handle); i < m_Textures.size(); ++i) delete m_Textures[i];
  m_Textures.resize(static_cast<size_t>(handle));
  m_iCount = handle;
}

// Records are deleted but their entries stay as nulls, so the vector keeps its length: Find
// returns null for the old handles, and GetTextureHandle skips them.
void CTextureManager::Clear() {
  for (QVTexture*& texture : m_Textures) {
    delete texture;
    texture = nullptr;
  }
}

}  // namespace qvengine
