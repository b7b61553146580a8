// Start-up in its fixed order, the frame loop with the music as its clock,
// and shutdown in reverse.
#include "qvdemo/shell/Player.h"

#include "platform/bass/bass.h"
#include "platform/filewatch/FileWatch.h"
#include "platform/time/wintime.h"
#include "platform/window/WindowGL.h"
#include "platform/window/winuser.h"
#include "qvcommon/EvalStats.h"
#include "qvcommon/FPSCounter.h"
#include "qvcommon/Interrupt.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvcommon/Timer.h"
#include "qvcommon/Window.h"
#include "qvcommon/qvts.h"
#include "qvdemo/objects/font/d3dfont.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"
#include "qvdemo/shell/BundledDemo.h"
#include "qvdemo/shell/Capture.h"
#include "qvdemo/shell/Console.h"
#include "qvdemo/shell/FramePacing.h"
#include "qvdemo/shell/LoadingScreen.h"
#include "qvdemo/shell/PlayerGlobals.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/core/texturemanager.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvfw/effects/common/DemoTime.h"

#include <strings.h>
#include <cfenv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qvdemo {

CPlayer* CPlayer::s_pInstance = nullptr;

namespace {

const char* const WINDOW_TITLE = "Quorvex vs. Velvet Pylon";
const long WINDOW_STYLE = 0xCF0000;
const int SCREEN_WIDTH = 800;
const int SCREEN_HEIGHT = 600;
// A saved file must stay unchanged this long before the demo reloads: an
// editor may write it in several steps.
const auto SETTLE_TIME = std::chrono::milliseconds(200);
const char* const SCRIPT = "script.q3";
// While a program runs, the keyboard, the window and the watch are asked
// this often whether the run must stop.
const auto RUN_CHECK_INTERVAL = std::chrono::milliseconds(20);

}  // namespace

CPlayer::CPlayer(const SPlayerSetup& setup) : m_Setup(setup) { s_pInstance = this; }

CPlayer::~CPlayer() {
  if (s_pInstance == this) s_pInstance = nullptr;
  qvcommon::QVSetLoadObserver(nullptr);
}

int CPlayer::Run() {
  if (Startup()) return 1;
  if (BeginLoop())
    while (Pass()) {
    }
  return Shutdown();
}

int CPlayer::Callback(int iErrorCode) {
  ++m_iCallbackCalls;
  // A loading fraction (calls per instruction) that nothing shows.
  (void)(m_iInstructionCount ? static_cast<float>(m_iCallbackCalls) / m_iInstructionCount : 0.0f);
  if (iErrorCode == qvcommon::QV_OK) return 0;
  const char* pcText = iErrorCode == qvcommon::QV_ERR_SPECIFIC
                           ? qvcommon::QVGetAdditionalErrorInformation()
                           : qvcommon::QVFormatMessage(static_cast<qvcommon::eQVErrorCode>(iErrorCode));
  if (pcText && m_pConsole) m_pConsole->Print(pcText);
  return 1;
}

