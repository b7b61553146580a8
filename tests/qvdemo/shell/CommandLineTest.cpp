// The player's command line.
#include "qvdemo/shell/CommandLine.h"

#include <gtest/gtest.h>

using namespace qvdemo;

namespace {
SCommandLine Parse(std::vector<std::string> v) {
  SCommandLine cmd;
  std::string strError;
  EXPECT_EQ(QVParseCommandLine(v, cmd, strError), 0) << strError;
  return cmd;
}
}  // namespace

TEST(CommandLine, NoArgumentsPlayTheWorkingDirectoryFullScreen) {
  SCommandLine cmd = Parse({});
  EXPECT_EQ(cmd.strDemoDir, "");
  EXPECT_FALSE(cmd.bWindow);
  EXPECT_FALSE(cmd.bCapture);
}

TEST(CommandLine, CaptureTakesItsFolderFpsAndEndInEitherSpelling) {
  SCommandLine cmd = Parse({"--capture", "out", "--fps=25", "--until", "1500", "demo"});
  EXPECT_TRUE(cmd.bCapture);
  EXPECT_EQ(cmd.strCaptureDir, "out");
  EXPECT_EQ(cmd.nFps, 25);
  EXPECT_EQ(cmd.nUntilMs, 1500);
  EXPECT_EQ(cmd.strDemoDir, "demo");

  cmd = Parse({"--window", "--fullscreen", "--", "--odd-folder"});
  EXPECT_FALSE(cmd.bWindow);  // the last of the two wins
  EXPECT_EQ(cmd.strDemoDir, "--odd-folder");
  EXPECT_EQ(Parse({"--capture=x"}).nFps, 30);
  EXPECT_FALSE(Parse({"--capture=x"}).bKeepGoing);
  EXPECT_TRUE(Parse({"--capture=x", "--keep-going"}).bKeepGoing);
}

TEST(CommandLine, TheWorkflowOptions) {
  SCommandLine cmd = Parse({"--start-at", "5000", "--no-watch", "demo"});
  EXPECT_EQ(cmd.nStartAtMs, 5000);
  EXPECT_FALSE(cmd.bWatch);
  EXPECT_FALSE(cmd.bFrames);
  EXPECT_TRUE(Parse({}).bWatch);
  cmd = Parse({"--capture", "o", "--frames", "--wav", "--overview=sheet.png", "--start-at=250"});
  EXPECT_TRUE(cmd.bFrames);
  EXPECT_TRUE(cmd.bWav);
  EXPECT_EQ(cmd.strOverview, "sheet.png");
  EXPECT_EQ(cmd.nStartAtMs, 250);
}

TEST(CommandLine, RefusesWhatItCannotMeanWithAMessage) {
  const std::vector<std::vector<std::string>> aBad = {
      {"--capture"},
      {"--capture", "o", "--fps", "0"},
      {"--capture", "o", "--fps", "30x"},
      {"--capture", "o", "--until", "-5"},
      {"--fps", "30"},  // only with --capture
      {"--keep-going"},
      {"--frames"},
      {"--wav", "demo"},
      {"--overview", "x.png"},
      {"--start-at", "-1"},
      {"--start-at"},
      {"--no-watch=1"},
      {"--frobnicate"},
      {"--window=yes"},
      {"a", "b"},
  };
  for (const auto& v : aBad) {
    SCommandLine cmd;
    std::string strError;
    EXPECT_EQ(QVParseCommandLine(v, cmd, strError), 1) << v[0];
    EXPECT_EQ(strError.rfind("qvdemo: ", 0), 0u) << strError;
  }
}
