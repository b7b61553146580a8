// The fast PNG encoder of frame capture: what it writes decodes to exactly the
// pixels it was given, for pictures that exercise its repeats (flat areas,
// runs longer than one match, gradients, single changed bytes), noise it
// cannot shorten, odd sizes and padded rows; and a flat frame stays small.
#include "platform/imagewrite/FastPng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx9tex/Image.h"

namespace {

struct SPicture {
  const char* pcName;
  int iWidth, iHeight;
  std::function<uint32_t(int, int)> pixel;  // 0xAARRGGBB
};

TEST(FastPng, DecodesToTheSamePixels) {
  uint32_t seed = 12345;
  auto Noise = [&seed](int, int) {
    seed = seed * 1103515245u + 12345u;
    return seed;
  };
  const SPicture aPictures[] = {
      {"one pixel", 1, 1, [](int, int) { return 0x80FF2010u; }},
      {"flat frame", 800, 600, [](int, int) { return 0xFF1E098Au; }},
      {"horizontal gradient", 333, 7, [](int x, int) { return 0xFF000000u | uint32_t(x & 0xFF) << 16 | 40u; }},
      {"vertical bands", 97, 31, [](int x, int y) { return x % 5 == 0 ? 0xFFFFFFFFu : 0xFF000000u | uint32_t(y); }},
      {"one changed byte", 600, 3, [](int x, int y) { return x == 300 && y == 1 ? 0xFF0000FFu : 0xFF000000u; }},
      {"noise with alpha", 61, 13, Noise},
  };
  for (const SPicture& pic : aPictures) {
    // Rows padded by 12 bytes: the stride is honoured.
    const int iStride = pic.iWidth * 4 + 12;
    std::vector<unsigned char> rgba(static_cast<size_t>(iStride) * pic.iHeight, 0xEE);
    std::vector<uint32_t> expected;
    for (int y = 0; y < pic.iHeight; ++y)
      for (int x = 0; x < pic.iWidth; ++x) {
        uint32_t v = pic.pixel(x, y);
        unsigned char* p = &rgba[static_cast<size_t>(y) * iStride + x * 4];
        p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v), p[3] = uint8_t(v >> 24);
        expected.push_back(v);
      }
    std::vector<unsigned char> png;
    ASSERT_TRUE(QVEncodeFastPNG(png, pic.iWidth, pic.iHeight, rgba.data(), iStride)) << pic.pcName;
    qvd3dx::CImage image;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(qvd3dx::DecodeImage(png.data(), static_cast<UINT>(png.size()), &image, &info), S_OK) << pic.pcName;
    ASSERT_EQ(image.uWidth, static_cast<UINT>(pic.iWidth)) << pic.pcName;
    ASSERT_EQ(image.uHeight, static_cast<UINT>(pic.iHeight)) << pic.pcName;
    ASSERT_EQ(image.pixels.size(), expected.size()) << pic.pcName;
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(image.pixels[i], expected[i]) << pic.pcName << " at pixel " << i;
    }
    if (std::string(pic.pcName) == "flat frame") {
      EXPECT_LT(png.size(), 40000u);  // of 1.9 MB of pixels
    }
  }
}

TEST(FastPng, RefusesPicturesThatCannotBe) {
  std::vector<unsigned char> png;
  unsigned char rgba[16] = {};
  EXPECT_FALSE(QVEncodeFastPNG(png, 0, 1, rgba, 4));
  EXPECT_FALSE(QVEncodeFastPNG(png, 2, 1, rgba, 4));
  EXPECT_FALSE(QVEncodeFastPNG(png, 1, 1, nullptr, 4));
}

}  // namespace
