// Runs every script of tests/q3 (grouped in folders by feature) through
// "q3c --timeline" in a fresh folder
// and compares its output with the expectations written in the script:
//   ; expect: 1000 VM: hello      a line of output, in order
//   ; exit: 1                     the exit code (0 when not given)
//   ; args: --until 3000          further arguments for q3c
//   ; in order                    the expected lines need only appear in
//                                 this order among the output lines
// The compiler's two progress lines are left out of the comparison. Helper
// files in tests/q3/files/ are copied beside the script (for "run").
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSuite = fs::path(QV_SOURCE_DIR) / "tests" / "q3";

struct _sExpectation {
  std::vector<std::string> vLines;
  int iExit = 0;
  std::string sArgs;
  bool bInOrder = false;
};

_sExpectation ReadExpectation(const fs::path& script) {
  _sExpectation e;
  std::ifstream in(script);
  for (std::string sLine; std::getline(in, sLine);) {
    const size_t nAt = sLine.find(';');
    if (nAt == std::string::npos) continue;
    const std::string sComment = sLine.substr(nAt);
    if (sComment.rfind("; expect: ", 0) == 0)
      e.vLines.push_back(sComment.substr(10));
    else if (sComment.rfind("; exit: ", 0) == 0)
      e.iExit = std::atoi(sComment.c_str() + 8);
    else if (sComment.rfind("; args: ", 0) == 0)
      e.sArgs = sComment.substr(8);
    else if (sComment.rfind("; in order", 0) == 0)
      e.bInOrder = true;
  }
  return e;
}

bool IsProgressLine(const std::string& s) {
  return s.rfind("load Compiler: Processing script for demo ", 0) == 0 ||
         s.rfind("load Compiler: Successfully compiled script.", 0) == 0;
}

// Every script of the suite, in its feature folder or at the top; the helper
// files are not cases.
std::vector<fs::path> Scripts() {
  std::vector<fs::path> v;
  for (auto it = fs::recursive_directory_iterator(kSuite); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "files") it.disable_recursion_pending();
    if (it->path().extension() == ".q3" && it->path().parent_path().filename() != "files") v.push_back(it->path());
  }
  std::sort(v.begin(), v.end());
  return v;
}

class Q3Script : public ::testing::TestWithParam<fs::path> {};

TEST_P(Q3Script, OutputMatchesExpectations) {
  const fs::path script = GetParam();
  const _sExpectation expected = ReadExpectation(script);
  ASSERT_FALSE(expected.vLines.empty()) << script << " expects nothing";

  std::string sTemplate = (fs::temp_directory_path() / "q3_XXXXXX").string();
  ASSERT_NE(::mkdtemp(sTemplate.data()), nullptr);
  const fs::path dir = sTemplate;
  if (fs::exists(kSuite / "files")) fs::copy(kSuite / "files", dir, fs::copy_options::recursive);

  const std::string sCommand = "cd '" + dir.string() + "' && '" + std::string(QV_BIN_DIR) + "/q3c' --timeline '" +
                               script.string() + "' " + expected.sArgs + " 2>&1";
  FILE* pPipe = ::popen(sCommand.c_str(), "r");
  ASSERT_NE(pPipe, nullptr);
  std::vector<std::string> vActual;
  std::string sLine;
  for (int c; (c = std::fgetc(pPipe)) != EOF;) {
    if (c != '\n') {
      sLine.push_back(static_cast<char>(c));
      continue;
    }
    if (!IsProgressLine(sLine)) vActual.push_back(sLine);
    sLine.clear();
  }
  const int iStatus = ::pclose(pPipe);
  fs::remove_all(dir);

  if (expected.bInOrder) {
    auto it = vActual.begin();
    for (const std::string& sExpected : expected.vLines) {
      it = std::find(it, vActual.end(), sExpected);
      EXPECT_NE(it, vActual.end()) << script.filename() << ": missing or out of order: " << sExpected;
    }
  } else
    EXPECT_EQ(vActual, expected.vLines) << script.filename();
  ASSERT_TRUE(WIFEXITED(iStatus));
  EXPECT_EQ(WEXITSTATUS(iStatus), expected.iExit) << script.filename();
}

INSTANTIATE_TEST_SUITE_P(Language, Q3Script, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           // folder_name: the feature folder, then the script.
                           std::string s = fs::relative(info.param, kSuite).replace_extension().string();
                           std::replace_if(
                               s.begin(), s.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return s;
                         });

}  // namespace
