// File watching: a save in place, a save by renaming a new file over the old
// one, and changes beside the watched files that must not count.
#include "platform/filewatch/FileWatch.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/common/TempFolder.h"

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& path, const char* pcText) { std::ofstream(path) << pcText; }
}  // namespace

TEST(FileWatch, SeesSavesInPlaceAndByRenameButNotOtherFiles) {
  const qvtest::CTempFolder temp("qvwatch");
  const fs::path dir = temp.Path();
  Write(dir / "script.q3", "demo a\n");
  Write(dir / "other.txt", "x");
  CFileWatch watch;
  ASSERT_TRUE(watch.IsOpen());
  watch.Add((dir / "script.q3").string());
  watch.Add((dir / "script.q3").string());  // twice is once
  EXPECT_TRUE(watch.IsWatched((dir / "script.q3").string()));
  EXPECT_FALSE(watch.IsWatched((dir / "other.txt").string()));
  EXPECT_FALSE(watch.Poll()) << "nothing happened yet";

  Write(dir / "other.txt", "y");
  EXPECT_FALSE(watch.Poll()) << "a file beside it";

  Write(dir / "script.q3", "demo b\n");
  EXPECT_TRUE(watch.Poll()) << "written in place";
  EXPECT_FALSE(watch.Poll()) << "each change is told once";

  // An editor's safe save: a new file renamed over the old one.
  Write(dir / ".script.q3.swp", "demo c\n");
  EXPECT_FALSE(watch.Poll());
  ASSERT_EQ(std::rename((dir / ".script.q3.swp").c_str(), (dir / "script.q3").c_str()), 0);
  EXPECT_TRUE(watch.Poll()) << "renamed over";
  // The watch is on the folder, so the new file is watched as the old one was.
  Write(dir / "script.q3", "demo d\n");
  EXPECT_TRUE(watch.Poll());

  watch.Clear();
  Write(dir / "script.q3", "demo e\n");
  EXPECT_FALSE(watch.Poll()) << "forgotten";
}
