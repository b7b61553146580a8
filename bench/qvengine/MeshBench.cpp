// A mesh of 100,000 triangles: built for rendering from scene-file arrays
// (under 100 ms), and drawn lit by one directional light at 800 x 600
// (30 frames per second or more, within 1.2 x raw OpenGL drawing the same
// triangles with the same lighting in a shader of its own, same run). A
// bump-mapped mesh of three vertices under 24,000 and 240,000 faces in two
// parts: the larger costs about 10 x the smaller, not 100 x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/glbench/RawGL.h"
#include "platform/glbench/RawGLMesh.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/CameraManager.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvengine/scene/MaterialManager.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/ShadowManager.h"
#include "qvengine/scene/lightmanager.h"

using namespace qvengine;

namespace {

constexpr int kWidth = 800, kHeight = 600;
// The grid has 251 x 201 = 50,451 vertices, two triangles per cell.
constexpr int kColumns = 250, kRows = 200;  // 50,000 cells, 100,000 triangles
// The same material and light values feed both the engine material and light and the raw OpenGL
// lighting, so both paths shade alike.
const D3DCOLORVALUE kMatDiffuse = {0.9f, 0.7f, 0.4f, 1}, kMatAmbient = {0.3f, 0.3f, 0.3f, 1};
const D3DCOLORVALUE kLightDiffuse = {1, 1, 1, 1}, kLightAmbient = {0.2f, 0.2f, 0.2f, 1};
const D3DXVECTOR3 kEye(0, 12, -14), kLightDirection(0.3f, -1.0f, 0.4f);

// A wavy height field over x in [-10, 10], z in [-8, 8], as a scene file
// gives it: positions, normals, coordinates and faces (wound for reversal).
struct HeightField {
  std::vector<D3DXVECTOR3> positions, normals;
  std::vector<D3DXVECTOR2> uv;
  std::vector<_sFace> faces;
  HeightField() {
    for (int j = 0; j <= kRows; ++j)
      for (int i = 0; i <= kColumns; ++i) {
        // i = 0..250 maps onto x from -10 to 10, and j = 0..200 onto z from -8 to 8; for example,
        // i = 125 gives x = 0.
        float x = -10.0f + 20.0f * i / kColumns, z = -8.0f + 16.0f * j / kRows;
        positions.emplace_back(x, 0.5f * std::sin(x) * std::cos(z), z);
        // This is (-dy/dx, 1, -dy/dz) for y = 0.5 sin x cos z, left unnormalised.
        D3DXVECTOR3 n(-0.5f * std::cos(x) * std::cos(z), 1.0f, 0.5f * std::sin(x) * std::sin(z));
        normals.push_back(n);
        uv.emplace_back(float(i) / kColumns, float(j) / kRows);
      }
    // Row-major index with kColumns + 1 vertices per row; for example, at(0, 1) = 251.
    auto at = [](int i, int j) { return static_cast<unsigned>(j * (kColumns + 1) + i); };
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i) {
        // Each cell splits into two triangles along the edge from (i + 1, j) to (i, j + 1).
        const unsigned tri[2][3] = {{at(i, j), at(i + 1, j), at(i, j + 1)},
                                    {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}};
        for (const auto& t : tri) {
          _sFace f{};
          f.a = t[0], f.b = t[1], f.c = t[2];
          // There is one texture coordinate per vertex, so the texture indices equal the position
          // indices.
          f.texA = f.a, f.texB = f.b, f.texC = f.c;
          f.colorA = f.colorB = f.colorC = ~0u;
          f.neighbour[0] = f.neighbour[1] = f.neighbour[2] = -1;
          faces.push_back(f);
        }
      }
  }
};

// A function-local static, built on first call and shared by every benchmark here;
// BM_Mesh100kBuild calls it before its loop so the grid is not built inside the timing.
const HeightField& Field() {
  static HeightField field;
  return field;
}

