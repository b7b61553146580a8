// The OpenGL context a device draws with: a headless EGL surfaceless one, or
// the window stand-in's context.
#pragma once

#include "platform/d3d9/GLHeaders.h"
#include "platform/d3d9/d3d9.h"

namespace qvd3d {

class CGLContext {
 public:
  // The context of ours last made current on this thread.
  static thread_local const CGLContext* t_pCurrent;

  CGLContext() = default;
  CGLContext(const CGLContext&) = delete;
  CGLContext& operator=(const CGLContext&) = delete;
  ~CGLContext();

  // The window's context where the window has one, else a new headless
  // one. False when neither can be had.
  bool Create(HWND hWindow);
  // Makes the context current unless it already is.
  void MakeCurrent();
  // The same for the draws of a scene: BeginScene made the context current,
  // and only contexts of ours switch in between, so this thread's record
  // answers without asking EGL (which costs a system call per question).
  void MakeCurrentInScene() {
    if (t_pCurrent != this) MakeCurrent();
  }
  bool HasWindow() const { return m_bWindow; }
  void SwapBuffers();
  void DrawableSize(int* pWidth, int* pHeight);
  // glClipControl is there (OpenGL 4.5 or ARB_clip_control).
  bool HasClipControl() const { return m_bClipControl; }
  // OpenGL 4.5: direct state access, immutable buffer storage that stays
  // mapped, and vertex formats apart from their buffers. Without it the
  // device keeps to OpenGL 3.3 calls.
  bool HasModernPath() const { return m_bModern; }

 private:
  HWND m_hWindow = nullptr;
  bool m_bWindow = false;
  EGLContext m_eglContext = EGL_NO_CONTEXT;
  bool m_bClipControl = false;
  bool m_bModern = false;
};

}  // namespace qvd3d
