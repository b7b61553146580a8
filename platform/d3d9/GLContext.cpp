// Headless contexts come from Mesa's surfaceless EGL platform: one display for
// the process, one context per device.
#include "platform/d3d9/GLContext.h"

#include "platform/window/WindowGL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qvd3d {

namespace {

// These are process-wide: the first successful OpenDisplay sets them and nothing resets them, so
// every device and every destructor uses this one display.
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLConfig g_config = nullptr;

bool OpenDisplay() {
  if (g_display != EGL_NO_DISPLAY) return true;
  // eglGetPlatformDisplayEXT is not in the table, so it is fetched here; a null result means this
  // EGL cannot offer the surfaceless platform.
  auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (!getPlatformDisplay) return false;
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return false;
  if (!eglInitialize(display, nullptr, nullptr)) return false;
  const EGLint attribs[] = {EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_ALPHA_SIZE,
                            8,
                            EGL_DEPTH_SIZE,
                            24,
                            EGL_STENCIL_SIZE,
                            8,
                            EGL_NONE};
  EGLint count = 0;
  // When no config matches, g_config stays null and the display still counts as open; contexts are
  // then requested with a null config.
  if (!eglChooseConfig(display, attribs, &g_config, 1, &count) || count == 0) g_config = nullptr;
  // This is stored only after eglInitialize succeeds, so a failed attempt is retried on the next
  // Create.
  g_display = display;
  return true;
}

// QV_D3D9_GL=3.3 keeps the device to its OpenGL 3.3 path (tests run the
// pixel tests on both paths with it).
bool Only33() {
  const char* pValue = std::getenv("QV_D3D9_GL");
  return pValue && std::strcmp(pValue, "3.3") == 0;
}

bool HasExtension(const char* pName) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* pExt = (const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i);
    if (pExt && std::strcmp(pExt, pName) == 0) return true;
  }
  return false;
}

}  // namespace

// So that repeated MakeCurrent calls of one device cost nothing.
thread_local const CGLContext* CGLContext::t_pCurrent = nullptr;

CGLContext::~CGLContext() {
  if (t_pCurrent == this) t_pCurrent = nullptr;
  if (m_eglContext != EGL_NO_CONTEXT) {
    // A context that is current when destroyed is only freed once it is released, so it is
    // released first on this thread.
    if (eglGetCurrentContext() == m_eglContext)
      eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_display, m_eglContext);
  }
}

bool CGLContext::Create(HWND hWindow) {
  if (!LoadGLFunctions()) return false;
  // The window path creates no EGL context, so m_eglContext stays EGL_NO_CONTEXT and the
  // destructor destroys nothing.
  if (hWindow && QVWindowGLContext(hWindow)) {
    m_hWindow = hWindow;
    m_bWindow = true;
  } else {
    if (!OpenDisplay()) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    // 4.5 core where the driver has it, else the 3.3 core the device needs.
    const EGLint versions[][2] = {{4, 5}, {3, 3}};
    for (const auto& v : versions) {
      // With QV_D3D9_GL=3.3 the {4, 5} attempt is skipped and only a 3.3 context is asked for.
      if (v[0] > 3 && Only33()) continue;
      const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                v[0],
                                EGL_CONTEXT_MINOR_VERSION,
                                v[1],
                                EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                EGL_NONE};
      m_eglContext = eglCreateContext(g_display, g_config, EGL_NO_CONTEXT, attribs);
      if (m_eglContext != EGL_NO_CONTEXT) break;
    }
    if (m_eglContext == EGL_NO_CONTEXT) return false;
    if (!eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_eglContext)) return false;
  }
  t_pCurrent = this;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // For example, 4.5 gives 45 and passes, while 3.2 gives 32 and fails; a window context can fall
  // below 3.3 this way.
  if (major * 10 + minor < 33) {
    std::fprintf(stderr, "d3d9: OpenGL %d.%d is below the 3.3 the device needs\n", major, minor);
    return false;
  }
  // Under QV_D3D9_GL=3.3 a 4.6 context is still treated as 33, so both flags below come out false.
  int version = Only33() ? 33 : major * 10 + minor;
  // For example, a 4.3 context that lists GL_ARB_clip_control gets clip control but not the modern
  // path.
  m_bClipControl = version >= 45 || (!Only33() && HasExtension("GL_ARB_clip_control"));
  m_bModern = version >= 45;
  return true;
}

void CGLContext::MakeCurrent() {
  if (m_bWindow) {
    // Only the thread record is checked here, because the window's context is not compared against
    // EGL.
    if (t_pCurrent == this) return;
    QVWindowMakeCurrent(m_hWindow);
  } else {
    // Asked of EGL each time: other code on the thread may have switched.
    if (eglGetCurrentContext() == m_eglContext) return;
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_eglContext);
  }
  t_pCurrent = this;
}

void CGLContext::SwapBuffers() {
  // A headless context has no surface, so there is nothing to swap.
  if (m_bWindow) QVWindowSwap(m_hWindow);
}

void CGLContext::DrawableSize(int* pWidth, int* pHeight) {
  *pWidth = *pHeight = 0;
  if (m_bWindow) QVWindowDrawableSize(m_hWindow, pWidth, pHeight);
}

}  // namespace qvd3d
