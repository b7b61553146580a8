// The device opens EGL and OpenGL when it makes its first context, and the
// image helpers open stb at the first image: a process that only links them
// (q3c, the tools) never loads them. This binary does not link them itself.
#include <cstdint>
#include <vector>

#include "platform/d3dx9tex/Image.h"
#include "tests/common/LoadedLibrary.h"
#include "tests/platform/d3d9/DeviceFixture.h"

namespace {

using qvtest::IsLoaded;

const char* const kEgl = "libEGL.so.1";
const char* const kOpenGl = "libOpenGL.so.0";
const char* const kStb = "libstb.so.0";

void Put16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(value & 0xFF);
  bytes.push_back((value >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// A 24-bit BMP of two pixels: red, then green (one row, padded to 8 bytes).
std::vector<uint8_t> RedGreenBmp() {
  std::vector<uint8_t> bytes = {'B', 'M'};
  Put32(bytes, 14 + 40 + 8);
  Put32(bytes, 0);
  Put32(bytes, 14 + 40);
  Put32(bytes, 40);
  Put32(bytes, 2);  // width
  Put32(bytes, 1);  // height
  Put16(bytes, 1);
  Put16(bytes, 24);
  for (int i = 0; i < 6; ++i) Put32(bytes, 0);
  const uint8_t row[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // B, G, R per pixel
  bytes.insert(bytes.end(), row, row + 8);
  return bytes;
}

// The device is made inside the test, after the checks of what is loaded.
class LazyLibrariesTest : public DeviceTest {
 protected:
  void SetUp() override {}
};

}  // namespace

TEST_F(LazyLibrariesTest, OpenGlAndStbLoadAtTheirFirstUse) {
  ASSERT_FALSE(IsLoaded(kEgl) || IsLoaded(kOpenGl) || IsLoaded(kStb)) << "loaded at start-up";

  const std::vector<uint8_t> bmp = RedGreenBmp();
  qvd3dx::CImage image;
  ASSERT_EQ(qvd3dx::DecodeImage(bmp.data(), static_cast<UINT>(bmp.size()), &image, nullptr), D3D_OK);
  EXPECT_TRUE(IsLoaded(kStb));
  EXPECT_FALSE(IsLoaded(kEgl) || IsLoaded(kOpenGl)) << "an image needs no device";
  ASSERT_EQ(image.pixels.size(), 2u);
  EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(image.pixels[1], 0xFF00FF00u);

  DeviceTest::SetUp();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(IsLoaded(kEgl) && IsLoaded(kOpenGl));
  // The calls through the loaded table draw.
  ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(ColorNear(Pixel(3, 4), 0xFF336699));
}
