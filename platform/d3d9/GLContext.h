// The OpenGL context a device draws with: a headless EGL surfaceless one, or
// the window stand-in's context.
#pragma once

#include "platform/d3d9/GLHeaders.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

class CGLContext {
 public:
  CGLContext() = default;
  CGLContext(const CGLContext&) = delete;
  CGLContext& operator=(const CGLContext&) = delete;
  ~CGLContext();

  // The window's context where the window has one, else a new headless
  // one. False when neither can be had.
  bool Create(HWND hWindow);
  // Makes the context current unless it already is.
  void MakeCurrent();
  bool HasWindow() const { return m_bWindow; }
  void SwapBuffers();
  void DrawableSize(int* pWidth, int* pHeight);
  // glClipControl is there (OpenGL 4.5 or ARB_clip_control).
  bool HasClipControl() const { return m_bClipControl; }

 private:
  HWND m_hWindow = nullptr;
  bool m_bWindow = false;
  EGLContext m_eglContext = EGL_NO_CONTEXT;
  bool m_bClipControl = false;
};

}  // namespace qvd3d
