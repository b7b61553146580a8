// Per-frame CPU work of the effects: the plasma's texture-coordinate update
// over an 800 x 600 grid and the particle fountain's step and vertex fill.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "qvfw/effects/plasma/PlasmaGrid.h"
#include "qvfw/effects/psys/ParticleSystem.h"

namespace {

// Three layers, as "init 3" builds them, with the default function.
void PlasmaUpdate800x600(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  QVSetPlasmaScreenSize(800, 600);
  std::vector<std::vector<QVPlasmaVertex>> vertices(layers, std::vector<QVPlasmaVertex>(1271));
  std::vector<QVPlasmaLayerState> states;
  std::vector<QVPlasmaLayerDefaults> defaults(layers);
  QVPlasmaGetLayerDefaults(defaults.data(), layers);
  for (int i = 0; i < layers; ++i) {
    QVPlasmaFillLayer(vertices[i].data(), 800, 600, QVPlasmaLayerColor(defaults[i].fAlpha));
    states.push_back({vertices[i].data(), QVGetPlasmaFunction(static_cast<int>(state.range(1))), defaults[i].fAmplitude,
                      defaults[i].fFrequency});
  }
  float t = 0.0f;
  for (auto _ : state) {
    QVPlasmaDisplace(states.data(), layers, 800, 600, t);
    t += 0.016f;
    benchmark::DoNotOptimize(vertices[0][600].u);
  }
}
BENCHMARK(PlasmaUpdate800x600)->Args({3, 0})->Args({3, 2})->Args({5, 4})->Unit(benchmark::kMicrosecond);

// 5,000 live particles: one step and the fill of their 30,000 vertices.
void ParticlesStepAndFill5000(benchmark::State& state) {
  auto ps = std::make_unique<CParticleSystem>();
  ps->m_fRate = 1e6f;
  ps->m_fAttraction = 2.0f;
  ps->Step(0.01f);  // all 5,000 alive
  ps->m_fRate = 50.0f;
  std::vector<QVParticleVertex> vertices(CParticleSystem::kCapacity * 6);
  for (auto _ : state) {
    ps->Step(0.0001f);
    benchmark::DoNotOptimize(ps->FillVertices(vertices.data()));
  }
  state.counters["live"] = ps->LiveCount();
}
BENCHMARK(ParticlesStepAndFill5000)->Unit(benchmark::kMicrosecond);

}  // namespace
