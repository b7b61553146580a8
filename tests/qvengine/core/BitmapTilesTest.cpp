// How bitmaps cut their images into textures.
#include "qvengine/core/bitmaptiles.h"

#include <gtest/gtest.h>

using namespace qvengine;

// Cases: 640 = 128 x 5 and 480 = 32 x 15. 2048 and 1536 both stop at 512, so 512 is a cap. 600
// (largest power-of-two divisor 8) and 0 give -1, while 16 is accepted.
TEST(BitmapTiles, LargestPowerOfTwoDividingTheDimension) {
  struct {
    int nDimension, nTile;
  } aCases[] = {{640, 128}, {480, 32}, {256, 256}, {2048, 512}, {600, -1}, {0, -1}, {16, 16}, {1536, 512}};
  for (const auto& c : aCases) EXPECT_EQ(QVLargestPowerOf2(c.nDimension), c.nTile) << c.nDimension;
}

// With bNewCard true, tiles are at most 512 wide and high, and the remainder becomes one tile (640
// gives 512 + 128). With false, sides must be powers of two: 320 x 240 becomes 64 x 16 tiles (320
// = 64 x 5, 240 = 16 x 15). 640 x 480 becomes a 512-wide column of 512 x 32 tiles, then a 128-wide
// strip.
TEST(BitmapTiles, TilesFollowTheCardAndCoverTheImageOnce) {
  struct {
    int w, h;
    bool bNewCard;
    std::vector<QVTileRect> vExpected;  // empty: only counted below
    size_t nCount;
  } aCases[] = {
      {640, 480, true, {{0, 0, 512, 480}, {512, 0, 640, 480}}, 2},
      {512, 384, true, {{0, 0, 512, 384}}, 1},
      {1024, 768, true, {{0, 0, 512, 512}, {512, 0, 1024, 512}, {0, 512, 512, 768}, {512, 512, 1024, 768}}, 4},
      {256, 256, false, {{0, 0, 256, 256}}, 1},
      {320, 240, false, {{0, 0, 64, 16}, {64, 0, 128, 16}}, 5 * 15},  // 64 x 16 tiles, row by row
      {640, 480, false, {{0, 0, 512, 32}, {0, 32, 512, 64}}, 15 + 15},
      {1040, 1040, false, {{0, 0, 512, 512}, {512, 0, 1024, 512}, {1024, 0, 1040, 512}}, 2 * 3 + 2 * 1 + 1},
  };
  for (const auto& c : aCases) {
    std::vector<QVTileRect> v;
    std::string strError;
    ASSERT_TRUE(QVCutIntoTiles(c.w, c.h, c.bNewCard, v, strError)) << c.w << "x" << c.h;
    ASSERT_EQ(v.size(), c.nCount) << c.w << "x" << c.h;
    for (size_t i = 0; i < c.vExpected.size(); ++i) {
      EXPECT_EQ(v[i].x0, c.vExpected[i].x0) << c.w << "x" << c.h << " tile " << i;
      EXPECT_EQ(v[i].y0, c.vExpected[i].y0) << c.w << "x" << c.h << " tile " << i;
      EXPECT_EQ(v[i].x1, c.vExpected[i].x1) << c.w << "x" << c.h << " tile " << i;
      EXPECT_EQ(v[i].y1, c.vExpected[i].y1) << c.w << "x" << c.h << " tile " << i;
    }
    // The sum is a long long so the products cannot overflow int. A single dropped or doubled tile
    // changes it.
    long long nArea = 0;
    for (const QVTileRect& t : v) nArea += static_cast<long long>(t.x1 - t.x0) * (t.y1 - t.y0);
    EXPECT_EQ(nArea, static_cast<long long>(c.w) * c.h) << c.w << "x" << c.h;
  }
}

// 300 has no accepted power-of-two divisor, so it fails at once. 600 and 1000 leave strips of 88
// and 488 past the 512 column, and those fail with the second message. 600 x 400 passes once
// bNewCard is true.
TEST(BitmapTiles, OldCardsRefuseOddSizesWithTheBitmapsMessages) {
  std::vector<QVTileRect> v;
  std::string strError;
  EXPECT_FALSE(QVCutIntoTiles(300, 200, false, v, strError));
  EXPECT_EQ(strError, "Texture has too odd dimensions for this stupid app");
  // wider than a tile: the strip right of the full columns is what fails
  EXPECT_FALSE(QVCutIntoTiles(600, 400, false, v, strError));
  EXPECT_EQ(strError, "Texture is shitty format AND your gfx card sux");
  EXPECT_FALSE(QVCutIntoTiles(1000, 512, false, v, strError));
  EXPECT_EQ(strError, "Texture is shitty format AND your gfx card sux");
  EXPECT_TRUE(QVCutIntoTiles(600, 400, true, v, strError));
}
