// Building a glyph atlas from a TrueType face at height 40 (the renderer's
// atlas of 512 x 512 texels): the target is under 20 ms.
#include "qvdemo/objects/font/GlyphAtlas.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RasteriseAtlas(benchmark::State& state, const char* pszFace, uint32_t uFlags) {
  SGlyphAtlas atlas;
  // The first font made pays for fontconfig's start-up once per process.
  QVRasteriseGlyphAtlas(pszFace, 40, uFlags, 1.0f, atlas);
  for (auto _ : state) {
    if (QVRasteriseGlyphAtlas(pszFace, static_cast<uint32_t>(state.range(0)), uFlags, 1.0f, atlas) != S_OK)
      state.SkipWithError("no atlas");
    benchmark::DoNotOptimize(atlas.m_texels.data());
  }
}
BENCHMARK_CAPTURE(BM_RasteriseAtlas, Arial, "Arial", 0)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasteriseAtlas, TimesBoldItalic, "Times New Roman", 3)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasteriseAtlas, Arial, "Arial", 0)->Arg(41)->Unit(benchmark::kMillisecond);

}  // namespace
