// Opening a library with dlopen at its first use and resolving a list of its
// functions: what the stand-ins that load their libraries late (the device's
// OpenGL, the codecs, the fonts, stb) share.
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

// Resolves names of one opened library into function pointers, each missing
// one said on standard error; Complete() tells whether all were there.
class CResolver {
 public:
  CResolver(void* pLibrary, const char* pcLibrary) : m_pLibrary(pLibrary), m_pcLibrary(pcLibrary) {}

  template <typename T>
  void operator()(const char* pcName, T& function) {
    function = reinterpret_cast<T>(dlsym(m_pLibrary, pcName));
    if (!function) {
      std::fprintf(stderr, "qvdemo: %s has no function %s\n", m_pcLibrary, pcName);
      m_bComplete = false;
    }
  }
  bool Complete() const { return m_bComplete; }

 private:
  void* m_pLibrary;
  const char* m_pcLibrary;
  bool m_bComplete = true;
};

// Opens the library and fills its table through fill(resolver, table); the
// table, or null when the library or one of its functions is missing. Each
// table type has one table: call it once (from a function-local static).
template <typename Table, typename Fill>
const Table* LoadTable(const char* pcLibrary, Fill fill) {
  static Table s_table;
  void* pLibrary = Open(pcLibrary);
  if (!pLibrary) return nullptr;
  CResolver resolve(pLibrary, pcLibrary);
  fill(resolve, s_table);
  return resolve.Complete() ? &s_table : nullptr;
}

}  // namespace qvdynlib

// Inside a fill function with a resolver `resolve` and a table `functions`:
// resolves one name of a function list into the table member of that name.
#define QV_RESOLVE_INTO_TABLE(name) resolve(#name, functions.name);
