// Writing PNG files: the header names the picture's size and colour type, and
// arguments that make no picture are refused.
#include "platform/imagewrite/imagewrite.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"

namespace {

uint32_t BigEndian(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

TEST(ImageWrite, PngHeaderCarriesSizeAndRgbaType) {
  const qvtest::CTempFolder temp("qv-imagewrite");
  const std::filesystem::path dir = temp.Path();
  std::string strPath = (dir / "a.png").string();
  // 3 x 2 pixels in rows of 16 bytes: the stride is honoured.
  std::vector<unsigned char> rgba(16 * 2, 0x80);
  ASSERT_TRUE(QVWritePNG(strPath.c_str(), 3, 2, rgba.data(), 16));
  std::ifstream in(strPath, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 33u);
  const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(kSignature, kSignature + 8, bytes.begin()));
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
  EXPECT_EQ(BigEndian(&bytes[16]), 3u);
  EXPECT_EQ(BigEndian(&bytes[20]), 2u);
  EXPECT_EQ(bytes[24], 8);  // bits per channel
  EXPECT_EQ(bytes[25], 6);  // colour type: RGBA
}

TEST(ImageWrite, RefusesPicturesThatCannotBe) {
  unsigned char rgba[16] = {};
  EXPECT_FALSE(QVWritePNG(nullptr, 1, 1, rgba, 4));
  EXPECT_FALSE(QVWritePNG("x.png", 0, 1, rgba, 4));
  EXPECT_FALSE(QVWritePNG("x.png", 2, 1, rgba, 4));  // stride shorter than a row
  EXPECT_FALSE(QVWritePNG("/nonexistent-dir/x.png", 1, 1, rgba, 4));
}

}  // namespace
