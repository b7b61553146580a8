// Fuzzes the 3dd chunk reader with scene files, through the dump's handler,
// which keeps and lists everything the reader hands on.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "tools/qv3dd/Dumper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  std::vector<unsigned char> file(pData, pData + nSize);
  std::ostringstream out;
  qv3dd::C3ddDumper(out).Dump(file);
  return 0;
}
