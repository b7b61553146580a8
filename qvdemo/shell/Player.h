// The player: builds everything in its fixed order (window, device, engine,
// loading screen, music library, console, the script's timeline), runs the
// frame loop with the music as its clock, and takes it all down backwards.
// Also renders a demo to files (capture) with a stepped clock.
#pragma once

#include "qvdemo/script/Vm.h"
#include "qvdemo/shell/OutputSize.h"
#include "qvdemo/shell/PlayerGlobals.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCompiler;
class CFontRenderer;
class CFileWatch;

namespace qvcommon {
class CEventManager;
class CWindow;
class CFPSCounter;
}  // namespace qvcommon

namespace qvdemo {

class CConsole;
class CLoadingScreen;
class CCapture;

struct SPlayerSetup {
  bool bWindow = false;   // 800 x 600 window instead of full screen
  bool bCapture = false;  // no window, no sound device, frames to files
  std::string strCaptureDir;
  int nFps = 30;
  int nUntilMs = -1;
  bool bKeepGoing = false;    // capture even a demo whose script cannot load
  bool bQuiet = false;        // no progress line
  bool bWatch = true;         // while playing: reload when a file of the demo is saved
  int nRerunLimitMs = 10000;  // a rerun on save running longer is stopped (0: never)
  int nStartAtMs = 0;         // the first frame shows the demo at this time
  bool bFrames = false;       // capture: also the PNG frames
  bool bWav = false;          // capture: also audio.wav
  bool bVideo = true;         // capture: demo.mp4
  std::string strOverview;    // capture: also a contact sheet of the video
  int nWidth = 0;             // the window, screen or video frame; 0: the
  int nHeight = 0;            // screen's own size full screen, else 800 x 600
  int nSamples = 1;           // samples per pixel along each axis (anti-aliasing)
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

  // Reload on save: "script.q3" compiled afresh on an empty object table.
  // When it compiles, the running timeline and its objects are released and
  // the new one plays on from the music's position; when it does not, the
  // running one plays on and the error shows on the console and in the error
  // log. 0, or 1 when it did not compile.
  int Reload();
  // Brings the demo to a time: the music goes there and the timeline, which
  // only moves forward, is brought there (rebuilt first when going back).
  void SeekTo(int iMs);
  // Sets the clock, the timeline and the music to a time not before the
  // timeline's own.
  void MoveTo(int iMs);
  // The time between two frames, the frame drawn before a jump's time.
  int FrameStepMs() const;
  // Seeks by this much from where the demo is (or from where a seek asked
  // before in the same pass goes), once the pass's messages are handled.
  void SeekBy(int iDeltaMs);
  // Pauses and resumes the music, and with it the clock.
  void TogglePause();
  bool IsPaused() const { return m_bPaused; }
  // Files the player reloads on when they are saved.
  CFileWatch* Watch() { return m_pWatch.get(); }
  int Reloads() const { return m_nReloads; }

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

  // The output the picture is drawn for (known once start-up made the window).
  const SOutputSize& Output() const { return m_Output; }

  // The one player of the process (the script functions and the key handler
  // reach it through this).
  static CPlayer* Instance() { return s_pInstance; }

 private:
  int Callback(int iErrorCode);
  // Compiles, writes and runs a script; the program that ran goes to
  // pvProgram. 0, or 1 after printing and clearing the error.
  int LoadScript(const char* pcSource, const char* pcCompiled, std::vector<unsigned char>* pvProgram);
  // Drops the timeline and every object the programs made, with what they
  // held (render targets, textures, buffers, music).
  void ReleaseTimeline();
  // The running timeline anew on an empty object table: the script's
  // program and the "start" programs run on it since, in their order.
  void Rebuild();
  int RunProgram(const std::vector<unsigned char>& vProgram);
  // A new machine on the event manager, its runs stopped as CheckRun says.
  void MakeMachine();
  // Asked by the machine while a program runs: why the run must stop now,
  // or null. Escape and the window's close button end the player; during a
  // rerun on save, a newer save and the time limit stop the rerun. Once
  // given, the reason stands until the next run.
  const char* CheckRun();
  // Puts the timeline that played before a rerun back after the rerun was
  // stopped, and says why on the console and in the error log.
  void RestoreAfterStoppedRerun(std::vector<unsigned char>& vOldProgram,
                                std::vector<std::vector<unsigned char>>& vOldStarts,
                                std::unique_ptr<CCompiler>& pOldCompiler, int iNow);
  void SetMusicPosition(int iMs);
  void StartWatching();
  void CheckWatch();
  static void OnFileAsked(const char* pcFile);
  static long OnSeekKey(long wParam);
  // Why the run ends before its time, or null.
  const char* StopReason();
  int StartMusicLibrary();
  void ShutdownRoutine();
  void CommonTeardown();
  void UpdateClock();
  void FrameLock();
  static long OnStatsKey(qvcommon::CWindow& window, long wParam, long lParam);
  void ComposeShownStatistics();
  // The output's size from the setup (and the screen's, full screen), and
  // the device's render scale for it.
  void ChooseOutput();

  SPlayerSetup m_Setup;
  SOutputSize m_Output;
  std::unique_ptr<qvcommon::CEventManager> m_pEvents;
  std::unique_ptr<CVM> m_pVM;
  std::unique_ptr<CCompiler> m_pCompiler;
  std::unique_ptr<qvcommon::CWindow> m_pWindow;
  std::unique_ptr<CLoadingScreen> m_pLoadingScreen;
  std::unique_ptr<CConsole> m_pConsole;
  std::unique_ptr<CFontRenderer> m_pStatsFont;
  std::unique_ptr<qvcommon::CFPSCounter> m_pFPS;
  std::unique_ptr<CCapture> m_pCapture;
  Q3Callback m_Callback;
  // The programs the running timeline was built from.
  std::vector<unsigned char> m_vProgram;
  std::vector<std::vector<unsigned char>> m_vStarts;
  // Textures loaded before the first program ran belong to the player.
  int m_iTextureMark = 0;
  std::unique_ptr<CFileWatch> m_pWatch;
  bool m_bChangeSeen = false;
  // A rerun on save is running, since this time; why the run now going on
  // must stop (empty: it goes on), and when CheckRun last looked.
  bool m_bRerunning = false;
  std::chrono::steady_clock::time_point m_tRerunStart;
  std::string m_strRunStop;
  std::chrono::steady_clock::time_point m_tLastRunCheck;
  // Escape or the close button came while a program ran: the loop ends.
  bool m_bEndRequested = false;
  std::chrono::steady_clock::time_point m_tLastChange;
  int m_nReloads = 0;
  bool m_bSeekPending = false;
  int m_iSeekTarget = 0;
  bool m_bPaused = false;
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
