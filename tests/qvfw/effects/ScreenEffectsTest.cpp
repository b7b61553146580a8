// The full-screen effects drawn headless on known inputs: the feedback trail,
// the radial blur and the colour inverter.
#include <cmath>
#include <cstring>

#include "qvfw/effects/blur/Bluromat.h"
#include "qvfw/effects/feedback/feedback.h"
#include "qvfw/effects/inverter/Inverter.h"
#include "tests/common/EffectsFixture.h"

namespace {

using qvtest::NearRGB;
using qvtest::Pixel;

// A drawer whose picture is a texture target the test fills.
class CPicture : public IRenderable {
 public:
  void SetRenderTarget(qvcore::QVRenderTarget* target) override { m_pTarget = target; }
  qvcore::QVRenderTarget* GetRenderTarget() override { return m_pTarget; }
  qvcore::QVRenderTarget* m_pTarget = nullptr;
};

class ScreenEffectsTest : public qvtest::EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    const int id = qvcore::QVCreateRenderTarget(800, 600, false, true);
    ASSERT_GE(id, 1);
    m_Picture.m_pTarget = qvcore::QVGetRenderTarget(id);
  }

  // Fills a texture target with fn(x, y) (ARGB).
  template <class F>
  static void Fill(qvcore::QVRenderTarget* target, F fn) {
    const int w = target->iWidth, h = target->iHeight;
    IDirect3DTexture9* tex = qvcore::QVCreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    D3DLOCKED_RECT rect;
    ASSERT_EQ(tex->LockRect(0, &rect, nullptr, 0), S_OK);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<char*>(rect.pBits) + y * rect.Pitch);
      for (int x = 0; x < w; ++x) row[x] = fn(x, y);
    }
    tex->UnlockRect(0);
    IDirect3DSurface9* src = nullptr;
    IDirect3DSurface9* dst = nullptr;
    tex->GetSurfaceLevel(0, &src);
    target->pTexture->GetSurfaceLevel(0, &dst);
    ASSERT_EQ(qvcore::Device()->UpdateSurface(src, nullptr, dst, nullptr), S_OK);
    src->Release();
    dst->Release();
    tex->Release();
  }
  void FillInput(DWORD argb) {
    Fill(m_Picture.m_pTarget, [argb](int, int) { return argb; });
  }

  CPicture m_Picture;
};

TEST_F(ScreenEffectsTest, FeedbackLaysTheFadedHistoryOverTheInput) {
  CFeedBack feedback;
  ASSERT_GE(feedback.GetScratch(), 1);
  qvcore::QVRenderTarget* scratch = qvcore::QVGetRenderTarget(feedback.GetScratch());
  // History: the left quarter red, the rest blue; the input black.
  Fill(scratch, [](int x, int) { return x < 128 ? 0xFFFF0000u : 0xFF0000FFu; });
  FillInput(0xFF000000);
  feedback.SetInput(&m_Picture);
  Frame([&] { EXPECT_EQ(feedback.Render(), 0); });
  // The trail's alpha byte is 250 from the delay 0.98, and stage 0 squares
  // it: the history covers the input at (250/255)^2, i.e. 245 of 255.
  EXPECT_TRUE(NearRGB(Pixel(m_Picture.m_pTarget, 100, 100), 0xF50000, 2))
      << std::hex << Pixel(m_Picture.m_pTarget, 100, 100);
  EXPECT_TRUE(NearRGB(Pixel(m_Picture.m_pTarget, 300, 100), 0x0000F5, 2));
  // Only the top-left 512 x 512 pixels get the trail.
  EXPECT_TRUE(NearRGB(Pixel(m_Picture.m_pTarget, 600, 100), 0x000000, 0));
  EXPECT_TRUE(NearRGB(Pixel(m_Picture.m_pTarget, 100, 550), 0x000000, 0));
  // The scratch now holds input and history for the next frame, the whole
  // input squeezed into its 512 x 512: (50, 50) shows input (78, 59).
  EXPECT_TRUE(NearRGB(Pixel(scratch, 50, 50), 0xF50000, 2));
}

TEST_F(ScreenEffectsTest, FeedbackZoomSamplesTheInsetWindow) {
  CFeedBack feedback;
  qvcore::QVRenderTarget* scratch = qvcore::QVGetRenderTarget(feedback.GetScratch());
  Fill(scratch, [](int x, int) { return x < 128 ? 0xFFFF0000u : 0xFF0000FFu; });
  FillInput(0xFF000000);
  feedback.SetInput(&m_Picture);
  feedback.SetZoomStep(0.25f);
  feedback.m_byZoom = 1;
  Frame([&] { feedback.Render(); });
  // x = 100 samples u = 0.25 + 0.5 * 100.5 / 512 = 0.35 of the history: blue,
  // where the plain trail would show red.
  EXPECT_TRUE(NearRGB(Pixel(m_Picture.m_pTarget, 100, 100), 0x0000F5, 2))
      << std::hex << Pixel(m_Picture.m_pTarget, 100, 100);
}

