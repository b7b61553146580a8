// The benchmarks' raw OpenGL baseline.
#include "platform/glbench/RawGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace {

// Returns the surfaceless Mesa platform display, looked up and initialised once on first use and
// then cached. It is EGL_NO_DISPLAY when the extension entry point is absent or initialisation
// fails, and that result is cached too, so no later call retries.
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

// Positions arrive already in clip space, so no matrix is applied. The colour at location 1 comes
// from packed bytes normalised to 0..1.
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

// The scene-like frame's program: one directional light, material diffuse
// and ambient colours; normals turn with the world matrix (no scaling).
const char* kMeshVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec3 a_pos;\n"
    "layout(location = 1) in vec3 a_normal;\n"
    "uniform mat4 u_world, u_projection; uniform vec4 u_diffuse, u_ambient; uniform vec3 u_light;\n"
    "out vec4 v_color;\n"
    "void main() {\n"
    "  gl_Position = u_projection * (u_world * vec4(a_pos, 1.0));\n"
    "  vec3 n = normalize(mat3(u_world) * a_normal);\n"
    "  v_color = vec4(u_ambient.rgb + u_diffuse.rgb * max(dot(n, -u_light), 0.0), u_diffuse.a);\n"
    "}\n";
const char* kMeshFragment =
    "#version 330 core\n"
    "in vec4 v_color; out vec4 o_color;\n"
    "void main() { o_color = v_color; }\n";

// Compiles both stages and links them into one program. The shader objects are only flagged for
// deletion once linked, because they stay attached until the program itself is deleted.
unsigned Link(const char* pFragment, const char* pVertex = kVertex) {
  GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(vs, 1, &pVertex, nullptr);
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

// Each vertex is 20 bytes: position at byte 0, packed colour at byte 8 and texture coordinates at
// byte 12, the offsets that BindLayout uses.
struct Vertex {
  float x, y;
  unsigned color;
  float u, v;
};

// Appends the rectangle as two triangles, six unindexed vertices, with texture coordinates running
// from 0 at (x0, y0) to 1 at (x1, y1).
void PushQuad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, unsigned color) {
  Vertex q[6] = {{x0, y0, color, 0, 0}, {x1, y0, color, 1, 0}, {x0, y1, color, 0, 1},
                 {x1, y0, color, 1, 0}, {x1, y1, color, 1, 1}, {x0, y1, color, 0, 1}};
  out.insert(out.end(), q, q + 6);
}

// Creates a static vertex buffer holding the data and leaves it bound to GL_ARRAY_BUFFER.
unsigned MakeBuffer(const std::vector<Vertex>& vertices) {
  GLuint b = 0;
  glGenBuffers(1, &b);
  glBindBuffer(GL_ARRAY_BUFFER, b);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  return b;
}

// Points attributes 0..2 of whichever vertex array is bound at this buffer; Create enabled those
// arrays once. A size of GL_BGRA with normalised unsigned bytes reads the bytes as blue, green,
// red, alpha, so on a little-endian machine 0x40FFFFFF is white at alpha 64/255, about 0.25.
void BindLayout(unsigned buffer) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)0);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (const void*)8);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)12);
}

}  // namespace

void QVBenchSteadyDriver() {
  // With rasterizer threads the drawing thread's CPU time misses the
  // rasterization, and on a shared two-core machine the threads' hand-overs
  // add their own noise. An LP_NUM_THREADS given by the caller stays.
  setenv("LP_NUM_THREADS", "0", 0);
  // The rasterizer copies its fragment state into 64 KB blocks of scene
  // memory at every state change and frees them after each frame; glibc then
  // trims the heap, and the next frame takes a page fault for every 4 KB
  // again. That kernel work was most of a small-draw frame and swung with
  // the machine's load, so the memory is kept.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // Makes the heap grow by an extra 64 MiB whenever it must grow, so a frame's allocations rarely
  // need to extend it.
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
}

// Unit length, in the ratio 1 : -2 : 3. The mesh shader lights a surface by its normal's dot
// product with the negated direction.
const float kBenchLightDirection[3] = {0.26726124f, -0.53452248f, 0.80178373f};
// The global ambient: each mesh's ambient colour is its diffuse colour scaled by this, so mesh 0's
// 0.3 grey gets 0.0375.
const float kBenchAmbient[4] = {0.125f, 0.125f, 0.125f, 1.0f};

