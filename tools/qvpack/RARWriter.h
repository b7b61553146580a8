// CRARWriter: writes archives of stored entries in the old RAR format of the
// version-2 generation (what the player reads as "demo.dat"), with the header
// and data CRCs other readers of the format check.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace qvpack {

class CRARWriter {
 public:
  // name as stored: "\" separates folders, as the format's archivers wrote it.
  // False (with the reason in GetError) when the name or the data does not
  // fit the format.
  bool Add(const std::string& strName, const std::string& strData, std::time_t modified);
  // The archive's bytes.
  std::string Bytes() const;
  // Writes to a new file beside path that replaces path only once complete.
  bool Write(const std::string& strPath);
  const std::string& GetError() const { return m_strError; }

 private:
  struct SEntry {
    std::string strName;
    std::string strData;
    uint32_t nDosTime;
  };
  std::vector<SEntry> m_vEntries;
  std::string m_strError;
};

}  // namespace qvpack
