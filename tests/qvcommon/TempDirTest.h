// A test fixture that runs each test in a fresh temporary working directory,
// where the logs and test files land, and leaves the library's logs closed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qvcommon/QVCommon.h"

class CTempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QV_NO_DIALOG", "1", 1);
    m_old = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    std::filesystem::current_path(m_dir);
    qvcommon::QVResetLastError();
  }

  void TearDown() override {
    qvcommon::QVCloseDemoLog();
    qvcommon::QVCloseErrorLog();
    qvcommon::QVResetLastError();
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_dir);
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }

  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  std::filesystem::path m_old, m_dir;
};
