// Animating a hierarchy of 1,000 objects with linear position and rotation
// tracks, against a flat loop doing the same arithmetic on plain arrays (the
// key search, lerp, slerp, local matrix, product with the father's and the
// inverse) without objects, tracks or a tree walk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "qvengine/scene/Object.h"

using namespace qvengine;

namespace {

const int kObjects = 1000;
const int kKeys = 20;
const int kSpacing = 500;  // milliseconds between keys
const int kFrame = 16;     // milliseconds between frames
// The last key's time: 19 * 500 = 9500 ms.
const int kEnd = (kKeys - 1) * kSpacing;

// x and z grow with the key and y depends only on the object; for example, object 7 at key 3 gives
// (3, 2, 0.3).
D3DXVECTOR3 Position(int object, int key) { return D3DXVECTOR3((float)key, (float)(object % 5), 0.1f * key); }
D3DXQUATERNION Rotation(int object, int key) {
  // A quaternion (0, sin a, 0, cos a) turns by 2a about the y axis, and a grows by 0.05 per key.
  const float angle = 0.05f * (float)(key + object % 3);
  return D3DXQUATERNION(0, std::sin(angle), 0, std::cos(angle));
}
// Four children each: a tree of depth 5.
int Father(int object) { return (object - 1) / 4; }

void BM_AnimateHierarchy(benchmark::State& state) {
  std::vector<std::unique_ptr<CObject>> objects;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(std::make_unique<CObject>());
    // Fathers come earlier in the loop, so each one exists before its children are attached.
    if (i > 0) objects[i]->SetFather(objects[Father(i)].get());
    for (int k = 0; k < kKeys; ++k) {
      objects[i]->AddPositionKeyLinear(k * kSpacing, Position(i, k));
      objects[i]->AddRotationKeyLinear(k * kSpacing, Rotation(i, k));
    }
  }
  int t = 0;
  for (auto _ : state) {
    // Time advances 16 ms per frame and wraps to 0 once it reaches kEnd; from 9488 it steps to
    // 9504, and then to 0.
    t = t >= kEnd ? 0 : t + kFrame;
    // Only the root is animated directly.
    objects[0]->Animate(t);
    benchmark::DoNotOptimize(objects[kObjects - 1]->GetRenderMatrix());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_FlatArrays(benchmark::State& state) {
  std::vector<int> times(kKeys);
  std::vector<D3DXVECTOR3> positions(kObjects * kKeys);
  std::vector<D3DXQUATERNION> rotations(kObjects * kKeys);
  for (int k = 0; k < kKeys; ++k) times[k] = k * kSpacing;
  for (int i = 0; i < kObjects; ++i)
    for (int k = 0; k < kKeys; ++k) {
      positions[i * kKeys + k] = Position(i, k);
      rotations[i * kKeys + k] = Rotation(i, k);
    }
  std::vector<D3DXMATRIX> world(kObjects), inverse(kObjects);
  int t = 0;
  for (auto _ : state) {
    t = t >= kEnd ? 0 : t + kFrame;
    // s is clamped to kKeys - 2, so s + 1 is always a valid key; t = 1250 gives s = 2 and u = 0.5,
    // while t = 9504 gives s = 18 and u = 1.008.
    const int s = t / kSpacing >= kKeys - 1 ? kKeys - 2 : t / kSpacing;
    const float u = (float)(t - times[s]) / (float)(times[s + 1] - times[s]);
    for (int i = 0; i < kObjects; ++i) {
      const D3DXVECTOR3* p = &positions[i * kKeys + s];
      const D3DXQUATERNION* q = &rotations[i * kKeys + s];
      D3DXQUATERNION r;
      D3DXQuaternionSlerp(&r, q, q + 1, u);
      D3DXMATRIX local;
      D3DXMatrixRotationQuaternion(&local, &r);
      const D3DXVECTOR3 position = p[0] + (p[1] - p[0]) * u;
      local._41 = position.x;
      local._42 = position.y;
      local._43 = position.z;
      // Objects run in index order and fathers have lower indices, so world[Father(i)] is already
      // computed for this frame.
      if (i == 0)
        world[0] = local;
      else
        D3DXMatrixMultiply(&world[i], &local, &world[Father(i)]);
      // The inverse is computed for every object, and only the last one is passed to
      // DoNotOptimize.
      D3DXMatrixInverse(&inverse[i], nullptr, &world[i]);
    }
    benchmark::DoNotOptimize(inverse[kObjects - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

}  // namespace

BENCHMARK(BM_AnimateHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatArrays)->Unit(benchmark::kMicrosecond);
