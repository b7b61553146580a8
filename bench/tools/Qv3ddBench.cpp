// Converting the skinned, animated CesiumMan model into a 3dd scene, beside
// assimp reading the model alone; reading the scene file, beside copying its
// bytes. CPU time, so that other work on the machine counts less.
#include <benchmark/benchmark.h>

#include <assimp/postprocess.h>

#include <assimp/Importer.hpp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "qvengine/scene/3ddReader.h"
#include "tools/qv3dd/Converter.h"

namespace {

const std::string kModel = std::string(QV_TESTDATA_DIR) + "/gltf/CesiumMan/CesiumMan.glb";

std::string Output() { return (std::filesystem::temp_directory_path() / "bench-cesiumman.3dd").string(); }

void BM_ConvertCesiumMan(benchmark::State& state) {
  std::ostringstream warnings;
  for (auto _ : state) {
    qv3dd::CConverter converter(warnings);
    if (converter.Convert(kModel, Output(), {}) != 0) state.SkipWithError(converter.Error().c_str());
  }
}
BENCHMARK(BM_ConvertCesiumMan)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Baseline: what assimp alone takes to read the model with the converter's steps.
void BM_AssimpReadsCesiumMan(benchmark::State& state) {
  for (auto _ : state) {
    Assimp::Importer importer;
    benchmark::DoNotOptimize(importer.ReadFile(kModel, aiProcess_Triangulate | aiProcess_SortByPType));
  }
}
BENCHMARK(BM_AssimpReadsCesiumMan)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

std::vector<unsigned char> SceneBytes() {
  std::ostringstream warnings;
  qv3dd::CConverter converter(warnings);
  converter.Convert(kModel, Output(), {});
  std::ifstream in(Output(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every chunk of the converted scene read and handed on (the handler keeps nothing).
void BM_ReadCesiumManScene(benchmark::State& state) {
  std::vector<unsigned char> file = SceneBytes();
  qvengine::I3ddHandler handler;
  for (auto _ : state) {
    qvengine::C3ddReader reader;
    if (reader.Read(file.data(), file.size(), handler) != 0) state.SkipWithError(reader.Error().strMessage.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadCesiumManScene)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Baseline: copying the file's bytes once.
void BM_CopyCesiumManScene(benchmark::State& state) {
  std::vector<unsigned char> file = SceneBytes(), copy(file.size());
  for (auto _ : state) {
    memcpy(copy.data(), file.data(), file.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_CopyCesiumManScene)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
