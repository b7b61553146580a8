// Opening FreeType and fontconfig with dlopen and resolving the calls.
#include "platform/gdi/FontLibraries.h"

#include "platform/dynlib/DynamicLibrary.h"

namespace qvgdi {

// The function-local static runs LoadTable once, even across threads, and keeps a null result too.
// A missing library is therefore tried and reported only once.
const SFreeType* FreeType() {
  static const SFreeType* s_p = qvdynlib::LoadTable<SFreeType>(
      "libfreetype.so.6",
      [](qvdynlib::CResolver& resolve, SFreeType& functions) { QV_FREETYPE_FUNCTIONS(QV_RESOLVE_INTO_TABLE) });
  return s_p;
}

const SFontconfig* Fontconfig() {
  static const SFontconfig* s_p = qvdynlib::LoadTable<SFontconfig>(
      "libfontconfig.so.1",
      [](qvdynlib::CResolver& resolve, SFontconfig& functions) { QV_FONTCONFIG_FUNCTIONS(QV_RESOLVE_INTO_TABLE) });
  return s_p;
}

}  // namespace qvgdi
