// CRARArchive: an archive in the old RAR format of the version-2 generation,
// walked block by block; its entries are extracted in order, so that the
// entries of a solid archive can build on the ones before. RARExtract finds
// and extracts one entry by name (what the archive fallback of QVLoadFile asks).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "qvcommon/RARCrypt20.h"
#include "qvcommon/RARUnpack20.h"

namespace qvcommon {

// Header bits and fields of a file block.
const uint8_t QV_RAR_BLOCK_FILE = 0x74;
const uint16_t QV_RAR_MAIN_SOLID = 0x08;
const uint16_t QV_RAR_FILE_ENCRYPTED = 0x04;
const uint16_t QV_RAR_FILE_SOLID = 0x10;
const uint16_t QV_RAR_FILE_DIRECTORY = 0xE0;
const uint16_t QV_RAR_LONG_BLOCK = 0x8000;
const uint8_t QV_RAR_METHOD_STORE = 0x30;
// At most this many bytes of a stored name are read.
const int QV_RAR_NAME_SIZE = 259;

struct SRAREntry {
  std::string strName;  // up to its first zero byte (the plain part of a Unicode name)
  uint64_t nHeaderPos = 0, nDataPos = 0;
  uint32_t nPackedSize = 0, nUnpackedSize = 0, nCrc = 0, nTime = 0, nAttributes = 0;
  uint16_t nFlags = 0;
  uint8_t nHostOS = 0, nVersion = 0, nMethod = 0;

  bool IsDirectory() const { return (nFlags & QV_RAR_FILE_DIRECTORY) == QV_RAR_FILE_DIRECTORY; }
  bool IsEncrypted() const { return (nFlags & QV_RAR_FILE_ENCRYPTED) != 0; }
};

class CRARArchive {
 public:
  CRARArchive();
  ~CRARArchive();
  CRARArchive(const CRARArchive&) = delete;
  CRARArchive& operator=(const CRARArchive&) = delete;

  // Opens the file and reads the marker and the main header. False when the
  // file cannot be opened (GetError empty: there is no archive) or is not an
  // archive of this format (GetError says why).
  bool Open(const char* pcPath);
  // The same over a stream the caller keeps owning (archives in memory).
  bool Open(std::FILE* pFile);
  void Close();
  bool IsSolid() const { return m_bSolid; }

  // The next file block. False at the end of the archive, and when a block is
  // damaged (GetError then says where).
  bool NextEntry(SRAREntry& entry);
  // Empty when this reader can extract the entry, else why not.
  static std::string WhyNot(const SRAREntry& entry, bool bPassword);
  static uint64_t MaxUnpackedSize(const SRAREntry& entry);
  // Whether Extract can decode the entry just returned by NextEntry: what
  // WhyNot says, and whether its packed data lies inside the archive. Asked
  // before the entry's unpacked size is allocated, so that a damaged header
  // cannot make a caller ask for gigabytes; false sets GetError.
  bool CanExtract(const SRAREntry& entry, const char* pcPassword);
  // Extracts the entry just returned by NextEntry into pOut (room for its
  // unpacked size) and checks its CRC-32; with pOut null only decodes it into
  // the window (an earlier entry of a solid archive). An empty or null
  // password decrypts nothing.
  bool Extract(const SRAREntry& entry, uint8_t* pOut, const char* pcPassword);
  const std::string& GetError() const { return m_strError; }

 private:
  bool ReadMainHeader();
  bool Damaged(const char* pcFormat, uint64_t nPos);
  bool ReadStored(const SRAREntry& entry, class CRARPackedData& data, uint8_t* pOut);

  std::FILE* m_pFile;
  bool m_bOwnFile;
  uint64_t m_nFileSize;
  uint64_t m_nNext;
  bool m_bSolid;
  std::unique_ptr<CRARUnpack20> m_pUnpack;
  CRARCrypt20 m_crypt;
  std::string m_strError;
};

// Whether a stored name is the wanted one: "\" and "/" count alike, and case
// does not count (at most 512 characters of each are compared).
bool RARNameMatches(const char* pcStored, const char* pcWanted);

// Extracts the entry named wanted from the archive: 1 with a malloc'ed buffer
// of the entry's unpacked size (the caller frees it) and that size; 0 with
// both null otherwise. pReason, when given, says why a present archive or
// entry could not be read, and stays empty when the archive is missing or
// simply does not hold the entry.
int RARExtract(unsigned char** ppOut, unsigned* pnSize, const char* pcWanted, const char* pcArchive,
               const char* pcPassword, std::string* pReason);
// The same over an archive in a stream the caller keeps owning.
int RARExtract(unsigned char** ppOut, unsigned* pnSize, const char* pcWanted, std::FILE* pArchive,
               const char* pcPassword, std::string* pReason);

}  // namespace qvcommon
