// Fuzzes the font effect reader with file images; what it accepts must print
// as text and write back to an image that reads again.
#include "qvdemo/objects/font/FontEffectFile.h"
#include "tools/qvfont/EffectText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  SFontEffectFile effect;
  if (!FontEffectRead(pData, nSize, effect)) return 0;
  (void)EffectToText(effect);
  std::vector<uint8_t> image = FontEffectWrite(effect);
  SFontEffectFile again;
  if (!FontEffectRead(image.data(), image.size(), again)) std::abort();
  return 0;
}