TEST_F(ScreenEffectsTest, FeedbackDelayOnlyChangesTheChosenQuad) {
  CFeedBack feedback;
  qvcore::QVRenderTarget* scratch = qvcore::QVGetRenderTarget(feedback.GetScratch());
  feedback.SetInput(&m_Picture);
  struct Case {
    float delay;
    bool zoom;
    DWORD expected;  // history white over black input
  } cases[] = {
      {1.5f, false, 0xFFFFFF},  // alpha 255: the history never fades
      {0.0f, false, 0x000000},  // alpha 0: no trail
      {0.5f, true, 0x404040},   // alpha 128 (of 255), squared: 64
  };
  for (const Case& c : cases) {
    Fill(scratch, [](int, int) { return 0xFFFFFFFFu; });
    FillInput(0xFF000000);
    feedback.SetDelay(c.delay, c.zoom);
    feedback.m_byZoom = c.zoom ? 1 : 0;
    Frame([&] { feedback.Render(); });
    EXPECT_TRUE(NearRGB(Pixel(m_Picture.m_pTarget, 50, 50), c.expected, 2))
        << c.delay << std::hex << " 0x" << Pixel(m_Picture.m_pTarget, 50, 50);
  }
}

TEST_F(ScreenEffectsTest, FeedbackWithoutInputPictureDrawsNothing) {
  CFeedBack feedback;
  EXPECT_EQ(feedback.Render(), E_FAIL);
  IRenderable* back = &m_Picture;
  m_Picture.m_pTarget = qvcore::BackBuffer();  // no texture to sample
  feedback.SetInput(back);
  EXPECT_EQ(feedback.Render(), E_FAIL);
  qvcommon::QVCloseErrorLog();
  EXPECT_NE(
      qvtest::ReadText("DizizeDa.log").find("===CFEEDBACK=== : Input was not sent or it has no texture attatched..."),
      std::string::npos);
}

// White input over black, the passes blended one over another: what remains
// of the black is the product of (1 - alpha) over the passes.
double BlurredWhite(std::initializer_list<int> alphas) {
  double black = 1.0;
  for (int a : alphas) black *= 1.0 - a / 255.0;
  return 255.0 * (1.0 - black);
}

TEST_F(ScreenEffectsTest, BlurPassAlphasAddUpOverTheBackground) {
  FillInput(0xFFFFFFFF);
  CBluromat blur;
  blur.SetInput(&m_Picture);
  struct Case {
    float times;
    double grey;
  } cases[] = {
      {1.0f, 240.0},
      {10.0f, BlurredWhite({240, 216, 192, 168, 144, 120, 96, 72, 48})},
      {7.0f, BlurredWhite({240, 205, 171, 137, 102, 68, 34})},
  };
  for (const Case& c : cases) {
    blur.SetBlurMode(0, c.times, 0.01f);
    Frame([&] { EXPECT_EQ(blur.Render(), 0); });
    const int g = static_cast<int>(std::lround(c.grey));
    const DWORD expected = static_cast<DWORD>(g) * 0x010101u;
    EXPECT_TRUE(NearRGB(BackPixel(400, 300), expected, 3)) << c.times << std::hex << " 0x" << BackPixel(400, 300);
  }
  // Modes other than 0, 1 and 2 draw nothing; no input is refused.
  blur.m_iMode = 3;
  Frame([&] { blur.Render(); });
  EXPECT_TRUE(NearRGB(BackPixel(400, 300), 0x000000, 0));
  CBluromat lonely;
  EXPECT_EQ(lonely.Render(), -1);
}

TEST_F(ScreenEffectsTest, InverterDrawsOneMinusTexelTimesTintTimesTint) {
  Fill(m_Picture.m_pTarget, [](int x, int) { return x < 400 ? 0xFF4080C0u : 0xFFFF8000u; });
  CInverter inverter;
  inverter.SetInput(&m_Picture);
  struct Case {
    BYTE r, g, b;
    DWORD left, right;
  } cases[] = {
      {255, 255, 255, 0xBF7F3F, 0x007FFF},  // the plain negative
      {255, 0, 0, 0xBF0000, 0x000000},      // only red: 1 - t
      {128, 255, 255, 0x707F3F, 0x407FFF},  // red: (1 - 0.25 * 0.5) * 0.5 and (1 - 0.5) * 0.5
  };
  for (const Case& c : cases) {
    inverter.SetColor(c.r, c.g, c.b);
    Frame([&] { inverter.Render(); });
    EXPECT_TRUE(NearRGB(BackPixel(100, 300), c.left, 2)) << std::hex << BackPixel(100, 300);
    EXPECT_TRUE(NearRGB(BackPixel(700, 300), c.right, 2)) << std::hex << BackPixel(700, 300);
  }
}

TEST_F(ScreenEffectsTest, InverterLeavesStageOneInvertingLaterDraws) {
  FillInput(0xFFFFFFFF);
  CInverter inverter;
  inverter.SetInput(&m_Picture);
  CBluromat blur;
  blur.SetInput(&m_Picture);
  blur.SetBlurMode(0, 1.0f, 0.0f);
  // Alone, one blur pass of white gives 240.
  Frame([&] { blur.Render(); });
  EXPECT_TRUE(NearRGB(BackPixel(400, 300), 0xF0F0F0, 2));
  // After the inverter, stage 1 still takes the complement of the blur's
  // colour: white turns black.
  Frame(
      [&] {
        inverter.Render();
        blur.Render();
      },
      0xFF808080);
  EXPECT_TRUE(NearRGB(BackPixel(400, 300), 0x000000, 10)) << std::hex << BackPixel(400, 300);
}

TEST_F(ScreenEffectsTest, InverterWithoutInputLogsAndDrawsNothing) {
  CInverter inverter;
  Frame([&] { inverter.Render(); }, 0xFF123456);
  EXPECT_TRUE(NearRGB(BackPixel(10, 10), 0x123456, 0));
  qvcommon::QVCloseErrorLog();
  EXPECT_NE(qvtest::ReadText("DizizeDa.log").find("CInverter: No input set!"), std::string::npos);
}

}  // namespace
