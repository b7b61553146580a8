// A real window on an X server (run under xvfb-run): the device draws into the
// window's GL context, presents, and a screenshot of the screen shows the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/WindowGL.h"
#include "qvcommon/Window.h"
#include "qvengine/core/qvcore.h"
#include "tests/qvengine/CoreFixture.h"

using namespace qvcommon;
using namespace qvcore;

namespace {

constexpr int kScreenW = 640, kScreenH = 480;  // the xvfb-run screen of this test
constexpr int kW = 200, kH = 150;

// The whole screen as 8-bit RGB, or empty when no screenshot could be taken.
std::vector<unsigned char> Screenshot() {
  std::vector<unsigned char> rgb(static_cast<size_t>(kScreenW) * kScreenH * 3);
  FILE* pipe = popen("import -silent -window root -depth 8 rgb:- 2>/dev/null", "r");
  if (!pipe) return {};
  size_t got = std::fread(rgb.data(), 1, rgb.size(), pipe);
  pclose(pipe);
  if (got != rgb.size()) return {};
  return rgb;
}

TEST(PresentToWindow, TheScreenShowsThePresentedFrame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
  CWindow window(GetModuleHandleA(nullptr));
  ASSERT_EQ(window.Create(const_cast<char*>("present"), nullptr, WS_OVERLAPPEDWINDOW, kW, kH, 0, 0), 0);
  window.ShowWindow(SW_SHOW);
  ASSERT_NE(QVWindowSDLWindow(window), nullptr) << "the window has pixels under X";
  ASSERT_EQ(QVInitCore(window, kW, kH, false), 0) << QVGetAdditionalErrorInformation();
  QVSetDefaultStates();
  QVSetBackgroundColor(0, 255, 0, 255);

  std::vector<unsigned char> shot;
  // A few frames: the server may map the window after the first ones.
  for (int frame = 0; frame < 30; ++frame) {
    window.Dispatch();
    QVBeginRender(true);
    qvtest::UseVertexColour();
    qvtest::DrawQuad(0, 0, kW / 2, kH, 0xFFFF0000);
    QVEndRender(true);
    if (frame % 10 == 9) shot = Screenshot();
  }
  ASSERT_FALSE(shot.empty()) << "no screenshot (ImageMagick's import)";

  // The frame's two halves, found wherever the server placed the window.
  long redX = 0, red = 0, greenX = 0, green = 0;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const unsigned char* p = &shot[(static_cast<size_t>(y) * kScreenW + x) * 3];
      if (p[0] > 240 && p[1] < 15 && p[2] < 15) red++, redX += x;
      if (p[0] < 15 && p[1] > 240 && p[2] < 15) green++, greenX += x;
    }
  const long half = (kW / 2) * kH;
  EXPECT_TRUE(qvtest::NearRGB(qvtest::Pixel(BackBuffer(), 10, 10), 0xFF0000, 0)) << "drawn into the back buffer";
  EXPECT_NEAR(red, half, half / 20);
  EXPECT_NEAR(green, half, half / 20);
  if (red && green) {
    EXPECT_LT(redX / red, greenX / green) << "red is the left half";
  }
  QVShutdownCore();
}

}  // namespace
