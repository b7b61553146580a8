// The note of an interrupting signal and its handlers.
#include "qvcommon/Interrupt.h"

#include <csignal>
#include <cstdio>

namespace qvcommon {

namespace {

volatile std::sig_atomic_t s_iSignal = 0;

void OnSignal(int iSignal) { s_iSignal = iSignal; }

}  // namespace

void QVCatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // The first signal asks for an orderly end; should that hang, the next one
  // finds the default action again.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

int QVInterruptSignal() { return s_iSignal; }

const char* QVInterruptName() {
  static char acName[32];
  switch (s_iSignal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      std::snprintf(acName, sizeof(acName), "signal %d", static_cast<int>(s_iSignal));
      return acName;
  }
}

void QVResetInterrupt() { s_iSignal = 0; }

void QVRaiseInterrupt(int iSignal) { s_iSignal = iSignal; }

}  // namespace qvcommon
