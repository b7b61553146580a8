// Reading the manual's Markdown pages in tests: whole files, the fenced
// blocks with the include marks before them, and the type pages' function
// headings and member tables.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

inline const fs::path kDocs = fs::path(QV_SOURCE_DIR) / "docs";

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string sLine; std::getline(in, sLine);) v.push_back(sLine);
  return v;
}

// A data member as a page or the reference gives it.
struct SMember {
  std::string sType;
  std::string sDefault;
  bool operator==(const SMember& o) const { return sType == o.sType && sDefault == o.sDefault; }
};

// One type's functions (grammar strings) and members, from a type page or
// from the reference.
struct STypeEntry {
  std::set<std::string> setFunctions;
  std::map<std::string, SMember> mapMembers;
};

inline std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  const size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The cells of a table row "| a | b | c |".
inline std::vector<std::string> Cells(const std::string& sRow) {
  std::vector<std::string> v;
  size_t nAt = sRow.find('|');
  while (nAt != std::string::npos) {
    const size_t nNext = sRow.find('|', nAt + 1);
    if (nNext == std::string::npos) break;
    v.push_back(Trim(sRow.substr(nAt + 1, nNext - nAt - 1)));
    nAt = nNext;
  }
  return v;
}

// "`text`" without its backticks, or "" when the cell is not one code span.
inline std::string Code(const std::string& sCell) {
  if (sCell.size() < 2 || sCell.front() != '`' || sCell.back() != '`') return "";
  return sCell.substr(1, sCell.size() - 2);
}

// The member table rows of a text: "| `name` | `<type>` | default | ... |"
// (a first cell that is one code span and a second that names a type).
inline void ReadMemberRows(const std::vector<std::string>& vLines, size_t nFrom, size_t nTo, STypeEntry* pEntry) {
  for (size_t i = nFrom; i < nTo && i < vLines.size(); ++i) {
    const std::vector<std::string> v = Cells(vLines[i]);
    if (v.size() < 3) continue;
    const std::string sName = Code(v[0]), sType = Code(v[1]);
    if (sName.empty() || sType.size() < 3 || sType.front() != '<') continue;
    pEntry->mapMembers[sName] = {sType, v[2]};
  }
}

}  // namespace qvtest
