// The author's workflow while the demo plays: reload on save (a changed
// script, a broken one, a changed picture), what a rerun gives back, seeking
// and pausing with the keys, the console's history and the message pump.
#include "DemoFolder.h"

#include "platform/filewatch/FileWatch.h"
#include "platform/imagewrite/imagewrite.h"
#include "platform/window/winuser.h"
#include "qvcommon/Interrupt.h"
#include "qvcommon/Window.h"
#include "qvcommon/qvts.h"
#include "qvdemo/shell/Console.h"
#include "qvdemo/shell/Player.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"
#include "qvfw/effects/common/DemoTime.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

using namespace qvdemo;
using namespace qvtest;

namespace {

// A picture of one colour (0xRRGGBB), 16 x 16.
void SavePicture(const fs::path& path, uint32_t rgb) {
  std::vector<uint32_t> v(16 * 16, 0xFF000000u | ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  const fs::path temp = path.string() + ".new.png";
  ASSERT_TRUE(QVWritePNG(temp.c_str(), 16, 16, v.data(), 16 * 4));
  fs::rename(temp, path);
}

const char* const PICTURE_SCRIPT =
    "demo picture\n"
    "object music is tune\nmusic.load song.mod\nmusic.play\n"
    "object photo is Image\nphoto.loadimage pic.png\nphoto.fitToScreen\nphoto.blendoff\nphoto.show\n";

// A playing player that is always shut down, also when an assertion ends
// the test early (the music library and the device are the process's).
class CPlaying : public CPlayer {
 public:
  explicit CPlaying(int nRerunLimitMs = 10000) : CPlayer(Setup(nRerunLimitMs)) {}
  ~CPlaying() {
    if (m_bStarted && !m_bShutDown) Shutdown();
  }
  int Startup() { return (m_bStarted = CPlayer::Startup() == 0) ? 0 : 1; }
  int Shutdown() {
    m_bShutDown = true;
    return CPlayer::Shutdown();
  }

 private:
  static SPlayerSetup Setup(int nRerunLimitMs) {
    SPlayerSetup setup;
    setup.bWindow = true;
    setup.nRerunLimitMs = nRerunLimitMs;
    return setup;
  }
  bool m_bStarted = false;
  bool m_bShutDown = false;
};

class Workflow : public DemoFolder {
 protected:
  // Passes until the condition holds, at most for a few seconds.
  static bool PassUntil(CPlayer& player, const std::function<bool()>& fnDone) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < tEnd) {
      if (!player.Pass()) return false;
      if (fnDone()) return true;
    }
    return false;
  }
  // The back buffer's pixel as 0xRRGGBB.
  static uint32_t Pixel(int x, int y) {
    std::vector<DWORD> v(800 * 600);
    EXPECT_EQ(qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, v.data(), TRUE), S_OK);
    return v[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
  }
  static void Post(CPlayer& player, UINT message, WPARAM w) {
    ASSERT_TRUE(PostMessageA(*player.Window(), message, w, 0));
  }
};

}  // namespace

