// "global"'s variables and functions of the player: "quit" ends the loop at
// once, or from the timeline at the time the script gives it.
#include "qvdemo/shell/PlayerGlobals.h"

#include "qvcommon/qvts.h"
#include "qvdemo/script/ScriptObject.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"

#include <utility>

namespace qvdemo {

bool g_bQuit = false;
char g_acEditFile[32] = "datascript.q3";
int g_iFrameLock = -1;

namespace {

int s_iQuitAtMs = -1;
std::function<void()> s_fnStart;

// "quit" scheduled for a later time raises the flag from the timeline.
class CQuitEvent : public qvcommon::CClass {
 public:
  int Raise(void*) {
    g_bQuit = true;
    return 0;
  }
};
CQuitEvent g_QuitEvent;

void FuncStart(CScriptObject*) {
  if (s_fnStart) s_fnStart();
}

void FuncQuit(CScriptObject* pObject) {
  CVM* pVM = pObject ? pObject->GetVM() : nullptr;
  if (!pVM || pVM->GetTimeOffset() < 0) {
    g_bQuit = true;
    return;
  }
  if (s_iQuitAtMs < 0 || pVM->GetTimeOffset() < s_iQuitAtMs) s_iQuitAtMs = pVM->GetTimeOffset();
  pVM->GetEventManager()->EventOnce(pObject->m_ucLayer, &g_QuitEvent,
                                    static_cast<qvcommon::QVEventFunction>(&CQuitEvent::Raise),
                                    static_cast<unsigned long>(pVM->GetTimeOffset()), nullptr);
}

}  // namespace

void AttachPlayerGlobals(int* piDemoTime) {
  // The registry keeps attachments for the whole process.
  static bool s_bAttached = false;
  if (s_bAttached) return;
  s_bAttached = true;
  AttachDataMember("global", &g_bQuit, Q3_BOOL, "_quit");
  AttachDataMember("global", g_acEditFile, Q3_ARG, "editfile", sizeof(g_acEditFile));
  AttachDataMember("global", &g_iFrameLock, Q3_INT, "framelock");
  AttachFunction("global", FuncStart, "start");
  AttachFunction("global", FuncQuit, "quit");
  AttachDataMember("global", piDemoTime, Q3_INT, "demotime");
}

void SetStartFunction(std::function<void()> fnStart) { s_fnStart = std::move(fnStart); }

int QuitAtMs() { return s_iQuitAtMs; }

void ForgetScheduledQuit() { s_iQuitAtMs = -1; }

}  // namespace qvdemo
