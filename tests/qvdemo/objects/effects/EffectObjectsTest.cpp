// Script objects of the full-screen effects and the particles, driven by scripts.
#include "qvdemo/objects/effects/BluromatScriptObject.h"
#include "qvdemo/objects/effects/FeedbackScriptObject.h"
#include "qvdemo/objects/effects/InverterScriptObject.h"
#include "qvdemo/objects/effects/PSysScriptObject.h"
#include "tests/common/ScriptFixture.h"

namespace {

// RunScript, Object, PlayFrame and m_sError all come from qvtest::ScriptTest.
class EffectObjectsTest : public qvtest::ScriptTest {};

// Starting twice must register only one render event. Before 100 ms green is still 255, and the
// frame at 100 applies the new colours.
TEST_F(EffectObjectsTest, InverterStartTwiceRunsOneEventAndColoursAtTheirTime) {
  ASSERT_TRUE(RunScript(R"(
demo inv
object inv is Inverter
inv.start
inv.start
at ms 100
inv.newcolors are 255 0 0
)")) << m_sError;
  CInverter* inverter = Object<CInverterScriptObject>("inv")->GetInverter();
  PlayFrame(50);
  EXPECT_EQ(inverter->GetGreen(), 255);
  PlayFrame(100);
  EXPECT_EQ(inverter->GetGreen(), 0);
  EXPECT_EQ(inverter->GetRed(), 255);
  // No input: one error-log line per frame of the one running event.
  qvcommon::QVCloseErrorLog();
  const std::string log = qvtest::ReadText("DizizeDa.log");
  size_t lines = 0;
  for (size_t at = log.find("CInverter: No input set!"); at != std::string::npos;
       at = log.find("CInverter: No input set!", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u);
}

TEST_F(EffectObjectsTest, FeedbackAndBlurSettingsFromTheScript) {
  ASSERT_TRUE(RunScript(R"(
demo fb
object fb is Feedback
object blur is Bluromat
blur.setblurmode 2 7 0.02
fb.enablezoom
fb.newdelay is 0.5
at ms 100
fb.newzoomstep is 0.05
)")) << m_sError;
  CFeedBack* feedback = Object<CFeedbackScriptObject>("fb")->GetFeedBack();
  CBluromat* blur = Object<CBluromatScriptObject>("blur")->GetBluromat();
  EXPECT_EQ(blur->m_iMode, 2);
  EXPECT_FLOAT_EQ(blur->m_fTimes, 7.0f);
  EXPECT_EQ(feedback->m_byZoom, 1);
  EXPECT_FLOAT_EQ(feedback->GetDelay(), 0.5f);
  // The zoom step set at 100 ms takes effect only once a frame reaches that time, both in the
  // effect and in the script object's own copy.
  PlayFrame(100);
  EXPECT_FLOAT_EQ(feedback->GetZoomStep(), 0.05f);
  EXPECT_FLOAT_EQ(Object<CFeedbackScriptObject>("fb")->m_fZoomStep, 0.05f);
}

// Counts the primitives of each draw.
struct CDrawCounter : IQVDeviceListener {
  // Keeps only the primitive count of the latest draw.
  void OnDraw(D3DPRIMITIVETYPE, UINT primitives) override { m_uLast = primitives; }
  UINT m_uLast = 0;
};

TEST_F(EffectObjectsTest, ParticlesAreEmittedByDemoTimeAndDrawnAsTwoTrianglesEach) {
  ASSERT_TRUE(RunScript(R"(
demo ps
object ps is PSys
set ps.pps to 100
at ms 1000
ps.show
)")) << m_sError;
  CDrawCounter counter;
  qvcore::Device()->QVSetListener(&counter);
  PlayFrame(1000);  // the clock starts: no time has passed, nothing emitted
  // 10 particles at two triangles each give the 20 primitives of the last draw.
  PlayFrame(1100);  // 0.1 s at 100 per second
  // Detached before the counter leaves scope.
  qvcore::Device()->QVSetListener(nullptr);
  auto* ps = Object<CPSysScriptObject>("ps");
  EXPECT_EQ(ps->System().LiveCount(), 10);
  EXPECT_EQ(counter.m_uLast, 20u);
}

}  // namespace
