// "Animation": a list of engine bitmaps of one size, stepped through every
// "delay" milliseconds of demo time (once, looping, ping-pong or random); the
// object's placement, colour and blend settings are pushed into the bitmap
// it draws.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "qvdemo/script/ScriptObject.h"
#include "qvengine/core/bitmap.h"
#include "qvfw/effects/animation/FrameStep.h"

// The ping-pong direction of every "Animation", +1 or -1: all ping-pong
// animations share it and turn it at either end.
extern signed char g_cAnimationDirection;

template <class T>
struct TScreenImageFunctions;

class CAnimationScriptObject : public CScriptObject {
 public:
  explicit CAnimationScriptObject(int iTypeId);
  ~CAnimationScriptObject() override;

  // Appends a frame loaded from an image (and an alpha image when given).
  // Missing files, load failures and frames of another size than the first
  // are refused; 0 when the frame was added.
  int AddImage(const char* szImage, const char* szAlpha = nullptr);

  // The render functions of the four show types: each steps to the current
  // demo time and draws the current frame; 0.
  int RenderOnce(void* pParam = nullptr);
  int RenderLoop(void* pParam = nullptr);
  int RenderPingPong(void* pParam = nullptr);
  int RenderRandom(void* pParam = nullptr);

  int GetFrameCount() const { return static_cast<int>(m_vFrames.size()); }
  int GetCurrentFrame() const { return m_State.iIndex; }
  int GetLastStepTime() const { return m_State.iLastStep; }
  int GetFrameWidth() const { return m_iFrameWidth; }
  int GetFrameHeight() const { return m_iFrameHeight; }
  qvengine::CBitmap* GetFrame(int i) const { return m_vFrames[static_cast<size_t>(i)].get(); }

  int m_iType = QV_ANIMATION_LOOP;  // "type": 0 once, 1 loop, 2 ping-pong, 3 random
  float m_fW = 1.0f;                // "w", "h": size factors of the frames
  float m_fH = 1.0f;
  DWORD m_dwColor = 0xFFFFFF;  // "col": tint 0x00RRGGBB
  float m_fX = 0.0f;           // "x", "y": top-left corner as a fraction of the target
  float m_fY = 0.0f;
  float m_fRot = 0.0f;  // "rot": radians about the frame's centre
  float m_fA = 1.0f;    // "a"
  int m_iDelay = 1000;  // "delay": milliseconds per frame
  int m_iRenderEvent = -1;
  int m_iSrcBlend = D3DBLEND_SRCALPHA;
  int m_iDestBlend = D3DBLEND_INVSRCALPHA;
  int m_iBlendOp = D3DBLENDOP_ADD;

 private:
  friend struct TScreenImageFunctions<CAnimationScriptObject>;
  void FuncAddImage();
  void FuncAddWithAlpha();
  void FuncShow();
  void FuncHide();
  int WidthToScreen(void*);
  int HeightToScreen(void*);
  int SetSrcBlend(void* p);
  int SetDstBlend(void* p);
  int SetBlendOp(void* p);
  int StartSteps(void* p);
  int Draw(int type);
  void PushSettings(qvengine::CBitmap& bitmap) const;

  std::vector<std::unique_ptr<qvengine::CBitmap>> m_vFrames;
  int m_iFrameWidth = 0;
  int m_iFrameHeight = 0;
  QVAnimationState m_State{0, 0, 1000};
  CRandom m_Random;
};
