// Device start-up and shutdown, the frame bracket and the render-target table,
// drawn headless and checked on the pixels read back.
#include "tests/qvengine/CoreFixture.h"

using namespace qvcore;
using namespace qvcommon;
using namespace qvtest;

namespace {

// Overrides StartCore to return false, so the tests in this fixture start the core themselves with
// QVInitCore, after choosing the size and any adapter format or refused behaviours.
class CoreStart : public CoreTest {
 protected:
  bool StartCore() const override { return false; }
  // Puts the adapter format back to D3DFMT_UNKNOWN and the refused behaviours back to 0 before the
  // base teardown, so a 16-bit desktop or a refused vertex-processing mode does not carry into the
  // next test.
  void TearDown() override {
    QVD3DSetAdapterFormat(D3DFMT_UNKNOWN);
    QVD3DSetRefusedBehaviors(0);
    CoreTest::TearDown();
  }
};

// With no overrides the core is expected to pick mixed vertex processing (mode 1, logged as Mixed
// VP). The back buffer is expected to be slot 0 and the current target, with no texture, the
// requested 800x600, depth and stencil, and black at its centre.
TEST_F(CoreStart, StartsWithStencilledBackBufferClearedToBlackAndLogs) {
  ASSERT_EQ(QVInitCore(nullptr, 800, 600, false), 0);
  ASSERT_NE(Device(), nullptr);
  EXPECT_EQ(QVVertexProcessingMode(), 1);
  const QVRenderTarget* back = BackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(QVGetRenderTarget(0), back);
  EXPECT_EQ(QVGetCurrentRenderTarget(), back);
  EXPECT_EQ(back->pTexture, nullptr);
  EXPECT_EQ(back->iWidth, 800);
  EXPECT_EQ(back->iHeight, 600);
  EXPECT_TRUE(back->bZBuffer);
  EXPECT_TRUE(back->bStencil);
  EXPECT_TRUE(NearRGB(Pixel(back, 400, 300), 0x000000, 0));
  // Each find streams the whole log on failure, so a missing line shows what was written instead.
  std::string log = ReadText("Demo.log");
  EXPECT_NE(log.find("***QVCORE***: Using Mixed VP\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Fullscreen antialiasing"), std::string::npos) << log;
  EXPECT_NE(log.find("***QVCORE***: Initalization of core complete!\n"), std::string::npos) << log;
}

TEST_F(CoreStart, SixteenBitDesktopGivesBackBufferWithoutStencil) {
  // Forcing an R5G6B5 adapter format is expected to keep a depth buffer but give no stencil,
  // unlike the default format of the test above.
  QVD3DSetAdapterFormat(D3DFMT_R5G6B5);
  ASSERT_EQ(QVInitCore(nullptr, 320, 240, false), 0);
  EXPECT_TRUE(BackBuffer()->bZBuffer);
  EXPECT_FALSE(BackBuffer()->bStencil);
}

// Each case refuses more behaviours and expects the next fallback: without mixed, hardware is used
// (mode 2); without mixed and hardware, software is used (mode 0).
TEST_F(CoreStart, FallsBackThroughVertexProcessingModes) {
  struct Case {
    DWORD refused;
    int mode;
    const char* line;
  } cases[] = {
      {D3DCREATE_MIXED_VERTEXPROCESSING, 2, "***QVCORE***: Using Hardware VP"},
      {D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, "***QVCORE***: Using Software VP"},
  };
  // Each case shuts the core down at its end so the next QVInitCore starts from nothing; the
  // refusals set here are cleared by TearDown.
  for (const Case& c : cases) {
    QVD3DSetRefusedBehaviors(c.refused);
    ASSERT_EQ(QVInitCore(nullptr, 64, 64, false), 0);
    EXPECT_EQ(QVVertexProcessingMode(), c.mode);
    EXPECT_NE(ReadText("Demo.log").find(c.line), std::string::npos) << c.line;
    QVShutdownCore();
  }
}

// With mixed, hardware and software vertex processing all refused, QVInitCore returns E_FAIL with
// QV_ERR_SPECIFIC and leaves no device, no back buffer and mode -1.
TEST_F(CoreStart, FailedStartLeavesNothingAndCanBeTriedAgain) {
  QVD3DSetRefusedBehaviors(D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  EXPECT_EQ(QVInitCore(nullptr, 64, 64, false), E_FAIL);
  EXPECT_EQ(QVGetLastError(), QV_ERR_SPECIFIC);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "***QVCORE***: Error at creating device at qvcore(151)");
  EXPECT_EQ(Device(), nullptr);
  EXPECT_EQ(BackBuffer(), nullptr);
  EXPECT_EQ(QVVertexProcessingMode(), -1);

  // Both the refusals and the last error are cleared first; a second QVInitCore in the same test
  // then succeeds, so the failed start left nothing that blocks a retry.
  QVD3DSetRefusedBehaviors(0);
  QVResetLastError();
  ASSERT_EQ(QVInitCore(nullptr, 64, 64, false), 0);
  EXPECT_NE(BackBuffer(), nullptr);
}

// Ids are handed out in order after the back buffer at 0. After shutdown every slot up to
// QV_MAX_RENDERTARGETS reads null, and a restart hands out 1 again rather than 3.
TEST_F(CoreStart, RestartsAfterShutdownWithAnEmptyTable) {
  ASSERT_EQ(QVInitCore(nullptr, 64, 64, false), 0);
  ASSERT_EQ(QVCreateRenderTarget(16, 16, true, true), 1);
  ASSERT_EQ(QVCreateRenderTarget(16, 16, false, false), 2);
  QVShutdownCore();
  EXPECT_EQ(Device(), nullptr);
  for (int id = 0; id < QV_MAX_RENDERTARGETS; ++id) EXPECT_EQ(QVGetRenderTarget(id), nullptr) << id;

  ASSERT_EQ(QVInitCore(nullptr, 64, 64, false), 0);
  EXPECT_EQ(QVGetRenderTarget(1), nullptr);
  EXPECT_EQ(QVCreateRenderTarget(16, 16, true, true), 1);
}

// The format follows the requested depth and stencil bits: 24/8 gives D24S8 and 16/0 gives D16.
// For 32/8 the call returns false and leaves its output untouched, which is why format is reset to
// D3DFMT_UNKNOWN just before.
TEST_F(CoreStart, DepthStencilFormatFollowsTheBitCounts) {
  ASSERT_EQ(QVInitCore(nullptr, 64, 64, false), 0);
  D3DFORMAT format = D3DFMT_UNKNOWN;
  ASSERT_TRUE(FindDepthStencilFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &format, 24, 8));
  EXPECT_EQ(format, D3DFMT_D24S8);
  ASSERT_TRUE(FindDepthStencilFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &format, 16, 0));
  EXPECT_EQ(format, D3DFMT_D16);
  format = D3DFMT_UNKNOWN;
  EXPECT_FALSE(FindDepthStencilFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &format, 32, 8));
  EXPECT_EQ(format, D3DFMT_UNKNOWN);
}