// Builds an 11 x 6 grid of 66 vertices spanning -0.5..0.5 in x and y, and 10 x 5 quads of two
// triangles each, 300 indices. Every index fits an unsigned short, and z rises and falls by at
// most 0.1.
void QVBenchMeshGrid(std::vector<QVBenchMeshVertex>* pVertices, std::vector<unsigned short>* pIndices) {
  constexpr int kColumns = 10, kRows = 5;
  pVertices->clear();
  pIndices->clear();
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      float x = (float)c / kColumns - 0.5f, y = (float)r / kRows - 0.5f;
      float z = 0.1f * std::sin(x * 9.0f) * std::cos(y * 6.0f);
      // dx and dy are the partial derivatives of z in x and y. (dx, dy, -1) is perpendicular to
      // both surface tangents (1, 0, dx) and (0, 1, dy), and normalised it is a normal facing
      // negative z, toward the camera.
      float dx = 0.9f * std::cos(x * 9.0f) * std::cos(y * 6.0f), dy = -0.6f * std::sin(x * 9.0f) * std::sin(y * 6.0f);
      float len = std::sqrt(dx * dx + dy * dy + 1.0f);
      pVertices->push_back({x, y, z, dx / len, dy / len, -1.0f / len});
    }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      // The quad at row r, column c starts at vertex r*11 + c, and the next row is 11 vertices on.
      // The first quad's triangles are 0, 11, 1 and 1, 11, 12.
      auto i = (unsigned short)(r * (kColumns + 1) + c);
      unsigned short quad[6] = {i,
                                (unsigned short)(i + kColumns + 1),
                                (unsigned short)(i + 1),
                                (unsigned short)(i + 1),
                                (unsigned short)(i + kColumns + 1),
                                (unsigned short)(i + kColumns + 2)};
      pIndices->insert(pIndices->end(), quad, quad + 6);
    }
}

// Rows 0..2 hold the rotation and row 3 the translation. Row-major for row vectors is the same
// memory as column-major for column vectors, so GL takes it untransposed for the shader's u_world
// * position. Mesh 41, at column 1 and row 1, is placed at (1 - 19.5) * 1.15 = -21.275, (1 - 12) *
// 1.3 = -14.3, z 30.
void QVBenchMeshWorld(int i, float* m) {
  float a = (float)i * 0.37f, b = (float)i * 0.21f;
  float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  // Rotation about x by b, then about y by a, then the place in a 40 x 25 grid.
  float rows[16] = {ca,
                    0,
                    -sa,
                    0,
                    sb * sa,
                    cb,
                    sb * ca,
                    0,
                    cb * sa,
                    -sb,
                    cb * ca,
                    0,
                    ((float)(i % 40) - 19.5f) * 1.15f,
                    ((float)(i / 40) - 12.0f) * 1.3f,
                    30.0f,
                    1};
  for (int k = 0; k < 16; ++k) m[k] = rows[k];
}

void QVBenchMeshDiffuse(int i, float* pRGBA) {
  pRGBA[0] = 0.3f + 0.7f * (float)(i % 7) / 6.0f;
  pRGBA[1] = 0.3f + 0.7f * (float)(i % 5) / 4.0f;
  pRGBA[2] = 0.3f + 0.7f * (float)(i % 3) / 2.0f;
  pRGBA[3] = 1.0f;
}