int CPlayer::Startup() {
  g_bQuit = false;
  g_iDemoTime = 0;
  ForgetScheduledQuit();
  m_bExitAfterFirstFrame = std::getenv("QV_BENCH_FIRST_FRAME") != nullptr;
  m_strStopReason.clear();
  // Nobody watches a capture's console: its errors go to standard error too.
  if (m_Setup.bCapture) qvcommon::QVEchoErrorLog(stderr);
  AttachPlayerGlobals(&g_iDemoTime);
  SetStartFunction([]() {
    if (CPlayer* pPlayer = CPlayer::Instance()) pPlayer->RequestRestart();
  });
  m_pEvents = std::make_unique<qvcommon::CEventManager>();
  m_Callback = [this](const void*, int, int iErrorCode) { return Callback(iErrorCode); };
  MakeMachine();
  m_pCompiler = std::make_unique<CCompiler>(m_Callback);

  HINSTANCE hInstance = GetModuleHandleA(nullptr);
  m_pWindow = std::make_unique<qvcommon::CWindow>(hInstance);
  // A window of --size has that size; the device keeps its 800 x 600 units.
  const bool bSizedWindow = m_Setup.bWindow && !m_Setup.bCapture && m_Setup.nWidth > 0;
  if (m_pWindow->Create(const_cast<char*>(WINDOW_TITLE), nullptr, WINDOW_STYLE,
                        bSizedWindow ? m_Setup.nWidth : SCREEN_WIDTH, bSizedWindow ? m_Setup.nHeight : SCREEN_HEIGHT,
                        CW_USEDEFAULT, CW_USEDEFAULT)) {
    CommonTeardown();
    return 1;
  }
  m_pWindow->ShowWindow(SW_SHOW);
  qvcommon::g_hInstance = hInstance;
  qvcommon::g_hWnd = *m_pWindow;

  // Round toward zero, as the original start-up asks; creating the device
  // sets round-to-nearest again.
  std::fesetround(FE_TOWARDZERO);
  ShowCursor(FALSE);
  ChooseOutput();

  const int iCore = qvcore::QVInitCore(*m_pWindow, SCREEN_WIDTH, SCREEN_HEIGHT, !m_Setup.bWindow && !m_Setup.bCapture);
  QVD3DSetRenderScale(1.0f, 1);  // for devices made later in the process
  if (iCore < 0) {
    qvcommon::QVPrintLastError();
    ShutdownRoutine();
    CommonTeardown();
    return 1;
  }
  m_bCoreUp = true;
  if (qvengine::QVInitEngine() < 0) {
    qvcommon::QVPrintLastError();
    ShutdownRoutine();
    CommonTeardown();
    return 1;
  }

  m_pLoadingScreen = std::make_unique<CLoadingScreen>();
  m_pLoadingScreen->Load("loadscreen.jpg");
  m_pLoadingScreen->Draw(0);

  if (StartMusicLibrary()) {
    qvcommon::QVPrintLastError();
    ShutdownRoutine();
    m_pLoadingScreen.reset();
    CommonTeardown();
    return 1;
  }

  m_pConsole = std::make_unique<CConsole>();
  m_pConsole->Create(qvcore::Width() - 10, qvcore::Height() - 10, "Courier New", 12, m_pVM.get(), m_pCompiler.get());
  m_pConsole->SetStartFunction([this]() { Restart(); });
  m_pWindow->RegisterMessageHandler(WM_CHAR, CConsole::OnChar);
  m_pWindow->RegisterMessageHandler(WM_KEYDOWN, OnStatsKey);

  if (qvengine::g_pTextureManager) m_iTextureMark = qvengine::g_pTextureManager->GetTextureCount();
  if (!m_Setup.bCapture && m_Setup.bWatch) StartWatching();
  const int iLoaded = LoadScript(SCRIPT, "script.cq3", &m_vProgram);
  // A capture of a demo that cannot play would only be blank frames; a
  // window shows the error on the console and plays on, as designed.
  if (iLoaded != 0 && m_pCapture && !m_Setup.bKeepGoing && qvcommon::QVInterruptSignal() == 0)
    m_strStopReason = "the demo cannot play (--keep-going captures it anyway)";
  if (StopReason()) {
    Shutdown();
    return 1;
  }
  m_pEvents->Finalize();
  if (m_Setup.nStartAtMs > 0) SeekTo(m_Setup.nStartAtMs);

  m_pStatsFont = std::make_unique<CFontRenderer>("arial bold", 10, 0);
  m_pStatsFont->BuildFromTrueType();
  m_pStatsFont->CreateVertexBuffer();
  return 0;
}

