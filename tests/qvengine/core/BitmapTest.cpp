// Bitmaps drawn on a headless device: placement, scale, rotation, alpha and
// the seams between tiles, read back from the back buffer.
#include "qvengine/core/HighMemBitmap.h"
#include "qvengine/core/bitmap.h"

#include "platform/imagewrite/imagewrite.h"
#include "qvcommon/QVCommon.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/qvengine.h"
#include "qvengine/scene/EngineStartup.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/common/TempFolder.h"

using namespace qvengine;
namespace fs = std::filesystem;

namespace {

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

// A picture in four quadrants: red, green / blue, white.
void WriteQuadrants(const char* pcName, int w, int h) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = y < h / 2 ? (x < w / 2 ? RED : GREEN) : (x < w / 2 ? BLUE : WHITE);
      uint8_t* p = &v[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c),
      p[3] = 255;
    }
  ASSERT_TRUE(QVWritePNG(pcName, w, h, v.data(), w * 4));
}

void WriteGrey(const char* pcName, int w, int h, uint8_t grey) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h * 4, grey);
  ASSERT_TRUE(QVWritePNG(pcName, w, h, v.data(), w * 4));
}

class Bitmap : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Old = fs::current_path();
    fs::current_path(m_Dir);
    ASSERT_EQ(qvcore::QVInitCore(nullptr, 800, 600, false), 0);
    ASSERT_EQ(QVInitEngine(), 0);
  }
  void TearDown() override {
    QVShutdownEngine();
    qvcore::QVShutdownCore();
    fs::current_path(m_Old);
  }
  // Draws the bitmap over a black back buffer and reads it back. The stage
  // arguments start as the text of every frame leaves them.
  std::vector<DWORD> Draw(CBitmap& bitmap) {
    qvcore::QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    qvcore::QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    qvcore::QVUpdateStates();
    return DrawOver(bitmap, 0, 0, 0);
  }
  // Draws the bitmap over a back buffer cleared to the colour, with the
  // states as they are, and reads it back.
  std::vector<DWORD> DrawOver(CBitmap& bitmap, int r, int g, int b) {
    qvcore::QVSetBackgroundColor(r, g, b, 255);
    qvcore::QVBeginRender(true);
    bitmap.Render(nullptr);
    qvcore::QVEndRender(false);
    std::vector<DWORD> v(800 * 600);
    EXPECT_EQ(qvcore::Device()->QVReadPixels(qvcore::BackBuffer()->pSurface, v.data(), FALSE), S_OK);
    for (DWORD& d : v) d &= 0xFFFFFF;
    return v;
  }
  static DWORD At(const std::vector<DWORD>& v, int x, int y) { return v[static_cast<size_t>(y) * 800 + x]; }
  fs::path m_Old;
  const qvtest::CTempFolder m_Temp{"qvbitmap"};
  const fs::path m_Dir = m_Temp.Path();
};

}  // namespace

