// The shadow manager as engine start-up makes it: its screen quad darkens the
// whole screen by its translucent black.
#include "qvengine/scene/ShadowManager.h"

#include "qvengine/core/qvengine.h"
#include "tests/qvengine/CoreFixture.h"

using namespace qvengine;
using namespace qvtest;

namespace {

using ShadowManager = CoreTest;

TEST_F(ShadowManager, QuadDarkensTheWholeScreenByItsAlpha) {
  ASSERT_EQ(QVInitEngine(), 0);
  ASSERT_NE(g_pShadowManager, nullptr);
  ASSERT_NE(g_pShadowManager->Quad(), nullptr);
  EXPECT_FALSE(g_pShadowManager->ShadowsEnabled());
  EXPECT_FALSE(g_pShadowManager->ValidateStencilBuffer());

  qvcore::QVSetBackgroundColor(255, 255, 255, 255);
  qvcore::QVBeginRender(true);
  UseVertexColour();
  qvcore::QVSetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  qvcore::QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  qvcore::QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  qvcore::QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  qvcore::QVSetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  qvcore::QVSetVertexBuffer(0, g_pShadowManager->Quad(), 20);
  ASSERT_EQ(qvcore::QVDrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
  qvcore::QVEndRender(false);

  // White under black at alpha 95 / 255: 255 x 160 / 255.
  const std::vector<DWORD> pixels = ReadTarget(qvcore::BackBuffer());
  for (size_t i : {size_t{0}, size_t{799}, pixels.size() / 2, pixels.size() - 800, pixels.size() - 1})
    EXPECT_TRUE(NearRGB(pixels[i], 0xA0A0A0)) << "pixel " << i;
  EXPECT_EQ(QVShutdownEngine(), 0);
  EXPECT_EQ(g_pShadowManager, nullptr);
}

}  // namespace