void CPlayer::ChooseOutput() {
  int iWidth = m_Setup.nWidth, iHeight = m_Setup.nHeight;
  const bool bFullScreen = !m_Setup.bWindow && !m_Setup.bCapture;
  if (iWidth <= 0 || iHeight <= 0) {
    iWidth = SCREEN_WIDTH, iHeight = SCREEN_HEIGHT;
    // Full screen at the screen's own resolution, without a mode change.
    int iScreenWidth = 0, iScreenHeight = 0;
    if (bFullScreen && QVWindowDisplaySize(*m_pWindow, &iScreenWidth, &iScreenHeight) && iScreenWidth > 0 &&
        iScreenHeight > 0)
      iWidth = iScreenWidth, iHeight = iScreenHeight;
  }
  m_Output = QVOutputSize(iWidth, iHeight, m_Setup.nSamples);
  QVD3DSetRenderScale(m_Output.DeviceScale(), static_cast<UINT>(m_Output.nSamples));
}

int CPlayer::StartMusicLibrary() {
  if (!BASS_Init(-1, 44100, 256, *m_pWindow)) {
    qvcommon::QVSetLastError(qvcommon::QV_ERR_SPECIFIC);
    qvcommon::QVSetAdditionalErrorInformation("FATAL ERROR: Could not init BASS.");
    return 1;
  }
  m_bMusicUp = true;
  // One line instead of the sound system's own flood of complaints.
  if (!m_Setup.bCapture && BASS_QV_NoDevice())
    std::fprintf(stderr, "qvdemo: no sound device could be opened, so the demo plays silently\n");
  if (!BASS_Start()) {
    qvcommon::QVSetLastError(qvcommon::QV_ERR_SPECIFIC);
    qvcommon::QVSetAdditionalErrorInformation("FATAL ERROR: Could not start BASS.");
    return 1;
  }
  if (m_Setup.bCapture) {
    m_pCapture = std::make_unique<CCapture>();
    m_pCapture->SetFiles(m_Setup.bFrames, m_Setup.bWav, m_Setup.strOverview, m_Setup.bVideo);
    m_pCapture->SetStartTime(m_Setup.nStartAtMs);
    m_pCapture->SetOutput(m_Output);
    m_pCapture->SetScriptEnd(QuitAtMs);
    if (m_pCapture->Open(m_Setup.strCaptureDir, m_Setup.nFps, m_Setup.nUntilMs, m_Setup.bQuiet)) {
      qvcommon::QVSetLastError(qvcommon::QV_ERR_SPECIFIC);
      qvcommon::QVSetAdditionalErrorInformation("FATAL ERROR: Could not start the capture into '%s'.",
                                                m_Setup.strCaptureDir.c_str());
      return 1;
    }
  }
  return 0;
}

int CPlayer::LoadScript(const char* pcSource, const char* pcCompiled, std::vector<unsigned char>* pvProgram) {
  bool bOk = false;
  m_strRunStop.clear();
  qvcommon::CMemBlock* pBlock = qvcommon::QVLoadFile(pcSource, true);
  const bool bNoScript = !pBlock && pcSource == SCRIPT && qvcommon::QVGetLastError() == qvcommon::QV_ERR_FILE_NOT_FOUND;
  if (pBlock && m_pCompiler->SetSource(reinterpret_cast<const char*>(pBlock->GetPtr()), pBlock->GetSize()) == 0 &&
      m_pCompiler->Compile() == 0) {
    m_iInstructionCount = m_pCompiler->GetInstructionCount();
    if (m_pCompiler->WriteScriptToDisc(pcCompiled) == 0) {
      pBlock = qvcommon::QVLoadFile(pcCompiled, true);
      if (pBlock && pvProgram) {
        const auto* p = static_cast<const unsigned char*>(pBlock->GetPtr());
        pvProgram->assign(p, p + pBlock->GetSize());
      }
      bOk = pBlock && m_pVM->Load(pBlock->GetPtr(), pBlock->GetSize()) == 0 && m_pVM->Run() == 0;
    } else if (pvProgram) {
      // A folder the player may not write in (a demo installed for all
      // users) still plays: the program runs from memory.
      qvcommon::QVResetLastError();
      pvProgram->resize(static_cast<size_t>(m_pCompiler->GetProgramSize()));
      m_pCompiler->CopyProgram(pvProgram->data());
      bOk = m_pVM->Load(pvProgram->data(), static_cast<int>(pvProgram->size())) == 0 && m_pVM->Run() == 0;
    }
  }
  if (!bOk) {
    qvcommon::QVPrintLastError();
    qvcommon::QVResetLastError();
    // Started where there is no demo: where one is that plays.
    const std::string strDemo = bNoScript ? QVBundledDemoDir() : std::string();
    if (!strDemo.empty()) std::fprintf(stderr, "try: qvdemo %s\n", strDemo.c_str());
    return 1;
  }
  return 0;
}