TEST_F(Bitmap, A640x480PictureCoversTheScreenAcrossItsTwoTiles) {
  WriteQuadrants("q.png", 640, 480);
  CBitmap bitmap;
  bitmap.LoadImageA("q.png");
  EXPECT_EQ(bitmap.GetTileCount(), 2);  // 512 x 480 and 128 x 480
  std::vector<DWORD> v = Draw(bitmap);
  struct {
    int x, y;
    DWORD colour;
  } aCases[] = {{10, 10, RED},    {390, 290, RED}, {410, 10, GREEN},  {630, 100, GREEN}, {650, 100, GREEN},
                {790, 10, GREEN}, {10, 590, BLUE}, {790, 590, WHITE}, {650, 500, WHITE}};
  for (const auto& c : aCases) EXPECT_EQ(At(v, c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(Bitmap, AngleTurnsAboutTheCentrePositionMovesTheCornerAlphaBlends) {
  WriteQuadrants("q.png", 640, 480);
  CBitmap bitmap;
  bitmap.LoadImageA("q.png");
  bitmap.m_fAngle = 3.14159265f;
  std::vector<DWORD> v = Draw(bitmap);
  EXPECT_EQ(At(v, 100, 100), WHITE);
  EXPECT_EQ(At(v, 700, 500), RED);
  EXPECT_EQ(At(v, 700, 100), BLUE);

  bitmap.m_fAngle = 0.0f;
  bitmap.m_fPosX = 0.5f;
  bitmap.m_fScaleX = bitmap.m_fScaleY = 0.5f;
  v = Draw(bitmap);
  EXPECT_EQ(At(v, 399, 10), 0u);  // left of the corner: the cleared screen
  EXPECT_EQ(At(v, 410, 10), RED);
  EXPECT_EQ(At(v, 570, 10), GREEN);  // 160 pixels on: the second quadrant
  EXPECT_EQ(At(v, 410, 245), 0u);    // below the 240-pixel-high picture

  bitmap.m_fPosX = 0.0f;
  bitmap.m_fAlpha = 0.5f;
  bitmap.m_dwColor = 0xFF00FF;  // the tint keeps red and blue
  v = Draw(bitmap);
  EXPECT_NEAR(static_cast<int>(At(v, 10, 10) >> 16), 127, 2);
  EXPECT_EQ(At(v, 10, 10) & 0xFFFF, 0u);
  EXPECT_EQ((At(v, 200, 10) >> 8) & 0xFF, 0u);  // green tinted away
}

TEST_F(Bitmap, AlphaComesFromTheMeanOfTheAlphaPicture) {
  WriteQuadrants("q.png", 64, 64);
  WriteGrey("a.png", 64, 64, 90);  // (90 + 90 + 90) / 3 = 90
  WriteGrey("small.png", 32, 64, 90);
  CBitmap bitmap;
  bitmap.LoadAlphaMappedImage("q.png", "a.png");
  bitmap.m_fScaleX = bitmap.m_fScaleY = 1.0f;
  std::vector<DWORD> v = Draw(bitmap);
  EXPECT_NEAR(static_cast<int>(At(v, 5, 5) >> 16), 90, 2);
  CBitmap other;
  try {
    other.LoadAlphaMappedImage("q.png", "small.png");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Alphamap is not same size as img.");
  }
}

TEST_F(Bitmap, MissingFilesLeaveAnEmptyBitmapThatDrawsNothingAndBrokenOnesThrow) {
  CBitmap bitmap;
  bitmap.LoadImageA("nothere.png");
  EXPECT_EQ(bitmap.GetTileCount(), 0);
  EXPECT_EQ(qvcommon::QVGetLastError(), qvcommon::QV_OK);  // printed and reset
  std::vector<DWORD> v = Draw(bitmap);
  EXPECT_EQ(At(v, 400, 300), 0u);
  { std::ofstream("broken.png") << "not a picture"; }
  try {
    bitmap.LoadImageA("broken.png");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Get Image Info from file 'broken.png' failed..");
  }
}

TEST_F(Bitmap, FadedAlphaBlendsOverTheBackgroundRightAfterStartUp) {
  // Nothing drawn before: the cache still holds the zero it started with for
  // the stage-0 alpha argument, while the device reads the texture there.
  std::vector<uint8_t> red(64 * 64 * 4);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  ASSERT_TRUE(QVWritePNG("red.png", 64, 64, red.data(), 64 * 4));
  CBitmap bitmap;
  bitmap.LoadImageA("red.png");
  bitmap.m_fAlpha = 0.25f;
  // diffuse alpha 63 (0.25 x 255, truncated): red 255 x 63 / 255 over blue
  // 200 x (255 - 63) / 255
  std::vector<DWORD> v = DrawOver(bitmap, 0, 0, 200);
  EXPECT_NEAR(static_cast<int>(At(v, 20, 20) >> 16), 63, 1);
  EXPECT_NEAR(static_cast<int>(At(v, 20, 20) & 0xFF), 151, 1);
  EXPECT_EQ(At(v, 300, 300), 200u);  // outside the picture: the background
}

TEST_F(Bitmap, AHighMemBitmapDrawsAnOddSizedPictureFromOneTexture) {
  // 600 x 400 cannot be cut into tiles on a card without free texture sizes;
  // the whole-image variant needs no tiles at all.
  WriteQuadrants("q.png", 600, 400);
  CHighMemBitmap bitmap;
  bitmap.LoadImageA("q.png");
  EXPECT_EQ(bitmap.GetTileCount(), 1);
  EXPECT_EQ(bitmap.GetTexWidth(), 600);
  EXPECT_EQ(bitmap.GetTexHeight(), 400);
  // Default scale 800 / 640: the picture spans 750 x 500 pixels.
  std::vector<DWORD> v = Draw(bitmap);
  struct {
    int x, y;
    DWORD colour;
  } aCases[] = {{10, 10, RED},   {370, 240, RED},   {380, 10, GREEN}, {740, 240, GREEN},
                {10, 260, BLUE}, {740, 490, WHITE}, {760, 10, 0u},    {10, 510, 0u}};
  for (const auto& c : aCases) EXPECT_EQ(At(v, c.x, c.y), c.colour) << c.x << "," << c.y;

  CHighMemBitmap missing;
  missing.LoadImageA("none.png");  // not found: logged, nothing drawn
  EXPECT_EQ(missing.GetTileCount(), 0);
  qvcommon::QVResetLastError();

  std::ofstream("bad.png") << "not a picture";
  CHighMemBitmap bad;
  try {
    bad.LoadImageA("bad.png");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Blabla, texture creation ex bla ficken failed, foliba, bla...");
  }
}
