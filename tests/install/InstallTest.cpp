// The installed tree as a user gets it: `cmake --install` into a temporary
// prefix, the tree moved elsewhere as a whole, and the player and q3c run from
// there on the installed bundled demo. The libraries are found only through
// the programs' own search path, relative to where they now are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "tests/common/CommandOutput.h"

#include "tests/common/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class InstalledTree : public ::testing::Test {
 protected:
  // Installed once for the binary's tests, then moved: nothing may still
  // point at the prefix it was installed to.
  static void SetUpTestSuite() {
    s_pTemp = std::make_unique<qvtest::CTempFolder>("qvdemo-install");
    s_root = s_pTemp->Path();
    const qvtest::SCommandResult install =
        qvtest::RunCommand(Quoted(QV_CMAKE_COMMAND) + " --install " + Quoted(QV_BUILD_DIR) + " --prefix " +
                           Quoted(s_root / "first") + " 2>&1");
    s_installOutput = install.out;
    s_bInstalled = install.status == 0;
    if (s_bInstalled) fs::rename(s_root / "first", s_root / "moved");
  }
  static void TearDownTestSuite() { s_pTemp.reset(); }
  void SetUp() override { ASSERT_TRUE(s_bInstalled) << s_installOutput; }

  static fs::path Prefix() { return s_root / "moved"; }

  static std::unique_ptr<qvtest::CTempFolder> s_pTemp;
  static fs::path s_root;
  static std::string s_installOutput;
  static bool s_bInstalled;
};

std::unique_ptr<qvtest::CTempFolder> InstalledTree::s_pTemp;
fs::path InstalledTree::s_root;
std::string InstalledTree::s_installOutput;
bool InstalledTree::s_bInstalled = false;

}  // namespace

TEST_F(InstalledTree, HoldsTheProgramsTheirLibrariesAndTheDemoButNoTests) {
  EXPECT_EQ(Names(Prefix() / "bin"),
            (std::set<std::string>{"q3c", "qv3dd", "qvdemo", "qvfont", "qvimage", "qvmodel", "qvpack", "qvsong"}));
  EXPECT_EQ(Names(Prefix() / "lib/qvdemo"),
            (std::set<std::string>{"libQVCommon.so", "libqvengine2.so", "libqvplat_d3d9.so", "libqvplat_window.so"}));
  for (const char* file : {"script.q3", "music.mod", "scene.3dd", "loadscreen.jpg"})
    EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/qvdemo/demo" / file)) << file;
  EXPECT_TRUE(fs::is_regular_file(Prefix() / "share/doc/qvdemo/README.md"));
  // What playing the demo in the repository leaves beside it stays behind.
  for (const fs::directory_entry& entry : fs::directory_iterator(Prefix() / "share/qvdemo/demo")) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.ends_with(".log") || name.ends_with(".cq3")) << name;
  }
}

TEST_F(InstalledTree, TheMovedPlayerAndQ3cRunTheInstalledDemo) {
  const fs::path work = s_root / "work";
  fs::create_directories(work);
  const qvtest::SCommandResult q3c =
      qvtest::RunCommand(Quoted(Prefix() / "bin/q3c") + " " + Quoted(Prefix() / "share/qvdemo/demo/script.q3") +
                         " -o " + Quoted(work / "script.cq3") + " 2>&1");
  EXPECT_EQ(q3c.status, 0) << q3c.out;
  EXPECT_GT(fs::file_size(work / "script.cq3"), 0u);

  // Without a search path of its own the player would not start at all: our
  // libraries are nowhere else the loader looks.
  const qvtest::SCommandResult capture = qvtest::RunCommand(
      "cd " + Quoted(work) + " && SDL_AUDIODRIVER=dummy " + Quoted(Prefix() / "bin/qvdemo") +
      " --capture out --fps 10 --until 500 --frames " + Quoted(Prefix() / "share/qvdemo/demo") + " 2>&1");
  ASSERT_EQ(capture.status, 0) << capture.out;
  EXPECT_GT(fs::file_size(work / "out/demo.mp4"), 0u);
  EXPECT_TRUE(fs::exists(work / "out/frame-000005.png"));
}

TEST_F(InstalledTree, StartedWithoutADemoThePlayerSaysWhereTheBundledOneIs) {
  const fs::path empty = s_root / "empty";
  fs::create_directories(empty);
  const struct {
    fs::path player;
    fs::path demo;
  } aCases[] = {
      {Prefix() / "bin/qvdemo", Prefix() / "share/qvdemo/demo"},
      {fs::path(QV_BIN_DIR) / "qvdemo", fs::path(QV_SOURCE_DIR) / "examples/demo"},
  };
  for (const auto& c : aCases) {
    const qvtest::SCommandResult result = qvtest::RunCommand("cd " + Quoted(empty) + " && SDL_AUDIODRIVER=dummy " +
                                                             Quoted(c.player) + " --capture out 2>&1");
    EXPECT_EQ(result.status, 1) << result.out;
    // The error as before, then the one line more.
    const size_t at = result.out.find("Could not find file 'script.q3'");
    EXPECT_NE(at, std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\ntry: qvdemo " + c.demo.lexically_normal().string() + "\n", at), std::string::npos)
        << result.out;
  }
}
