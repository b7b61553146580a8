// The benchmarks' raw OpenGL baseline.
#include "platform/glbench/RawGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstddef>
#include <vector>

namespace {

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

const char* kVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 a_pos;\n"
    "layout(location = 1) in vec4 a_color;\n"
    "layout(location = 2) in vec2 a_uv;\n"
    "out vec4 v_color; out vec2 v_uv;\n"
    "void main() { v_color = a_color; v_uv = a_uv; gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
// Modulate texture and colour, or take the texture's colour alone.
const char* kFragments[2] = {
    "#version 330 core\n"
    "in vec4 v_color; in vec2 v_uv; uniform sampler2D u_tex; out vec4 o_color;\n"
    "void main() { o_color = texture(u_tex, v_uv) * v_color; }\n",
    "#version 330 core\n"
    "in vec4 v_color; in vec2 v_uv; uniform sampler2D u_tex; out vec4 o_color;\n"
    "void main() { vec4 t = texture(u_tex, v_uv); o_color = vec4(t.rgb, t.a * v_color.a); }\n"};

unsigned Link(const char* pFragment) {
  GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &kVertex, nullptr);
  glShaderSource(fs, 1, &pFragment, nullptr);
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

struct Vertex {
  float x, y;
  unsigned color;
  float u, v;
};

void PushQuad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, unsigned color) {
  Vertex q[6] = {{x0, y0, color, 0, 0}, {x1, y0, color, 1, 0}, {x0, y1, color, 0, 1},
                 {x1, y0, color, 1, 0}, {x1, y1, color, 1, 1}, {x0, y1, color, 0, 1}};
  out.insert(out.end(), q, q + 6);
}

unsigned MakeBuffer(const std::vector<Vertex>& vertices) {
  GLuint b = 0;
  glGenBuffers(1, &b);
  glBindBuffer(GL_ARRAY_BUFFER, b);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  return b;
}

void BindLayout(unsigned buffer) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)0);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (const void*)8);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)12);
}

}  // namespace

CRawGL::~CRawGL() {
  if (!m_pContext) return;
  MakeCurrent();
  glDeleteTextures(2, m_textures);
  glDeleteTextures(1, &m_uColor);
  glDeleteFramebuffers(1, &m_uFramebuffer);
  glDeleteBuffers(1, &m_uQuadBuffer);
  glDeleteBuffers(1, &m_uScreenBuffer);
  glDeleteVertexArrays(1, &m_uVertexArray);
  glDeleteProgram(m_programs[0]);
  glDeleteProgram(m_programs[1]);
  eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Display(), (EGLContext)m_pContext);
}

void CRawGL::MakeCurrent() {
  if (eglGetCurrentContext() != (EGLContext)m_pContext)
    eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)m_pContext);
}

bool CRawGL::Create(int width, int height) {
  EGLDisplay d = Display();
  if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return false;
  const EGLint attribs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (c == EGL_NO_CONTEXT) return false;
  m_pContext = c;
  m_iWidth = width, m_iHeight = height;
  MakeCurrent();
  glGenTextures(1, &m_uColor);
  glBindTexture(GL_TEXTURE_2D, m_uColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &m_uFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uColor, 0);
  glViewport(0, 0, width, height);
  std::vector<unsigned> texels(64 * 64);
  for (int t = 0; t < 2; ++t) {
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = t ? 0x80FF8040u : 0xFF40C0FFu ^ (unsigned)i;
    glGenTextures(1, &m_textures[t]);
    glBindTexture(GL_TEXTURE_2D, m_textures[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  for (int i = 0; i < 2; ++i) m_programs[i] = Link(kFragments[i]);
  glUseProgram(m_programs[0]);
  glGenVertexArrays(1, &m_uVertexArray);
  glBindVertexArray(m_uVertexArray);
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  std::vector<Vertex> quads;
  for (int i = 0; i < 2000; ++i) {
    float x = -1.0f + (float)(i % 80) * 0.025f, y = -1.0f + (float)(i / 80) * 0.05f;
    PushQuad(quads, x, y, x + 16.0f / (float)width, y + 16.0f / (float)height, 0xFFFFFFFF);
  }
  m_uQuadBuffer = MakeBuffer(quads);
  std::vector<Vertex> screen;
  PushQuad(screen, -1, -1, 1, 1, 0x40FFFFFF);
  m_uScreenBuffer = MakeBuffer(screen);
  return glGetError() == GL_NO_ERROR;
}

void CRawGL::DrawSmallQuads(int count) {
  MakeCurrent();
  glClear(GL_COLOR_BUFFER_BIT);
  BindLayout(m_uQuadBuffer);
  glEnable(GL_BLEND);
  for (int i = 0; i < count; ++i) {
    glBindTexture(GL_TEXTURE_2D, m_textures[i & 1]);
    glUseProgram(m_programs[i & 1]);
    glBlendFunc((i & 1) ? GL_SRC_ALPHA : GL_ONE, (i & 1) ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO);
    glDrawArrays(GL_TRIANGLES, (i % 2000) * 6, 6);
  }
}

void CRawGL::DrawFullScreenQuads(int count) {
  MakeCurrent();
  glClear(GL_COLOR_BUFFER_BIT);
  BindLayout(m_uScreenBuffer);
  glUseProgram(m_programs[0]);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, m_textures[0]);
  for (int i = 0; i < count; ++i) glDrawArrays(GL_TRIANGLES, 0, 6);
}

void CRawGL::Finish() {
  MakeCurrent();
  glFinish();
}

void QVGLFinishCurrent() { glFinish(); }
