// Scenes: loading the converted CesiumMan (under 50 ms; beside it, the chunk
// reader alone on the same bytes) and a frame of the bundled demo's 3D coda
// at 800 x 600 (30 frames a second or more; beside it, an empty frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/glbench/RawGL.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/3ddReader.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvengine/scene/scene.h"
#include "qvfw/effects/blur/Bluromat.h"
#include "tools/qv3dd/Converter.h"

using namespace qvengine;
namespace fs = std::filesystem;

namespace {

// A headless device and engine in a scratch folder holding the scene files.
class CSetup {
 public:
  CSetup() {
    m_Dir = fs::temp_directory_path() / "qv-scene-bench";
    fs::create_directories(m_Dir);
    fs::current_path(m_Dir);
    std::ostringstream warnings;
    qv3dd::CConverter converter(warnings);
    m_bCesium =
        converter.Convert(std::string(QV_TESTDATA_DIR) + "/gltf/CesiumMan/CesiumMan.glb", "CesiumMan.3dd", {}) == 0;
    for (const char* name : {"scene.3dd", "plasma.jpg"})
      fs::copy_file(fs::path(QV_SOURCE_DIR) / "examples/demo" / name, name, fs::copy_options::overwrite_existing);
    m_bEngine = qvcore::QVInitCore(nullptr, 800, 600, false) == 0 && QVInitEngine() == 0;
  }
  bool Ready(benchmark::State& state, bool needCesium) {
    if (!m_bEngine) state.SkipWithError("no headless device");
    if (needCesium && !m_bCesium) state.SkipWithError("CesiumMan could not be converted (test data missing?)");
    return m_bEngine && (!needCesium || m_bCesium);
  }

 private:
  fs::path m_Dir;
  bool m_bCesium = false;
  bool m_bEngine = false;
};

CSetup& Setup() {
  static CSetup setup;
  return setup;
}

std::vector<unsigned char> ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_LoadCesiumMan(benchmark::State& state) {
  if (!Setup().Ready(state, true)) return;
  for (auto _ : state) {
    CScene scene;
    if (scene.GetSceneFrom3dd("CesiumMan.3dd") != 0) state.SkipWithError("the scene did not load");
    state.PauseTiming();
    // Each load registers the file's materials, cameras and lights again:
    // fresh managers keep the runs alike.
    scene.Clear();
    QVShutdownEngine();
    QVInitEngine();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadCesiumMan)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Baseline: the chunk reader alone, handing every chunk to a handler that keeps nothing.
void BM_ReadCesiumMan(benchmark::State& state) {
  if (!Setup().Ready(state, true)) return;
  const std::vector<unsigned char> file = ReadFile("CesiumMan.3dd");
  I3ddHandler nothing;
  for (auto _ : state) {
    C3ddReader reader;
    benchmark::DoNotOptimize(reader.Read(file.data(), file.size(), nothing));
  }
}
BENCHMARK(BM_ReadCesiumMan)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One frame of the demo's coda as the demo draws it: the scene at 800 x 600
// into a render target of the screen's size, the scene clock moving 33 ms a
// frame, then the radial blur putting that picture on the screen.
void BM_DemoCodaFrame(benchmark::State& state) {
  if (!Setup().Ready(state, false)) return;
  CScene scene;
  if (scene.GetSceneFrom3dd("scene.3dd") != 0) {
    state.SkipWithError("the demo's scene did not load");
    return;
  }
  const int target = qvcore::QVCreateRenderTarget(800, 600, true, true);
  scene.SetRenderTarget(target >= 0 ? qvcore::QVGetRenderTarget(target) : nullptr);
  scene.SetFOV(0.8f);
  CBluromat blur;
  blur.SetInput(&scene);
  blur.m_fStep = 0.01f;
  blur.m_fTimes = 4.0f;  // as the coda sets it
  int time = 0;
  for (auto _ : state) {
    qvcore::QVBeginRender(true);
    scene.Render(time += 33);
    blur.Render();
    qvcore::QVEndRender(false);
    QVGLFinishCurrent();
  }
  // The share of the screen the scene covers, to show that it draws.
  std::vector<DWORD> pixels(800 * 600);
  qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, pixels.data(), FALSE);
  const DWORD background = pixels[0];
  double covered = 0;
  for (DWORD p : pixels) covered += (p & 0xFFFFFF) != (background & 0xFFFFFF);
  state.counters["covered"] = covered / pixels.size();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoCodaFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Baseline: the same frame without the scene.
void BM_EmptyFrame(benchmark::State& state) {
  if (!Setup().Ready(state, false)) return;
  for (auto _ : state) {
    qvcore::QVBeginRender(true);
    qvcore::QVEndRender(false);
    QVGLFinishCurrent();
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