TEST_F(Workflow, SavingAChangedScriptRerunsItOnAFreshObjectTable) {
  SaveFile("script.q3", "demo one\nobject music is tune\nmusic.load song.mod\nmusic.play\nprint first\n");
  CPlaying player;
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  ASSERT_NE(player.Watch(), nullptr);
  EXPECT_TRUE(player.Watch()->IsWatched("song.mod")) << "the files the script loaded are watched";
  ASSERT_TRUE(PassUntil(player, [] { return g_iDemoTime > 300; }));

  // The same object names again: a rerun on the old object table would fail
  // with "Multiple declarations".
  SaveFile("script.q3", "demo two\nobject music is tune\nmusic.load song.mod\nmusic.play\nprint second\n");
  const auto tSaved = std::chrono::steady_clock::now();
  ASSERT_TRUE(PassUntil(player, [&] { return player.Reloads() == 1; }));
  // Not before the file has settled for 200 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - tSaved, std::chrono::milliseconds(200));
  EXPECT_NE(ReadFile("Demo.log").find("VM: second"), std::string::npos);
  EXPECT_EQ(ReadFile("DizizeDa.log").find("Multiple declarations"), std::string::npos);
  // The new timeline plays on from where the music was, not from 0.
  EXPECT_GT(g_iDemoTime, 300);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Workflow, SavingABrokenScriptKeepsTheOldTimelineAndShowsTheError) {
  SaveFile("script.q3", "demo one\nobject music is tune\nmusic.load song.mod\nmusic.play\nat ms 60000\nprint late\n");
  CPlaying player;
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  const size_t nEvents = player.EventManager()->GetEventCount();
  ASSERT_GT(nEvents, 0u);
  EXPECT_FALSE(player.Console()->Text().IsShown());

  SaveFile("script.q3", "demo broken\nprint fine\nnosuch.thing\n");
  std::string strMessages;
  ASSERT_TRUE(PassUntil(player, [&] {
    strMessages.clear();
    for (const std::string& m : player.Console()->Text().GetMessages()) strMessages += m + "\n";
    return strMessages.find("Unexpected object 'nosuch'") != std::string::npos;
  }));
  EXPECT_TRUE(player.Console()->Text().IsShown()) << "the console opens to show the error";
  EXPECT_NE(ReadFile("DizizeDa.log").find("Unexpected object 'nosuch'"), std::string::npos);
  EXPECT_EQ(player.Reloads(), 0);
  EXPECT_EQ(player.EventManager()->GetEventCount(), nEvents) << "the old timeline plays on";
  const int iBefore = g_iDemoTime;
  ASSERT_TRUE(PassUntil(player, [&] { return g_iDemoTime > iBefore + 100; })) << "and its music with it";

  // Mended, it loads.
  SaveFile("script.q3", "demo mended\nprint mended\n");
  ASSERT_TRUE(PassUntil(player, [&] { return player.Reloads() == 1; }));
  EXPECT_NE(ReadFile("Demo.log").find("VM: mended"), std::string::npos);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Workflow, ChangingALoadedPictureShowsTheNewPicture) {
  SavePicture("pic.png", 0xFF0000);
  SaveFile("script.q3", PICTURE_SCRIPT);
  CPlaying player;
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  ASSERT_TRUE(player.Pass());
  EXPECT_EQ(Pixel(400, 300), 0xFF0000u);
  EXPECT_TRUE(player.Watch()->IsWatched("pic.png"));

  SavePicture("pic.png", 0x00FF00);
  ASSERT_TRUE(PassUntil(player, [&] { return player.Reloads() == 1; }));
  ASSERT_TRUE(player.Pass());
  EXPECT_EQ(Pixel(400, 300), 0x00FF00u);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Workflow, AFileThatFailedToLoadIsStillWatched) {
  SavePicture("pic.png", 0xFF0000);
  SaveFile("script.q3", PICTURE_SCRIPT);
  CPlaying player;
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  // Deleted: the rerun cannot load it ...
  fs::remove("pic.png");
  ASSERT_TRUE(PassUntil(player, [&] { return player.Reloads() == 1; }));
  EXPECT_TRUE(player.Watch()->IsWatched("pic.png"));
  // ... and restored, it is seen again.
  SavePicture("pic.png", 0x00FF00);
  ASSERT_TRUE(PassUntil(player, [&] { return player.Reloads() == 2; }));
  ASSERT_TRUE(player.Pass());
  EXPECT_EQ(Pixel(400, 300), 0x00FF00u);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Workflow, ARerunGivesBackWhatTheOldObjectsHeld) {
  // Two render targets, a feedback with its own scratch target, a texture
  // and the music: after every rerun the same number of each is in use.
  SavePicture("pic.png", 0x808080);
  SaveFile("script.q3", std::string(PICTURE_SCRIPT) +
                            "object rt is RenderTarget\nrt.create 64 64 true true\n"
                            "object rt2 is RenderTarget\nrt2.createDefault\n"
                            "object trail is Feedback\ntrail.setinput to photo\n");
  CPlaying player;
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  ASSERT_TRUE(player.Pass());
  const int nTargets = qvcore::QVGetRenderTargetCount();
  const int nTextures = qvengine::g_pTextureManager->GetTextureCount();
  EXPECT_GE(nTargets, 3);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(player.Reload(), 0);
    ASSERT_TRUE(player.Pass());
    ASSERT_EQ(qvcore::QVGetRenderTargetCount(), nTargets) << "after rerun " << i + 1;
    ASSERT_EQ(qvengine::g_pTextureManager->GetTextureCount(), nTextures) << "after rerun " << i + 1;
  }
  // 60 reruns of three targets each would have filled the 49 slots.
  EXPECT_EQ(Pixel(400, 300), 0x808080u);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Workflow, LeftAfterRightReturnsToTheSamePicture) {
  // The picture's red fades in over 20 s: every moment has its own picture.
  SavePicture("pic.png", 0xFFFFFF);
  SaveFile("script.q3", std::string(PICTURE_SCRIPT) + "linfade photo.r from 0 to 1 for 20000 ms\n");
  CPlaying player;
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  ASSERT_TRUE(PassUntil(player, [] { return g_iDemoTime > 2000; }));
  Post(player, WM_KEYDOWN, VK_SPACE);
  ASSERT_TRUE(player.Pass());
  ASSERT_TRUE(player.IsPaused());
  ASSERT_TRUE(player.Pass());
  const int iPaused = g_iDemoTime;
  ASSERT_TRUE(player.Pass());
  EXPECT_EQ(g_iDemoTime, iPaused) << "paused, the clock stands";
  const uint32_t before = Pixel(400, 300);

  Post(player, WM_KEYDOWN, VK_RIGHT);
  ASSERT_TRUE(player.Pass());
  ASSERT_TRUE(player.Pass());
  EXPECT_NEAR(g_iDemoTime, iPaused + 5000, 1);
  const int iRedAhead = static_cast<int>(Pixel(400, 300) >> 16);
  EXPECT_NEAR(iRedAhead, static_cast<int>(before >> 16) + 5000 * 255 / 20000, 2);

  Post(player, WM_KEYDOWN, VK_LEFT);
  ASSERT_TRUE(player.Pass());
  ASSERT_TRUE(player.Pass());
  EXPECT_NEAR(g_iDemoTime, iPaused, 1);
  EXPECT_EQ(Pixel(400, 300), before);

  // Page Down and Page Up: 30 s; a seek before the start stops at 0.
  Post(player, WM_KEYDOWN, VK_NEXT);
  ASSERT_TRUE(player.Pass());
  ASSERT_TRUE(player.Pass());
  EXPECT_NEAR(g_iDemoTime, iPaused + 30000, 1);
  EXPECT_EQ(Pixel(400, 300) >> 16, 255u);
  Post(player, WM_KEYDOWN, VK_PRIOR);
  Post(player, WM_KEYDOWN, VK_PRIOR);
  ASSERT_TRUE(player.Pass());
  ASSERT_TRUE(player.Pass());
  EXPECT_EQ(g_iDemoTime, 0);

  // Space again: the clock runs.
  Post(player, WM_KEYDOWN, VK_SPACE);
  ASSERT_TRUE(PassUntil(player, [] { return g_iDemoTime > 100; }));
  EXPECT_FALSE(player.IsPaused());
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Workflow, TheConsoleRecallsEarlierLinesAndTakesAllTypingInOnePass) {
  SaveFile("script.q3", "demo quiet\n");
  CPlaying player;
  ASSERT_EQ(player.Startup(), 0);
  ASSERT_TRUE(player.BeginLoop());
  Post(player, WM_KEYDOWN, VK_TAB);
  for (char c : std::string("print again\r")) Post(player, WM_CHAR, static_cast<unsigned char>(c));
  // One pass handles every waiting message: the line is typed and run.
  ASSERT_TRUE(player.Pass());
  ASSERT_TRUE(player.Pass());
  std::string log = ReadFile("Demo.log");
  const size_t first = log.find("VM: again");
  ASSERT_NE(first, std::string::npos);
  // Up recalls it; Enter runs it once more.
  Post(player, WM_KEYDOWN, VK_UP);
  Post(player, WM_CHAR, '\r');
  ASSERT_TRUE(player.Pass());
  ASSERT_TRUE(player.Pass());
  log = ReadFile("Demo.log");
  EXPECT_NE(log.find("VM: again", first + 1), std::string::npos);
  // With the console open, Left and Right are the console's, not seeks.
  const int iBefore = g_iDemoTime;
  Post(player, WM_KEYDOWN, VK_RIGHT);
  ASSERT_TRUE(player.Pass());
  EXPECT_LT(g_iDemoTime, iBefore + 5000);
  EXPECT_EQ(player.Shutdown(), 0);
}

