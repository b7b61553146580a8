// Every OpenGL and EGL call of the device goes through a table of function
// pointers that LoadGLFunctions fills when the first context is made, so a
// program that links the device but never draws (q3c, the tools) does not
// load libEGL and libOpenGL, and pays nothing for them, at start. Each gl*
// function the device uses is a macro over its table entry that also counts
// the call for the frame statistics (a macro does not expand inside itself).
// A function the device starts using goes into both lists below: the
// library is linked with --no-undefined, so one that is missing fails the
// build instead of the first call.
#pragma once

namespace qvd3d {
// OpenGL calls made by the device library since the process started.
extern unsigned g_uGLCalls;
// Opens libEGL and libOpenGL and fills the table, once per process; false
// (said on standard error) when a library or function is missing.
bool LoadGLFunctions();
}  // namespace qvd3d

// clang-format off
#define QV_GL_FUNCTIONS(X) \
  X(glActiveTexture) \
  X(glAttachShader) \
  X(glBindBuffer) \
  X(glBindFramebuffer) \
  X(glBindRenderbuffer) \
  X(glBindTexture) \
  X(glBindTextureUnit) \
  X(glBindVertexArray) \
  X(glBindVertexBuffer) \
  X(glBlendColor) \
  X(glBlendEquationSeparate) \
  X(glBlendFuncSeparate) \
  X(glBufferData) \
  X(glBufferStorage) \
  X(glBufferSubData) \
  X(glCheckFramebufferStatus) \
  X(glClear) \
  X(glClearColor) \
  X(glClearDepth) \
  X(glClearStencil) \
  X(glClipControl) \
  X(glColorMask) \
  X(glCompileShader) \
  X(glCreateBuffers) \
  X(glCreateProgram) \
  X(glCreateShader) \
  X(glCullFace) \
  X(glDeleteBuffers) \
  X(glDeleteFramebuffers) \
  X(glDeleteProgram) \
  X(glDeleteRenderbuffers) \
  X(glDeleteShader) \
  X(glDeleteTextures) \
  X(glDeleteVertexArrays) \
  X(glDepthFunc) \
  X(glDepthMask) \
  X(glDepthRange) \
  X(glDisable) \
  X(glDisableVertexAttribArray) \
  X(glDrawArrays) \
  X(glDrawElements) \
  X(glDrawElementsBaseVertex) \
  X(glEnable) \
  X(glEnableVertexAttribArray) \
  X(glFramebufferRenderbuffer) \
  X(glFramebufferTexture2D) \
  X(glGenBuffers) \
  X(glGenFramebuffers) \
  X(glGenRenderbuffers) \
  X(glGenTextures) \
  X(glGenVertexArrays) \
  X(glGetError) \
  X(glGetIntegerv) \
  X(glGetProgramInfoLog) \
  X(glGetProgramiv) \
  X(glGetShaderInfoLog) \
  X(glGetShaderiv) \
  X(glGetStringi) \
  X(glGetUniformLocation) \
  X(glLineWidth) \
  X(glLinkProgram) \
  X(glMapNamedBufferRange) \
  X(glNamedBufferData) \
  X(glNamedBufferStorage) \
  X(glNamedBufferSubData) \
  X(glPixelStorei) \
  X(glPointSize) \
  X(glPolygonMode) \
  X(glProvokingVertex) \
  X(glReadBuffer) \
  X(glReadPixels) \
  X(glRenderbufferStorage) \
  X(glScissor) \
  X(glShaderSource) \
  X(glStencilFuncSeparate) \
  X(glStencilMask) \
  X(glStencilOpSeparate) \
  X(glTexImage2D) \
  X(glTexParameteri) \
  X(glTexParameteriv) \
  X(glTexSubImage2D) \
  X(glTextureParameteri) \
  X(glUniform1f) \
  X(glUniform1i) \
  X(glUniform3i) \
  X(glUniform3fv) \
  X(glUniform4f) \
  X(glUniform4fv) \
  X(glUniformMatrix3fv) \
  X(glUniformMatrix4fv) \
  X(glUseProgram) \
  X(glVertexAttribBinding) \
  X(glVertexAttribFormat) \
  X(glVertexAttribPointer) \
  X(glViewport)

