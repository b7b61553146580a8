// The gamma ramp: its linear tables and what they do to presented pixels.
#include "qvengine/core/GammaRamp.h"
#include "tests/common/EffectsFixture.h"

namespace {

using qvengine::CGammaRamp;

class GammaRampTest : public qvtest::EffectsTest {
 protected:
  void TearDown() override {
    CGammaRamp::GetInstance().Destroy();
    EffectsTest::TearDown();
  }
};

TEST_F(GammaRampTest, LinearRampsSetTheDeviceTables) {
  CGammaRamp& ramp = CGammaRamp::GetInstance();
  EXPECT_EQ(&ramp, &CGammaRamp::GetInstance());
  EXPECT_EQ(ramp.GetLastR(), 65535);  // the display's identity ramp, in ramp units

  ramp.SetLinMax(0, 128, 1000);
  D3DGAMMARAMP device;
  qvcore::Device()->GetGammaRamp(0, &device);
  EXPECT_EQ(device.red[255], 510);
  EXPECT_EQ(device.green[100], 13000);
  EXPECT_EQ(device.blue[65], 65 * 1002);
  EXPECT_EQ(device.blue[66], 65535);
  EXPECT_EQ(ramp.GetLastG(), 128);

  ramp.SetLinMax(255, 255, 255);
  qvcore::Device()->GetGammaRamp(0, &device);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(device.red[i], i * 257);
  EXPECT_EQ(ramp.GetLastR(), 255);

  // Values below 0 darken to black instead of wrapping round.
  ramp.SetLinMax(-50, 255, 255);
  qvcore::Device()->GetGammaRamp(0, &device);
  EXPECT_EQ(device.red[255], 0);
}

TEST_F(GammaRampTest, PresentedPixelsGoThroughTheRamp) {
  Frame([] {}, 0xFF808080);
  CGammaRamp::GetInstance().SetLinMax(0, 128, 255);
  std::vector<DWORD> seen(800 * 600);
  ASSERT_EQ(qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, seen.data(), TRUE), S_OK);
  // 0x80 = 128: red 128 * 2 / 257, green 128 * 130 / 257, blue unchanged
  EXPECT_TRUE(qvtest::NearRGB(seen[1000], 0x00014080u, 1)) << std::hex << seen[1000];
  // Destroying the ramp puts the display's own back.
  CGammaRamp::GetInstance().Destroy();
  ASSERT_EQ(qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, seen.data(), TRUE), S_OK);
  EXPECT_TRUE(qvtest::NearRGB(seen[1000], 0x00808080u, 1));
  EXPECT_EQ(CGammaRamp::GetInstance().GetLastB(), 65535);
}

}  // namespace
