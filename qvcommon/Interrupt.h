// SIGINT and SIGTERM end the player at any moment, loading included: the
// handler only notes the signal, and the machine's run and the frame loop
// look at the note and take everything down in order.
#pragma once

namespace qvcommon {

// Installs the handlers for SIGINT and SIGTERM. A second such signal, while
// the first is being handled, ends the process at once. A write beyond the
// file-size limit fails with an error instead of ending the process (SIGXFSZ
// is ignored), so that a capture can finish the files it wrote.
void QVCatchInterrupts();
// The signal that asked the process to end, or 0.
int QVInterruptSignal();
// "SIGINT", "SIGTERM" or "signal N".
const char* QVInterruptName();
// Forgets a noted signal (tests that send one to themselves).
void QVResetInterrupt();
// Notes a signal as the handler does.
void QVRaiseInterrupt(int iSignal);

}  // namespace qvcommon
