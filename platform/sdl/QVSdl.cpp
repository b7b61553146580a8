// Opening SDL2 with dlopen and resolving the stand-ins' calls from it, once.
#include "platform/sdl/QVSdl.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

const char* const kLibrary = "libSDL2-2.0.so.0";

// Null when the library or one of its functions is missing: a stand-in then
// fails the way it fails without a display, instead of calling through null.
const SQVSdl* Load() {
  static SQVSdl sdl;
  // RTLD_GLOBAL: a process that also links SDL2 (the sound output, a test)
  // gets the same copy, with the same state, either way.
  void* pLibrary = dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL);
  if (!pLibrary) {
    std::fprintf(stderr, "qvdemo: %s cannot be loaded: %s\n", kLibrary, dlerror());
    return nullptr;
  }
  bool complete = true;
#define QV_SDL_FUNCTION(name)                                                     \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(pLibrary, "SDL_" #name)); \
  if (!sdl.name) {                                                                \
    std::fprintf(stderr, "qvdemo: %s has no function SDL_%s\n", kLibrary, #name); \
    complete = false;                                                             \
  }
#include "platform/sdl/QVSdlFunctions.inc"
#undef QV_SDL_FUNCTION
  return complete ? &sdl : nullptr;
}

}  // namespace

const SQVSdl* QVSdl() {
  static const SQVSdl* s_pSdl = Load();
  return s_pSdl;
}
