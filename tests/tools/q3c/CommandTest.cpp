// The q3c command as an author runs it in a demo's folder: compiling leaves
// the player's Demo.log alone, a timeline replay shows the run's log lines,
// and the program starts without loading any library of ours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/common/CommandOutput.h"
#include "tests/common/FileContents.h"

#include "tests/common/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class Q3cCommand : public ::testing::Test {
 protected:
  void SetUp() override { qvtest::WriteFile(m_dir / "script.q3", "demo d\nprint \"hello from the script\"\n"); }

  // What q3c printed, run in the folder; its exit status through *piStatus.
  std::string Q3c(const std::string& sArguments, int* piStatus = nullptr) {
    const qvtest::SCommandResult result = qvtest::RunCommand("cd '" + m_dir.string() + "' && '" +
                                                             std::string(QV_BIN_DIR) + "/q3c' " + sArguments + " 2>&1");
    if (piStatus) *piStatus = result.status;
    return result.out;
  }

  const qvtest::CTempFolder m_Temp{"q3c-command"};
  const fs::path m_dir = m_Temp.Path();
};

}  // namespace

TEST_F(Q3cCommand, CompilingLeavesThePlayersDemoLogAsItWas) {
  int iStatus = -1;
  Q3c("script.q3 -o script.cq3", &iStatus);
  EXPECT_EQ(iStatus, 0);
  EXPECT_TRUE(fs::exists(m_dir / "script.cq3"));
  EXPECT_FALSE(fs::exists(m_dir / "Demo.log")) << "compiling created a demo log";

  const std::string sPlayersLog = "the player's last run\n";
  qvtest::WriteFile(m_dir / "Demo.log", sPlayersLog);
  Q3c("script.q3 -o script.cq3", &iStatus);
  EXPECT_EQ(iStatus, 0);
  Q3c("--list script.cq3", &iStatus);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(qvtest::ReadFile(m_dir / "Demo.log"), sPlayersLog);
}

// Compiling builds the script's objects without a device; what the drawing
// ones report about that is not the script's fault and must not reach the
// author or the player's error log.
TEST_F(Q3cCommand, CompilingDrawingObjectsSaysOnlyTheCompilesOwnErrors) {
  qvtest::WriteFile(m_dir / "effects.q3", "demo d\nobject trail is Feedback\nobject sparks is PSys\n");
  const std::string sPlayersLog = "the player's last errors\n";
  qvtest::WriteFile(m_dir / "DizizeDa.log", sPlayersLog);
  fs::create_directories(m_dir / "folder");
  int iStatus = -1;
  EXPECT_EQ(Q3c("effects.q3 -o folder", &iStatus), "q3c: cannot write 'folder'\n");
  EXPECT_EQ(iStatus, 1);
  EXPECT_EQ(Q3c("effects.q3 -o effects.cq3", &iStatus), "");
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(qvtest::ReadFile(m_dir / "DizizeDa.log"), sPlayersLog);
}

TEST_F(Q3cCommand, ATimelineReplayShowsTheRunsLogLines) {
  int iStatus = -1;
  const std::string sOutput = Q3c("--timeline script.q3", &iStatus);
  EXPECT_EQ(iStatus, 0) << sOutput;
  EXPECT_NE(sOutput.find("VM: hello from the script"), std::string::npos) << sOutput;
  // The replay writes the demo log as the player would, from its own start.
  EXPECT_EQ(qvtest::ReadFile(m_dir / "Demo.log").rfind("q3c: timeline of 'script.q3'", 0), 0u);
}

TEST_F(Q3cCommand, StartingLoadsNoLibraryOfOurs) {
  // What the dynamic loader would load (the mechanism behind ldd); q3c
  // carries the project's code in itself.
  const std::string sLoaded = qvtest::RunCommand("LD_TRACE_LOADED_OBJECTS=1 '" + std::string(QV_BIN_DIR) + "/q3c'").out;
  ASSERT_NE(sLoaded.find("libc.so"), std::string::npos) << sLoaded;
  for (const char* szOurs : {"libQVCommon", "libqvengine2", "libqvplat_d3d9", "libqvplat_window"})
    EXPECT_EQ(sLoaded.find(szOurs), std::string::npos) << szOurs << "\n" << sLoaded;
}
