// What the drawing tests of the effects share: a started core and engine
// (texture manager), the demo clock, picture files made on the spot, and
// pixel reads of render targets.
#pragma once

#include <string>
#include <vector>

#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"
#include "qvfw/effects/common/DemoTime.h"
#include "tests/qvengine/CoreFixture.h"

namespace qvtest {

class EffectsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(qvengine::QVInitEngine(), 0);
    g_iDemoTime = 0;
  }
  void TearDown() override {
    qvengine::QVShutdownEngine();
    CoreTest::TearDown();
  }

  // Writes a w x h PNG of one ARGB colour per pixel (fn(x, y)) into the
  // working directory.
  template <class F>
  static void WritePicture(const char* name, int w, int h, F fn);
  static void WriteSolid(const char* name, int w, int h, DWORD argb) {
    WritePicture(name, w, h, [argb](int, int) { return argb; });
  }

  // A frame around fn: begin with the background colour, fn, end (no present).
  template <class F>
  static void Frame(F fn, DWORD background = 0xFF000000) {
    qvcore::QVSetBackgroundColor((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF,
                                 background >> 24);
    qvcore::QVBeginRender(true);
    fn();
    qvcore::QVEndRender(false);
  }

  static DWORD BackPixel(int x, int y) { return Pixel(qvcore::BackBuffer(), x, y); }
};

}  // namespace qvtest

bool QVTestWritePNG(const char* name, int w, int h, const std::vector<DWORD>& argb);

template <class F>
void qvtest::EffectsTest::WritePicture(const char* name, int w, int h, F fn) {
  std::vector<DWORD> argb(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) argb[static_cast<size_t>(y) * w + x] = fn(x, y);
  ASSERT_TRUE(QVTestWritePNG(name, w, h, argb));
}