using Frame = CoreTest;

// The started core's background is blue (0x0000FF); the first, middle and last read-back pixels
// are checked so the whole back buffer is covered.
TEST_F(Frame, EveryFrameStartsOnTheBackgroundColour) {
  QVBeginRender(true);
  QVEndRender(true);
  std::vector<DWORD> pixels = ReadTarget(BackBuffer());
  for (size_t i : {size_t{0}, pixels.size() / 2, pixels.size() - 1}) EXPECT_TRUE(NearRGB(pixels[i], 0x0000FF, 0));

  // The four arguments are packed as 0xAARRGGBB, so red 255 with alpha 255 reads back as
  // 0xffff0000, and the next frame starts red.
  QVSetBackgroundColor(255, 0, 0, 255);
  EXPECT_EQ(QVGetBackgroundColor(), 0xffff0000u);
  QVBeginRender(true);
  QVEndRender(false);
  EXPECT_TRUE(NearRGB(Pixel(BackBuffer(), 10, 10), 0xFF0000, 0));
}

// A second QVBeginRender inside a scene and a QVEndRender outside one do not fail: each writes one
// line to DizizeDa.log, which is closed before it is read. The scene stays open after the double
// begin and closes at the first end.
TEST_F(Frame, BeginTwiceAndEndOutsideOnlyLog) {
  QVBeginRender(false);
  QVBeginRender(true);
  EXPECT_TRUE(QVIsInScene());
  QVEndRender(false);
  QVEndRender(false);
  EXPECT_FALSE(QVIsInScene());
  QVCloseErrorLog();
  EXPECT_EQ(ReadText("DizizeDa.log"),
            "Tried to call QVBeginRender while in scene!\nTried to end scene while not in scene! qvcore(1270)\n");
}

