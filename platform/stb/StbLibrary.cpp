// Opening libstb and resolving the image calls.
#include "platform/stb/StbLibrary.h"

#include "platform/dynlib/DynamicLibrary.h"

namespace qvstb {

namespace {

const SStb* Load() {
  static SStb functions;
  const char* pcLibrary = "libstb.so.0";
  void* pLibrary = qvdynlib::Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_STB_FUNCTIONS(QV_RESOLVE_INTO_TABLE)
  QV_RESOLVE_INTO_TABLE(stbi_write_png_compression_level)
  return complete ? &functions : nullptr;
}

}  // namespace

const SStb* Stb() {
  static const SStb* s_p = Load();
  return s_p;
}

}  // namespace qvstb
