// Script objects of the plasma and the value modulators, driven by scripts.
#include "qvcommon/PerlinNoise.h"
#include "qvdemo/objects/effects/PlasmaScriptObject.h"
#include "qvdemo/objects/images/ImageScriptObject.h"
#include "qvdemo/objects/values/GammaRampScriptObject.h"
#include "qvdemo/objects/values/NoiseScriptObject.h"
#include "qvdemo/objects/values/Perlin1DScriptObject.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/core/GammaRamp.h"
#include "tests/common/ScriptFixture.h"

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

TEST_F(ValueObjectsTest, Perlin1DObjectsReadTheNoiseTenStepsApart) {
  std::unique_ptr<CScriptObject> first(CreateObjectByName("perlin1d"));
  std::unique_ptr<CScriptObject> second(CreateObjectByName("Perlin1D"));
  auto* a = dynamic_cast<CPerlin1DScriptObject*>(first.get());
  auto* b = dynamic_cast<CPerlin1DScriptObject*>(second.get());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->m_iTypeId, 10);
  EXPECT_EQ(static_cast<unsigned char>(a->m_byStep + 10), b->m_byStep);
  g_iDemoTime = 300;
  EXPECT_NE(a->Value(), b->Value());
  // At the step's start plus 300 ms, two periods per second read the noise at
  // (step x 1024 + 300) / 500, stretched over min..max.
  b->m_fMin = 2.0f;
  b->m_fMax = 4.0f;
  b->m_fFreq = 2.0f;
  const float x = static_cast<float>(b->m_byStep * 1024 + 300) / 500.0f;
  EXPECT_FLOAT_EQ(b->Value(), 2.0f + qvcommon::CPerlinNoise::Noise(x) * 2.0f);
  // Whole periods land on the noise's integers, which read 0.5.
  g_iDemoTime = 1000 - b->m_byStep * 1024 % 500;
  EXPECT_FLOAT_EQ(b->Value(), 3.0f);
  // A frequency of 0 holds the noise at its start, midway between min and max.
  b->m_fFreq = 0.0f;
  for (int t : {0, 1234, 99999}) {
    g_iDemoTime = t;
    EXPECT_FLOAT_EQ(b->Value(), 3.0f) << t;
  }
}

TEST_F(ValueObjectsTest, Perlin1DModulatesAMemberAndPutsItBack) {
  ASSERT_TRUE(RunScript(R"(
demo perlin
object fixed is Perlin1D
object wave is Perlin1D
object pic is Image
object anim is Animation
set fixed.min to 2.0
set fixed.max to 2.0
set pic.a to 0.25
set anim.delay to 100
set wave.freq to 5.0
at ms 100
fixed.mul pic.a for 200 ms
fixed.add anim.delay for 200 ms
wave.add pic.r for 200 ms
)")) << m_sError;
  auto* pic = Object<CImageScriptObject>("pic");
  auto* anim = Object<CScriptObject>("anim");
  const int* delay = static_cast<const int*>(anim->GetDataMember(anim->FindDataMember("delay"))->pAddress);
  PlayFrame(50);
  EXPECT_FLOAT_EQ(pic->m_Place.fA, 0.25f);
  EXPECT_EQ(*delay, 100);
  float low = 2.0f, high = 1.0f;
  for (int t = 100; t < 300; t += 20) {
    PlayFrame(t);
    EXPECT_FLOAT_EQ(pic->m_Place.fA, 0.5f) << t;
    EXPECT_EQ(*delay, 102) << t;
    low = std::min(low, pic->m_Place.fR);
    high = std::max(high, pic->m_Place.fR);
  }
  // The noise moves the red channel between 1 + 0 and 1 + 1.
  EXPECT_GE(low, 1.0f);
  EXPECT_LE(high, 2.0f);
  EXPECT_GT(high - low, 0.05f);
  PlayFrame(300);
  EXPECT_FLOAT_EQ(pic->m_Place.fA, 0.25f);
  EXPECT_EQ(*delay, 100);
  EXPECT_FLOAT_EQ(pic->m_Place.fR, 1.0f);
  // A member of another type is refused with the place of the check.
  for (const char* op : {"mul", "add"}) {
    EXPECT_FALSE(RunScript(std::string("demo text\nobject p is Perlin1D\np.") + op + " version for 10 ms\n"));
    const std::string line = std::string(op) == "mul" ? "62" : "106";
    EXPECT_EQ(m_sError, "15: File: 'Perlin1DScriptObject' Line: '" + line + "'") << op;
    EXPECT_EQ(m_Events.GetPendingCount() + m_Events.GetEventCount(), 0u) << op;
  }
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
