// The player: builds everything in its fixed order (window, device, engine,
// loading screen, music library, console, the script's timeline), runs the
// frame loop with the music as its clock, and takes it all down backwards.
// Also renders a demo to files (capture) with a stepped clock.
#pragma once

#include <memory>
#include <string>

class CVM;
class CCompiler;
class CFontRenderer;

namespace qvcommon {
class CEventManager;
class CWindow;
class CFPSCounter;
}  // namespace qvcommon

namespace qvdemo {

class CConsole;
class CLoadingScreen;
class CCapture;

// The process-wide variables of the loop, attached to the script type
// "global" as "_quit", "editfile" and "framelock" (and g_iDemoTime as
// "demotime").
extern bool g_bQuit;
extern char g_acEditFile[32];
extern int g_iFrameLock;

struct SPlayerSetup {
  bool bWindow = false;   // 800 x 600 window instead of full screen
  bool bCapture = false;  // no window, no sound device, frames to files
  std::string strCaptureDir;
  int nFps = 30;
  int nUntilMs = -1;
  bool bKeepGoing = false;  // capture even a demo whose script cannot load
  bool bQuiet = false;      // no progress line
};

class CPlayer {
 public:
  explicit CPlayer(const SPlayerSetup& setup);
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  // The whole run: start-up, frame loop, shutdown; the process's exit code.
  int Run();

  // The pieces of Run, for tests that look in between.
  // 0, or 1 when start-up failed (everything made so far is taken down):
  // the device, engine or music library did not start, a signal asked the
  // player to end while it loaded, or, in a capture without keep-going, the
  // script could not be loaded, compiled or run.
  int Startup();
  // Before the first pass; false when the loop must not run at all.
  bool BeginLoop();
  // One pass of the frame loop; false when the loop ends.
  bool Pass();
  // After the loop: the shutdown of the normal path; the exit code (1 when a
  // signal ended the run or a capture could not be completed).
  int Shutdown();

  // The script function "start": a fresh timeline from "datascript.q3".
  // Called from a key it runs at once; from a running script it waits for
  // the end of the pass, so that the machine never loads a program while it
  // runs one.
  void Restart();
  void RequestRestart() { m_bRestartPending = true; }

  CConsole* Console() { return m_pConsole.get(); }
  qvcommon::CEventManager* EventManager() { return m_pEvents.get(); }
  qvcommon::CWindow* Window() { return m_pWindow.get(); }
  CCapture* Capture() { return m_pCapture.get(); }
  int FramesDone() const { return m_nFrames; }
  // Seconds spent beginning and presenting frames (the device's share of the loop).
  double DeviceSeconds() const { return m_dDeviceSeconds; }

  // The statistics line, composed every frame; shown after F3.
  const char* StatisticsLine() const { return m_acStats; }
  bool IsStatisticsShown() const { return m_bShowStats; }
  // The text drawn this frame: empty, or after F3 the statistics line
  // followed by what the last frame cost the device (GL calls, draws,
  // uniform and buffer kilobytes uploaded).
  const char* ShownStatistics() const { return m_acShown; }

  // The one player of the process (the script functions and the key handler
  // reach it through this).
  static CPlayer* Instance() { return s_pInstance; }

 private:
  int Callback(int iErrorCode);
  int LoadScript(const char* pcSource, const char* pcCompiled);
  // Why the run ends before its time, or null.
  const char* StopReason();
  int StartMusicLibrary();
  void ShutdownRoutine();
  void CommonTeardown();
  void UpdateClock();
  void FrameLock();
  static long OnStatsKey(qvcommon::CWindow& window, long wParam, long lParam);
  void ComposeShownStatistics();

  SPlayerSetup m_Setup;
  std::unique_ptr<qvcommon::CEventManager> m_pEvents;
  std::unique_ptr<CVM> m_pVM;
  std::unique_ptr<CCompiler> m_pCompiler;
  std::unique_ptr<qvcommon::CWindow> m_pWindow;
  std::unique_ptr<CLoadingScreen> m_pLoadingScreen;
  std::unique_ptr<CConsole> m_pConsole;
  std::unique_ptr<CFontRenderer> m_pStatsFont;
  std::unique_ptr<qvcommon::CFPSCounter> m_pFPS;
  std::unique_ptr<CCapture> m_pCapture;
  bool m_bCoreUp = false;
  bool m_bMusicUp = false;
  bool m_bRestartPending = false;
  bool m_bRestarting = false;
  bool m_bShowStats = false;
  int m_iCallbackCalls = 0;
  int m_iInstructionCount = 0;
  int m_nFrames = 0;
  double m_dDeviceSeconds = 0.0;
  bool m_bExitAfterFirstFrame = false;
  char m_acStats[400] = {};
  std::string m_strStopReason;
  char m_acShown[512] = {};

  static CPlayer* s_pInstance;
};

}  // namespace qvdemo
