// Raw OpenGL drawing one indexed mesh lit by one directional light in a
// shader of its own: the baseline of the engine's lit mesh drawing.
#pragma once

class CRawGLMesh {
 public:
  CRawGLMesh() = default;
  CRawGLMesh(const CRawGLMesh&) = delete;
  CRawGLMesh& operator=(const CRawGLMesh&) = delete;
  ~CRawGLMesh();

  // A headless context with a width x height colour and depth target, and the
  // mesh: vertices of 44 bytes (position, normal, colour, two coordinate
  // pairs) and 32-bit indices of a triangle list. False without OpenGL.
  bool Create(int width, int height, const void* vertices, unsigned vertexCount, const unsigned* indices,
              unsigned indexCount);
  // Row-vector matrices as the device takes them; the light's direction in
  // camera space; colours as r, g, b, a.
  void SetTransforms(const float* worldView, const float* projection);
  void SetLighting(const float* lightDirection, const float* lightDiffuse, const float* lightAmbient,
                   const float* materialDiffuse, const float* materialAmbient);
  // Clears colour and depth and draws the mesh with back faces culled.
  void DrawFrame();
  void Finish();
  // Pixels of the last frame that are not black: both sides of a comparison
  // must draw the same picture.
  unsigned CountLitPixels();

 private:
  void MakeCurrent();

  void* m_pContext = nullptr;
  unsigned m_uFramebuffer = 0, m_uColor = 0, m_uDepth = 0, m_uVertexArray = 0;
  unsigned m_uProgram = 0, m_uVertices = 0, m_uIndices = 0;
  unsigned m_uIndexCount = 0;
  int m_iWidth = 0, m_iHeight = 0;
};
