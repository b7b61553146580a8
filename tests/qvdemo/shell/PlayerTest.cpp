// The player headless: start-up with and without a script, the console driven
// by posted window messages, "start" and "quit", the loading screen, and
// capture with its stepped clock.
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/shell/Capture.h"
#include "qvdemo/shell/Console.h"
#include "qvdemo/shell/LoadingScreen.h"
#include "qvdemo/shell/Player.h"
#include "tests/qvdemo/shell/DemoFolder.h"

#include "platform/window/winuser.h"
#include "qvcommon/QVCommon.h"
#include "qvcommon/Window.h"
#include "qvcommon/qvts.h"
#include "qvengine/core/qvcore.h"
#include "qvfw/effects/common/DemoTime.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/common/TempFolder.h"

using namespace qvdemo;
namespace fs = std::filesystem;

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

const char* const MUSIC = "object music is tune\nmusic.load song.mod\nmusic.play\n";

// Every test runs in a fresh folder, as a demo's folder: the player reads its
// script and writes its logs there.
class Player : public qvtest::DemoFolder {
 protected:
  SPlayerSetup Capture(int fps, int untilMs) {
    SPlayerSetup setup;
    setup.bCapture = true;
    setup.strCaptureDir = (m_Dir / "out").string();
    setup.nFps = fps;
    setup.nUntilMs = untilMs;
    setup.bQuiet = true;
    // These tests look at the frames and the sound file, not the video.
    setup.bFrames = true;
    setup.bWav = true;
    setup.bVideo = false;
    return setup;
  }
  // Runs the loop to its end; the number of passes that rendered a frame.
  static int RunLoop(CPlayer& player) {
    if (!player.BeginLoop()) return 0;
    while (player.Pass()) {
    }
    return player.FramesDone();
  }
};

}  // namespace

TEST_F(Player, StartsWithoutAScriptAndPlaysAnEmptyTimeline) {
  SPlayerSetup setup = Capture(10, 300);
  setup.bKeepGoing = true;  // as a window would: a capture fails without it
  CPlayer player(setup);
  ASSERT_EQ(player.Startup(), 0);
  EXPECT_NE(ReadFile("DizizeDa.log").find("Could not find file 'script.q3'"), std::string::npos);
  EXPECT_EQ(player.EventManager()->GetEventCount(), 0u);
  // frames at 0, 100, 200 and 300 ms: the last one reaches the end time
  EXPECT_EQ(RunLoop(player), 4);
  EXPECT_EQ(player.Shutdown(), 0);
  for (int i = 0; i < 4; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "out/frame-%06d.png", i);
    std::string png = ReadFile(name);
    ASSERT_GT(png.size(), 24u) << name;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 800);  // IHDR width
  }
  EXPECT_FALSE(fs::exists("out/frame-000004.png"));
  // What is heard while four frames of 100 ms are shown: 4 x 4410 stereo frames.
  EXPECT_EQ(fs::file_size("out/audio.wav"), 44u + 4u * 4410u * 4u);
}

TEST_F(Player, AScriptThatDoesNotCompileStillStartsWithTheErrorOnTheConsoleAndInTheLog) {
  WriteFile("script.q3", "demo broken\nprint fine\nnosuch.thing\n");
  SPlayerSetup setup = Capture(10, 100);
  setup.bKeepGoing = true;
  CPlayer player(setup);
  ASSERT_EQ(player.Startup(), 0);
  const std::vector<std::string>& messages = player.Console()->Text().GetMessages();
  bool bShown = false;
  for (const std::string& m : messages) bShown = bShown || m.find("Unexpected object 'nosuch'") != std::string::npos;
  EXPECT_TRUE(bShown);
  EXPECT_NE(ReadFile("DizizeDa.log").find("Unexpected object 'nosuch'"), std::string::npos);
  EXPECT_EQ(RunLoop(player), 2);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Player, ADemoWhoseCompiledScriptCannotBeWrittenPlaysFromMemory) {
  // As in a folder the user may not write in: script.cq3 cannot be made.
  WriteFile("script.q3", std::string("demo readonly\n") + MUSIC + "print loaded\nat ms 100\nprint later\n");
  fs::create_directory("script.cq3");
  CPlayer player(Capture(10, 200));
  ASSERT_EQ(player.Startup(), 0);
  EXPECT_EQ(RunLoop(player), 3);
  EXPECT_EQ(player.Shutdown(), 0);
  const std::string log = ReadFile("Demo.log");
  EXPECT_NE(log.find("VM: loaded"), std::string::npos) << log;
  EXPECT_NE(log.find("VM: later"), std::string::npos) << log;
}