void QVBenchProjection(float* m) {
  // 0.5235988 radians is 30 degrees, half the 60-degree vertical field: ys = 1/tan 30°, about
  // 1.732, and xs = ys * 0.75 for a 4:3 aspect. After the divide by w = z, depth maps z 1 to 0 and
  // z 100 to 1; the meshes at z 30 land at about 0.976.
  float ys = 1.0f / std::tan(0.5235988f), xs = ys * 0.75f, zn = 1.0f, zf = 100.0f;
  float rows[16] = {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
  for (int k = 0; k < 16; ++k) m[k] = rows[k];
}

// Does nothing if Create never got a context. The context is made current first because GL deletes
// act on the current context, and GL ignores names that are still 0. Only then is the context
// unbound and destroyed.
CRawGL::~CRawGL() {
  if (!m_pContext) return;
  MakeCurrent();
  glDeleteTextures(2, m_textures);
  glDeleteTextures(1, &m_uColor);
  glDeleteRenderbuffers(1, &m_uDepth);
  glDeleteFramebuffers(1, &m_uFramebuffer);
  glDeleteVertexArrays((GLsizei)m_meshArrays.size(), m_meshArrays.data());
  glDeleteBuffers((GLsizei)m_meshBuffers.size(), m_meshBuffers.data());
  glDeleteProgram(m_uMeshProgram);
  glDeleteBuffers(1, &m_uQuadBuffer);
  glDeleteBuffers(1, &m_uScreenBuffer);
  glDeleteVertexArrays(1, &m_uVertexArray);
  glDeleteProgram(m_programs[0]);
  glDeleteProgram(m_programs[1]);
  eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Display(), (EGLContext)m_pContext);
}

// Another context, such as the device's, may be current between calls. eglMakeCurrent runs only
// when switching back, so repeated calls on the same context cost just the query.
void CRawGL::MakeCurrent() {
  if (eglGetCurrentContext() != (EGLContext)m_pContext)
    eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)m_pContext);
}

