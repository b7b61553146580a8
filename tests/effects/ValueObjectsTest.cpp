// Script objects of the plasma and the value modulators, driven by scripts.
#include "qvdemo/objects/effects/PlasmaScriptObject.h"
#include "qvdemo/objects/images/ImageScriptObject.h"
#include "qvdemo/objects/values/GammaRampScriptObject.h"
#include "qvdemo/objects/values/NoiseScriptObject.h"
#include "qvengine/core/GammaRamp.h"
#include "tests/effects/ScriptFixture.h"

namespace {

class ValueObjectsTest : public qvtest::ScriptTest {
 protected:
  void TearDown() override {
    qvengine::CGammaRamp::GetInstance().Destroy();
    ScriptTest::TearDown();
  }
};

TEST_F(ValueObjectsTest, PlasmaFollowsItsTargetsOnlyInsideATimedChange) {
  ASSERT_TRUE(RunScript(R"(
demo plasma
object wave is Plasma
wave.init 3
wave.setfunction 1 4
at ms 100
wave.changeamplitude 0 for 100 ms
at ms 150
set wave.ampl1 to 6.5
at ms 300
set wave.ampl1 to 1.5
)")) << m_sError;
  CPlasma* plasma = Object<CPlasmaScriptObject>("wave")->GetPlasma();
  EXPECT_EQ(plasma->GetLayerCount(), 3);
  PlayFrame(120);
  EXPECT_FLOAT_EQ(plasma->GetAmplitude(0), 4.0f);  // the target starts at the layer's value
  PlayFrame(150);
  EXPECT_FLOAT_EQ(plasma->GetAmplitude(0), 6.5f);
  PlayFrame(400);  // outside the window the target no longer reaches the layer
  EXPECT_FLOAT_EQ(plasma->GetAmplitude(0), 6.5f);
  // Layers beyond the five targets are refused.
  EXPECT_FALSE(RunScript("demo far\nobject w is Plasma\nw.init 7\nw.changefrequency 5 for 10 ms\n"));
  EXPECT_NE(m_sError.find("layer 5"), std::string::npos) << m_sError;
}

TEST_F(ValueObjectsTest, NoiseModulatesAMemberAndPutsItBack) {
  ASSERT_TRUE(RunScript(R"(
demo noise
object n is Noise
object pic is Image
set n.steps to 2
set n.min to 2.0
set n.max to 3.0
set pic.a to 0.5
at ms 100
n.mul pic.a for 200 ms
)")) << m_sError;
  auto* pic = Object<CImageScriptObject>("pic");
  PlayFrame(50);
  EXPECT_FLOAT_EQ(pic->m_Place.fA, 0.5f);
  for (int t = 100; t < 300; t += 40) {
    PlayFrame(t);
    EXPECT_TRUE(pic->m_Place.fA == 1.0f || pic->m_Place.fA == 1.5f) << t << ": " << pic->m_Place.fA;
  }
  PlayFrame(300);
  EXPECT_FLOAT_EQ(pic->m_Place.fA, 0.5f);
  // A member of another type is refused with the place of the check.
  EXPECT_FALSE(RunScript("demo text\nn.add version for 10 ms\n", "demo decl\nobject n is Noise\n"));
  EXPECT_NE(m_sError.find("15"), std::string::npos) << m_sError;
}

TEST_F(ValueObjectsTest, GammaRampSetAtOnceAndFollowedInsideItsWindow) {
  ASSERT_TRUE(RunScript(R"(
demo gamma
object g is GammaRamp
g.setRampLinear to 0 128 1000
at ms 100
g.changeRampLinear for 100 ms
at ms 150
set g.r to 100
)")) << m_sError;
  auto* g = Object<CGammaRampScriptObject>("g");
  EXPECT_EQ(g->m_iR, 0);
  EXPECT_EQ(g->m_iG, 128);
  D3DGAMMARAMP ramp;
  PlayFrame(150);
  qvcore::Device()->GetGammaRamp(0, &ramp);
  EXPECT_EQ(ramp.red[255], 255 * 102);  // r = 100 carried into the ramp
  EXPECT_EQ(ramp.green[100], 13000);
}

}  // namespace
