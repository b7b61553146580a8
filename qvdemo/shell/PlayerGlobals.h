// The script globals of the player's loop and the functions "start" and
// "quit", attached to the script type "global" in one place for the player
// and q3c, so that a script compiles and replays in q3c as in the player.
#pragma once

#include <functional>

namespace qvdemo {

// The loop's process-wide variables, "_quit", "editfile" and "framelock" to
// scripts.
extern bool g_bQuit;
extern char g_acEditFile[32];
extern int g_iFrameLock;

// Attaches to "global", once per process and in this order (the order numbers
// them in compiled programs): "_quit", "editfile", "framelock", "start",
// "quit" and "demotime", the clock at piDemoTime that the program's loop
// drives.
void AttachPlayerGlobals(int* piDemoTime);

// What "start" does in this program; without one it does nothing.
void SetStartFunction(std::function<void()> fnStart);

// The earliest time a "quit" of the running timeline is scheduled for, or
// -1: where a capture knows it ends.
int QuitAtMs();
// A new timeline: no "quit" scheduled.
void ForgetScheduledQuit();

}  // namespace qvdemo