// EGL_NO_CONFIG_KHR makes a context without any surface, so all drawing goes to the framebuffer
// built here, which stays bound for every later draw. If Create fails before the context exists,
// m_pContext stays null and the destructor does nothing.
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
  glGenRenderbuffers(1, &m_uDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, m_uDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepth);
  glViewport(0, 0, width, height);
  std::vector<unsigned> texels(64 * 64);
  for (int t = 0; t < 2; ++t) {
    // Texture 0 is opaque, with the texel index XORed into its low bytes to give a varying
    // pattern; texture 1 is one colour at alpha 0x80, about half. The ^ binds tighter than ?:, so
    // the XOR applies only to texture 0.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = t ? 0x80FF8040u : 0xFF40C0FFu ^ (unsigned)i;
    glGenTextures(1, &m_textures[t]);
    glBindTexture(GL_TEXTURE_2D, m_textures[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  // Program 0 multiplies the texture by the vertex colour; program 1 keeps the texture's colour
  // and scales only its alpha.
  for (int i = 0; i < 2; ++i) m_programs[i] = Link(kFragments[i]);
  glUseProgram(m_programs[0]);
  glGenVertexArrays(1, &m_uVertexArray);
  glBindVertexArray(m_uVertexArray);
  // Enabled once, on the shared vertex array. BindLayout only repoints these arrays, so this array
  // must be bound before any quad draw.
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  std::vector<Vertex> quads;
  for (int i = 0; i < 2000; ++i) {
    // 80 quads per row, 0.025 clip units apart, in 25 rows 0.05 apart. Clip space spans 2 units
    // across width pixels, so 16/width units is 8 pixels; at width 640 the 0.025 step is also 8
    // pixels, so a row's quads touch.
    float x = -1.0f + (float)(i % 80) * 0.025f, y = -1.0f + (float)(i / 80) * 0.05f;
    PushQuad(quads, x, y, x + 16.0f / (float)width, y + 16.0f / (float)height, 0xFFFFFFFF);
  }
  m_uQuadBuffer = MakeBuffer(quads);
  std::vector<Vertex> screen;
  PushQuad(screen, -1, -1, 1, 1, 0x40FFFFFF);
  m_uScreenBuffer = MakeBuffer(screen);
  // Succeeds only if the mesh setup succeeds and no GL error is pending after all of the setup.
  return CreateMeshes() && glGetError() == GL_NO_ERROR;
}

// A uniform location is -1 for any name the linked program lacks, and GL ignores uploads to
// location -1.
bool CRawGL::CreateMeshes() {
  m_uMeshProgram = Link(kMeshFragment, kMeshVertex);
  m_iWorld = glGetUniformLocation(m_uMeshProgram, "u_world");
  m_iProjection = glGetUniformLocation(m_uMeshProgram, "u_projection");
  m_iDiffuse = glGetUniformLocation(m_uMeshProgram, "u_diffuse");
  m_iAmbient = glGetUniformLocation(m_uMeshProgram, "u_ambient");
  m_iLight = glGetUniformLocation(m_uMeshProgram, "u_light");
  std::vector<QVBenchMeshVertex> vertices;
  std::vector<unsigned short> indices;
  QVBenchMeshGrid(&vertices, &indices);
  m_iMeshIndices = (int)indices.size();
  m_meshArrays.resize(kBenchMeshes);
  // Two buffers per mesh: its vertices at index 2i and its indices at 2i + 1.
  m_meshBuffers.resize(2 * kBenchMeshes);
  glGenVertexArrays(kBenchMeshes, m_meshArrays.data());
  glGenBuffers(2 * kBenchMeshes, m_meshBuffers.data());
  m_meshWorlds.resize(16 * kBenchMeshes);
  m_meshColors.resize(8 * kBenchMeshes);
  for (int i = 0; i < kBenchMeshes; ++i) {
    // Each mesh has buffers of its own, as loaded meshes do.
    glBindVertexArray(m_meshArrays[i]);
    glBindBuffer(GL_ARRAY_BUFFER, m_meshBuffers[2 * i]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(QVBenchMeshVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    // The element buffer binding is part of the bound vertex array, so each mesh's array records
    // its own index buffer here. The byte size is two per unsigned short.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_meshBuffers[2 * i + 1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // The stride is 24 bytes: position floats at byte 0 and the normal at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QVBenchMeshVertex), (const void*)0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(QVBenchMeshVertex), (const void*)12);
    QVBenchMeshWorld(i, &m_meshWorlds[16 * (size_t)i]);
    // Eight floats per mesh: diffuse RGBA, then ambient RGBA as diffuse times the global ambient,
    // so alpha stays 1.
    float* pColor = &m_meshColors[8 * (size_t)i];
    QVBenchMeshDiffuse(i, pColor);
    for (int k = 0; k < 4; ++k) pColor[4 + k] = pColor[k] * kBenchAmbient[k];
  }
  // Rebinds the shared quad vertex array, which the quad draws rely on being bound.
  glBindVertexArray(m_uVertexArray);
  return m_uMeshProgram != 0;
}

// For each mesh this does three uniform uploads, one vertex array bind and one draw of 300
// indices, 100 triangles. It leaves blending and the depth test off with the quad vertex array
// bound; both quad draws enable blending themselves.
void CRawGL::DrawLitMeshes() {
  MakeCurrent();
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(m_uMeshProgram);
  float projection[16];
  QVBenchProjection(projection);
  glUniformMatrix4fv(m_iProjection, 1, GL_FALSE, projection);
  // The light is the same for every mesh, so it is uploaded once per frame.
  glUniform3fv(m_iLight, 1, kBenchLightDirection);
  for (int i = 0; i < kBenchMeshes; ++i) {
    glUniformMatrix4fv(m_iWorld, 1, GL_FALSE, &m_meshWorlds[16 * (size_t)i]);
    glUniform4fv(m_iDiffuse, 1, &m_meshColors[8 * (size_t)i]);
    glUniform4fv(m_iAmbient, 1, &m_meshColors[8 * (size_t)i + 4]);
    glBindVertexArray(m_meshArrays[i]);
    glDrawElements(GL_TRIANGLES, m_iMeshIndices, GL_UNSIGNED_SHORT, nullptr);
  }
  glBindVertexArray(m_uVertexArray);
  glDisable(GL_DEPTH_TEST);
}

// Relies on the shared vertex array being bound. Even draws use texture 0, the modulating program
// and blend ONE, ZERO, which replaces the destination; odd draws use texture 1, the alpha program
// and source-alpha blending. Quads wrap at 2000, so draw 2001 reuses quad 1, vertices 6 to 11.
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

// Draws the same six vertices count times. Each layer blends texture 0, which is opaque, at a
// quarter of its opacity through the quad's 0x40 alpha over the layers before it.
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

// Makes this context current first, so the wait covers this context's commands rather than
// another's.
void CRawGL::Finish() {
  MakeCurrent();
  glFinish();
}

// Leaves whichever context is current as it is, unlike Finish, which switches to its own.
void QVGLFinishCurrent() { glFinish(); }
