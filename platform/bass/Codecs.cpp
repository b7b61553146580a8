// Opening the codec libraries with dlopen and resolving the decoders' calls.
#include "platform/bass/Codecs.h"

#include <dlfcn.h>

#include <cstdio>

namespace qvbass {

namespace {

void* Open(const char* pcLibrary) {
  void* pLibrary = dlopen(pcLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!pLibrary) std::fprintf(stderr, "qvdemo: %s cannot be loaded: %s\n", pcLibrary, dlerror());
  return pLibrary;
}

template <typename T>
bool Resolve(void* pLibrary, const char* pcLibrary, const char* pcName, T& function) {
  function = reinterpret_cast<T>(dlsym(pLibrary, pcName));
  if (!function) std::fprintf(stderr, "qvdemo: %s has no function %s\n", pcLibrary, pcName);
  return function != nullptr;
}

#define QV_RESOLVE(name) complete = Resolve(pLibrary, pcLibrary, #name, functions.name) && complete;

template <typename T, typename Fill>
const T* Load(const char* pcLibrary, Fill fill) {
  static T functions;
  void* pLibrary = Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  fill(pLibrary, functions, complete);
  return complete ? &functions : nullptr;
}

}  // namespace

const SOpenmpt* Openmpt() {
  static const SOpenmpt* s_p =
      Load<SOpenmpt>("libopenmpt.so.0", [](void* pLibrary, SOpenmpt& functions, bool& complete) {
        const char* pcLibrary = "libopenmpt.so.0";
        QV_OPENMPT_FUNCTIONS(QV_RESOLVE)
      });
  return s_p;
}

const SSndfile* Sndfile() {
  static const SSndfile* s_p =
      Load<SSndfile>("libsndfile.so.1", [](void* pLibrary, SSndfile& functions, bool& complete) {
        const char* pcLibrary = "libsndfile.so.1";
        QV_SNDFILE_FUNCTIONS(QV_RESOLVE)
      });
  return s_p;
}

const SKissFft* KissFft() {
  static const SKissFft* s_p =
      Load<SKissFft>("libkissfft-float.so.131", [](void* pLibrary, SKissFft& functions, bool& complete) {
        const char* pcLibrary = "libkissfft-float.so.131";
        QV_KISSFFT_FUNCTIONS(QV_RESOLVE)
      });
  return s_p;
}

}  // namespace qvbass
