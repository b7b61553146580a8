// Raw OpenGL doing the benchmarks' draws without the device, in a context
// of its own, so that the device's cost can be set against it.
#pragma once

class CRawGL {
 public:
  CRawGL() = default;
  CRawGL(const CRawGL&) = delete;
  CRawGL& operator=(const CRawGL&) = delete;
  ~CRawGL();

  // A headless context with a width x height target, two small textures and
  // a textured, vertex-coloured program. False without OpenGL.
  bool Create(int width, int height);
  // count quads of 8 x 8 pixels, each draw preceded by a change of texture,
  // blend function and program (colour modulated or not).
  void DrawSmallQuads(int count);
  // count full-screen textured quads blended with source alpha.
  void DrawFullScreenQuads(int count);
  // Waits until the GPU has drawn everything.
  void Finish();

 private:
  void MakeCurrent();

  void* m_pContext = nullptr;
  unsigned m_uFramebuffer = 0, m_uColor = 0, m_uVertexArray = 0;
  unsigned m_programs[2] = {0, 0};
  unsigned m_uQuadBuffer = 0, m_uScreenBuffer = 0;
  unsigned m_textures[2] = {0, 0};
  int m_iWidth = 0, m_iHeight = 0;
};

// glFinish on whatever context is current (the device's, after it drew).
void QVGLFinishCurrent();