TEST_F(Player, TheConsoleRunsTypedLinesEditsDatascriptAndRestartsWithF5) {
  WriteFile("script.q3", "demo first\nprint loaded\n");
  CPlayer player(Capture(10, -1));
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  HWND hWnd = *player.Window();
  auto Post = [&](UINT message, WPARAM w) { ASSERT_TRUE(PostMessageA(hWnd, message, w, 0)); };
  auto Type = [&](const std::string& text) {
    for (char c : text) Post(WM_CHAR, static_cast<unsigned char>(c));
  };
  // One message a pass: enough passes to take them all.
  auto Drain = [&](int passes) {
    for (int i = 0; i < passes; ++i) ASSERT_TRUE(player.Pass());
  };
  Post(WM_KEYDOWN, VK_TAB);
  Type("print hello\r");
  Drain(16);
  EXPECT_NE(ReadFile("Demo.log").find("VM: hello"), std::string::npos);
  EXPECT_TRUE(player.Console()->Text().IsShown());

  // F1: the editor on a datascript.q3 of one line; a typed line below it, F2 saves
  WriteFile("datascript.q3", "demo again");
  Post(WM_KEYDOWN, VK_F1);
  Post(WM_KEYDOWN, VK_END);
  Type("\rprint restarted");
  Post(WM_KEYDOWN, VK_F2);
  Drain(24);
  EXPECT_TRUE(player.Console()->Text().IsEditor());
  EXPECT_EQ(ReadFile("datascript.q3"), "demo again\nprint restarted");

  // F5: a fresh timeline from datascript.q3, demo time 0, the console hidden
  Post(WM_KEYDOWN, VK_F5);
  Drain(2);
  EXPECT_NE(ReadFile("Demo.log").find("VM: restarted"), std::string::npos);
  EXPECT_TRUE(fs::exists("datascript.cq3"));
  EXPECT_FALSE(player.Console()->Text().IsShown());
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Player, F3ShowsTheStatisticsLineWithWhatTheLastFrameCostTheDevice) {
  WriteFile("script.q3", "demo stats\n");
  SPlayerSetup setup = Capture(10, -1);
  setup.nWidth = 1920, setup.nHeight = 1080, setup.nSamples = 2;
  CPlayer player(setup);
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  ASSERT_TRUE(player.Pass());
  EXPECT_STREQ(player.ShownStatistics(), "");
  ASSERT_TRUE(PostMessageA(*player.Window(), WM_KEYDOWN, VK_F3, 0));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(player.Pass());
  std::string shown = player.ShownStatistics(), line = player.StatisticsLine();
  ASSERT_EQ(shown.compare(0, line.size(), line), 0) << shown;
  unsigned glCalls = 0, draws = 0;
  float uniformKB = -1, bufferKB = -1, fScale = 0;
  int iWidth = 0, iHeight = 0, nSamples = 0;
  ASSERT_EQ(std::sscanf(shown.c_str() + line.size(),
                        "  gl: %u draws: %u uniforms: %f KB buffers: %f KB  out: %dx%d k: %f aa: %d", &glCalls, &draws,
                        &uniformKB, &bufferKB, &iWidth, &iHeight, &fScale, &nSamples),
            8)
      << shown;
  // The output, its scale (1080 / 600) and its samples.
  EXPECT_EQ(iWidth, 1920);
  EXPECT_EQ(iHeight, 1080);
  EXPECT_FLOAT_EQ(fScale, 1.8f);
  EXPECT_EQ(nSamples, 2);
  // The previous frame drew the line itself.
  EXPECT_GT(draws, 0u);
  EXPECT_GT(glCalls, draws);
  EXPECT_GE(uniformKB, 0.0f);
  EXPECT_GT(bufferKB, 0.0f);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Player, QuitEndsTheLoopBeforeTheNextPassRenders) {
  struct {
    const char* pcTiming;
    int nFrames;
  } aCases[] = {
      {"", 0},               // at once, while loading: no frame at all
      {"at ms 1000\n", 11},  // the pass at 1000 ms runs the event, the next one stops
      {"at ms 1050\n", 12},
  };
  for (const auto& c : aCases) {
    WriteFile("script.q3", std::string("demo q\n") + MUSIC + c.pcTiming + "quit\n");
    CPlayer player(Capture(10, 5000));
    ASSERT_EQ(player.Startup(), 0);
    EXPECT_EQ(RunLoop(player), c.nFrames) << c.pcTiming;
    EXPECT_EQ(player.Shutdown(), 0);
  }
}

