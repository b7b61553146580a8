// Opening libstb and resolving the image calls.
#include "platform/stb/StbLibrary.h"

#include "platform/dynlib/DynamicLibrary.h"

namespace qvstb {

const SStb* Stb() {
  static const SStb* s_p = qvdynlib::LoadTable<SStb>(
      "libstb.so.0", [](qvdynlib::CResolver& resolve, SStb& functions) { QV_STB_SYMBOLS(QV_RESOLVE_INTO_TABLE) });
  return s_p;
}

}  // namespace qvstb