// Load in GLCalls.cpp resolves these names from libEGL.so.1, as it resolves the GL list from
// libOpenGL.so.0; both must resolve completely for LoadGLFunctions to return true.
#define QV_EGL_FUNCTIONS(X) \
  X(eglBindAPI) \
  X(eglChooseConfig) \
  X(eglCreateContext) \
  X(eglDestroyContext) \
  X(eglGetCurrentContext) \
  X(eglGetProcAddress) \
  X(eglInitialize) \
  X(eglMakeCurrent)
// clang-format on

// The table: one pointer per function, named as the function.
namespace qvd3d::glapi {
// decltype(&::name) takes the pointer type from the prototype the system headers declare at global
// scope, so an entry cannot disagree with the real signature; the leading :: stops lookup from
// finding the pointer itself, which has the same name inside glapi.
#define QV_DECLARE_GL_POINTER(name) extern decltype(&::name) name;
// These are declarations only: GLCalls.cpp defines each pointer as null and Load assigns it, so a
// wrapper that runs before LoadGLFunctions has returned true calls through a null pointer.
QV_GL_FUNCTIONS(QV_DECLARE_GL_POINTER)
QV_EGL_FUNCTIONS(QV_DECLARE_GL_POINTER)
#undef QV_DECLARE_GL_POINTER
}  // namespace qvd3d::glapi

