// The demo clock as the drawing objects read it: one process-wide int of
// milliseconds, written by the frame loop every frame (the music's playing
// position) and attached to the script's "global" object as "demotime".
#pragma once

extern int g_iDemoTime;
