// "AnimImage": an "Image" that steps through a list of textures every
// "delay" milliseconds of demo time (still, once, looping, ping-pong or random).
#pragma once

#include <vector>

#include "qvdemo/objects/images/ImageScriptObject.h"
#include "qvfw/effects/animation/FrameStep.h"

class CAnimImageScriptObject : public CImageScriptObject {
 public:
  explicit CAnimImageScriptObject(int iTypeId);

  // Steps to the current demo time and draws the current frame.
  int RenderAnimation(void* pParam = nullptr);

  int GetFrameCount() const { return static_cast<int>(m_vFrames.size()); }
  int GetCurrentFrame() const { return m_State.iCurrent; }

  int m_iDelay = 1000;        // "delay"
  int m_iNextFrameTime = -1;  // "nextframetime"
  int m_iAnimType = QV_ANIM_LOOPING;
  signed char m_cDirection = 1;

  void LoadImage(const char* szName) override;
  void LoadWithAlpha(const char* szImage, const char* szAlpha) override;

 protected:
  void FuncShow() override;

 private:
  void FuncSetAnimType();
  void FuncSetPos();
  void AddFrame(int handle);

  std::vector<int> m_vFrames;
  QVAnimImageState m_State{QV_ANIM_LOOPING, 0, 1, -1, 1000};
  CRandom m_Random;
};