TEST_F(Player, TheClockIsTheMusicPositionSteppedByTheCapture) {
  // "print" at a time writes when the clock reaches it; without music the
  // clock would stay at 0.
  WriteFile("script.q3", std::string("demo c\n") + MUSIC + "at ms 250\nprint quarter\nat ms 260\nprint late\n");
  CPlayer player(Capture(4, 250));
  ASSERT_EQ(player.Startup(), 0);
  std::vector<int> times;
  player.Capture()->SetFrameObserver([&](int, const std::vector<uint32_t>&) { times.push_back(g_iDemoTime); });
  EXPECT_EQ(RunLoop(player), 2);
  EXPECT_EQ(times, (std::vector<int>{0, 250}));
  std::string log = ReadFile("Demo.log");
  EXPECT_NE(log.find("VM: quarter"), std::string::npos);
  EXPECT_EQ(log.find("VM: late"), std::string::npos);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Player, ACaptureOfADemoThatCannotPlayFailsBeforeRenderingUnlessToldToKeepGoing) {
  struct {
    const char* pcWhat;
    const char* pcScript;  // null: no script.q3
    const char* pcError;   // on standard error, as in the error log
  } aCases[] = {
      {"no script", nullptr, "Could not find file 'script.q3'"},
      {"a compile error", "demo broken\nprint fine\nnosuch.thing\n", "Unexpected object 'nosuch'"},
      // "play" fails, and the rest of the script never runs
      {"a stop while loading", "demo m\nobject music is tune\nmusic.load gone.mod\nmusic.play\nprint after\n",
       "Unable to play tune"},
  };
  for (const auto& c : aCases) {
    for (bool bKeepGoing : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.pcWhat << (bKeepGoing ? ", keep going" : ""));
      fs::remove("script.q3");
      if (c.pcScript) WriteFile("script.q3", c.pcScript);
      fs::remove_all("out");
      SPlayerSetup setup = Capture(10, 200);
      setup.bKeepGoing = bKeepGoing;
      CPlayer player(setup);
      testing::internal::CaptureStderr();
      const int iStatus = player.Run();
      const std::string strError = testing::internal::GetCapturedStderr();
      EXPECT_NE(strError.find(c.pcError), std::string::npos) << strError;
      EXPECT_NE(ReadFile("DizizeDa.log").find(c.pcError), std::string::npos);
      EXPECT_EQ(ReadFile("Demo.log").find("VM: after"), std::string::npos);
      if (bKeepGoing) {
        EXPECT_EQ(iStatus, 0);
        EXPECT_TRUE(fs::exists("out/frame-000002.png"));
      } else {
        EXPECT_EQ(iStatus, 1);
        EXPECT_NE(strError.find("--keep-going"), std::string::npos) << strError;
        EXPECT_NE(strError.find("no frames"), std::string::npos) << strError;
        EXPECT_FALSE(fs::exists("out/frame-000000.png"));
      }
      qvcommon::QVCloseErrorLog();
      fs::remove("DizizeDa.log");
    }
  }
}

TEST_F(Player, ACaptureEndsAtItsEndTimeOrAfterThirtyMinutesWithoutOne) {
  // Frame n is captured at n * 1000 / fps ms; without --until, a demo that
  // neither plays music nor quits would otherwise be captured for ever.
  struct {
    int fps, untilMs, lastFrame;
  } aCases[] = {{30, 1000, 30}, {7, 1000, 7}, {30, -1, 54000}, {1, -1, 1800}};
  for (const auto& c : aCases) {
    CCapture capture;
    capture.SetFiles(false, false, "", false);
    ASSERT_EQ(capture.Open((m_Dir / "limits").string(), c.fps, c.untilMs, true), 0);
    EXPECT_FALSE(capture.IsDone(c.lastFrame - 1)) << c.fps << " fps, until " << c.untilMs;
    EXPECT_TRUE(capture.IsDone(c.lastFrame)) << c.fps << " fps, until " << c.untilMs;
    EXPECT_EQ(capture.Finish(), 0);
  }
}

