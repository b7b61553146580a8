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
  bool complete = true;
#define QV_RESOLVE_GL(name) complete = qvdynlib::Resolve(pLibrary, pcLibrary, #name, glapi::name) && complete;
  {
    const char* pcLibrary = "libEGL.so.1";
    void* pLibrary = qvdynlib::Open(pcLibrary);
    if (!pLibrary) return false;
    QV_EGL_FUNCTIONS(QV_RESOLVE_GL)
  }
  {
    const char* pcLibrary = "libOpenGL.so.0";
    void* pLibrary = qvdynlib::Open(pcLibrary);
    if (!pLibrary) return false;
    QV_GL_FUNCTIONS(QV_RESOLVE_GL)
  }
#undef QV_RESOLVE_GL
  return complete;
}

}  // namespace

bool LoadGLFunctions() {
  static const bool s_bLoaded = Load();
  return s_bLoaded;
}

}  // namespace qvd3d
