// "bitmap": the script face of the engine's tiled screen bitmap: its
// placement fields as data members and blend settings by name.
#pragma once

#include <memory>

#include "qvdemo/objects/base/RenderableScriptObject.h"
#include "qvengine/core/bitmap.h"

template <class T>
struct TScreenImageFunctions;

class CBitmapScriptObject : public IRenderableScriptObject {
 public:
  explicit CBitmapScriptObject(int iTypeId);
  ~CBitmapScriptObject() override;

  qvengine::CBitmap* GetBitmap() const { return m_pBitmap.get(); }

  int m_iRenderEvent = -1;

 private:
  friend struct TScreenImageFunctions<CBitmapScriptObject>;
  void FuncHide();
  void FuncShow();
  void FuncLoadImage();
  void FuncLoadWithAlpha();
  int WidthToScreen(void*);
  int HeightToScreen(void*);
  int SetSrcBlend(void* p);
  int SetDstBlend(void* p);
  int SetBlendOp(void* p);
  int RenderEvent(void*);

  std::unique_ptr<qvengine::CBitmap> m_pBitmap;
};
