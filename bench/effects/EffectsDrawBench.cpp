// Frame rates of each effect alone, full screen at 800 x 600 on the headless
// device, beside the rate of an empty frame. Every frame is finished on the
// GPU before the next begins.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/glbench/RawGL.h"
#include "platform/imagewrite/imagewrite.h"
#include "qvcommon/QVCommon.h"
#include "qvdemo/objects/effects/PSysScriptObject.h"
#include "qvdemo/objects/images/ImageScriptObject.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvfw/effects/blur/Bluromat.h"
#include "qvfw/effects/common/DemoTime.h"
#include "qvfw/effects/feedback/feedback.h"
#include "qvfw/effects/flash/Flash.h"
#include "qvfw/effects/inverter/Inverter.h"
#include "qvfw/effects/plasma/Plasma.h"

namespace {

// A started core in a scratch folder, with a 512 x 512 picture file and a
// full-screen texture target holding it, as the effects' input.
class CStage : public IRenderable {
 public:
  CStage() {
    namespace fs = std::filesystem;
    m_dir = fs::temp_directory_path() / ("qvbench-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
    fs::current_path(m_dir);
    m_bOk = qvcore::QVInitCore(nullptr, 800, 600, false) == 0 && qvengine::QVInitEngine() == 0;
    if (!m_bOk) return;
    qvcore::QVSetDefaultStates();
    std::vector<unsigned char> rgba(512 * 512 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7 % 251);
    QVWritePNG("picture.png", 512, 512, rgba.data(), 512 * 4);
    m_pTarget = qvcore::QVGetRenderTarget(qvcore::QVCreateRenderTarget(800, 600, false, true));
    // The input holds the background colour, opaque: an input never drawn
    // into would leave what the effects sample undefined.
    qvcore::QVBeginRender(true);
    qvcore::QVSetRenderTarget(m_pTarget, true);
    qvcore::QVSetRenderTarget(qvcore::BackBuffer(), false);
    qvcore::QVEndRender(true);
  }
  ~CStage() override {
    qvengine::QVShutdownEngine();
    qvcore::QVShutdownCore();
    std::filesystem::remove_all(m_dir);
  }
  void SetRenderTarget(qvcore::QVRenderTarget* target) override { m_pTarget = target; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pTarget; }

  bool m_bOk = false;
  qvcore::QVRenderTarget* m_pTarget = nullptr;
  std::filesystem::path m_dir;
};

CStage& Stage() {
  static CStage stage;
  return stage;
}

template <class F>
void RunFrames(benchmark::State& state, F draw) {
  if (!Stage().m_bOk) {
    state.SkipWithError("no headless device");
    return;
  }
  // One frame first: the device builds its programs for the effect's states.
  qvcore::QVBeginRender(true);
  draw();
  qvcore::QVEndRender(true);
  QVGLFinishCurrent();
  for (auto _ : state) {
    g_iDemoTime += 16;
    qvcore::QVBeginRender(true);
    draw();
    qvcore::QVEndRender(true);
    QVGLFinishCurrent();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void EmptyFrame(benchmark::State& state) {
  RunFrames(state, [] {});
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlasmaThreeLayers(benchmark::State& state) {
  CStage& stage = Stage();
  CPlasma plasma;
  plasma.Init(3);
  for (int i = 0; i < 3; ++i) plasma.SetTexture(i, "picture.png");
  plasma.SetFunction(1, 2);
  plasma.SetFunction(2, 4);
  (void)stage;
  RunFrames(state, [&] { plasma.Render(); });
}
BENCHMARK(PlasmaThreeLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

void ImageFullScreen(benchmark::State& state) {
  Stage();
  std::unique_ptr<CScriptObject> object(CreateObjectByName("Image"));
  auto* image = static_cast<CImageScriptObject*>(object.get());
  image->LoadImage("picture.png");
  image->m_Place.fW = 800.0f / 512.0f;
  image->m_Place.fH = 600.0f / 512.0f;
  RunFrames(state, [&] { image->Render(); });
}
BENCHMARK(ImageFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void FeedbackTrail(benchmark::State& state) {
  CStage& stage = Stage();
  CFeedBack feedback;
  feedback.SetInput(&stage);
  feedback.m_byZoom = 1;
  RunFrames(state, [&] { feedback.Render(); });
}
BENCHMARK(FeedbackTrail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BlurDefaultPasses(benchmark::State& state) {
  CStage& stage = Stage();
  CBluromat blur;
  blur.SetInput(&stage);
  RunFrames(state, [&] { blur.Render(); });
}
BENCHMARK(BlurDefaultPasses)->Unit(benchmark::kMillisecond)->UseRealTime();

void Inverter(benchmark::State& state) {
  CStage& stage = Stage();
  CInverter inverter;
  inverter.SetInput(&stage);
  RunFrames(state, [&] { inverter.Render(); });
}
BENCHMARK(Inverter)->Unit(benchmark::kMillisecond)->UseRealTime();

void FlashFullScreen(benchmark::State& state) {
  Stage();
  CFlash flash;
  // A flash of half an hour: every frame draws the quad near its peak.
  flash.m_iStartTime = 0;
  flash.m_iLength = 2000000;
  g_iDemoTime = 990001;  // off the middle, where the curve gives 0
  if (Stage().m_bOk && flash.Render() <= 0) {
    state.SkipWithError("the flash drew nothing");
    return;
  }
  RunFrames(state, [&] { flash.Render(); });
}
BENCHMARK(FlashFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void Particles5000(benchmark::State& state) {
  Stage();
  std::unique_ptr<CScriptObject> object(CreateObjectByName("PSys"));
  auto* ps = static_cast<CPSysScriptObject*>(object.get());
  ps->System().m_fRate = 1e6f;
  ps->System().m_fStartSize = 0.5f;
  ps->System().Step(0.01f);
  ps->System().m_fRate = 50.0f;
  RunFrames(state, [&] { ps->Frame(); });
}
BENCHMARK(Particles5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
