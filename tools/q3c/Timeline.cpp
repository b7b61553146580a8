// The headless timeline runner. Log lines are read back from the two log
// files in the working directory after each step, so the runner sees exactly
// what the player would write.
#include "tools/q3c/Timeline.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"
#include "qvdemo/shell/PlayerGlobals.h"
#ifdef Q3C_EFFECTS_CLOCK
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvfw/effects/common/DemoTime.h"
#endif

#include <sys/stat.h>
#include <algorithm>
#include <climits>
#include <fstream>

using namespace qvcommon;

namespace {

#ifndef Q3C_EFFECTS_CLOCK
int g_iDemoTime = 0;
#endif

// Follows a log file: hands out the complete lines written since the last look.
class CLogTail {
 public:
  explicit CLogTail(const char* szPath) : m_sPath(szPath) {}
  void SkipToEnd() {
    struct stat st;
    m_llOffset = ::stat(m_sPath.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  }
  template <class F>
  void ForNewLines(F&& fnLine) {
    struct stat st;
    if (::stat(m_sPath.c_str(), &st) != 0 || st.st_size <= m_llOffset) return;
    std::ifstream in(m_sPath, std::ios::binary);
    in.seekg(m_llOffset);
    std::string sChunk(static_cast<size_t>(st.st_size - m_llOffset), '\0');
    in.read(sChunk.data(), static_cast<std::streamsize>(sChunk.size()));
    sChunk.resize(static_cast<size_t>(in.gcount()));
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = sChunk.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
      fnLine(sChunk.substr(nStart, nEnd - nStart));
    m_llOffset += static_cast<long long>(nStart);
  }

 private:
  std::string m_sPath;
  long long m_llOffset = 0;
};

class CRunner {
 public:
  CRunner(std::FILE* pOut) : m_pOut(pOut), m_DemoLog("Demo.log"), m_ErrorLog("DizizeDa.log") {}

  // Marks the logs so that only lines of this run are shown.
  void Start(const char* szName) {
    QVSilenceDemoLog(false);
    QVSilenceErrorLog(false);
    QVDemoLog("q3c: timeline of '%s'", szName);
    QVErrorLog("q3c: timeline of '%s'", szName);
    m_DemoLog.SkipToEnd();
    m_ErrorLog.SkipToEnd();
  }
  void Flush(const std::string& sWhen, bool bErrors = true) {
    m_DemoLog.ForNewLines([&](const std::string& s) { std::fprintf(m_pOut, "%s %s\n", sWhen.c_str(), s.c_str()); });
    if (bErrors)
      m_ErrorLog.ForNewLines(
          [&](const std::string& s) { std::fprintf(m_pOut, "%s error: %s\n", sWhen.c_str(), s.c_str()); });
    else
      m_ErrorLog.ForNewLines([](const std::string&) {});
  }
  // Prints and clears a recorded error; true when there was one.
  bool ReportLastError() {
    if (!QVFailed(QVGetLastError())) return false;
    QVPrintLastError();
    QVResetLastError();
    return true;
  }

 private:
  std::FILE* m_pOut;
  CLogTail m_DemoLog;
  CLogTail m_ErrorLog;
};

std::string DescribeError(int iCode) {
  const char* szInfo = QVGetAdditionalErrorInformation();
  if (iCode == QV_ERR_SPECIFIC && szInfo) return szInfo;
  std::string s = QVFormatMessage(static_cast<eQVErrorCode>(iCode));
  if (szInfo) s += std::string(" ") + szInfo;
  return s;
}

// The drawing objects need the device and the engine's managers; headless,
// they draw into the off-screen back buffer, one frame per step.
class CHeadlessEngine {
 public:
  void Start() {
#ifdef Q3C_EFFECTS_CLOCK
    m_bCore = qvcore::QVInitCore(nullptr, 800, 600, false) == 0;
    m_bEngine = m_bCore && qvengine::QVInitEngine() == 0;
    if (!m_bEngine) {
      QVDemoLog("q3c: no headless device; objects that draw will report errors.");
      QVResetLastError();
    }
#endif
  }
  ~CHeadlessEngine() {
#ifdef Q3C_EFFECTS_CLOCK
    if (m_bEngine) qvengine::QVShutdownEngine();
    if (m_bCore) qvcore::QVShutdownCore();
#endif
  }
  void BeginFrame() {
#ifdef Q3C_EFFECTS_CLOCK
    if (m_bEngine) qvcore::QVBeginRender(true);
#endif
  }
  void EndFrame() {
#ifdef Q3C_EFFECTS_CLOCK
    if (m_bEngine) qvcore::QVEndRender(false);
#endif
  }

