// Opening a library with dlopen at its first use and resolving a list of its
// functions into a table: what the stand-ins that load their libraries late
// (the codecs, the fonts) share.
#pragma once

#include <dlfcn.h>

#include <cstdio>

namespace qvdynlib {

// The library, or null with the reason on standard error.
inline void* Open(const char* pcLibrary) {
  void* pLibrary = dlopen(pcLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!pLibrary) std::fprintf(stderr, "qvdemo: %s cannot be loaded: %s\n", pcLibrary, dlerror());
  return pLibrary;
}

// One function of the library into `function`; false (said on standard error)
// when the library lacks it.
template <typename T>
bool Resolve(void* pLibrary, const char* pcLibrary, const char* pcName, T& function) {
  function = reinterpret_cast<T>(dlsym(pLibrary, pcName));
  if (!function) std::fprintf(stderr, "qvdemo: %s has no function %s\n", pcLibrary, pcName);
  return function != nullptr;
}

}  // namespace qvdynlib

// Inside a loader with `pLibrary`, `pcLibrary`, a table `functions` and a flag
// `complete`: resolves one name of a function list into the table.
#define QV_RESOLVE_INTO_TABLE(name) \
  complete = qvdynlib::Resolve(pLibrary, pcLibrary, #name, functions.name) && complete;