void CPlayer::Restart() {
  m_bRestartPending = false;
  if (m_bRestarting) return;
  m_bRestarting = true;
  m_pEvents->Reset();
  std::vector<unsigned char> vProgram;
  LoadScript("datascript.q3", "datascript.cq3", &vProgram);
  // A seek back builds the timeline again with this program too.
  if (!vProgram.empty()) m_vStarts.push_back(std::move(vProgram));
  m_pCompiler->WriteScriptToDisc("datascript.cq3");
  g_iDemoTime = 0;
  m_pEvents->Finalize();
  if (m_pConsole) m_pConsole->Hide();
  m_bRestarting = false;
}

int CPlayer::RunProgram(const std::vector<unsigned char>& vProgram) {
  if (vProgram.empty()) return 1;
  m_strRunStop.clear();
  if (m_pVM->Load(vProgram.data(), static_cast<int>(vProgram.size())) == 0 && m_pVM->Run() == 0) return 0;
  qvcommon::QVPrintLastError();
  qvcommon::QVResetLastError();
  return 1;
}

void CPlayer::MakeMachine() {
  m_pVM = std::make_unique<CVM>(m_pEvents.get(), m_Callback);
  m_pVM->SetStopCheck([this]() { return CheckRun(); });
}

const char* CPlayer::CheckRun() {
  if (!m_strRunStop.empty()) return m_strRunStop.c_str();
  // The keyboard and the watch are not asked more often than this.
  const auto now = std::chrono::steady_clock::now();
  if (now - m_tLastRunCheck < RUN_CHECK_INTERVAL) return nullptr;
  m_tLastRunCheck = now;
  MSG msg;
  if (!m_pCapture && m_pWindow && static_cast<HWND>(*m_pWindow)) {
    // The close message stays queued: the loop's dispatch ends the run.
    if (GetAsyncKeyState(VK_ESCAPE))
      m_strRunStop = "Escape ends the demo";
    else if (PeekMessageA(&msg, *m_pWindow, WM_CLOSE, WM_CLOSE, PM_NOREMOVE))
      m_strRunStop = "the window was closed";
    m_bEndRequested = !m_strRunStop.empty();
  }
  if (m_strRunStop.empty() && m_bRerunning) {
    if (m_pWatch && m_pWatch->Poll()) {
      // The newer save reruns once it has settled, as any save does.
      m_bChangeSeen = true;
      m_tLastChange = now;
      m_strRunStop = "a newer save replaces it";
    } else if (m_Setup.nRerunLimitMs > 0 && now - m_tRerunStart > std::chrono::milliseconds(m_Setup.nRerunLimitMs)) {
      char acWhy[96];
      std::snprintf(acWhy, sizeof(acWhy), "it ran longer than %g s (--rerun-limit)", m_Setup.nRerunLimitMs / 1000.0);
      m_strRunStop = acWhy;
    }
  }
  return m_strRunStop.empty() ? nullptr : m_strRunStop.c_str();
}

