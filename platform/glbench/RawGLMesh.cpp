// The lit mesh baseline: per-vertex lighting of one directional light, as the
// fixed-function pipeline computes it, in a shader written for it alone.
#include "platform/glbench/RawGLMesh.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstddef>
#include <vector>

namespace {

// Makes the surfaceless EGL display once, on the first call, and keeps it for the process. It is
// EGL_NO_DISPLAY when the platform-display extension is absent or eglInitialize fails. That result
// is cached too and never retried, so Create and the destructor always see the same handle.
EGLDisplay Display() {
  static EGLDisplay s_display = [] {
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    EGLDisplay d = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                      : EGL_NO_DISPLAY;
    if (d != EGL_NO_DISPLAY && !eglInitialize(d, nullptr, nullptr)) d = EGL_NO_DISPLAY;
    return d;
  }();
  return s_display;
}

// Lighting is done in camera space. Example: with matAmbient and lightAmbient rgb 0.2 and 1,
// matDiffuse and lightDiffuse rgb 1, a normal pointing against u_lightDirection gives nl 1 and c
// 1.2, clamped to 1.0. A normal at a right angle gives nl 0 and c 0.2. Alpha comes from the
// material's diffuse colour alone.
const char* kVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec3 a_pos;\n"
    "layout(location = 1) in vec3 a_normal;\n"
    "uniform mat4 u_worldView, u_projection;\n"
    "uniform mat3 u_normalMatrix;\n"
    "uniform vec3 u_lightDirection;\n"
    "uniform vec4 u_lightDiffuse, u_lightAmbient, u_matDiffuse, u_matAmbient;\n"
    "out vec4 v_color;\n"
    "void main() {\n"
    "  vec3 P = (u_worldView * vec4(a_pos, 1.0)).xyz;\n"
    "  gl_Position = u_projection * vec4(P, 1.0);\n"
    "  vec3 N = u_normalMatrix * a_normal;\n"
    "  float nl = max(dot(N, -u_lightDirection), 0.0);\n"
    "  vec3 c = u_matAmbient.rgb * u_lightAmbient.rgb + u_matDiffuse.rgb * u_lightDiffuse.rgb * nl;\n"
    "  v_color = vec4(clamp(c, 0.0, 1.0), u_matDiffuse.a);\n"
    "}\n";
const char* kFragment =
    "#version 330 core\n"
    "in vec4 v_color; out vec4 o_color;\n"
    "void main() { o_color = v_color; }\n";

// The shaders are deleted right after linking, but GL keeps them while they are attached, so they
// are freed with the program in the destructor.
unsigned Link() {
  GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &kVertex, nullptr);
  glShaderSource(fs, 1, &kFragment, nullptr);
  glCompileShader(vs);
  glCompileShader(fs);
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return program;
}

}  // namespace

// Only a Create that got as far as a context leaves anything to free. The context is made current
// first because GL deletions act on the current context. Names still 0 from a Create that stopped
// early are ignored by the glDelete calls.
CRawGLMesh::~CRawGLMesh() {
  if (!m_pContext) return;
  MakeCurrent();
  glDeleteTextures(1, &m_uColor);
  glDeleteRenderbuffers(1, &m_uDepth);
  glDeleteFramebuffers(1, &m_uFramebuffer);
  glDeleteBuffers(1, &m_uVertices);
  glDeleteBuffers(1, &m_uIndices);
  glDeleteVertexArrays(1, &m_uVertexArray);
  glDeleteProgram(m_uProgram);
  eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Display(), (EGLContext)m_pContext);
}

// Skips the EGL call when this context is already current. Every public method calls this first,
// so several instances can take turns on one thread.
void CRawGLMesh::MakeCurrent() {
  if (eglGetCurrentContext() != (EGLContext)m_pContext)
    eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)m_pContext);
}

