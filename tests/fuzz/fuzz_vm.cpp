// Fuzzes the machine (and the listing) with program bytes.
#include "tests/fuzz/FuzzTimeline.h"
#include "tools/q3c/Listing.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::vector<unsigned char> vProgram(pData, pData + nSize);
  std::string sListing;
  ListProgram(vProgram.data(), static_cast<int>(vProgram.size()), &sListing);
  RunAndReplay(vProgram);
  return 0;
}
