// The outside test files (modules, streams, archives and models made by
// others, in QV_TESTDATA_DIR; see cmake/TestData.cmake). Only tests whose
// point is compatibility with such files read them; without them those tests
// skip with one line, except under CI (CI=true), where a skip would hide a
// test that never ran, so their absence fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace qvtest {

// The path of an outside file, "music/test.wav" for example.
inline std::string OutsideFile(const std::string& strName) { return std::string(QV_TESTDATA_DIR) + "/" + strName; }

inline bool OutsideFilesPresent() { return std::filesystem::exists(OutsideFile("README.md")); }

inline bool UnderCI() {
  const char* pcCI = std::getenv("CI");
  return pcCI && std::strcmp(pcCI, "true") == 0;
}

}  // namespace qvtest

// The first statement of a test that reads outside files.
#define QV_REQUIRE_OUTSIDE_FILES()                                                                        \
  do {                                                                                                    \
    if (!qvtest::OutsideFilesPresent()) {                                                                 \
      if (qvtest::UnderCI()) FAIL() << "outside test files not found in '" QV_TESTDATA_DIR "' (CI=true)"; \
      GTEST_SKIP() << "outside test files not found: set QV_TESTDATA_DIR";                                \
    }                                                                                                     \
  } while (0)
