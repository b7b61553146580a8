// OpenGL and EGL declarations for the device's own sources (never included
// above platform/): core prototypes, no loader needed.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include "platform/d3d9/GLCalls.h"
