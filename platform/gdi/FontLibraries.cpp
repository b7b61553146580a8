// Opening FreeType and fontconfig with dlopen and resolving the calls.
#include "platform/gdi/FontLibraries.h"

#include "platform/dynlib/DynamicLibrary.h"

namespace qvgdi {

namespace {

const SFreeType* LoadFreeType() {
  static SFreeType functions;
  const char* pcLibrary = "libfreetype.so.6";
  void* pLibrary = qvdynlib::Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_FREETYPE_FUNCTIONS(QV_RESOLVE_INTO_TABLE)
  return complete ? &functions : nullptr;
}

const SFontconfig* LoadFontconfig() {
  static SFontconfig functions;
  const char* pcLibrary = "libfontconfig.so.1";
  void* pLibrary = qvdynlib::Open(pcLibrary);
  if (!pLibrary) return nullptr;
  bool complete = true;
  QV_FONTCONFIG_FUNCTIONS(QV_RESOLVE_INTO_TABLE)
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