// The engine started headless with its scene managers.
class CEngine {
 public:
  bool Start() {
    // Returns false when the core or engine fails to start, and the benchmarks then skip with an
    // error.
    if (qvcore::QVInitCore(nullptr, kWidth, kHeight, false) != 0 || QVInitEngine() != 0) return false;
    // Managers are created only when their globals are null; the destructor deletes them and
    // resets the globals to null, so a later Start creates fresh ones.
    if (!g_pMaterialManager) g_pMaterialManager = new CMaterialManager;
    if (!g_pLightManager) g_pLightManager = new CLightManager;
    if (!g_pCameraManager) g_pCameraManager = new CCameraManager;
    if (!g_pShadowManager) g_pShadowManager = new CShadowManager;
    CMaterial m;
    m.m_bLighting = true;
    m.m_Material.Diffuse = kMatDiffuse;
    m.m_Material.Ambient = kMatAmbient;
    // The returned index is kept for every face in Build and for the odd faces in BuildSharedBump.
    m_uMaterial = static_cast<unsigned>(g_pMaterialManager->RegisterMaterial(m));
    auto* camera = new CCamera;
    camera->SetPositionDefault(kEye);
    camera->SetTargetDefault(D3DXVECTOR3(0, 0, 0));
    g_pCameraManager->SetActiveCam(g_pCameraManager->RegisterCamera(camera));
    auto* light = new CLight;
    light->SetLightType(QV_LIGHT_FREE_DIRECT);
    light->SetTargetDefault(kLightDirection);
    light->SetDiffuse(kLightDiffuse.r, kLightDiffuse.g, kLightDiffuse.b, 1);
    light->SetAmbient(kLightAmbient.r, kLightAmbient.g, kLightAmbient.b, 1);
    // Frame enables this light and no other.
    m_iLight = g_pLightManager->RegisterLight(light);
    return true;
  }
  ~CEngine() {
    QVShutdownEngine();
    // Takes the pointer by reference, so the global itself is reset to null after the delete.
    auto drop = [](auto*& p) {
      delete p;
      p = nullptr;
    };
    // The engine is shut down first, then the managers are dropped, and the core is shut down
    // last.
    drop(g_pShadowManager), drop(g_pCameraManager), drop(g_pLightManager), drop(g_pMaterialManager);
    qvcore::QVShutdownCore();
  }

  // Three vertices under the given number of faces, alternating between a
  // bump material and a plain one.
  std::unique_ptr<CMesh> BuildSharedBump(unsigned faces) {
    CMaterial bump;
    bump.m_bBump = true;
    // A new bump material is registered on every call, so the material manager grows by one per
    // benchmark iteration.
    const unsigned bumpMaterial = static_cast<unsigned>(g_pMaterialManager->RegisterMaterial(bump));
    const D3DXVECTOR3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const D3DXVECTOR2 uv[3] = {{0, 0}, {1, 0}, {0, 1}};
    auto mesh = std::make_unique<CMesh>(0, 0);
    mesh->SetFilePositions(positions, 3);
    mesh->SetFileTexCoords(uv, 3);
    // Every face uses vertices 0, 1 and 2, because a is zero-initialised. Even faces get the bump
    // material and odd faces the plain one, so 24,000 faces give 12,000 of each.
    for (unsigned i = 0; i < faces; ++i) {
      _sFace face{};
      face.b = face.texB = 1, face.c = face.texC = 2;
      face.colorA = face.colorB = face.colorC = ~0u;
      face.material = i % 2 ? m_uMaterial : bumpMaterial;
      mesh->AddFace(&face, false);
    }
    mesh->Prepare4Rendering3DD(0, 1, false);
    return mesh;
  }

  std::unique_ptr<CMesh> Build() const {
    const HeightField& f = Field();
    auto mesh = std::make_unique<CMesh>(0, 0);
    mesh->SetFilePositions(f.positions.data(), static_cast<unsigned>(f.positions.size()));
    mesh->SetFileNormals(f.normals.data(), static_cast<unsigned>(f.normals.size()));
    mesh->SetFileTexCoords(f.uv.data(), static_cast<unsigned>(f.uv.size()));
    // Each face is copied by value, so setting its material leaves the shared field unchanged.
    for (_sFace face : f.faces) {
      face.material = m_uMaterial;
      mesh->AddFace(&face, false);
    }
    mesh->Prepare4Rendering3DD(0, 1, false);
    return mesh;
  }

  void Frame(CMesh& mesh) {
    qvcore::QVSetBackgroundColor(0, 0, 0, 255);
    qvcore::QVBeginRender(true);
    // All lights are disabled, then only m_iLight is animated and switched on, on every frame.
    g_pLightManager->DisableLights();
    g_pLightManager->AnimateLight(0, m_iLight);
    g_pLightManager->SetLightState(m_iLight, true);
    g_pLightManager->ExecuteLightStates();
    g_pCameraManager->Update(0);
    mesh.Animate(0);
    mesh.Render();
    qvcore::QVEndRender(true);
    // The frame ends with QVGLFinishCurrent, so its cost falls inside the timed frame.
    QVGLFinishCurrent();
  }

