// "Getting started" followed word for word: every shell block of the page
// runs, in order, in a fresh folder that holds the repository's docs and
// build as a clone would after its build. A block that plays a demo in a
// window ("qvdemo --window ...") plays in the background while the blocks
// after it run (the page edits the script while the demo plays), and is
// ended before the next such block. The page's promises are then checked:
// the edit made the playing demo start afresh, the capture wrote a video,
// the pack a demo.dat that plays alone.
#include "ManualPages.h"
#include "tests/common/CommandOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qvtest;

namespace {

// The page's shell blocks, in order.
std::vector<std::string> ShellBlocks(const fs::path& page) {
  std::vector<std::string> v;
  const std::vector<std::string> vLines = Lines(ReadText(page));
  for (size_t i = 0; i < vLines.size(); ++i) {
    if (vLines[i] != "```sh") continue;
    std::string sBlock;
    for (++i; i < vLines.size() && vLines[i] != "```"; ++i) sBlock += vLines[i] + "\n";
    v.push_back(sBlock);
  }
  return v;
}

// The error log's lines other than the one our ending of a playing demo
// writes.
std::string OtherErrors(const fs::path& log) {
  std::string s;
  for (const std::string& sLine : Lines(ReadText(log)))
    if (sLine != "VM: Run interrupted by SIGTERM.") s += sLine + "\n";
  return s;
}

size_t Count(const std::string& s, const std::string& sPart) {
  size_t n = 0;
  for (size_t at = s.find(sPart); at != std::string::npos; at = s.find(sPart, at + 1)) ++n;
  return n;
}

// The blocks as one shell script. A playing demo is waited for until it has
// compiled its script; a block run while it plays that changes the script
// is waited for until the demo has compiled it again. The playing demo's log
// is kept as play-N.log, and the demo is ended by its process id before the
// next one starts.
std::string AsScript(const std::vector<std::string>& vBlocks) {
  std::string s =
      "set -e\n"
      "compiles() { n=$(grep -c 'Compiler: Successfully compiled script.' \"$1/Demo.log\" 2>/dev/null || true); "
      "echo \"${n:-0}\"; }\n"
      "await() { for i in $(seq 1 480); do [ \"$(compiles \"$1\")\" -ge \"$2\" ] && return 0; sleep 0.5; done; "
      "echo \"no compile number $2 in $1 within 4 minutes\"; return 1; }\n";
  const std::string sStop = "kill -TERM $play 2>/dev/null || true; wait $play 2>/dev/null || true\n";
  int iPlays = 0;
  std::string sFolder;
  for (const std::string& sBlock : vBlocks) {
    if (sBlock.rfind("qvdemo --window ", 0) == 0) {
      if (iPlays > 0) s += sStop;
      const std::string sCommand = sBlock.substr(0, sBlock.find('\n'));
      sFolder = sCommand.substr(sCommand.find_last_of(' ') + 1);
      const std::string sPlay = std::to_string(++iPlays);
      s += "( " + sCommand + " ) > play-" + sPlay + ".out 2>&1 &\nplay=$!\nawait " + sFolder + " 1\ncp " + sFolder +
           "/Demo.log play-" + sPlay + ".log\n";
    } else if (iPlays > 0 && sBlock.find(sFolder + "/script.q3") != std::string::npos) {
      s += "before=$(compiles " + sFolder + ")\n" + sBlock + "await " + sFolder + " $((before + 1))\ncp " + sFolder +
           "/Demo.log play-" + std::to_string(iPlays) + ".log\n";
    } else {
      s += sBlock;
    }
  }
  if (iPlays > 0) s += sStop;
  return s;
}

}  // namespace

TEST(GettingStarted, ThePageFollowedWordForWordEndsWithAVideoAndADemoDat) {
  const std::vector<std::string> vBlocks = ShellBlocks(kDocs / "getting-started.md");
  ASSERT_GE(vBlocks.size(), 6u);

  const fs::path dir = fs::temp_directory_path() / ("qvdocs-start-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directory_symlink(kDocs, dir / "docs");
  fs::create_directory_symlink(fs::path(QV_BIN_DIR).parent_path(), dir / "build");
  std::ofstream(dir / "steps.sh") << AsScript(vBlocks);

  const SCommandResult run = RunCommand("cd " + dir.string() + " && bash steps.sh 2>&1");
  ASSERT_EQ(run.status, 0) << run.out << "\nsteps:\n" << ReadText(dir / "steps.sh");

  // The first play compiled the script, then the saved edit once more.
  const std::string sFirstPlay = ReadText(dir / "play-1.log");
  EXPECT_GE(Count(sFirstPlay, "Compiler: Successfully compiled script."), 2u) << sFirstPlay;
  EXPECT_EQ(OtherErrors(dir / "mydemo" / "DizizeDa.log"), "");
  // The video, and the archive that a folder of its own plays.
  EXPECT_GT(fs::file_size(dir / "mydemo" / "out" / "demo.mp4"), 10000u);
  EXPECT_GT(fs::file_size(dir / "mydemo" / "demo.dat"), 10000u);
  EXPECT_NE(run.out.find("script.q3"), std::string::npos) << "qvpack --list names the script";
  EXPECT_TRUE(fs::exists(dir / "packed" / "Demo.log"));
  EXPECT_EQ(OtherErrors(dir / "packed" / "DizizeDa.log"), "");
  const std::string sPacked = ReadText(dir / "packed" / "Demo.log");
  EXPECT_GE(Count(sPacked, "Compiler: Successfully compiled script."), 1u) << sPacked;

  fs::remove_all(dir);
}
