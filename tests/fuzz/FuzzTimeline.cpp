// Runs a fuzzed program and replays its timeline at the times that matter,
// then frees what the run kept for the process so that inputs do not pile up.
#include "tests/fuzz/FuzzTimeline.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/Vm.h"

using namespace qvcommon;

void RunAndReplay(const std::vector<unsigned char>& vProgram) {
  {
    CEventManager events;
    CVM vm(&events, [](const void*, int, int iCode) { return QVFailed(iCode) ? 1 : 0; });
    vm.SetWordLimit(20000);
    vm.Load(vProgram.data(), static_cast<int>(vProgram.size()));
    vm.Run();
    QVResetLastError();
    events.Finalize();
    const long long llLast = events.GetLastEventTime();
    for (long long llTime : {0LL, llLast / 2, llLast, llLast + 1}) {
      events.Update(static_cast<int>(llTime > 0x7FFFFFFF ? 0x7FFFFFFF : llTime));
      events.CallFunctions();
    }
    QVResetLastError();
  }
  FreeParamBlocks();
  // Reopening truncates the logs, so they stay small over a long run.
  QVCloseDemoLog();
  QVCloseErrorLog();
}