 private:
  unsigned m_uMaterial = 0;
  int m_iLight = 0;
};

void BM_Mesh100kBuild(benchmark::State& state) {
  CEngine engine;
  if (!engine.Start()) {
    state.SkipWithError("no device");
    return;
  }
  Field();
  size_t vertices = 0;
  // The mesh lives only until the end of each statement, so its destruction is timed too; the last
  // render vertex count is kept for the counter.
  for (auto _ : state) vertices = engine.Build()->RenderVertices().size();
  state.counters["render_vertices"] = static_cast<double>(vertices);
}

void BM_SharedVertexBumpBuild(benchmark::State& state) {
  CEngine engine;
  if (!engine.Start()) {
    state.SkipWithError("no device");
    return;
  }
  int parts = 0;
  // state.range(0) is the face count given by Arg, either 24,000 or 240,000.
  for (auto _ : state) parts = engine.BuildSharedBump(static_cast<unsigned>(state.range(0)))->PartCount();
  state.counters["parts"] = parts;
}

void BM_Mesh100kDrawLit_Engine(benchmark::State& state) {
  CEngine engine;
  if (!engine.Start()) {
    state.SkipWithError("no device");
    return;
  }
  std::unique_ptr<CMesh> mesh = engine.Build();
  engine.Frame(*mesh);  // the first frame builds the program
  for (auto _ : state) engine.Frame(*mesh);
  // After the loop the back buffer is read once. The background is cleared to black, so counting
  // pixels with any nonzero RGB bits shows how much of the screen the mesh lit.
  std::vector<DWORD> pixels(static_cast<size_t>(kWidth) * kHeight);
  qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, pixels.data(), FALSE);
  unsigned lit = 0;
  // The mask keeps only the low 24 bits, so the top byte does not count.
  for (DWORD p : pixels) lit += (p & 0xFFFFFF) != 0;
  state.counters["lit_pixels"] = lit;
}

void BM_Mesh100kDrawLit_RawGL(benchmark::State& state) {
  // The same prepared vertices and triangles, taken from an engine mesh.
  std::vector<VERTEX2TEX> vertices;
  std::vector<unsigned> indices;
  D3DXMATRIX view, projection;
  {
    CEngine engine;
    if (!engine.Start()) {
      state.SkipWithError("no device");
      return;
    }
    std::unique_ptr<CMesh> mesh = engine.Build();
    vertices = mesh->RenderVertices();
    for (const _sFace& f : mesh->Faces()) indices.insert(indices.end(), {f.a, f.b, f.c});
    // Frame runs the camera update, and the view and projection globals are copied after it, so
    // raw drawing uses the engine's transforms.
    engine.Frame(*mesh);
    view = g_mtrxView;
    projection = g_mtrxProjection;
  }
  CRawGLMesh raw;
  if (!raw.Create(kWidth, kHeight, vertices.data(), static_cast<unsigned>(vertices.size()), indices.data(),
                  static_cast<unsigned>(indices.size()))) {
    state.SkipWithError("no OpenGL");
    return;
  }
  raw.SetTransforms(&view._11, &projection._11);
  D3DXVECTOR3 direction, inView;
  // The light direction is normalised and then transformed by the view matrix before it is handed
  // to SetLighting.
  D3DXVec3Normalize(&direction, &kLightDirection);
  D3DXVec3TransformNormal(&inView, &direction, &view);
  raw.SetLighting(&inView.x, &kLightDiffuse.r, &kLightAmbient.r, &kMatDiffuse.r, &kMatAmbient.r);
  // As in the engine benchmark, a first frame is drawn and finished before timing.
  raw.DrawFrame();
  raw.Finish();
  for (auto _ : state) {
    raw.DrawFrame();
    raw.Finish();
  }
  state.counters["lit_pixels"] = raw.CountLitPixels();
}

}  // namespace

// Iteration counts are decided by wall time, and process CPU time is reported as well.
BENCHMARK(BM_Mesh100kBuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SharedVertexBumpBuild)
    ->Arg(24000)
    ->Arg(240000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Mesh100kDrawLit_RawGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Mesh100kDrawLit_Engine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