void CPlayer::ReleaseTimeline() {
  // The records call into the objects: they go first, and with them the
  // blocks of their parameters.
  m_pEvents->Reset();
  FreeParamBlocks();
  if (m_pConsole) m_pConsole->SetMachine(nullptr, nullptr);
  m_pVM.reset();
  // Textures are shared by file name: those of the old objects go, so that a
  // picture saved since is read again.
  if (qvengine::g_pTextureManager) qvengine::g_pTextureManager->ReleaseFrom(m_iTextureMark);
  ForgetScheduledQuit();
}

void CPlayer::Rebuild() {
  ReleaseTimeline();
  MakeMachine();
  if (m_pConsole) m_pConsole->SetMachine(m_pVM.get(), m_pCompiler.get());
  RunProgram(m_vProgram);
  for (const std::vector<unsigned char>& vStart : m_vStarts) {
    m_pEvents->Reset();
    RunProgram(vStart);
  }
  m_pEvents->Finalize();
  // The fresh timeline stands at 0, from where a seek brings it forward.
  g_iDemoTime = 0;
  m_pEvents->Update(0);
}

int CPlayer::Reload() {
  const int iNow = g_iDemoTime;
  // A new compiler: the names the old script declared are free again.
  auto pCompiler = std::make_unique<CCompiler>(m_Callback);
  std::swap(pCompiler, m_pCompiler);
  std::vector<unsigned char> vProgram;
  bool bOk = false;
  if (qvcommon::CMemBlock* pBlock = qvcommon::QVLoadFile(SCRIPT, true)) {
    bOk = m_pCompiler->SetSource(reinterpret_cast<const char*>(pBlock->GetPtr()), pBlock->GetSize()) == 0 &&
          m_pCompiler->Compile() == 0;
    if (bOk) {
      vProgram.resize(static_cast<size_t>(m_pCompiler->GetProgramSize()));
      m_pCompiler->CopyProgram(vProgram.data());
      m_pCompiler->WriteScriptToDisc("script.cq3");
    }
  }
  if (!bOk) {
    // The running timeline plays on with the compiler that made it; the
    // error is on the console through the callback, and in the error log.
    std::swap(pCompiler, m_pCompiler);
    qvcommon::QVPrintLastError();
    qvcommon::QVResetLastError();
    if (m_pConsole) m_pConsole->Text().Show();
    return 1;
  }
  m_iInstructionCount = m_pCompiler->GetInstructionCount();
  // The old programs and compiler stay until the new run has gone through:
  // a rerun stopped on the way puts them back.
  std::vector<unsigned char> vOldProgram = std::move(m_vProgram);
  std::vector<std::vector<unsigned char>> vOldStarts = std::move(m_vStarts);
  m_vProgram = std::move(vProgram);
  m_vStarts.clear();
  if (m_pWatch) {
    m_pWatch->Clear();
    m_pWatch->Add(SCRIPT);
  }
  m_bRerunning = true;
  m_tRerunStart = std::chrono::steady_clock::now();
  // The old objects go first, before the old compiler's prototypes below.
  Rebuild();
  m_bRerunning = false;
  if (m_bEndRequested) return 1;
  if (!m_strRunStop.empty()) {
    RestoreAfterStoppedRerun(vOldProgram, vOldStarts, pCompiler, iNow);
    return 1;
  }
  pCompiler.reset();
  ++m_nReloads;
  SeekTo(iNow);
  return 0;
}

void CPlayer::RestoreAfterStoppedRerun(std::vector<unsigned char>& vOldProgram,
                                       std::vector<std::vector<unsigned char>>& vOldStarts,
                                       std::unique_ptr<CCompiler>& pOldCompiler, int iNow) {
  char acMessage[256];
  std::snprintf(acMessage, sizeof(acMessage), "%s: the rerun was stopped (%s); the demo plays on as it was", SCRIPT,
                m_strRunStop.c_str());
  const bool bNewerSave = m_bChangeSeen;
  // The new objects go before the new compiler's prototypes.
  ReleaseTimeline();
  m_pCompiler = std::move(pOldCompiler);
  m_iInstructionCount = m_pCompiler->GetInstructionCount();
  m_vProgram = std::move(vOldProgram);
  m_vStarts = std::move(vOldStarts);
  Rebuild();
  SeekTo(iNow);
  qvcommon::QVErrorLog("%s", acMessage);
  if (!m_pConsole) return;
  m_pConsole->Print(acMessage);
  // A newer save reruns in a moment; a rerun too long is the author's to mend.
  if (!bNewerSave) m_pConsole->Text().Show();
}