bool CRawGLMesh::Create(int width, int height, const void* vertices, unsigned vertexCount, const unsigned* indices,
                        unsigned indexCount) {
  EGLDisplay d = Display();
  // Binds desktop OpenGL for this thread. Returning here leaves m_pContext null, so the destructor
  // does nothing.
  if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return false;
  const EGLint attribs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // No config is needed because there is no surface: all drawing goes into the framebuffer built
  // below.
  EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (c == EGL_NO_CONTEXT) return false;
  // Stored before any GL call so that the destructor frees whatever the following steps create.
  m_pContext = c;
  m_iWidth = width, m_iHeight = height;
  MakeCurrent();
  glGenTextures(1, &m_uColor);
  glBindTexture(GL_TEXTURE_2D, m_uColor);
  // Allocates the colour storage without filling it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &m_uDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, m_uDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &m_uFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepth);
  glViewport(0, 0, width, height);
  m_uProgram = Link();
  glUseProgram(m_uProgram);
  glGenVertexArrays(1, &m_uVertexArray);
  glBindVertexArray(m_uVertexArray);
  glGenBuffers(1, &m_uVertices);
  glBindBuffer(GL_ARRAY_BUFFER, m_uVertices);
  // Uses a 44-byte stride; for example, 1000 vertices upload 44000 bytes. Only bytes 0..11 (a_pos)
  // and 12..23 (a_normal) are read; the rest are uploaded but unused.
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertexCount * 44, vertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 44, (const void*)0);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 44, (const void*)12);
  glGenBuffers(1, &m_uIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)indexCount * 4, indices, GL_STATIC_DRAW);
  m_uIndexCount = indexCount;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The device turns the picture upside down into Direct3D's y-down screen;
  // without that turn its front faces are clockwise here.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glClearColor(0, 0, 0, 1);
  // True only if none of the calls above recorded a GL error.
  return glGetError() == GL_NO_ERROR;
}

void CRawGLMesh::SetTransforms(const float* worldView, const float* projection) {
  MakeCurrent();
  // Row-vector matrices read by GL column by column: the same product.
  glUniformMatrix4fv(glGetUniformLocation(m_uProgram, "u_worldView"), 1, GL_FALSE, worldView);
  glUniformMatrix4fv(glGetUniformLocation(m_uProgram, "u_projection"), 1, GL_FALSE, projection);
  // The upper-left 3x3 of the same column-read layout, so the normals are turned like the
  // positions.
  const float normal[9] = {worldView[0], worldView[1], worldView[2], worldView[4], worldView[5],
                           worldView[6], worldView[8], worldView[9], worldView[10]};
  glUniformMatrix3fv(glGetUniformLocation(m_uProgram, "u_normalMatrix"), 1, GL_FALSE, normal);
}

void CRawGLMesh::SetLighting(const float* lightDirection, const float* lightDiffuse, const float* lightAmbient,
                             const float* materialDiffuse, const float* materialAmbient) {
  MakeCurrent();
  glUniform3fv(glGetUniformLocation(m_uProgram, "u_lightDirection"), 1, lightDirection);
  glUniform4fv(glGetUniformLocation(m_uProgram, "u_lightDiffuse"), 1, lightDiffuse);
  glUniform4fv(glGetUniformLocation(m_uProgram, "u_lightAmbient"), 1, lightAmbient);
  glUniform4fv(glGetUniformLocation(m_uProgram, "u_matDiffuse"), 1, materialDiffuse);
  glUniform4fv(glGetUniformLocation(m_uProgram, "u_matAmbient"), 1, materialAmbient);
}

void CRawGLMesh::DrawFrame() {
  MakeCurrent();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Uses the program and vertex array still bound from Create.
  glDrawElements(GL_TRIANGLES, (GLsizei)m_uIndexCount, GL_UNSIGNED_INT, nullptr);
}

void CRawGLMesh::Finish() {
  MakeCurrent();
  // Blocks until every queued GL command has finished.
  glFinish();
}

unsigned CRawGLMesh::CountLitPixels() {
  MakeCurrent();
  // One unsigned per RGBA pixel. On a little-endian machine, masking with 0xFFFFFF keeps red,
  // green and blue and drops alpha, which the clear sets to 255 everywhere. Example: 640 x 480
  // gives 307200 entries.
  std::vector<unsigned> pixels((std::size_t)m_iWidth * m_iHeight);
  glReadPixels(0, 0, m_iWidth, m_iHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  unsigned lit = 0;
  for (unsigned p : pixels) lit += (p & 0xFFFFFF) != 0;
  return lit;
}
