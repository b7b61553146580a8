// Every authoring tool answers an input it cannot read (a folder, a missing
// file, a file without read permission) with "TOOL: FILE: reason" on standard
// error and status 1, never with an abort.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/TempFolder.h"

namespace fs = std::filesystem;

TEST(UnreadableInput, EveryToolNamesTheFileAndTheReason) {
  const qvtest::CTempFolder temp("qvtools-unreadable");
  const fs::path dir = temp.Path();
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "locked") << "demo x\n";
  fs::permissions(dir / "locked", fs::perms::none);
  // Root reads any file whatever its permissions.
  const bool bPermissionsHold = geteuid() != 0;

  // Each tool with its arguments, FILE where the input goes.
  const struct {
    const char* pcTool;
    const char* pcArgs;
  } aCommands[] = {
      {"q3c", "FILE"},
      {"q3c", "--list FILE"},
      {"q3c", "--timeline FILE"},
      {"qvfont", "effect FILE -o x.fx"},
      {"qvfont", "effect --dump FILE"},
      {"qvfont", "show FILE -o x.png"},
      {"qvsong", "FILE x.mod"},
      {"qv3dd", "dump FILE"},
  };
  const struct {
    const char* pcFile;
    const char* pcReason;
  } aInputs[] = {
      {"folder", "Is a directory"},
      {"missing", "No such file or directory"},
      {"locked", "Permission denied"},
  };
  for (const auto& c : aCommands) {
    for (const auto& in : aInputs) {
      if (std::string(in.pcFile) == "locked" && !bPermissionsHold) continue;
      std::string strArgs = c.pcArgs;
      strArgs.replace(strArgs.find("FILE"), 4, in.pcFile);
      SCOPED_TRACE(std::string(c.pcTool) + " " + strArgs);
      const std::string strRun =
          "cd '" + dir.string() + "' && '" QV_BIN_DIR "/" + c.pcTool + "' " + strArgs + " 2>err.txt >/dev/null";
      const int iStatus = std::system(strRun.c_str());
      std::stringstream err;
      err << std::ifstream(dir / "err.txt").rdbuf();
      ASSERT_TRUE(WIFEXITED(iStatus)) << err.str();
      EXPECT_EQ(WEXITSTATUS(iStatus), 1) << err.str();
      EXPECT_EQ(err.str(), std::string(c.pcTool) + ": " + in.pcFile + ": " + in.pcReason + "\n");
    }
  }
  if (!bPermissionsHold) std::printf("running as root: files without read permission were not tried\n");
  fs::permissions(dir / "locked", fs::perms::owner_all);
}