// clang-format off
#define glActiveTexture(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glActiveTexture(__VA_ARGS__))
// The comma operator increments first and then yields the call's own value and type, so a wrapped
// call still works inside an expression, as when the GLuint of glCreateProgram or the status of
// glCheckFramebufferStatus is used.
#define glAttachShader(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glAttachShader(__VA_ARGS__))
// __VA_ARGS__ passes the argument list through as written, commas included; it also passes the
// empty list of calls such as glGetError().
#define glBindBuffer(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBindBuffer(__VA_ARGS__))
#define glBindFramebuffer(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBindFramebuffer(__VA_ARGS__))
#define glBindRenderbuffer(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBindRenderbuffer(__VA_ARGS__))
#define glBindTexture(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBindTexture(__VA_ARGS__))
// An OpenGL 4.5 call that names the unit directly; a bind made with glActiveTexture and then
// glBindTexture counts as two calls, while this counts as one.
#define glBindTextureUnit(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBindTextureUnit(__VA_ARGS__))
#define glBindVertexArray(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBindVertexArray(__VA_ARGS__))
// With glVertexAttribFormat and glVertexAttribBinding this is the OpenGL 4.3 split of vertex
// formats from buffers, so it belongs only where HasModernPath() is true; glVertexAttribPointer is
// the 3.3 form.
#define glBindVertexBuffer(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBindVertexBuffer(__VA_ARGS__))
#define glBlendColor(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBlendColor(__VA_ARGS__))
#define glBlendEquationSeparate(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBlendEquationSeparate(__VA_ARGS__))
#define glBlendFuncSeparate(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBlendFuncSeparate(__VA_ARGS__))
#define glBufferData(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBufferData(__VA_ARGS__))
// Immutable storage from OpenGL 4.4; the 3.3 path uses glBufferData instead.
#define glBufferStorage(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBufferStorage(__VA_ARGS__))
#define glBufferSubData(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glBufferSubData(__VA_ARGS__))
#define glCheckFramebufferStatus(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glCheckFramebufferStatus(__VA_ARGS__))
// Counting is per call, not per amount of work: a clear or a draw of any size adds exactly one.
#define glClear(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glClear(__VA_ARGS__))
#define glClearColor(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glClearColor(__VA_ARGS__))
#define glClearDepth(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glClearDepth(__VA_ARGS__))
#define glClearStencil(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glClearStencil(__VA_ARGS__))
// Valid only where CGLContext::HasClipControl() is true, meaning OpenGL 4.5 or GL_ARB_clip_control
// as Create decides.
#define glClipControl(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glClipControl(__VA_ARGS__))
#define glColorMask(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glColorMask(__VA_ARGS__))
#define glCompileShader(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glCompileShader(__VA_ARGS__))
// A direct-state-access OpenGL 4.5 call; glGenBuffers below is the 3.3 counterpart, and the
// glNamedBuffer* calls likewise pair with the unnamed ones.
#define glCreateBuffers(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glCreateBuffers(__VA_ARGS__))
#define glCreateProgram(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glCreateProgram(__VA_ARGS__))
#define glCreateShader(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glCreateShader(__VA_ARGS__))
#define glCullFace(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glCullFace(__VA_ARGS__))
#define glDeleteBuffers(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDeleteBuffers(__VA_ARGS__))
#define glDeleteFramebuffers(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDeleteFramebuffers(__VA_ARGS__))
#define glDeleteProgram(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDeleteProgram(__VA_ARGS__))
#define glDeleteRenderbuffers(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDeleteRenderbuffers(__VA_ARGS__))
#define glDeleteShader(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDeleteShader(__VA_ARGS__))
#define glDeleteTextures(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDeleteTextures(__VA_ARGS__))
#define glDeleteVertexArrays(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDeleteVertexArrays(__VA_ARGS__))
#define glDepthFunc(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDepthFunc(__VA_ARGS__))
#define glDepthMask(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDepthMask(__VA_ARGS__))
#define glDepthRange(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDepthRange(__VA_ARGS__))
#define glDisable(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDisable(__VA_ARGS__))
#define glDisableVertexAttribArray(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDisableVertexAttribArray(__VA_ARGS__))
#define glDrawArrays(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDrawArrays(__VA_ARGS__))
#define glDrawElements(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDrawElements(__VA_ARGS__))
#define glDrawElementsBaseVertex(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glDrawElementsBaseVertex(__VA_ARGS__))
#define glEnable(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glEnable(__VA_ARGS__))
#define glEnableVertexAttribArray(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glEnableVertexAttribArray(__VA_ARGS__))
#define glFramebufferRenderbuffer(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glFramebufferRenderbuffer(__VA_ARGS__))
#define glFramebufferTexture2D(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glFramebufferTexture2D(__VA_ARGS__))
#define glGenBuffers(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGenBuffers(__VA_ARGS__))
#define glGenFramebuffers(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGenFramebuffers(__VA_ARGS__))
#define glGenRenderbuffers(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGenRenderbuffers(__VA_ARGS__))
#define glGenTextures(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGenTextures(__VA_ARGS__))
#define glGenVertexArrays(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGenVertexArrays(__VA_ARGS__))
// Error checks are counted like any other call, so each check raises the frame figure by one.
#define glGetError(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetError(__VA_ARGS__))
#define glGetIntegerv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetIntegerv(__VA_ARGS__))
#define glGetProgramInfoLog(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetProgramInfoLog(__VA_ARGS__))
#define glGetProgramiv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetProgramiv(__VA_ARGS__))
#define glGetShaderInfoLog(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetShaderInfoLog(__VA_ARGS__))
#define glGetShaderiv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetShaderiv(__VA_ARGS__))
// HasExtension in GLContext.cpp makes one counted call here per extension the driver lists, plus
// one glGetIntegerv for the count.
#define glGetStringi(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetStringi(__VA_ARGS__))
// Every uniform location looked up while a program is being built adds one to the count.
#define glGetUniformLocation(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glGetUniformLocation(__VA_ARGS__))
#define glLineWidth(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glLineWidth(__VA_ARGS__))
#define glLinkProgram(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glLinkProgram(__VA_ARGS__))
// The map is one counted call; writes made through the returned pointer are not calls and are not
// counted.
#define glMapNamedBufferRange(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glMapNamedBufferRange(__VA_ARGS__))
#define glNamedBufferData(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glNamedBufferData(__VA_ARGS__))
#define glNamedBufferStorage(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glNamedBufferStorage(__VA_ARGS__))
#define glNamedBufferSubData(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glNamedBufferSubData(__VA_ARGS__))
#define glPixelStorei(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glPixelStorei(__VA_ARGS__))
#define glPointSize(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glPointSize(__VA_ARGS__))
#define glPolygonMode(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glPolygonMode(__VA_ARGS__))
#define glProvokingVertex(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glProvokingVertex(__VA_ARGS__))
#define glReadBuffer(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glReadBuffer(__VA_ARGS__))
// One call however many pixels are read.
#define glReadPixels(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glReadPixels(__VA_ARGS__))
#define glRenderbufferStorage(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glRenderbufferStorage(__VA_ARGS__))
#define glScissor(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glScissor(__VA_ARGS__))
#define glShaderSource(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glShaderSource(__VA_ARGS__))
#define glStencilFuncSeparate(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glStencilFuncSeparate(__VA_ARGS__))
#define glStencilMask(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glStencilMask(__VA_ARGS__))
#define glStencilOpSeparate(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glStencilOpSeparate(__VA_ARGS__))
#define glTexImage2D(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glTexImage2D(__VA_ARGS__))
#define glTexParameteri(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glTexParameteri(__VA_ARGS__))
#define glTexParameteriv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glTexParameteriv(__VA_ARGS__))
#define glTexSubImage2D(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glTexSubImage2D(__VA_ARGS__))
#define glTextureParameteri(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glTextureParameteri(__VA_ARGS__))
// The uniform setters count per call, not per value, so an array sent with a count of 8 through
// glUniform4fv adds one.
#define glUniform1f(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniform1f(__VA_ARGS__))
#define glUniform1i(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniform1i(__VA_ARGS__))
#define glUniform3fv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniform3fv(__VA_ARGS__))
#define glUniform3i(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniform3i(__VA_ARGS__))
#define glUniform4f(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniform4f(__VA_ARGS__))
#define glUniform4fv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniform4fv(__VA_ARGS__))
#define glUniformMatrix3fv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniformMatrix3fv(__VA_ARGS__))
#define glUniformMatrix4fv(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUniformMatrix4fv(__VA_ARGS__))
#define glUseProgram(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glUseProgram(__VA_ARGS__))
#define glVertexAttribBinding(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glVertexAttribBinding(__VA_ARGS__))
#define glVertexAttribFormat(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glVertexAttribFormat(__VA_ARGS__))
#define glVertexAttribPointer(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glVertexAttribPointer(__VA_ARGS__))
// Because g_uGLCalls is unsigned, it wraps to 0 after UINT_MAX calls instead of overflowing.
#define glViewport(...) (++::qvd3d::g_uGLCalls, ::qvd3d::glapi::glViewport(__VA_ARGS__))
// The EGL wrappers only redirect to the table and leave g_uGLCalls alone, so creating and
// switching contexts does not show in the GL call count.
#define eglBindAPI(...) ::qvd3d::glapi::eglBindAPI(__VA_ARGS__)
#define eglChooseConfig(...) ::qvd3d::glapi::eglChooseConfig(__VA_ARGS__)
#define eglCreateContext(...) ::qvd3d::glapi::eglCreateContext(__VA_ARGS__)
#define eglDestroyContext(...) ::qvd3d::glapi::eglDestroyContext(__VA_ARGS__)
#define eglGetCurrentContext(...) ::qvd3d::glapi::eglGetCurrentContext(__VA_ARGS__)
// Functions reached through this, such as eglGetPlatformDisplayEXT in GLContext.cpp, are called
// through the pointer it returns, outside both the table and the count.
#define eglGetProcAddress(...) ::qvd3d::glapi::eglGetProcAddress(__VA_ARGS__)
#define eglInitialize(...) ::qvd3d::glapi::eglInitialize(__VA_ARGS__)
// The early returns in CGLContext::MakeCurrent skip this call, and the saving does not show in
// g_uGLCalls either way.
#define eglMakeCurrent(...) ::qvd3d::glapi::eglMakeCurrent(__VA_ARGS__)
// clang-format on
