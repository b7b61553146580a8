// Opening the OpenGL and EGL libraries at the first context and resolving
// the device's calls.
#include "platform/d3d9/GLHeaders.h"
#include "platform/dynlib/DynamicLibrary.h"

namespace qvd3d {

namespace glapi {
#define QV_DEFINE_GL_POINTER(name) decltype(&::name) name = nullptr;
QV_GL_FUNCTIONS(QV_DEFINE_GL_POINTER)
QV_EGL_FUNCTIONS(QV_DEFINE_GL_POINTER)
#undef QV_DEFINE_GL_POINTER
}  // namespace glapi

namespace {

// The vendor-neutral libraries: libOpenGL's entry points dispatch to
// whichever context is current, an EGL one of ours or the window's.
bool Load() {
  void* pEgl = qvdynlib::Open("libEGL.so.1");
  void* pOpenGl = pEgl ? qvdynlib::Open("libOpenGL.so.0") : nullptr;
  if (!pOpenGl) return false;
  qvdynlib::CResolver resolveEgl(pEgl, "libEGL.so.1"), resolveGl(pOpenGl, "libOpenGL.so.0");
#define QV_RESOLVE_EGL(name) resolveEgl(#name, glapi::name);
#define QV_RESOLVE_GL(name) resolveGl(#name, glapi::name);
  QV_EGL_FUNCTIONS(QV_RESOLVE_EGL)
  QV_GL_FUNCTIONS(QV_RESOLVE_GL)
#undef QV_RESOLVE_EGL
#undef QV_RESOLVE_GL
  return resolveEgl.Complete() && resolveGl.Complete();
}

}  // namespace

bool LoadGLFunctions() {
  static const bool s_bLoaded = Load();
  return s_bLoaded;
}

}  // namespace qvd3d