TEST_F(Player, TheLoadingBarHasItsRectangleAndColour) {
  SPlayerSetup setup = Capture(10, 0);
  setup.bKeepGoing = true;
  CPlayer player(setup);
  ASSERT_EQ(player.Startup(), 0);
  // no loadscreen.jpg here: reported in the error log, and start-up went on
  EXPECT_NE(ReadFile("DizizeDa.log").find("loadscreen.jpg"), std::string::npos);
  CLoadingScreen screen;
  screen.Draw(50);  // the bar from x 22 to 22 + 336 = 358, y 492 to 509
  std::vector<DWORD> pixels(800 * 600);
  ASSERT_EQ(qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, pixels.data(), FALSE), S_OK);
  auto At = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF; };
  // corners and middle inside, the pixels just outside each edge
  struct {
    int x, y;
  } aPixels[] = {{22, 492}, {357, 508}, {200, 500}, {21, 500}, {358, 500}, {200, 491}, {200, 509}, {600, 500}};
  for (const auto& p : aPixels) {
    if (p.x >= 22 && p.x < 358 && p.y >= 492 && p.y < 509)
      EXPECT_EQ(At(p.x, p.y), 0x1E098Au) << p.x << "," << p.y;
    else
      EXPECT_NE(At(p.x, p.y), 0x1E098Au) << p.x << "," << p.y;
  }
  EXPECT_EQ(RunLoop(player), 1);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Player, ACaptureOfTheBundledDemoShowsItsFadesInStepWithTheMusic) {
  for (const char* pcType : {"bitmap", "font", "tune"}) {
    CScriptObject* pObject = CreateObjectByName(pcType);
    if (!pObject) GTEST_SKIP() << "the bundled demo needs the script type '" << pcType << "'";
    delete pObject;
  }
  CopyBundledDemo();
  CPlayer player(Capture(2, 4000));
  ASSERT_EQ(player.Startup(), 0);
  std::map<int, std::vector<uint32_t>> frames;
  player.Capture()->SetFrameObserver([&](int n, const std::vector<uint32_t>& v) { frames[n] = v; });
  EXPECT_EQ(RunLoop(player), 9);
  EXPECT_EQ(player.Shutdown(), 0);
  EXPECT_EQ(fs::file_size("out/audio.wav"), 44u + 9u * 22050u * 4u);
  // The sky fades in from 0 to 1 over the first 3000 ms, blended over the
  // demo's black ground, which has no red (as the player's blue clear colour
  // has none): the red of a pixel is nothing at 0 ms, at 500 ms a sixth, at 1000 ms a third, at
  // 1500 ms a half of the same pixel at 3000 ms. The sun sits at (400, 330).
  auto Red = [&](int n) { return static_cast<int>(frames[n][330 * 800 + 400] & 0xFF); };
  const int full = Red(6);
  ASSERT_GT(full, 150);
  EXPECT_EQ(Red(0), 0);
  EXPECT_NEAR(Red(1), full / 6, 4);
  EXPECT_NEAR(Red(2), full / 3, 4);
  EXPECT_NEAR(Red(3), full / 2, 4);
  EXPECT_EQ(Red(8), full);
}

