// The archive's block walk, entry extraction with its checks, and the search
// for one entry by name.
#include "qvcommon/RARArchive.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "qvcommon/Crc32.h"
#include "qvcommon/RARBitInput.h"
#include "qvcommon/RARPackedData.h"
#include "qvcommon/RegularFile.h"

namespace qvcommon {

namespace {

// Byte sizes of the parts that are read whole: a file block's fixed fields, the main header's
// fields, and the marker that opens the archive.
const int kFileHeaderSize = 32, kMainHeaderSize = 13, kMarkerSize = 7;
// kMaxWantedName bounds how much of each name NameKey compares, and kMaxPassword bounds the
// password copied into the key buffer in Extract.
const int kMaxWantedName = 512, kMaxPassword = 252;
// Decrypted with another password, an entry's data neither decodes nor
// matches its CRC; nothing tells that from damage.
const char* const kWrongPassword = "it does not decrypt to its data (a wrong password, or a damaged archive)";

// Fields are little-endian, so bytes 0x34 0x12 read as 0x1234.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The attribute lets the compiler check each call's arguments against its format string.
std::string Format(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pcFormat, ...) {
  char text[512];
  va_list args;
  va_start(args, pcFormat);
  // Text longer than 511 characters is cut short and still ends with a terminating zero.
  std::vsnprintf(text, sizeof text, pcFormat, args);
  va_end(args);
  return text;
}

// The wanted and stored names as they are compared.
std::string NameKey(const char* pcName) {
  // The copy stops at the first zero byte or after 512 characters, whichever comes first.
  std::string key(pcName, strnlen(pcName, kMaxWantedName));
  // Both slashes become '_' and letters go to upper case, so "Dir\pic.gif" and "dir/PIC.GIF" both
  // give "DIR_PIC.GIF". The cast to unsigned char keeps bytes above 127 out of toupper's negative
  // range.
  for (char& c : key) c = (c == '\\' || c == '/') ? '_' : char(std::toupper((unsigned char)c));
  return key;
}

}  // namespace

bool RARNameMatches(const char* pcStored, const char* pcWanted) { return NameKey(pcStored) == NameKey(pcWanted); }

CRARArchive::CRARArchive() : m_pFile(nullptr), m_bOwnFile(false), m_nFileSize(0), m_nNext(0), m_bSolid(false) {}

CRARArchive::~CRARArchive() { Close(); }

void CRARArchive::Close() {
  // A stream passed to Open(FILE*) is not owned, so it stays open for the caller.
  if (m_pFile && m_bOwnFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_bOwnFile = false;
  // Dropping the unpacker also drops the window that the entries of a solid archive build on.
  m_pUnpack.reset();
}

bool CRARArchive::Open(const char* pcPath) {
  Close();
  m_strError.clear();
  // Set beforehand so that a null path, which opens nothing, reads as a missing archive and leaves
  // GetError empty.
  errno = ENOENT;
  std::FILE* pFile = pcPath ? QVOpenRegularFile(pcPath) : nullptr;
  if (!pFile) {
    // A missing archive is no error of its own; one that is there but
    // cannot be read is.
    if (errno != ENOENT) m_strError = std::string("it cannot be opened: ") + QVFileErrorText(errno);
    return false;
  }
  m_pFile = pFile;
  m_bOwnFile = true;
  return ReadMainHeader();
}

bool CRARArchive::Open(std::FILE* pFile) {
  Close();
  m_strError.clear();
  m_pFile = pFile;
  // A null stream fails with GetError empty, just as a missing file does.
  return pFile && ReadMainHeader();
}

bool CRARArchive::ReadMainHeader() {
  // The size found here bounds the block walk in NextEntry and the data range that CanExtract
  // checks.
  if (std::fseek(m_pFile, 0, SEEK_END) != 0) return Damaged("it cannot be read", 0);
  long size = std::ftell(m_pFile);
  // A failed ftell gives a size of 0, so NextEntry then finds no blocks.
  m_nFileSize = size < 0 ? 0 : uint64_t(size);
  std::rewind(m_pFile);
  uint8_t head[kMarkerSize + kMainHeaderSize];
  size_t got = std::fread(head, 1, sizeof head, m_pFile);
  // Fewer than 7 bytes, or neither marker, means another format rather than damage.
  if (got < size_t(kMarkerSize) ||
      (std::memcmp(head, "Rar!\x1A\x07\x00", kMarkerSize) != 0 && std::memcmp(head, "Zefrak!", kMarkerSize) != 0)) {
    m_strError = "it is not an archive in the old RAR format";
    return false;
  }
  if (got < sizeof head) return Damaged("its main header is cut short", kMarkerSize);
  const uint8_t* main = head + kMarkerSize;
  // Bytes 3-4 of the main header hold its flags, and bytes 5-6 hold its full size.
  uint16_t headerSize = Get16(main + 5);
  if (headerSize < kMainHeaderSize) return Damaged("its main header is shorter than 13 bytes", kMarkerSize);
  m_bSolid = (Get16(main + 3) & QV_RAR_MAIN_SOLID) != 0;
  // An archive comment may follow the main header's fields.
  m_nNext = uint64_t(kMarkerSize) + headerSize;
  return true;
}

bool CRARArchive::Damaged(const char* pcWhat, uint64_t nPos) {
  // Every damage message names the byte offset of the block or data at fault.
  m_strError = Format("the archive is damaged: %s (at byte %llu)", pcWhat, (unsigned long long)nPos);
  return false;
}

bool CRARArchive::NextEntry(SRAREntry& entry) {
  m_strError.clear();
  // Reaching the file size, or having no open file, ends the walk with GetError empty, which
  // callers read as no more entries.
  while (m_pFile && m_nNext < m_nFileSize) {
    uint64_t pos = m_nNext;
    uint8_t h[kFileHeaderSize];
    // Each block is reached by seeking to it, so any header bytes beyond the 32 read here are
    // skipped.
    if (std::fseek(m_pFile, long(pos), SEEK_SET) != 0) return Damaged("a block cannot be reached", pos);
    size_t got = std::fread(h, 1, sizeof h, m_pFile);
    // Byte 2 is the block type, bytes 3-4 the flags and bytes 5-6 the header size; 7 bytes are the
    // least any block has.
    if (got < 7) return Damaged("a block header is cut short", pos);
    uint8_t type = h[2];
    uint16_t flags = Get16(h + 3), headerSize = Get16(h + 5);
    // A header size of at least 7 makes every step move forward, so the walk cannot loop on one
    // block.
    if (headerSize < 7) return Damaged("a block header is shorter than 7 bytes", pos);
    uint64_t next = pos + headerSize;
    if (flags & QV_RAR_LONG_BLOCK) {
      if (got < 11) return Damaged("a block header is cut short", pos);
      // A long block adds a 32-bit data size after its header: a block at byte 20 with header size
      // 45 and data size 1000 puts the next block at byte 1065.
      next += Get32(h + 7);
    }
    // Advanced before the type test, so a skipped block and a returned entry both leave m_nNext at
    // the following block.
    m_nNext = next;
    // Comments, sub-blocks, recovery records and the like: not entries.
    if (type != QV_RAR_BLOCK_FILE) continue;
    // A file block needs all 32 fixed bytes to be read, and its declared header must hold them.
    if (got < sizeof h || headerSize < kFileHeaderSize) return Damaged("a file header is cut short", pos);
    uint16_t nameSize = Get16(h + 26);
    // Bytes 26-27 give the name's length, and the name follows the fixed fields inside the same
    // header.
    if (kFileHeaderSize + nameSize > headerSize) return Damaged("a name runs past its header", pos);
    // One byte longer than the longest read and zero-filled, so the name is always terminated.
    char name[QV_RAR_NAME_SIZE + 1] = {};
    size_t nameRead = nameSize < QV_RAR_NAME_SIZE ? nameSize : QV_RAR_NAME_SIZE;
    // The file position sits right after the 32 fixed bytes, so the name is read without another
    // seek; a longer name is cut at 259 bytes.
    if (std::fread(name, 1, nameRead, m_pFile) != nameRead) return Damaged("a name is cut short", pos);
    entry.strName = name;
    entry.nHeaderPos = pos;
    // The data starts after the whole header, past any fields that follow the name.
    entry.nDataPos = pos + headerSize;
    entry.nFlags = flags;
    // This is the same 32-bit field at byte 7 that the long-block flag adds to the walk.
    entry.nPackedSize = Get32(h + 7);
    entry.nUnpackedSize = Get32(h + 11);
    entry.nHostOS = h[15];
    entry.nCrc = Get32(h + 16);
    entry.nTime = Get32(h + 20);
    entry.nVersion = h[24];
    entry.nMethod = h[25];
    entry.nAttributes = Get32(h + 28);
    return true;
  }
  return false;
}

std::string CRARArchive::WhyNot(const SRAREntry& entry, bool bPassword) {
  // The tests run in order, so the first reason that applies is the one reported.
  if (entry.IsDirectory()) return "it is a directory";
  // Only unpack versions 16 to 20 get past these three tests.
  if (entry.nVersion >= 13 && entry.nVersion <= 15)
    return Format("it needs unpack version %d (the RAR 1.5 method), which this reader does not decode", entry.nVersion);
  if (entry.nVersion > 20) return Format("it needs unpack version %d, newer than RAR 2.0", entry.nVersion);
  if (entry.nVersion < 13) return Format("its unpack version %d is unknown", entry.nVersion);
  // Without a password an encrypted entry is refused here; with one, a wrong password shows up
  // only while extracting.
  if (entry.IsEncrypted() && !bPassword) return "it is encrypted and no password was given";
  // Keeps every accepted size within an int.
  if (entry.nUnpackedSize > unsigned(INT_MAX)) return "it is larger than 2 GiB";
  if (uint64_t(entry.nUnpackedSize) > MaxUnpackedSize(entry))
    return "it claims more bytes than its packed data can hold (the archive is damaged)";
  return std::string();
}

// The most bytes an entry's packed data can decode to. Stored data is the
// entry itself. A compressed code is at least one bit long and the longest
// match is 260 bytes; the few bytes of slack cover the bit reader's look-ahead
// past the end. Checking this before the output buffer is allocated keeps a
// damaged size field from asking for gigabytes.
uint64_t CRARArchive::MaxUnpackedSize(const SRAREntry& entry) {
  if (entry.nMethod == QV_RAR_METHOD_STORE) return entry.nPackedSize;
  const uint64_t kMostPerBit = 260, kSlackBytes = 4;
  // For example, a packed size of 100 bytes allows (100 + 4) * 8 * 260 = 216320 bytes.
  return (uint64_t(entry.nPackedSize) + kSlackBytes) * 8 * kMostPerBit;
}

bool CRARArchive::CanExtract(const SRAREntry& entry, const char* pcPassword) {
  // A password counts only when it is non-null and non-empty.
  m_strError = WhyNot(entry, pcPassword && *pcPassword);
  if (!m_strError.empty()) return false;
  // For example, data at byte 1000 with a packed size of 500 needs a file of at least 1500 bytes.
  if (entry.nDataPos + entry.nPackedSize > m_nFileSize)
    return Damaged("the entry's data runs past the end", entry.nDataPos);
  return true;
}

bool CRARArchive::Extract(const SRAREntry& entry, uint8_t* pOut, const char* pcPassword) {
  if (!CanExtract(entry, pcPassword)) return false;
  bool password = pcPassword && *pcPassword;
  if (std::fseek(m_pFile, long(entry.nDataPos), SEEK_SET) != 0)
    return Damaged("the entry's data cannot be reached", entry.nDataPos);
  CRARCrypt20* pCrypt = nullptr;
  if (password && entry.IsEncrypted()) {
    // Zeroed and one byte longer than the copy, so the key text is terminated even for a
    // 252-character password.
    char key[kMaxPassword + 1] = {};
    std::strncpy(key, pcPassword, kMaxPassword);
    // The key moves on with each decrypted block, so it is set afresh for every encrypted entry
    // before its first block.
    m_crypt.SetKey(key);
    pCrypt = &m_crypt;
  }
  // Reads at most the packed size from the current position, decrypting whole 16-byte blocks when
  // pCrypt is set.
  CRARPackedData data(m_pFile, entry.nPackedSize, pCrypt);
  if (entry.nMethod == QV_RAR_METHOD_STORE) {
    if (!ReadStored(entry, data, pOut)) return false;
  } else {
    // Created once and kept until Close, so its window carries over from one entry to the next in
    // a solid archive.
    if (!m_pUnpack) m_pUnpack = std::make_unique<CRARUnpack20>();
    auto pInput = std::make_unique<CRARBitInput>(data);
    // The entry's own solid flag tells the unpacker to continue from the previous entry's window
    // instead of starting fresh.
    bool solid = (entry.nFlags & QV_RAR_FILE_SOLID) != 0;
    if (!m_pUnpack->Unpack(*pInput, pOut, entry.nUnpackedSize, solid)) {
      m_strError = "its packed data does not decode: " + m_pUnpack->GetError();
      // Each later assignment overrides the one before it: a cut-short archive outranks a wrong
      // password, which outranks the decoder's own message.
      if (entry.IsEncrypted()) m_strError = kWrongPassword;
      if (data.Truncated()) m_strError = "the archive ends inside the entry's data";
      return false;
    }
  }
  // Skipped when pOut is null, because an earlier solid entry decoded only into the window leaves
  // no bytes to check.
  if (pOut && QVCrc32(0, pOut, entry.nUnpackedSize) != entry.nCrc) {
    m_strError = entry.IsEncrypted() ? kWrongPassword : "its data does not match its CRC-32 (the archive is damaged)";
    return false;
  }
  return true;
}

bool CRARArchive::ReadStored(const SRAREntry& entry, CRARPackedData& data, uint8_t* pOut) {
  uint8_t chunk[8192];
  uint64_t done = 0;
  // Reads until the unpacked size is reached or the packed data runs out.
  while (done < entry.nUnpackedSize) {
    size_t got = data.Read(chunk, sizeof chunk);
    if (got == 0) break;
    // Extra packed bytes are dropped: an encrypted entry of 20 bytes packed as 32 reads one
    // 32-byte chunk and copies 20 of its bytes.
    size_t use = entry.nUnpackedSize - done < got ? size_t(entry.nUnpackedSize - done) : got;
    if (pOut) std::memcpy(pOut + done, chunk, use);
    done += use;
  }
  // A stored entry that comes up short fails here, before Extract's CRC check.
  if (done < entry.nUnpackedSize) {
    m_strError = "its stored data is shorter than the entry";
    return false;
  }
  return true;
}

namespace {

// The search of one entry in an archive Open has succeeded or failed on.
int ExtractFrom(CRARArchive& archive, bool opened, unsigned char** ppOut, unsigned* pnSize, const char* pcWanted,
                const char* pcPassword, std::string* pReason) {
  *ppOut = nullptr;
  *pnSize = 0;
  // Starts as Open's message, which is empty when the archive is missing, so a missing archive
  // reports no reason.
  std::string reason = archive.GetError();
  bool found = false;
  SRAREntry entry;
  // Entries are walked in order; a failed open or a null name skips the loop entirely.
  while (opened && pcWanted && !found && archive.NextEntry(entry)) {
    bool wanted = RARNameMatches(entry.strName.c_str(), pcWanted);
    // A solid archive's entries build on each other, so every earlier one is
    // decoded too; directories, empty and stored entries add nothing to that.
    if (!wanted &&
        (!archive.IsSolid() || entry.IsDirectory() || entry.nUnpackedSize == 0 || entry.nMethod == QV_RAR_METHOD_STORE))
      continue;
    unsigned char* pBuffer = nullptr;
    // An earlier solid entry that cannot be decoded also ends the search, because the wanted entry
    // builds on it.
    if (!archive.CanExtract(entry, pcPassword)) {
      reason = Format("'%s': %s", entry.strName.c_str(), archive.GetError().c_str());
      break;
    }
    if (wanted) {
      // Asking for at least one byte gives an empty entry a real buffer, while its size is still
      // reported as 0.
      pBuffer = static_cast<unsigned char*>(std::malloc(entry.nUnpackedSize ? entry.nUnpackedSize : 1));
      if (!pBuffer) {
        reason = Format("'%s' does not fit into memory", entry.strName.c_str());
        break;
      }
    }
    // With pBuffer null, an earlier solid entry is decoded into the window only.
    if (!archive.Extract(entry, pBuffer, pcPassword)) {
      std::free(pBuffer);
      reason = Format("'%s': %s", entry.strName.c_str(), archive.GetError().c_str());
      break;
    }
    if (wanted) {
      *ppOut = pBuffer;
      *pnSize = entry.nUnpackedSize;
      found = true;
    }
  }
  // Falls back to the walk's own error, which is set when a block was damaged; an entry that is
  // simply absent leaves it empty.
  if (!found && reason.empty()) reason = archive.GetError();
  if (pReason) *pReason = found ? std::string() : reason;
  return found ? 1 : 0;
}

}  // namespace

int RARExtract(unsigned char** ppOut, unsigned* pnSize, const char* pcWanted, const char* pcArchive,
               const char* pcPassword, std::string* pReason) {
  // The archive's destructor closes a file opened by path when this function returns.
  auto pArchive = std::make_unique<CRARArchive>();
  bool opened = pArchive->Open(pcArchive);
  return ExtractFrom(*pArchive, opened, ppOut, pnSize, pcWanted, pcPassword, pReason);
}

int RARExtract(unsigned char** ppOut, unsigned* pnSize, const char* pcWanted, std::FILE* pArchive,
               const char* pcPassword, std::string* pReason) {
  auto pReader = std::make_unique<CRARArchive>();
  // The stream is not owned, so it stays open after the search.
  bool opened = pReader->Open(pArchive);
  return ExtractFrom(*pReader, opened, ppOut, pnSize, pcWanted, pcPassword, pReason);
}

}  // namespace qvcommon
