// The flash: its alpha along the cardinal curve, the quad it lays over the
// picture, and the "Flash" script object's timing.
#include <memory>
#include <string>

#include "qvdemo/objects/effects/FlashScriptObject.h"
#include "qvfw/effects/flash/Flash.h"
#include "tests/common/ScriptFixture.h"

namespace {

// A script run once onto its timeline and frames played at chosen demo times.
class FlashTest : public qvtest::ScriptTest {
 protected:
  CFlashScriptObject* Flash() {
    for (int i = 0; i < m_pVM->GetObjectCount(); ++i)
      if (auto* flash = dynamic_cast<CFlashScriptObject*>(m_pVM->GetObject(i))) return flash;
    return nullptr;
  }
};

int Red(DWORD c) { return (c >> 16) & 0xFF; }
int Green(DWORD c) { return (c >> 8) & 0xFF; }

TEST(FlashAlpha, FollowsTheCardinalCurve) {
  struct {
    int t, length;
    unsigned char peak;
    float tension;
    int alpha;
  } cases[] = {
      // A 1000 ms flash at 5000: each half is its own segment, whose ends
      // give the outer neighbour 0, so the peak itself is never drawn.
      {4000, 1000, 255, 0.0f, 0},
      {5000, 1000, 255, 0.0f, 0},
      {5250, 1000, 255, 0.0f, 143},
      {5499, 1000, 255, 0.0f, 254},
      {5500, 1000, 255, 0.0f, 0},
      {5501, 1000, 255, 0.0f, 254},
      {5750, 1000, 255, 0.0f, 143},
      {6000, 1000, 255, 0.0f, 0},
      {9000, 1000, 255, 0.0f, 0},
      // Halfway up: 0.5 s (3 - 2 s) / 4 + s / 4 of the peak for s = (1 - tension) / 2.
      {5250, 1000, 100, 0.0f, 56},
      {5250, 1000, 255, 1.0f, 127},
      // An odd length rounds its half down: the fall starts after 5001.
      {5001, 3, 255, 0.0f, 0},
      // No length, or a negative one: no curve and nothing drawn.
      {5000, 0, 255, 0.0f, 0},
      {5001, 0, 255, 0.0f, 0},
      {4999, -100, 255, 0.0f, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(QVFlashAlpha(c.t, 5000, c.length, c.peak, c.tension), c.alpha)
        << "t " << c.t << " length " << c.length << " peak " << int(c.peak) << " tension " << c.tension;
}

TEST_F(FlashTest, RedFlashBlendsOverThePictureAndCarriesItsAlpha) {
  ASSERT_TRUE(RunScript(R"(
demo f
object f is Flash
set f.color to 0xFF0000
f.show
at ms 5000
f.flash
)")) << m_sError;
  CFlash& flash = Flash()->Flash();
  PlayFrame(4000, 0xFF000000);
  EXPECT_EQ(Red(BackPixel(400, 300)), 0);
  PlayFrame(5000, 0xFF000000);
  EXPECT_EQ(flash.m_iStartTime, 5000);
  EXPECT_EQ(Red(BackPixel(400, 300)), 0);

  // 143 of red over black; over blue the blue keeps 112 of 255.
  PlayFrame(5250, 0xFF000000);
  DWORD p = BackPixel(400, 300);
  EXPECT_NEAR(Red(p), 143, 1);
  EXPECT_EQ(Green(p), 0);
  EXPECT_EQ(static_cast<unsigned>(flash.m_iColor), 0x8FFF0000u);
  PlayFrame(5250, 0xFF0000FF);
  p = BackPixel(0, 0);
  EXPECT_NEAR(Red(p), 143, 1);
  EXPECT_NEAR(p & 0xFF, 112, 1);
  EXPECT_NEAR(Red(BackPixel(799, 599)), 143, 1);

  PlayFrame(5500, 0xFF000000);
  EXPECT_EQ(Red(BackPixel(400, 300)), 0);
  PlayFrame(6000, 0xFF000000);
  EXPECT_EQ(Red(BackPixel(400, 300)), 0);
}

TEST_F(FlashTest, ShowTwiceRunsOneEventThatHideEnds) {
  ASSERT_TRUE(RunScript(R"(
demo f
object f is Flash
set f.length to 400
f.show
f.show
f.flash
at ms 1000
f.hide
f.flash
)")) << m_sError;
  auto* object = Flash();
  // An immediate "flash" starts at -1: its curve runs from time 0.
  PlayFrame(100);
  EXPECT_EQ(object->Flash().m_iStartTime, -1);
  EXPECT_GT(Red(BackPixel(400, 300)), 100);
  // Re-armed at 1000 but hidden: nothing is drawn.
  PlayFrame(1100);
  EXPECT_EQ(object->Flash().m_iStartTime, 1000);
  EXPECT_EQ(Red(BackPixel(400, 300)), 0);
  EXPECT_EQ(object->m_iRenderEvent, -1);
}

TEST_F(FlashTest, TheFirstFrameAfterAFlashCallAlreadyDrawsIt) {
  // Frames land between the times of the script: the frame that reaches a
  // "flash" draws it, whether the render event starts with it or runs already.
  ASSERT_TRUE(RunScript(R"(
demo f
object f is Flash
set f.color to 0xFF0000
at ms 5000
f.show
f.flash
at ms 7000
f.flash
)")) << m_sError;
  PlayFrame(4900);
  PlayFrame(5250);
  EXPECT_NEAR(Red(BackPixel(400, 300)), 143, 1);
  PlayFrame(6500);
  EXPECT_EQ(Red(BackPixel(400, 300)), 0);
  PlayFrame(7250);
  EXPECT_NEAR(Red(BackPixel(400, 300)), 143, 1);
}

TEST_F(FlashTest, DataMembersAliasTheEffect) {
  ASSERT_TRUE(RunScript(R"(
demo f
object f is Flash
set f.maxalpha to 100
set f.tension to 0.5
set f.length to 2000
)")) << m_sError;
  auto* object = Flash();
  EXPECT_EQ(object->m_ucLayer, 200);
  EXPECT_EQ(object->m_iTypeId, 54);
  const CFlash& flash = object->Flash();
  EXPECT_EQ(flash.m_byMaxAlpha, 100);
  EXPECT_FLOAT_EQ(flash.m_fTension, 0.5f);
  EXPECT_EQ(flash.m_iLength, 2000);
  EXPECT_EQ(flash.m_iStartTime, 5000);
  EXPECT_EQ(static_cast<unsigned>(flash.m_iColor), 0xFFFFFFu);
}

}  // namespace
