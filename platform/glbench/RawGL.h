// Raw OpenGL doing the benchmarks' draws without the device, in a context
// of its own, so that the device's cost can be set against it.
#pragma once

#include <vector>

// Makes the software rasterizer's cost repeatable; call before the first
// context is made. It then rasterizes in the drawing thread, so that the
// process's CPU time holds all of a frame's work, and freed heap memory is
// kept instead of being handed back to the kernel at the end of every frame.
void QVBenchSteadyDriver();

// The scene-like frame: kBenchMeshes meshes of 100 triangles each (a bumped
// grid of 10 x 5 quads with normals), each with a world matrix and a
// material colour of its own, under one directional light.
constexpr int kBenchMeshes = 1000;
struct QVBenchMeshVertex {
  float x, y, z, nx, ny, nz;
};
void QVBenchMeshGrid(std::vector<QVBenchMeshVertex>* pVertices, std::vector<unsigned short>* pIndices);
// Mesh i's world matrix, row-major for row vectors (Direct3D's order).
void QVBenchMeshWorld(int i, float* pMatrix16);
// Mesh i's diffuse colour (RGBA); its ambient colour is the same.
void QVBenchMeshDiffuse(int i, float* pRGBA);
// The camera: identity view, a 60-degree perspective (Direct3D's order).
void QVBenchProjection(float* pMatrix16);
// The light's direction (unit length) and the global ambient colour.
extern const float kBenchLightDirection[3];
extern const float kBenchAmbient[4];

class CRawGL {
 public:
  CRawGL() = default;
  CRawGL(const CRawGL&) = delete;
  CRawGL& operator=(const CRawGL&) = delete;
  ~CRawGL();

  // A headless context with a width x height target and depth buffer, two
  // small textures and a textured, vertex-coloured program; the scene-like
  // frame's meshes and lit program. False without OpenGL.
  bool Create(int width, int height);
  // count quads of 8 x 8 pixels, each draw preceded by a change of texture,
  // blend function and program (colour modulated or not).
  void DrawSmallQuads(int count);
  // count full-screen textured quads blended with source alpha.
  void DrawFullScreenQuads(int count);
  // The scene-like frame: each mesh's world matrix and material colour
  // uploaded, its vertex array bound, its triangles drawn depth-tested.
  void DrawLitMeshes();
  // Waits until the GPU has drawn everything.
  void Finish();

 private:
  void MakeCurrent();
  bool CreateMeshes();

  void* m_pContext = nullptr;
  unsigned m_uFramebuffer = 0, m_uColor = 0, m_uDepth = 0, m_uVertexArray = 0;
  unsigned m_programs[2] = {0, 0};
  unsigned m_uQuadBuffer = 0, m_uScreenBuffer = 0;
  unsigned m_textures[2] = {0, 0};
  int m_iWidth = 0, m_iHeight = 0;
  // The scene-like frame.
  unsigned m_uMeshProgram = 0;
  int m_iWorld = -1, m_iProjection = -1, m_iDiffuse = -1, m_iAmbient = -1, m_iLight = -1;
  std::vector<unsigned> m_meshArrays, m_meshBuffers;
  std::vector<float> m_meshWorlds, m_meshColors;
  int m_iMeshIndices = 0;
};

// glFinish on whatever context is current (the device's, after it drew).
void QVGLFinishCurrent();