TEST_F(Player, ACaptureOfTheBundledDemoShowsItsEffectsWhereTheScriptPutsThem) {
  // Without the logs of a run in the source folder: this run's error log must
  // be its own.
  CopyBundledDemo();
  // Five frames a second: frame n shows 200 n ms. Only the frames looked at
  // below are kept.
  const std::map<int, const char*> wanted = {
      {6000, "the sky alone, at full strength"},
      {7800, "the flash of the groove, rising"},
      {8200, "the flash over"},
      {31600, "the negative, white tint"},
      {36400, "the negative, tinted, before the gamma fade"},
      {37800, "the gamma ramp 69 % of its way down to 20"},
      {39400, "the gamma ramp back to the identity, the sky as it is"},
      {46000, "everything faded out before the coda"},
      {48400, "the coda's 3D scene through the blur"},
  };
  CPlayer player(Capture(5, 48400));
  ASSERT_EQ(player.Startup(), 0);
  std::map<int, std::vector<uint32_t>> frames;
  player.Capture()->SetFrameObserver([&](int n, const std::vector<uint32_t>& v) {
    if (wanted.count(n * 200)) frames[n * 200] = v;
  });
  EXPECT_EQ(RunLoop(player), 243);
  EXPECT_EQ(player.Shutdown(), 0);
  ASSERT_EQ(frames.size(), wanted.size());
  // The demo runs without a single error.
  EXPECT_TRUE(!fs::exists("DizizeDa.log") || fs::file_size("DizizeDa.log") == 0u) << ReadFile("DizizeDa.log");

  // Two sky pixels, left and right of the emblem, above the credits and far
  // from the sparks: the sky there is the same picture in every part that
  // shows it.
  struct SPoint {
    int x, y;
  };
  const SPoint aPoints[] = {{60, 250}, {740, 200}};
  // A captured pixel holds red, green, blue and alpha bytes in this order.
  auto Channel = [&](int t, SPoint p, int c) {
    return static_cast<int>((frames.at(t)[static_cast<size_t>(p.y) * 800 + p.x] >> (8 * c)) & 0xFF);
  };
  for (const SPoint& p : aPoints) {
    for (int c = 0; c < 3; ++c) {  // red, green, blue
      SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y << " channel " << c);
      const int sky = Channel(6000, p, c);
      // The flash lays white over the picture: 400 ms long from 7680, rising
      // to 200 of 255 at 7880 along the cardinal segment with tension 0 and
      // outer neighbours 0, 200 (-1.5 u^3 + 2 u^2 + 0.5 u); at 7800, u = 0.6,
      // that is 139. It is gone at 8080 ms.
      EXPECT_NEAR(Channel(7800, p, c), sky + (255 - sky) * 139 / 255, 2);
      EXPECT_NEAR(Channel(8200, p, c), sky, 2);
      // The negative with its white tint: the complement of the sky.
      EXPECT_NEAR(Channel(31600, p, c), 255 - sky, 3);
      // The tint (60, 140, 190) darkens the negative: (1 - t c) c.
      const int tint = std::array<int, 3>{60, 140, 190}[static_cast<size_t>(c)];
      const int negative = Channel(36400, p, c);
      EXPECT_NEAR(negative, (255 - sky * tint / 255) * tint / 255, 3);
      // The gamma ramp at value v maps a channel i to i (v + 2) / 256; the
      // linear fade from 255 to 20 over 36480..38400 ms is at v = 93 at
      // 37800 ms.
      EXPECT_NEAR(Channel(37800, p, c), negative * 95 / 256, 2);
      // Light again: the identity ramp, the sky as it is.
      EXPECT_NEAR(Channel(39400, p, c), sky, 2);
    }
  }

  // The coda: the scene's torus (gold) and its textured cubes, lit, and the
  // sunset glow of its sky fill a good part of the screen where, just before,
  // nothing was left but the black ground.
  auto WarmShare = [&](int t) {
    int warm = 0;
    for (uint32_t pixel : frames.at(t)) {
      const int r = pixel & 0xFF, b = (pixel >> 16) & 0xFF;
      warm += r > b + 40;
    }
    return warm / (800.0 * 600.0);
  };
  EXPECT_LT(WarmShare(46000), 0.01);
  EXPECT_GT(WarmShare(48400), 0.05);
}