 private:
  bool m_bCore = false;
  bool m_bEngine = false;
};

// The replay's next step after llTime: the next step while a function is
// active (it may draw or change a value every frame), else the first step at
// or after the next record, so that a replay costs what happens in it rather
// than the length of its timeline. False when nothing will happen any more.
bool NextReplayTime(const CEventManager& events, int iStep, long long* pllTime) {
  if (events.HasActiveFunctions()) {
    *pllTime += iStep;
    return true;
  }
  uint32_t uNext;
  if (!events.GetNextEventTime(&uNext)) return false;
  const long long llSteps = (static_cast<long long>(uNext) - *pllTime + iStep - 1) / iStep;
  *pllTime += std::max<long long>(llSteps, 1) * iStep;
  return true;
}

}  // namespace

namespace q3c {

void AttachPlayerGlobals() {
  qvdemo::AttachPlayerGlobals(&g_iDemoTime);
  qvdemo::SetStartFunction([]() {
    QVDemoLog("q3c: \"start\" restarts the demo from datascript.q3 in the player; nothing to replay here.");
  });
}

int RunTimeline(const char* szName, const std::vector<unsigned char>& vInput, bool bSource,
                const _sTimelineOptions& options, std::FILE* pOut) {
  CHeadlessEngine engine;
  CEventManager events;
  // Like the player's callback, which shows a failure on the console at
  // once: here it goes to the error log, so that the failure of a nested
  // "run" is seen before its caller's.
  auto callback = [](const void*, int, int iCode) {
    if (!QVFailed(iCode)) return 0;
    QVPrintLastError();
    QVResetLastError();
    return 1;
  };
  CVM vm(&events, callback);
  vm.SetWordLimit(options.llWordLimit);
  int iCompileLine = 0, iCompileCode = 0;
  std::string sCompileError;
  CCompiler compiler([&](const void*, int iLine, int iCode) {
    iCompileLine = iLine;
    iCompileCode = iCode;
    sCompileError = DescribeError(iCode);
    return 1;
  });
  CRunner runner(pOut);
  runner.Start(szName);

  std::vector<unsigned char> vProgram = vInput;
  if (bSource) {
    compiler.SetSource(reinterpret_cast<const char*>(vInput.data()), static_cast<int>(vInput.size()));
    // The prototypes are built before the headless device: what they report
    // about it is not the script's, and the compile's own error comes
    // through the callback.
    QVSilenceErrorLog(true);
    const int iResult = compiler.Compile();
    QVSilenceErrorLog(false);
    runner.Flush("load", false);
    if (iResult != 0) {
      std::fprintf(pOut, "line %d: error %d: %s\n", iCompileLine, iCompileCode, sCompileError.c_str());
      return 1;
    }
    vProgram.assign(compiler.GetProgram(), compiler.GetProgram() + compiler.GetProgramSize());
  }
  // Only objects beyond the built-ins draw; a compiled program may hold any.
  bool bDrawing = !bSource;
  for (int i = 2; i < compiler.GetPrototypeCount(); ++i) bDrawing = bDrawing || compiler.GetPrototype(i)->m_iTypeId > 2;
  if (bDrawing) engine.Start();

  bool bFailed = vm.Load(vProgram.data(), static_cast<int>(vProgram.size())) != 0;
  if (!bFailed) bFailed = vm.Run() != 0;
  bFailed = runner.ReportLastError() || bFailed;
  runner.Flush("load");

  events.Finalize();
  runner.ReportLastError();
  const int iStep = std::max(options.iStep, 1);
  long long llUntil = options.iUntil;
  if (llUntil < 0) llUntil = static_cast<long long>(events.GetLastEventTime()) + iStep;
  llUntil = std::min<long long>(llUntil, INT_MAX);
  // The replay ends after the frame in which "_quit" becomes 1.
  for (long long llTime = 0; llTime <= llUntil && !qvdemo::g_bQuit;) {
    g_iDemoTime = static_cast<int>(llTime);
    events.Update(static_cast<int>(llTime));
    engine.BeginFrame();
    events.CallFunctions();
    engine.EndFrame();
    runner.ReportLastError();
    runner.Flush(std::to_string(llTime));
    if (!NextReplayTime(events, iStep, &llTime)) break;
  }
  return bFailed ? 1 : 0;
}

}  // namespace q3c
