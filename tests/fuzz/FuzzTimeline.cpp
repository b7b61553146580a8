// Runs a fuzzed program and replays its timeline at the times that matter,
// then frees what the run kept for the process so that inputs do not pile up.
#include "tests/fuzz/FuzzTimeline.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/HeapScriptObject.h"
#include "qvdemo/script/Vm.h"

#include <cstdio>
#include <cstdlib>

using namespace qvcommon;

namespace {

// Far more words than a program of the fuzzer's size runs once through.
constexpr long long kWordLimit = 50000;

// A run stopped by the word limit while inside a macro or a loop may just be
// long ("loop" of billions). Outside every call and loop a checked program
// only moves forward, so stopping there means it was going round: report it
// as a fault, not as a slow input.
void ReportEndlessRun(const CVM& vm) {
  if (vm.m_llWords <= kWordLimit) return;
  const auto* pHeap = static_cast<const CHeapScriptObject*>(vm.GetObject(1));
  if (!pHeap->m_vCallStack.empty() || !pHeap->m_vLoopCounters.empty()) return;
  std::fprintf(stderr, "fuzz: the run did not end: %lld words, outside every call and loop\n", kWordLimit);
  std::abort();
}

}  // namespace

void RunAndReplay(const std::vector<unsigned char>& vProgram) {
  {
    CEventManager events;
    CVM vm(&events, [](const void*, int, int iCode) { return QVFailed(iCode) ? 1 : 0; });
    vm.SetWordLimit(kWordLimit);
    vm.Load(vProgram.data(), static_cast<int>(vProgram.size()));
    vm.Run();
    ReportEndlessRun(vm);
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