TEST_F(Workflow, ALongRerunDoesNotTakeThePlayerHostage) {
  // A loop of two billion passes: hours of a rerun.
  const std::string strLong = "macro idle\nat ms 0\ndemo long\nloop idle for 2000000000 times\n";
  const std::string strPlaying =
      "demo one\nobject music is tune\nmusic.load song.mod\nmusic.play\nat ms 60000\nprint late\n";
  enum eAction { NOTHING, NEWER_SAVE, ESCAPE, CLOSE };
  const struct {
    const char* pcWhat;
    eAction action;  // what comes while the rerun runs
    int nLimitMs;
  } aCases[] = {
      {"over the limit", NOTHING, 1000},
      {"a newer save", NEWER_SAVE, 0},
      {"Escape", ESCAPE, 0},
      {"the close button", CLOSE, 0},
  };
  auto PushKey = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pcWhat);
    SaveFile("script.q3", strPlaying);
    CPlaying player(c.nLimitMs);
    ASSERT_EQ(player.Startup(), 0);
    ASSERT_TRUE(player.BeginLoop());
    const size_t nEvents = player.EventManager()->GetEventCount();
    std::error_code error;
    const auto tCompiled = fs::last_write_time("script.cq3", error);
    SaveFile("script.q3", strLong);
    // Acts once the rerun runs (its program is written just before); should
    // the player not answer within half a minute, a signal ends the rerun
    // and the test fails instead of waiting for hours.
    std::atomic<bool> bDone{false};
    std::thread helper([&] {
      auto Wait = [&](int nMs) {
        for (int i = 0; i < nMs / 10 && !bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      };
      for (int i = 0; i < 3000 && !bDone && fs::last_write_time("script.cq3", error) == tCompiled; ++i) Wait(10);
      Wait(300);
      if (c.action == NEWER_SAVE) SaveFile("script.q3", "demo two\nprint second\n");
      if (c.action == ESCAPE) PushKey(SDL_KEYDOWN);
      if (c.action == CLOSE) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
      }
      Wait(30000);
      if (!bDone) qvcommon::QVRaiseInterrupt(SIGTERM);
    });
    auto Messages = [&] {
      std::string str;
      for (const std::string& m : player.Console()->Text().GetMessages()) str += m + "\n";
      return str;
    };
    bool bEnded = false;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    bool bSettled = false;
    while (!bSettled && std::chrono::steady_clock::now() < tEnd) {
      if (!player.Pass()) {
        bEnded = true;
        break;
      }
      bSettled =
          c.action == NOTHING ? Messages().find("the rerun was stopped") != std::string::npos : player.Reloads() == 1;
    }
    bDone = true;
    helper.join();
    EXPECT_EQ(qvcommon::QVInterruptSignal(), 0) << "the rerun did not stop";
    qvcommon::QVResetInterrupt();
    if (c.action == ESCAPE || c.action == CLOSE) {
      EXPECT_TRUE(bEnded) << "the player ends at once";
      if (c.action == ESCAPE) {
        PushKey(SDL_KEYUP);
        GetAsyncKeyState(VK_ESCAPE);
      }
    } else if (c.action == NOTHING) {
      ASSERT_TRUE(bSettled);
      EXPECT_NE(Messages().find("script.q3: the rerun was stopped (it ran longer than 1 s (--rerun-limit)); the demo "
                                "plays on as it was"),
                std::string::npos)
          << Messages();
      EXPECT_TRUE(player.Console()->Text().IsShown());
      EXPECT_EQ(player.Reloads(), 0);
      EXPECT_EQ(player.EventManager()->GetEventCount(), nEvents) << "the old timeline plays on";
      const int iBefore = g_iDemoTime;
      EXPECT_TRUE(PassUntil(player, [&] { return g_iDemoTime > iBefore + 100; })) << "and its music with it";
    } else {
      ASSERT_TRUE(bSettled);
      EXPECT_NE(Messages().find("(a newer save replaces it)"), std::string::npos) << Messages();
      qvcommon::QVCloseDemoLog();
      EXPECT_NE(ReadFile("Demo.log").find("VM: second"), std::string::npos);
    }
    EXPECT_EQ(player.Shutdown(), 0);
  }
}
