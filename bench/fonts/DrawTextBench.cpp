// Drawing 10,000 characters a frame with DrawText on the headless 800 x 600
// device: the target is at least 60 frames per second. Also the full atlas
// build at height 40, texture upload included (target: under 20 ms).
#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/font/d3dfont.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The device lives for the whole process: starting it per benchmark would
// measure EGL, not text.
bool StartDevice() {
  static bool s_bStarted = qvcore::QVInitCore(nullptr, 800, 600, false) == 0 && qvengine::QVInitEngine() == 0;
  if (s_bStarted) qvcore::QVSetDefaultStates();
  return s_bStarted;
}

void BM_BuildFromTrueType(benchmark::State& state) {
  if (!StartDevice()) return state.SkipWithError("no device");
  CFontRenderer font("Arial", 40, 0);
  font.BuildFromTrueType();  // fontconfig's start-up, once per process
  for (auto _ : state)
    if (font.BuildFromTrueType() != S_OK) state.SkipWithError("no atlas");
}
BENCHMARK(BM_BuildFromTrueType)->Unit(benchmark::kMillisecond);

// 100 lines of 100 characters fill the screen in the console's font.
void BM_DrawText10000(benchmark::State& state) {
  if (!StartDevice()) return state.SkipWithError("no device");
  CFontRenderer font("Courier New", 12, 0);
  if (font.BuildFromTrueType() != S_OK || font.CreateVertexBuffer() != S_OK) return state.SkipWithError("no font");
  std::string strText;
  for (int line = 0; line < 100; ++line) {
    for (int i = 0; i < 100; ++i) strText += static_cast<char>('!' + (line + i) % 94);
    strText += '\n';
  }
  std::vector<DWORD> pixels(800 * 600);
  for (auto _ : state) {
    qvcore::QVBeginRender(true);
    font.DrawText(0, 0, 0xFF00FF00, strText.c_str());
    qvcore::QVEndRender(true);
    // Reading the frame back waits for the rasteriser to finish it.
    qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, pixels.data(), FALSE);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["chars"] = 10000;
}
BENCHMARK(BM_DrawText10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
