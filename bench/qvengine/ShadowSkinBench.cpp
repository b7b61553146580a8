// Per-frame geometry work of the scene engine: building the shadow volume of
// a 10,000-triangle mesh (under 2 ms), and skinning 100,000 vertices with
// four influences each (30 million vertices a second or more on one core),
// beside a plain scalar loop doing the skinning's arithmetic in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "qvengine/core/qvcore.h"
#include "qvengine/scene/Mesh.h"
#include "qvengine/scene/ShadowVolume.h"

using namespace qvengine;

namespace {

_sFace Face(unsigned a, unsigned b, unsigned c) {
  _sFace f{};
  f.a = a, f.b = b, f.c = c;
  f.texA = a, f.texB = b, f.texC = c;
  f.colorA = f.colorB = f.colorC = ~0u;
  f.neighbour[0] = f.neighbour[1] = f.neighbour[2] = -1;
  return f;
}

// ---- Shadow volume ----

// A closed torus of 100 x 50 quads (10,000 triangles) over shared vertices,
// with neighbours, as a mesh built by code has them.
constexpr int kRing = 100, kTube = 50;

std::unique_ptr<CMesh> Torus() {
  auto mesh = std::make_unique<CMesh>(0, 0);
  for (int i = 0; i < kRing; ++i)
    for (int j = 0; j < kTube; ++j) {
      const float u = 2 * D3DX_PI * i / kRing, v = 2 * D3DX_PI * j / kTube;
      VERTEX2TEX p{};
      p.position = D3DXVECTOR3((3 + std::cos(v)) * std::cos(u), std::sin(v), (3 + std::cos(v)) * std::sin(u));
      p.normal = D3DXVECTOR3(std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u));
      mesh->AddVertex(p);
    }
  auto at = [](int i, int j) { return static_cast<unsigned>((i % kRing) * kTube + j % kTube); };
  for (int i = 0; i < kRing; ++i)
    for (int j = 0; j < kTube; ++j) {
      _sFace f[2] = {Face(at(i, j), at(i + 1, j), at(i, j + 1)), Face(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1))};
      for (_sFace& face : f) mesh->AddFace(&face, false);
    }
  mesh->CalcNeighbors();
  return mesh;
}

// Builds the mesh's volume for one light, as the shadow manager does per frame.
void MeasureShadowVolume(benchmark::State& state, const std::unique_ptr<CMesh>& mesh) {
  auto volume = std::make_unique<CShadowVolume>();
  D3DXVECTOR3 light(0.3f, -1.0f, 0.4f);
  D3DXVec3Normalize(&light, &light);
  for (auto _ : state) {
    volume->BuildFromMesh(mesh.get(), light);
    benchmark::DoNotOptimize(volume->Vertices()[0]);
  }
  state.counters["triangles"] = static_cast<double>(mesh->Faces().size());
  state.counters["positions"] = volume->VertexCount();
}

void BM_ShadowVolumeOf10000Triangles(benchmark::State& state) { MeasureShadowVolume(state, Torus()); }
BENCHMARK(BM_ShadowVolumeOf10000Triangles)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// As a scene file gives meshes: no neighbours, so every edge of every face
// turned away from the light is extruded. 10,000 separate triangles on the
// ground, every seventh wound the other way: 1,429 such faces, 25,722
// positions, under the array's 30,000.
std::unique_ptr<CMesh> Scattered() {
  auto mesh = std::make_unique<CMesh>(0, 0);
  for (unsigned t = 0; t < 10000; ++t) {
    const float x = 0.1f * static_cast<float>(t % 100), z = 0.1f * static_cast<float>(t / 100);
    for (D3DXVECTOR3 p : {D3DXVECTOR3(x, 0, z), D3DXVECTOR3(x, 0, z + 0.1f), D3DXVECTOR3(x + 0.1f, 0, z)}) {
      VERTEX2TEX v{};
      v.position = p;
      mesh->AddVertex(v);
    }
    _sFace f = t % 7 ? Face(3 * t, 3 * t + 1, 3 * t + 2) : Face(3 * t, 3 * t + 2, 3 * t + 1);
    mesh->AddFace(&f, false);
  }
  return mesh;
}

void BM_ShadowVolumeWithoutNeighbours(benchmark::State& state) { MeasureShadowVolume(state, Scattered()); }
BENCHMARK(BM_ShadowVolumeWithoutNeighbours)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// ---- Skinning ----

// A sheet of 500 x 200 vertices (100,000 render vertices, no seams), each on
// four of eight bones with weights 0.4, 0.3, 0.2 and 0.1.
constexpr int kColumns = 500, kRows = 200, kBones = 8, kInfluences = 4;

struct SkinnedSheet {
  std::vector<std::unique_ptr<CObject>> bones;
  std::unique_ptr<CMesh> mesh;

