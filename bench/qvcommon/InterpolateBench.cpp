// Linear interpolation over 200 vector keys at advancing times, against a
// plain binary search and lerp over the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "qvcommon/InterpolateLinear.h"

using namespace qvcommon;

namespace {

const int kKeys = 200;
const int kSpacing = 40;  // milliseconds between keys

// x is the key index, y cycles through k % 7 and z is k * k % 13; for example, k = 5 gives (5, 5,
// 12).
D3DXVECTOR3 KeyValue(int k) { return D3DXVECTOR3((float)k, (float)(k % 7), (float)(k * k % 13)); }

void BM_PlainBinarySearchAndLerp(benchmark::State& state) {
  std::vector<int> times;
  std::vector<D3DXVECTOR3> values;
  for (int k = 0; k < kKeys; ++k) {
    times.push_back(k * kSpacing);
    values.push_back(KeyValue(k));
  }
  // The last key's time: 199 * 40 = 7960 ms.
  const int end = (kKeys - 1) * kSpacing;
  int t = 0;
  D3DXVECTOR3 sum(0, 0, 0);
  for (auto _ : state) {
    // t steps 1 ms per iteration and wraps to 0 once it reaches end, so it stays within [0, end].
    t = t >= end ? 0 : t + 1;
    // The search skips the first and last times, so e stays in 1..199 and s = e - 1 is never
    // negative. At t = 85 the first greater time is 120 at index 3, so s = 2 (time 80) and u = 5 /
    // 40 = 0.125. At t = 7960 nothing is greater, so e = 199 and u = 1.
    size_t e = std::upper_bound(times.begin() + 1, times.end() - 1, t) - times.begin();
    size_t s = e - 1;
    float u = (float)(t - times[s]) / (float)(times[e] - times[s]);
    sum += values[s] + (values[e] - values[s]) * u;
  }
  // Accumulating into sum and passing it here keeps the interpolation results from being optimised
  // away.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void BM_InterpolateLinearVector(benchmark::State& state) {
  CInterpolateLinear<D3DXVECTOR3> track;
  for (int k = 0; k < kKeys; ++k) track.AddKey(KeyValue(k), k * kSpacing);
  const int end = (kKeys - 1) * kSpacing;
  int t = 0;
  D3DXVECTOR3 out(0, 0, 0), sum(0, 0, 0);
  for (auto _ : state) {
    t = t >= end ? 0 : t + 1;
    track.Interpolate(&out, t);
    sum += out;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PlainBinarySearchAndLerp);
BENCHMARK(BM_InterpolateLinearVector);
