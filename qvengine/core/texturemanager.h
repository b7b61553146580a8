// The texture manager: every texture loaded from an image file, kept under its
// file name and addressed by an integer handle, and the binding of textures to
// the 8 stages without rebinding what is bound already.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9tex/d3dx9tex.h"

namespace qvengine {

// One loaded texture; the manager owns it, and the destructor releases the texture.
struct QVTexture {
  QVTexture();
  ~QVTexture();
  QVTexture(const QVTexture&) = delete;
  QVTexture& operator=(const QVTexture&) = delete;

  IDirect3DTexture9* pTexture;
  D3DXIMAGE_INFO ImageInfo;     // the source image (its own width and height)
  D3DSURFACE_DESC SurfaceDesc;  // the texture's level 0 (its real size)
  char cName[256];              // the file name it was loaded from
};

class CTextureManager {
 public:
  CTextureManager();
  ~CTextureManager();
  CTextureManager(const CTextureManager&) = delete;
  CTextureManager& operator=(const CTextureManager&) = delete;

  // The handle, or -1. width and height -1 let the image loader choose the
  // image size rounded up to powers of two. A name loaded before gives its
  // handle again without loading.
  int LoadTexture(const char* fileName, bool mipmaps, int width, int height);
  int CreateTextureFromFile(const char* fileName);
  // A colour image whose alpha is the red channel of a second (greyscale)
  // image scaled to the colour texture's size.
  int LoadTextureWithAlpha(const char* fileName, const char* alphaFileName, int width, int height);
  // Not provided: logs the fact and gives -1.
  int CreateTextureFromFileEx(const char* fileName, int mipmaps, DWORD colorKey);
  // Takes the record over, or hands back the handle of one with the same name
  // (the record then stays the caller's).
  int RegisterTexture(QVTexture* texture);
  // Exact, case-sensitive name; -1 when absent or null.
  int GetTextureHandle(const char* fileName) const;
  // Null, with the last error, for an invalid handle.
  QVTexture* GetTexture(int handle) const;
  // Binds a texture to a stage unless the manager bound it there already; -1 unbinds.
  void SetTexture(int stage, int handle);
  // Forgets what the manager bound to the stage, after the stage was bound
  // directly: the next SetTexture on it reaches the device, -1 included.
  void ResetStage(int stage);
  unsigned GetImageWidth(int handle) const;
  unsigned GetImageHeight(int handle) const;
  unsigned GetTextureWidth(int handle) const;
  unsigned GetTextureHeight(int handle) const;
  // The largest width or height asked of the image loader.
  void SetSizeLimit(unsigned limit) { m_uiSizeLimit = limit; }
  // Releases every texture; handles stay taken, so they are never reused.
  void Clear();
  // Handles handed out so far: the first handle a later load gets.
  int GetTextureCount() const { return static_cast<int>(m_Textures.size()); }
  // Releases the textures from this handle on and gives their handles back,
  // for an owner that dropped everything that held them (a timeline built
  // afresh); a file loaded again is read again.
  void ReleaseFrom(int handle);

 private:
  int Append(QVTexture* texture);
  // A managed texture from the file, or null after the error was recorded.
  QVTexture* LoadRecord(const char* fileName, UINT levels, D3DFORMAT format, int width, int height);
  // The record, or null for a handle outside the list or an emptied entry.
  QVTexture* Find(int handle) const;
  void ClampToLimit(const void* data, unsigned size, int& width, int& height) const;

  std::vector<QVTexture*> m_Textures;
  // The handle bound to each stage: -1 nothing, kStageUnknown whatever was
  // bound past the manager.
  static constexpr int kStageUnknown = -2;
  int m_iBound[8];
  int m_iCount;
  unsigned m_uiSizeLimit;
};

extern CTextureManager* g_pTextureManager;

}  // namespace qvengine
