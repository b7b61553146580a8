// How the device stand-in reaches the window it presents into: the SDL window
// behind a window handle and the OpenGL context that belongs to it.
#pragma once

#include "platform/win32types/windef.h"

// The SDL_Window* behind the handle, or null for a window without pixels
// (headless) or a handle that is not a window.
void* QVWindowSDLWindow(HWND hWnd);

// The window's OpenGL core context (an SDL_GLContext), created at the first
// call and made current; null where the window has no pixels or no context
// can be made. The context lives until the window is destroyed.
void* QVWindowGLContext(HWND hWnd);

// Makes the window's context current again; false without one.
bool QVWindowMakeCurrent(HWND hWnd);

// Shows what was drawn into the window's default framebuffer.
void QVWindowSwap(HWND hWnd);

// Size of the window's drawable in pixels; false without pixels.
bool QVWindowDrawableSize(HWND hWnd, int* width, int* height);

// Full screen on the window's display (desktop resolution) or back to a window.
bool QVWindowSetFullscreen(HWND hWnd, bool fullScreen);

// The size of the desktop of the display the window is on; false for a
// window without pixels.
bool QVWindowDisplaySize(HWND hWnd, int* width, int* height);
