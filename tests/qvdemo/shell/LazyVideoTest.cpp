// The video libraries are opened by the first capture to video, not by the
// player's start: playing a demo, or capturing it to frames only, never loads
// them. This binary does not link them itself.
#include "platform/videowrite/AvLibraries.h"
#include "qvdemo/shell/Player.h"
#include "tests/common/LoadedLibrary.h"
#include "tests/qvdemo/shell/DemoFolder.h"

#include <gtest/gtest.h>

using namespace qvdemo;
namespace fs = std::filesystem;

namespace {

class LazyVideo : public qvtest::DemoFolder {
 protected:
  static bool AnyLoaded() {
    for (const char* pcLibrary : qvav::kLibraries)
      if (qvtest::IsLoaded(pcLibrary)) return true;
    return false;
  }
  static bool AllLoaded() {
    for (const char* pcLibrary : qvav::kLibraries)
      if (!qvtest::IsLoaded(pcLibrary)) return false;
    return true;
  }
  // Captures into out at 10 fps up to 200 ms, so frames fall at 0, 100 and 200 ms; bVideo picks
  // either the video or the PNG frames, never both, so a run can only reach the writer it tests.
  SPlayerSetup Capture(bool bVideo) {
    SPlayerSetup setup;
    setup.bCapture = true;
    setup.strCaptureDir = (m_Dir / "out").string();
    setup.nFps = 10;
    setup.nUntilMs = 200;
    setup.bQuiet = true;
    setup.bFrames = !bVideo;
    setup.bVideo = bVideo;
    return setup;
  }
  // nPasses is an upper bound: the loop also stops as soon as Pass returns false, as a capture
  // does at its end time.
  static void Run(CPlayer& player, int nPasses) {
    ASSERT_EQ(player.Startup(), 0);
    ASSERT_TRUE(player.BeginLoop());
    for (int i = 0; i < nPasses && player.Pass(); ++i) {
    }
    EXPECT_EQ(player.Shutdown(), 0);
  }
};

}  // namespace

// The order matters: the video capture comes last, since once it has loaded the libraries the
// earlier AnyLoaded checks could no longer tell anything.
TEST_F(LazyVideo, PlayingLoadsNoVideoLibraryAndTheFirstVideoCaptureLoadsThemAll) {
  qvtest::SaveFile("script.q3", "demo lazy\nobject music is tune\nmusic.load song.mod\nmusic.play\n");
  ASSERT_FALSE(AnyLoaded()) << "loaded at start-up";
  {
    SPlayerSetup setup;
    setup.bWatch = false;
    CPlayer player(setup);
    Run(player, 5);
  }
  EXPECT_FALSE(AnyLoaded()) << "loaded by playing";
  {
    CPlayer player(Capture(false));
    Run(player, 100);
  }
  EXPECT_FALSE(AnyLoaded()) << "loaded by a capture to frames only";
  // The frame for 200 ms, the last one, shows the frames-only capture ran to its end.
  EXPECT_TRUE(fs::exists(m_Dir / "out/frame-000002.png"));
  {
    CPlayer player(Capture(true));
    Run(player, 100);
  }
  EXPECT_TRUE(AllLoaded());
  EXPECT_GT(fs::file_size(m_Dir / "out/demo.mp4"), 0u);
}