  SkinnedSheet() {
    std::vector<D3DXVECTOR3> positions, normals;
    std::vector<D3DXVECTOR2> uv;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        positions.emplace_back(0.01f * c, 0.01f * r, 0.001f * ((c * 7 + r * 3) % 11));
        normals.emplace_back(0.0f, 0.0f, -1.0f);
        uv.emplace_back(float(c) / kColumns, float(r) / kRows);
      }
    mesh = std::make_unique<CMesh>(0, 0);
    mesh->SetFilePositions(positions.data(), static_cast<unsigned>(positions.size()));
    mesh->SetFileNormals(normals.data(), static_cast<unsigned>(normals.size()));
    mesh->SetFileTexCoords(uv.data(), static_cast<unsigned>(uv.size()));
    auto at = [](int c, int r) { return static_cast<unsigned>(r * kColumns + c); };
    for (int r = 0; r + 1 < kRows; ++r)
      for (int c = 0; c + 1 < kColumns; ++c) {
        _sFace f[2] = {Face(at(c, r), at(c + 1, r), at(c, r + 1)), Face(at(c + 1, r), at(c + 1, r + 1), at(c, r + 1))};
        for (_sFace& face : f) mesh->AddFace(&face, false);
      }
    for (int b = 0; b < kBones; ++b) {
      bones.push_back(std::make_unique<CObject>());
      bones.back()->SetNodeID(static_cast<short>(10 + b));
      D3DXMATRIX bind;
      D3DXMatrixTranslation(&bind, 0.5f * b, 0, 0);
      bones.back()->SetBindMatrix(bind);
      // A pose: turned a little about z and moved.
      D3DXMATRIX pose, turn;
      D3DXMatrixRotationZ(&turn, 0.1f * (b + 1));
      D3DXMatrixTranslation(&pose, 0.5f * b, 0.2f * b, 0.1f);
      D3DXMatrixMultiply(&pose, &turn, &pose);
      bones.back()->SetRenderMatrix(pose);
      mesh->Bones().push_back(bones.back().get());
    }
    for (unsigned v = 0; v < positions.size(); ++v) {
      _sAniVertex record{v, {0.4f, 0.3f, 0.2f, 0.1f}, {}};
      for (int k = 0; k < kInfluences; ++k) record.bones.push_back(10 + static_cast<int>((v + 3 * k) % kBones));
      mesh->SkinRecords().push_back(record);
    }
    mesh->SetSkinned(true);
    mesh->Prepare4Rendering3DD(0, 0, false);
    mesh->PrepareSkinAndBones();
  }
};

void BM_SkinningThroughDeformOnSkeleton(benchmark::State& state) {
  // Preparation makes the mesh's buffers on the headless device.
  if (qvcore::QVInitCore(nullptr, 64, 64, false) != 0) {
    state.SkipWithError("no device");
    return;
  }
  SkinnedSheet sheet;
  for (auto _ : state) {
    sheet.mesh->DeformOnSkeleton();
    benchmark::DoNotOptimize(sheet.mesh->RenderVertices()[0]);
    benchmark::ClobberMemory();
  }
  const double vertices = static_cast<double>(sheet.mesh->RenderVertices().size());
  state.counters["vertices"] = vertices;
  state.counters["vertices/s"] = benchmark::Counter(vertices, benchmark::Counter::kIsIterationInvariantRate);
  sheet.mesh.reset();
  qvcore::QVShutdownCore();
}
BENCHMARK(BM_SkinningThroughDeformOnSkeleton)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same arithmetic as plain arrays: per vertex, four influences of
// position (3 x 4 matrix) and normal (3 x 3), summed by weight.
void BM_SkinningScalarLoop(benchmark::State& state) {
  const size_t count = static_cast<size_t>(kColumns) * kRows;
  std::vector<float> rest(count * 6), out(count * 6);
  std::vector<unsigned> bone(count * kInfluences);
  std::vector<float> weight(count * kInfluences);
  std::vector<float> matrices(kBones * 12);
  for (size_t v = 0; v < count; ++v) {
    for (int k = 0; k < 6; ++k) rest[v * 6 + k] = 0.001f * static_cast<float>((v * 13 + k * 7) % 1000);
    const float w[kInfluences] = {0.4f, 0.3f, 0.2f, 0.1f};
    for (int k = 0; k < kInfluences; ++k) {
      bone[v * kInfluences + k] = static_cast<unsigned>((v + 3 * k) % kBones);
      weight[v * kInfluences + k] = w[k];
    }
  }
  for (int b = 0; b < kBones; ++b)
    for (int k = 0; k < 12; ++k) matrices[b * 12 + k] = 0.1f * static_cast<float>((b * 5 + k * 3) % 10);
  for (auto _ : state) {
    for (size_t v = 0; v < count; ++v) {
      const float* p = &rest[v * 6];
      float o[6] = {};
      for (int k = 0; k < kInfluences; ++k) {
        const float* m = &matrices[bone[v * kInfluences + k] * 12];
        const float w = weight[v * kInfluences + k];
        o[0] += w * (p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + m[9]);
        o[1] += w * (p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + m[10]);
        o[2] += w * (p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + m[11]);
        o[3] += w * (p[3] * m[0] + p[4] * m[3] + p[5] * m[6]);
        o[4] += w * (p[3] * m[1] + p[4] * m[4] + p[5] * m[7]);
        o[5] += w * (p[3] * m[2] + p[4] * m[5] + p[5] * m[8]);
      }
      for (int k = 0; k < 6; ++k) out[v * 6 + k] = o[k];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SkinningScalarLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
