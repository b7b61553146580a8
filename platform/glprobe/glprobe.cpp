// One cleared frame in an SDL2 window with a GL context.
#include "platform/glprobe/glprobe.h"

#include <GL/gl.h>
#include <SDL.h>
#include <ctime>

// Writes *pPresentedNs only on success. A failure returns 1 and leaves it untouched.
int QVProbeFirstFrame(long long* pPresentedNs) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // Set before the window is made, because they apply to the context created from it.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_Window* pWindow = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext context = pWindow ? SDL_GL_CreateContext(pWindow) : nullptr;
  int result = 1;
  if (context) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(pWindow);
    // Waits for the GL work to end so the timestamp follows the present.
    glFinish();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *pPresentedNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    result = 0;
    SDL_GL_DeleteContext(context);
  }
  if (pWindow) SDL_DestroyWindow(pWindow);
  SDL_Quit();
  return result;
}
