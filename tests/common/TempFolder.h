// A folder of one test's own under the system's temporary folder: made fresh
// by mkdtemp, so that no two tests, runs or checkouts running at once share
// one, and removed with everything in it when the test is done with it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qvtest {

class CTempFolder {
 public:
  // prefix names the folder ("prefix-XXXXXX") so that one left behind says
  // which test made it.
  explicit CTempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) m_Path = pattern;
    EXPECT_FALSE(m_Path.empty()) << "cannot make a temporary folder " << pattern;
  }
  ~CTempFolder() {
    std::error_code ec;
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
  }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_Path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return m_Path / name; }

 private:
  std::filesystem::path m_Path;
};

}  // namespace qvtest