void CPlayer::SetMusicPosition(int iMs) {
  if (!g_hMusicChannel) return;
  // Rounded up, so that the clock, which truncates, reads the time asked.
  const QWORD qwFrames = (static_cast<QWORD>(iMs) * BASS_QV_RATE + 999) / 1000;
  // Paused first: a channel the rebuilt timeline has just started would
  // otherwise play on from the new position until the pause.
  if (m_bPaused) BASS_ChannelPause(g_hMusicChannel);
  BASS_QV_SetPositionBytes(g_hMusicChannel, qwFrames * 4);
}

void CPlayer::SeekTo(int iMs) {
  if (iMs < 0) iMs = 0;
  if (iMs < m_pEvents->GetTime()) Rebuild();
  // Some functions act on what a function later in the frame draws (a scene
  // object's "changetransform" moves the camera the scene then draws), so a
  // playing demo shows each such change one frame on. The frame before the
  // time, drawn and not shown, gives the first frame after the jump the
  // state a run to it would have.
  const int iBefore = iMs - FrameStepMs();
  if (iBefore > m_pEvents->GetTime()) {
    MoveTo(iBefore);
    // A frame reads its time off the music, which can lie a millisecond
    // short of where it was set.
    UpdateClock();
    m_pEvents->Update(g_iDemoTime);
    qvcore::QVBeginRender(true);
    m_pEvents->CallFunctions();
    qvcore::QVEndRender(false);
  }
  MoveTo(iMs);
}

void CPlayer::MoveTo(int iMs) {
  g_iDemoTime = iMs;
  // Everything due by then takes effect now, the music's start among it;
  // then the music goes to the time.
  m_pEvents->Update(iMs);
  SetMusicPosition(iMs);
}

int CPlayer::FrameStepMs() const {
  // A capture's frames are evenly spaced; a window's come at the screen's pace.
  return m_Setup.bCapture && m_Setup.nFps > 0 ? 1000 / m_Setup.nFps : 16;
}

void CPlayer::SeekBy(int iDeltaMs) {
  m_iSeekTarget = (m_bSeekPending ? m_iSeekTarget : g_iDemoTime) + iDeltaMs;
  m_bSeekPending = true;
}

void CPlayer::TogglePause() {
  m_bPaused = !m_bPaused;
  if (!g_hMusicChannel) return;
  if (m_bPaused)
    BASS_ChannelPause(g_hMusicChannel);
  else
    BASS_ChannelPlay(g_hMusicChannel, FALSE);
}

void CPlayer::StartWatching() {
  m_pWatch = std::make_unique<CFileWatch>();
  m_pWatch->Add(SCRIPT);
  qvcommon::QVSetLoadObserver(&CPlayer::OnFileAsked);
}

void CPlayer::OnFileAsked(const char* pcFile) {
  if (!s_pInstance || !s_pInstance->m_pWatch || !pcFile) return;
  // Not what the player writes or reads for itself: the compiled programs
  // and the console's edit file.
  std::string strFile = pcFile;
  auto EndsWith = [&](const char* pcEnd) {
    const size_t n = std::strlen(pcEnd);
    return strFile.size() >= n && strcasecmp(strFile.c_str() + strFile.size() - n, pcEnd) == 0;
  };
  if (EndsWith(".cq3") || EndsWith("datascript.q3") || EndsWith("loadscreen.jpg")) return;
  s_pInstance->m_pWatch->Add(strFile);
}

