// Fuzzes the QVF font reader with file images; what it accepts must write
// back to the same image.
#include "qvdemo/objects/font/QVFFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  SGlyphAtlas atlas;
  std::string strWhy;
  if (!QVFRead(pData, nSize, atlas, &strWhy)) return 0;
  std::vector<uint8_t> image = QVFWrite(atlas);
  if (image.size() > nSize || std::memcmp(image.data(), pData, image.size()) != 0) std::abort();
  return 0;
}
