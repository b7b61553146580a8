// Whether the process has loaded a shared library, without loading it: for
// the tests of the stand-ins that open their libraries at first use.
#pragma once

#include <dlfcn.h>

namespace qvtest {

inline bool IsLoaded(const char* pcLibrary) {
  void* pLibrary = dlopen(pcLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (pLibrary) dlclose(pLibrary);
  return pLibrary != nullptr;
}

}  // namespace qvtest
