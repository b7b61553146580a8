// Fuzzes the archive reader: the first byte chooses a password, a line names
// the wanted entry, the rest is the archive. Besides the search by name, every
// entry is extracted in order, as "qvpack --test" does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "qvcommon/RARArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize < 2) return 0;
  const char* pcPassword = (pData[0] & 1) ? "password" : "";
  std::string wanted;
  size_t at = 1;
  while (at < nSize && pData[at] != '\n' && wanted.size() < 600) wanted += char(pData[at++]);
  if (at < nSize) ++at;
  std::vector<uint8_t> archive(pData + at, pData + nSize);
  if (archive.empty()) return 0;

  std::FILE* pFile = fmemopen(archive.data(), archive.size(), "rb");
  if (!pFile) return 0;
  unsigned char* pOut = nullptr;
  unsigned size = 0;
  std::string reason;
  if (qvcommon::RARExtract(&pOut, &size, wanted.c_str(), pFile, pcPassword, &reason)) {
    // The whole entry must be readable.
    volatile unsigned sum = 0;
    for (unsigned i = 0; i < size; ++i) sum = sum + pOut[i];
  }
  std::free(pOut);

  qvcommon::CRARArchive reader;
  if (reader.Open(pFile)) {
    qvcommon::SRAREntry entry;
    while (reader.NextEntry(entry)) {
      // Entries the format allows up to 4 GiB; the fuzzer keeps to small ones.
      if (entry.nUnpackedSize > (4u << 20)) continue;
      std::unique_ptr<uint8_t[]> out(new uint8_t[entry.nUnpackedSize + 1]);
      reader.Extract(entry, out.get(), pcPassword);
    }
  }
  std::fclose(pFile);
  return 0;
}