// The coda stands under its own sky: no frame of it shows the player's blue
// clear colour (0, 0, 255) anywhere, nor that blue dimmed by the closing fade
// (no red, no green, some blue) over more than a few stray pixels of the
// models' own shading (the clear colour behind the scene covered 140,000 to
// 390,000 of them). Four frames a second over its 15 s, its two switches
// between the blurred and the straight picture (51.08 s and 58.88 s) among
// them.
TEST_F(Player, TheCodaShowsItsSkyAndNeverTheClearColour) {
  CopyBundledDemo();
  SPlayerSetup setup = Capture(4, 61000);
  setup.nStartAtMs = 46080;
  CPlayer player(setup);
  ASSERT_EQ(player.Startup(), 0);
  int frames = 0;
  player.Capture()->SetFrameObserver([&](int n, const std::vector<uint32_t>& v) {
    ++frames;
    int clear = 0, dimmed = 0;
    for (uint32_t pixel : v) {
      const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
      clear += r == 0 && g == 0 && b == 255;
      dimmed += r == 0 && g == 0 && b >= 48;
    }
    EXPECT_EQ(clear, 0) << "frame " << n << " at " << 46080 + n * 250 << " ms";
    EXPECT_LT(dimmed, 100) << "frame " << n << " at " << 46080 + n * 250 << " ms";
  });
  RunLoop(player);
  EXPECT_EQ(player.Shutdown(), 0);
  EXPECT_GE(frames, 59);
  EXPECT_TRUE(!fs::exists("DizizeDa.log") || fs::file_size("DizizeDa.log") == 0u) << ReadFile("DizizeDa.log");
}

TEST_F(Player, TheBundledDemoPlaysFromItsArchiveAlone) {
  for (const char* pcType : {"bitmap", "font", "tune"}) {
    CScriptObject* pObject = CreateObjectByName(pcType);
    if (!pObject) GTEST_SKIP() << "the bundled demo needs the script type '" << pcType << "'";
    delete pObject;
  }
  // The folder holds nothing but demo.dat, packed by qvpack from the bundled demo.
  fs::remove(m_Dir / "song.mod");
  std::string cmd =
      QV_BIN_DIR "/qvpack -o " + (m_Dir / "demo.dat").string() + " -C " QV_SOURCE_DIR "/examples/demo >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  CPlayer player(Capture(2, 3000));
  ASSERT_EQ(player.Startup(), 0);
  std::map<int, std::vector<uint32_t>> frames;
  player.Capture()->SetFrameObserver([&](int n, const std::vector<uint32_t>& v) { frames[n] = v; });
  EXPECT_EQ(RunLoop(player), 7);
  EXPECT_EQ(player.Shutdown(), 0);
  EXPECT_TRUE(!fs::exists("DizizeDa.log") || fs::file_size("DizizeDa.log") == 0u) << ReadFile("DizizeDa.log");
  const std::string log = ReadFile("Demo.log");
  for (const char* pcFile : {"script.q3", "loadscreen.jpg", "music.mod", "backdrop.jpg", "title.fx"})
    EXPECT_NE(log.find("QVCOMMON: Loading file '" + std::string(pcFile) + "' from archive 'demo.dat'"),
              std::string::npos)
        << pcFile << "\n"
        << log;
  // The sky fades in over the first 3000 ms, as it does from loose files.
  auto Red = [&](int n) { return static_cast<int>(frames[n][330 * 800 + 400] & 0xFF); };
  EXPECT_EQ(Red(0), 0);
  EXPECT_GT(Red(6), 150);
  EXPECT_NEAR(Red(3), Red(6) / 2, 4);
}

TEST(PlayerProgram, CapturesFromTheCommandLineAndExplainsItsOptions) {
  // A copy of the bundled demo: the player writes its logs into the demo's folder.
  const qvtest::CTempFolder temp("qvcapture");
  const fs::path dir = temp.Path();
  fs::create_directories(dir / "demo");
  for (const fs::directory_entry& e : fs::directory_iterator(QV_SOURCE_DIR "/examples/demo"))
    fs::copy_file(e.path(), dir / "demo" / e.path().filename());
  std::string cmd = "cd " + dir.string() +
                    " && " QV_BIN_DIR "/qvdemo --capture out --fps 5 --until 400 --frames --wav demo >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // the output folder is taken from where the command was given
  EXPECT_TRUE(fs::exists(dir / "out/frame-000002.png"));
  EXPECT_FALSE(fs::exists(dir / "out/frame-000003.png"));
  EXPECT_EQ(fs::file_size(dir / "out/audio.wav"), 44u + 3u * 8820u * 4u);
  EXPECT_TRUE(fs::exists(dir / "demo/Demo.log"));
  EXPECT_EQ(std::system(QV_BIN_DIR "/qvdemo --help >/dev/null"), 0);
  EXPECT_NE(std::system(QV_BIN_DIR "/qvdemo --fps 3 2>/dev/null"), 0);
  EXPECT_NE(std::system(QV_BIN_DIR "/qvdemo /no/such/folder 2>/dev/null"), 0);
}
