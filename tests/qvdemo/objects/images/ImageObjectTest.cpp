// "Image", "AnimImage", "RenderTarget" and the wiring of drawers into render
// targets and each other, drawn headless.
#include "qvdemo/objects/effects/PlasmaScriptObject.h"
#include "qvdemo/objects/images/AnimImageScriptObject.h"
#include "qvdemo/objects/values/RenderTargetScriptObject.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "tests/common/ScriptFixture.h"

namespace {

using qvtest::NearRGB;

class ImageObjectTest : public qvtest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // 64 x 32, half-transparent orange.
    WriteSolid("orange.png", 64, 32, 0x80C86432);
  }
};

TEST_F(ImageObjectTest, BlendModesOverAKnownBackground) {
  struct Case {
    const char* what;
    DWORD src, dst;
    bool blend;
    float alpha;
    DWORD expected;
  } cases[] = {
      // texel (200, 100, 50) at alpha 128 over (64, 64, 64)
      {"overlay", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, 1.0f, 0x845239},
      {"add", D3DBLEND_ONE, D3DBLEND_ONE, true, 1.0f, 0xFFA472},
      {"add at half alpha", D3DBLEND_ONE, D3DBLEND_ONE, true, 0.5f, 0xA37359},
      {"blending off", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 1.0f, 0xC86432},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CScriptObject> object(CreateObjectByName("image"));
    auto* image = dynamic_cast<CImageScriptObject*>(object.get());
    ASSERT_NE(image, nullptr);
    image->LoadImage("orange.png");
    image->m_dwSrcBlend = c.src;
    image->m_dwDestBlend = c.dst;
    image->m_byBlend = c.blend ? 1 : 0;
    image->m_Place.fA = c.alpha;
    Frame([&] { image->Render(); }, 0xFF404040);
    EXPECT_TRUE(NearRGB(BackPixel(10, 10), c.expected, 2)) << c.what << std::hex << " 0x" << BackPixel(10, 10);
    EXPECT_TRUE(NearRGB(BackPixel(64, 10), 0x404040, 0)) << c.what;  // right of the quad
    EXPECT_TRUE(NearRGB(BackPixel(10, 32), 0x404040, 0)) << c.what;  // below it
  }
}

TEST_F(ImageObjectTest, ScriptedBlendModeAndMissingTexture) {
  ASSERT_TRUE(RunScript(R"(
demo images
object pic is Image
pic.loadimage "orange.png"
pic.blendmode "ADD"
set pic.x to 0.5
pic.show
at ms 100
pic.hide
)")) << m_sError;
  PlayFrame(0, 0xFF404040);
  EXPECT_TRUE(NearRGB(BackPixel(410, 10), 0xFFA472, 2)) << std::hex << BackPixel(410, 10);
  PlayFrame(100, 0xFF404040);
  EXPECT_TRUE(NearRGB(BackPixel(410, 10), 0x404040, 0));
  // Lower case is not a blend mode.
  EXPECT_FALSE(RunScript("demo lower\nobject p is Image\np.blendmode \"add\"\n"));
  EXPECT_NE(m_sError.find("Image: No valid blendmode specified!"), std::string::npos) << m_sError;
}

TEST_F(ImageObjectTest, AnimImageShowsTheFrameOfTheDemoTime) {
  WriteSolid("red.png", 16, 16, 0xFFFF0000);
  WriteSolid("green.png", 16, 16, 0xFF00FF00);
  WriteSolid("blue.png", 16, 16, 0xFF0000FF);
  ASSERT_TRUE(RunScript(R"(
demo anim
object anim is AnimImage
anim.loadimage "red.png"
anim.loadimage "green.png"
anim.loadimage "blue.png"
set anim.delay to 100
anim.setanimtype to "looping"
anim.show
)")) << m_sError;
  const DWORD colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  // Looping with a delay of 100: one step at once, then one per 100 ms.
  const struct { int time, frame; } frames[] = {{0, 1}, {99, 1}, {100, 2}, {200, 0}, {450, 2}, {500, 0}};
  for (const auto& f : frames) {
    PlayFrame(f.time);
    EXPECT_TRUE(NearRGB(BackPixel(8, 8), colours[f.frame], 0)) << f.time;
  }
  auto* anim = Object<CAnimImageScriptObject>("anim");
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetFrameCount(), 3);
  EXPECT_EQ(anim->m_iNextFrameTime, 599);
}

TEST_F(ImageObjectTest, RenderTargetByNameFeedsAnotherObject) {
  // A ramp picture drawn into a render target, shown by a plasma with no
  // displacement: the back buffer shows the picture through the plasma.
  WritePicture("ramp.png", 256, 256, [](int x, int) { return 0xFF000000u | static_cast<DWORD>(x) << 16; });
  ASSERT_TRUE(RunScript(R"(
demo wiring
rt.create 800 600 false true
pic.loadimage "ramp.png"
set pic.layer to 100
pic.setrt to rt
pic.fitToScreen
pic.show
wave.init 1
wave.setamplitude 0 0
wave.setinput to pic
wave.start
)",
                        "demo objects\nobject rt is RenderTarget\nobject pic is Image\nobject wave is Plasma\n"))
      << m_sError;
  auto* rt = Object<CRenderTargetScriptObject>("rt");
  ASSERT_NE(rt, nullptr);
  EXPECT_GE(rt->m_iNumber, 1);
  PlayFrame(0);
  // x = 400 samples the ramp at 128.
  EXPECT_TRUE(NearRGB(BackPixel(400, 300), 0x800000, 3)) << std::hex << BackPixel(400, 300);
  EXPECT_TRUE(NearRGB(BackPixel(0, 300), 0x000000, 3));

  // A target never created is refused, and the drawer keeps its own.
  EXPECT_FALSE(RunScript("demo bad\np.setrt to none\n", "demo decl\nobject none is RenderTarget\nobject p is Image\n"));
  EXPECT_NE(m_sError.find("ERROR: RenderTarget is not valid or has not been created!"), std::string::npos);
}

}  // namespace