// Each case clears to blue and blends a 32x32 quad over it. With alpha 0x80 (about 0.502),
// SRCALPHA/INVSRCALPHA gives red 0x80 and blue 0x7F. ONE/ONE add of green gives 0x00FFFF, while
// REVSUBTRACT gives blue FF minus 0x64, which is 0x9B. ZERO/SRCCOLOR scales blue FF by 0x80/255 to
// 0x80, and INVDESTCOLOR of white over blue gives 0xFFFF00.
TEST_F(Frame, BlendingThroughTheCache) {
  struct Case {
    DWORD src, dest, op, color, expected;
  } cases[] = {
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x80FF0000, 0x80007F},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF00FF00, 0x00FFFF},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0xFF000064, 0x00009B},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0xFF808080, 0x000080},
      {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xFFFFFFFF, 0xFFFF00},
  };
  // Blending is enabled once before the loop and relied on for every case, while the three blend
  // states change per case.
  UseVertexColour();
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const Case& c : cases) {
    QVBeginRender(true);  // blue
    QVSetRenderState(D3DRS_SRCBLEND, c.src);
    QVSetRenderState(D3DRS_DESTBLEND, c.dest);
    QVSetRenderState(D3DRS_BLENDOP, c.op);
    DrawQuad(0, 0, 32, 32, c.color);
    QVEndRender(false);
    EXPECT_TRUE(NearRGB(Pixel(BackBuffer(), 16, 16), c.expected)) << c.src << "/" << c.dest << " op " << c.op;
  }
}

// The target is made with false, true. Clearing it with the depth and stencil flags is expected to
// leave the last error at QV_OK and fill the colour; QVClear takes the colour as an int, hence the
// cast.
TEST_F(Frame, ClearDropsDepthAndStencilOnTargetsWithoutThem) {
  int id = QVCreateRenderTarget(32, 32, false, true);
  ASSERT_GT(id, 0);
  QVSetRenderTarget(id, false);
  QVClear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, static_cast<int>(0xFF00FF00), 1.0f, 0);
  EXPECT_EQ(QVGetLastError(), QV_OK) << QVGetAdditionalErrorInformation();
  EXPECT_TRUE(NearRGB(Pixel(QVGetRenderTarget(id), 5, 5), 0x00FF00, 0));
}

// Switching to a target inside a scene wipes it to the background (blue at 40,40 before anything
// is drawn). Switching back wipes the back buffer too, so the green quad is gone from its centre.
// The read-back is row-major 64 wide: index 10*64+10 is inside the red left half, and 10*64+50 is
// outside it and still blue.
TEST_F(Frame, SwitchingTargetsMidFrameWipesEachTargetToTheBackground) {
  int id = QVCreateRenderTarget(64, 64, true, true);
  ASSERT_EQ(id, 1);
  UseVertexColour();
  QVBeginRender(true);
  DrawQuad(0, 0, 800, 600, 0xFF00FF00);  // lost at the switch back

  QVSetRenderTarget(id, false);
  EXPECT_TRUE(QVIsInScene());
  EXPECT_TRUE(NearRGB(Pixel(QVGetRenderTarget(id), 40, 40), 0x0000FF, 0));
  DrawQuad(0, 0, 32, 64, 0xFFFF0000);

  QVSetRenderTarget(0, false);
  QVEndRender(true);
  std::vector<DWORD> target = ReadTarget(QVGetRenderTarget(id));
  EXPECT_TRUE(NearRGB(target[10 * 64 + 10], 0xFF0000, 0));
  EXPECT_TRUE(NearRGB(target[10 * 64 + 50], 0x0000FF, 0));
  EXPECT_TRUE(NearRGB(Pixel(BackBuffer(), 400, 300), 0x0000FF, 0));
}