void CPlayer::CheckWatch() {
  if (!m_pWatch) return;
  const auto now = std::chrono::steady_clock::now();
  if (m_pWatch->Poll()) {
    m_bChangeSeen = true;
    m_tLastChange = now;
  }
  if (m_bChangeSeen && now - m_tLastChange >= SETTLE_TIME) {
    m_bChangeSeen = false;
    Reload();
  }
}

long CPlayer::OnSeekKey(long wParam) {
  CPlayer* pPlayer = s_pInstance;
  const int aSeek[][2] = {{VK_LEFT, -5000}, {VK_RIGHT, 5000}, {VK_PRIOR, -30000}, {VK_NEXT, 30000}};
  for (const auto& key : aSeek)
    if (wParam == key[0]) {
      pPlayer->SeekBy(key[1]);
      return 1;
    }
  if (wParam == VK_SPACE) {
    pPlayer->TogglePause();
    return 1;
  }
  return 0;
}

long CPlayer::OnStatsKey(qvcommon::CWindow& window, long wParam, long lParam) {
  if (wParam == VK_F3 && s_pInstance) s_pInstance->m_bShowStats = !s_pInstance->m_bShowStats;
  // With the console closed, the keys that move through the demo are the
  // player's (in a capture, nothing moves but the stepped clock).
  CConsole* pConsole = CConsole::Instance();
  if (s_pInstance && !s_pInstance->m_pCapture && pConsole && !pConsole->Text().IsShown() && OnSeekKey(wParam)) return 0;
  return CConsole::OnKeyDown(window, wParam, lParam);
}

void CPlayer::ComposeShownStatistics() {
  m_acShown[0] = '\0';
  if (!m_bShowStats) return;
  QVFrameStats device = {};
  if (IDirect3DDevice9* pDevice = qvcore::Device()) pDevice->QVGetFrameStats(&device);
  std::snprintf(m_acShown, sizeof(m_acShown),
                "%s  gl: %u draws: %u uniforms: %.1f KB buffers: %.1f KB  out: %dx%d k: %.2f aa: %d", m_acStats,
                device.glCalls, device.draws, device.uniformBytes / 1024.0, device.bufferBytes / 1024.0,
                m_Output.iWidth, m_Output.iHeight, static_cast<double>(m_Output.fScale), m_Output.nSamples);
}

bool CPlayer::BeginLoop() {
  m_pFPS = std::make_unique<qvcommon::CFPSCounter>();
  qvcommon::CTimer::GetTime();
  return m_pWindow->Dispatch() == 0 && !m_bEndRequested;
}

void CPlayer::UpdateClock() {
  // The clock is the music's position: what has been heard so far.
  g_iDemoTime = QVDemoTimeFromMusic(g_hMusicChannel);
}

const char* CPlayer::StopReason() {
  if (m_strStopReason.empty() && qvcommon::QVInterruptSignal() != 0)
    m_strStopReason = std::string("interrupted by ") + qvcommon::QVInterruptName();
  return m_strStopReason.empty() ? nullptr : m_strStopReason.c_str();
}

