// The manual pages against the programs: the options each page describes
// are the options its program's --help (or usage) names, no more and no
// fewer. (qvimage takes any one argument as its output folder, --help too,
// so it is left out.)
#include "ManualPages.h"
#include "tests/common/CommandOutput.h"

#include <gtest/gtest.h>

#include <regex>

using namespace qvtest;

namespace {

// Long options anywhere after a blank, "[" or "|", and short ones that stand
// before a placeholder in capitals ("-o FILE", "-C DEMODIR").
std::set<std::string> Options(const std::string& sText) {
  std::set<std::string> set;
  static const std::regex kOption(R"((?:^|[ \t\n\x5B|])(--[a-z][-a-z]*|-[a-zA-Z](?= [A-Z\x5B])))");
  for (auto it = std::sregex_iterator(sText.begin(), sText.end(), kOption); it != std::sregex_iterator(); ++it)
    set.insert((*it)[1]);
  return set;
}

// The options a page describes: the tag line of each ".TP" entry.
std::set<std::string> PageOptions(const fs::path& page) {
  std::string sTags;
  const std::vector<std::string> vLines = Lines(ReadText(page));
  for (size_t i = 0; i + 1 < vLines.size(); ++i)
    if (vLines[i] == ".TP") {
      // ".BI \-o " FILE"" reads as "-o FILE".
      std::string sTag = std::regex_replace(vLines[i + 1], std::regex(R"(\\-)"), "-");
      sTag = std::regex_replace(std::regex_replace(sTag, std::regex("\""), ""), std::regex(" +"), " ");
      sTags += " " + sTag + "\n";
    }
  return Options(sTags);
}

class ManPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManPage, DescribesTheOptionsOfHelp) {
  const std::string sTool = GetParam();
  const fs::path page = kDocs / "man" / (sTool + ".1");
  ASSERT_TRUE(fs::exists(page));
  const SCommandResult help = RunCommand(std::string(QV_BIN_DIR "/") + sTool + " --help 2>&1");
  ASSERT_NE(help.out.find("sage"), std::string::npos) << help.out;  // "Usage:" or "usage:"
  EXPECT_EQ(PageOptions(page), Options(help.out)) << "the options of " << page << " and of " << sTool << " --help";
  EXPECT_NE(ReadText(page).find(".TH " +
                                [&] {
                                  std::string s = sTool;
                                  for (char& c : s) c = static_cast<char>(std::toupper(c));
                                  return s;
                                }() +
                                " 1"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Docs, ManPage,
                         ::testing::Values("qvdemo", "q3c", "qvfont", "qvsong", "qvpack", "qv3dd", "qvmodel"));

TEST(ManPageOptions, AreReadAsTheyAreWritten) {
  EXPECT_EQ(Options("usage: t -o FILE [--bold] | --no-camera\n  --fps N  y-up, -z (x)"),
            (std::set<std::string>{"-o", "--bold", "--no-camera", "--fps"}));
}

}  // namespace