// Outside a scene, switching to the white target and back does not clear it. Inside a scene,
// setting the target that is already current neither ends the scene nor clears it.
TEST_F(Frame, SwitchOutsideSceneOrToCurrentTargetClearsNothing) {
  int id = QVCreateRenderTarget(16, 16, false, false);
  QVSetRenderTarget(id, true);
  QVClear(D3DCLEAR_TARGET, static_cast<int>(0xFFFFFFFF), 1.0f, 0);
  QVSetRenderTarget(0, true);
  QVSetRenderTarget(id, true);  // outside a scene: still white
  EXPECT_TRUE(NearRGB(Pixel(QVGetRenderTarget(id), 3, 3), 0xFFFFFF, 0));

  QVBeginRender(false);
  QVSetRenderTarget(id, true);  // the current target: no end, no clear
  EXPECT_TRUE(QVIsInScene());
  QVEndRender(false);
  EXPECT_TRUE(NearRGB(Pixel(QVGetRenderTarget(id), 3, 3), 0xFFFFFF, 0));
}

// The loop fills ids 1 to QV_MAX_RENDERTARGETS−1, alternating the last flag. The next create then
// returns 50, a value that both QVSetRenderTarget and QVGetRenderTarget reject as an index, each
// with its own message.
TEST_F(Frame, TableHandsOutFortyNineIdsAndRejectsOthers) {
  for (int expected = 1; expected < QV_MAX_RENDERTARGETS; ++expected)
    ASSERT_EQ(QVCreateRenderTarget(4, 4, false, expected % 2 == 0), expected);
  EXPECT_EQ(QVCreateRenderTarget(4, 4, true, true), 50);

  QVResetLastError();
  // An invalid index is reported and leaves the current target on the back buffer.
  QVSetRenderTarget(50, false);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "***QVCORE***: Render target index invalid! qvcore(1013)");
  EXPECT_EQ(QVGetCurrentRenderTarget(), BackBuffer());
  for (int id : {-1, 50}) {
    QVResetLastError();
    EXPECT_EQ(QVGetRenderTarget(id), nullptr);
    EXPECT_STREQ(QVGetAdditionalErrorInformation(), "***QVCORE***: Render target index invalid! qvcore(1199)");
  }
}

// Slot 7 is in range but empty: getting it returns null and setting it is ignored, neither of
// which sets an error, unlike an out-of-range id.
TEST_F(Frame, EmptySlotGivesNullWithoutError) {
  EXPECT_EQ(QVGetRenderTarget(7), nullptr);
  QVSetRenderTarget(7, true);
  EXPECT_EQ(QVGetLastError(), QV_OK);
  EXPECT_EQ(QVGetCurrentRenderTarget(), BackBuffer());
}

// A 100x50 viewport at 10,20 is kept. A 4000x4000 one is refused: its dimensions appear in the
// message and the stored viewport keeps width 100.
TEST_F(Frame, ViewportIsKeptOnlyWhenTheDeviceTakesIt) {
  ASSERT_EQ(QVSetViewport(10, 20, 100, 50), S_OK);
  EXPECT_EQ(QVGetViewport().x, 10);
  EXPECT_EQ(QVGetViewport().height, 50);
  EXPECT_TRUE(FAILED(QVSetViewport(0, 0, 4000, 4000)));
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "***QVCORE***: Error setting new viewport with dimensions: 0 0 4000 4000 at qvcore(988)");
  EXPECT_EQ(QVGetViewport().width, 100);
}

}  // namespace
