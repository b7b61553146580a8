// SDL2 loaded when a window, a dialog, the clipboard or the sound output is
// first used, so that a process that links the common library but never opens
// a window (q3c, qvfont, most tests) does not pay for loading SDL and its fifty
// libraries.
#pragma once

#include <SDL.h>

// The SDL calls the window and dialog stand-ins make, each resolved from the
// library at its first use. Named as SDL names them, without the prefix.
struct SQVSdl {
#define QV_SDL_FUNCTION(name) decltype(&::SDL_##name) name;
#include "platform/sdl/QVSdlFunctions.inc"
#undef QV_SDL_FUNCTION
};

// The loaded library, or null (with the reason on standard error, said once)
// when SDL2 is not installed or lacks a function. Safe from any thread.
const SQVSdl* QVSdl();