bool CPlayer::Pass() {
  if (g_bQuit || m_bEndRequested || qvcommon::QVInterruptSignal() != 0) return false;
  if (m_pCapture && m_pCapture->Failed()) return false;
  qvcommon::QVBeginEvalStats();
  m_pFPS->OnStartFrame();
  if (GetAsyncKeyState(VK_ESCAPE)) return false;
  BASS_Update();
  if (m_pCapture) m_pCapture->AdvanceAudio(m_nFrames);
  UpdateClock();
  qvcommon::CTimer::GetTime();
  m_pEvents->Update(g_iDemoTime);
  auto tDevice = std::chrono::steady_clock::now();
  qvcore::QVBeginRender(true);
  m_dDeviceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - tDevice).count();
  // A signal stops a long frame between two functions; the frame cut short
  // is neither shown nor captured.
  if (m_pEvents->CallFunctions() != 0) {
    qvcore::QVEndRender(false);
    return false;
  }
  m_pConsole->Draw();
  std::snprintf(m_acStats, sizeof(m_acStats), "fps: %.2f t: %d cpu: %.02f%% gfps: %.2f gmin: %.2f gmax: %.2f",
                static_cast<double>(m_pFPS->GetAvg()), g_iDemoTime, qvcommon::g_dCPUTime,
                static_cast<double>(m_pFPS->GetAvgGlobal()), static_cast<double>(m_pFPS->GetMinGlobal()),
                static_cast<double>(m_pFPS->GetMaxGlobal()));
  ComposeShownStatistics();
  if (m_pStatsFont) m_pStatsFont->DrawText(0.1f, 0.1f, 0xFFFFFFFF, m_acShown, 0);
  tDevice = std::chrono::steady_clock::now();
  qvcore::QVEndRender(true);
  m_dDeviceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - tDevice).count();
  if (m_bExitAfterFirstFrame) {
    // For the start-up benchmark: the moment the first frame was presented.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first-frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    return false;
  }
  if (m_pCapture) m_pCapture->WriteFrame(m_nFrames);
  qvcommon::QVEndEvalStats();
  m_pFPS->OnEndFrame();
  ++m_nFrames;
  if (!m_pCapture) FrameLock();
  if (m_pWindow->Dispatch()) return false;
  if (m_bRestartPending) Restart();
  if (m_bSeekPending) {
    m_bSeekPending = false;
    SeekTo(m_iSeekTarget);
  }
  CheckWatch();
  // Escape or the close button while a program ran: the end, at once.
  if (m_bEndRequested) return false;
  if (m_pCapture && m_pCapture->IsDone(m_nFrames - 1)) return false;
  return true;
}

void CPlayer::FrameLock() {
  int sleep = QVFrameLockSleep(m_pFPS->GetLastFrameIntervalInSeconds(), g_iFrameLock);
  if (sleep >= 0) Sleep(static_cast<DWORD>(sleep));
}

void CPlayer::ShutdownRoutine() {
  if (m_pConsole) m_pConsole->Free();
  if (m_bCoreUp) {
    qvcore::QVShutdownCore();
    qvengine::QVShutdownEngine();
    m_bCoreUp = false;
  }
  if (m_bMusicUp) {
    BASS_Stop();
    BASS_Free();
    m_bMusicUp = false;
  }
}

void CPlayer::CommonTeardown() {
  HWND hWnd = m_pWindow ? static_cast<HWND>(*m_pWindow) : nullptr;
  if (hWnd) {
    SetWindowLongA(hWnd, GWL_USERDATA, 0);
    m_pWindow->SetHWND(nullptr);
    DestroyWindow(hWnd);
  }
  qvcommon::g_hWnd = nullptr;
  m_pWindow.reset();
  m_pCompiler.reset();
  m_pVM.reset();
  m_pEvents.reset();
}

int CPlayer::Shutdown() {
  int result = 0;
  const char* pcStopped = StopReason();
  if (m_pCapture) {
    result = m_pCapture->Finish(pcStopped);
  } else if (pcStopped) {
    std::fprintf(stderr, "qvdemo: %s\n", pcStopped);
    result = 1;
  }
  m_pStatsFont.reset();
  // Everything that holds device resources goes before the device: the
  // loading screen, and the script objects (the machine and the compiler's
  // prototypes own them); releasing them afterwards touched freed memory.
  m_pLoadingScreen.reset();
  m_pVM.reset();
  m_pCompiler.reset();
  ShutdownRoutine();
  m_pFPS.reset();
  m_pCapture.reset();
  CommonTeardown();
  m_pConsole.reset();
  if (m_Setup.bCapture) qvcommon::QVEchoErrorLog(nullptr);
  return result;
}

}  // namespace qvdemo
