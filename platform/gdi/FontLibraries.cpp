// Opening FreeType and fontconfig with dlopen and resolving the calls.
#include "platform/gdi/FontLibraries.h"

#include <dlfcn.h>

#include <cstdio>

namespace qvgdi {

namespace {

template <typename T>
bool Resolve(void* pLibrary, const char* pcLibrary, const char* pcName, T& function) {
  function = reinterpret_cast<T>(dlsym(pLibrary, pcName));
  if (!function) std::fprintf(stderr, "qvdemo: %s has no function %s\n", pcLibrary, pcName);
  return function != nullptr;
}

void* Open(const char* pcLibrary) {
  void* pLibrary = dlopen(pcLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!pLibrary) std::fprintf(stderr, "qvdemo: %s cannot be loaded: %s\n", pcLibrary, dlerror());
  return pLibrary;
}

#define QV_RESOLVE(name) complete = Resolve(pLibrary, pcLibrary, #name, functions.name) && complete;

const SFreeType* LoadFreeType() {
  static SFreeType functions;
  const char* pcLibrary = "libfreetype.so.6";
  void* pLibrary = Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_FREETYPE_FUNCTIONS(QV_RESOLVE)
  return complete ? &functions : nullptr;
}

const SFontconfig* LoadFontconfig() {
  static SFontconfig functions;
  const char* pcLibrary = "libfontconfig.so.1";
  void* pLibrary = Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_FONTCONFIG_FUNCTIONS(QV_RESOLVE)
  return complete ? &functions : nullptr;
}

}  // namespace

const SFreeType* FreeType() {
  static const SFreeType* s_p = LoadFreeType();
  return s_p;
}

const SFontconfig* Fontconfig() {
  static const SFontconfig* s_p = LoadFontconfig();
  return s_p;
}

}  // namespace qvgdi
