// Archive bytes: the marker, a main header, and one file block with its data
// per entry; no end block, as the version-2 archivers wrote none.
#include "tools/qvpack/RARWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "qvcommon/Crc32.h"
#include "qvcommon/RARArchive.h"

namespace qvpack {

namespace {

void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A block: its header's CRC-32 (low 16 bits) over everything after the field.
std::string Block(const std::string& body) {
  std::string block;
  Put16(block, qvcommon::QVCrc32(0, body.data(), body.size()) & 0xFFFF);
  return block + body;
}

// The MS-DOS date and time the format stores (local time, two-second steps).
uint32_t DosTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  if (local.tm_year < 80) return (1u << 5) | 1u;  // 1980-01-01
  return uint32_t(local.tm_year - 80) << 25 | uint32_t(local.tm_mon + 1) << 21 | uint32_t(local.tm_mday) << 16 |
         uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
}

const uint8_t kHostWin32 = 2;
const uint32_t kAttributeArchive = 0x20;

}  // namespace

bool CRARWriter::Add(const std::string& strName, const std::string& strData, std::time_t modified) {
  if (strName.empty() || strName.size() > size_t(qvcommon::QV_RAR_NAME_SIZE)) {
    m_strError = "'" + strName + "': a name must have 1 to 259 characters";
    return false;
  }
  if (strData.size() > 0xFFFFFFFFu) {
    m_strError = "'" + strName + "': larger than 4 GiB";
    return false;
  }
  m_vEntries.push_back({strName, strData, DosTime(modified)});
  return true;
}

std::string CRARWriter::Bytes() const {
  std::string s("Rar!\x1A\x07\x00", 7);
  std::string main;
  main += char(0x73);
  Put16(main, 0);   // flags: not solid, no comment
  Put16(main, 13);  // header size
  Put16(main, 0);
  Put32(main, 0);
  s += Block(main);
  for (const SEntry& e : m_vEntries) {
    std::string h;
    h += char(qvcommon::QV_RAR_BLOCK_FILE);
    Put16(h, qvcommon::QV_RAR_LONG_BLOCK);
    Put16(h, unsigned(32 + e.strName.size()));
    Put32(h, uint32_t(e.strData.size()));  // packed: stored as it is
    Put32(h, uint32_t(e.strData.size()));
    h += char(kHostWin32);
    Put32(h, qvcommon::QVCrc32(0, e.strData.data(), e.strData.size()));
    Put32(h, e.nDosTime);
    h += char(20);  // unpack version 2.0
    h += char(qvcommon::QV_RAR_METHOD_STORE);
    Put16(h, unsigned(e.strName.size()));
    Put32(h, kAttributeArchive);
    h += e.strName;
    s += Block(h);
    s += e.strData;
  }
  return s;
}

bool CRARWriter::Write(const std::string& strPath) {
  std::string strTemp = strPath + ".XXXXXX";
  int fd = mkstemp(strTemp.data());
  if (fd < 0) {
    m_strError = "cannot create a file beside '" + strPath + "'";
    return false;
  }
  std::string bytes = Bytes();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // mkstemp makes the file private; the archive gets the modes of any new file.
  mode_t mask = umask(0);
  umask(mask);
  bool ok = done == bytes.size() && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(strTemp.c_str(), strPath.c_str()) != 0) {
    std::remove(strTemp.c_str());
    m_strError = "cannot write '" + strPath + "'";
    return false;
  }
  return true;
}

}  // namespace qvpack
