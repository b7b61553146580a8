// Geometry and colour of screen-space pictures with overdraw copies.
#include <gtest/gtest.h>

#include "qvfw/effects/image/ImageQuad.h"

namespace {

// One placement shared by every test; each test overrides only the fields it names and keeps these
// positional values for the rest.
QVImagePlacement Defaults() { return {0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}; }

// Every vertex is pre-transformed, with z 0.5 and rhw 1. Positions allow 1e-3 for the trigonometry
// of rotation; texture coordinates must match exactly.
void ExpectCorner(const QVImageVertex& v, float x, float y, float u, float tv) {
  EXPECT_NEAR(v.x, x, 1e-3f);
  EXPECT_NEAR(v.y, y, 1e-3f);
  EXPECT_FLOAT_EQ(v.u, u);
  EXPECT_FLOAT_EQ(v.v, tv);
  EXPECT_FLOAT_EQ(v.z, 0.5f);
  EXPECT_FLOAT_EQ(v.rhw, 1.0f);
}

TEST(ImageQuad, DefaultsDrawTheTextureAtItsSizeInTheTopLeftCorner) {
  QVImageVertex v[QV_IMAGE_VERTICES];
  QVImagePlacement p = Defaults();
  // The return value is the copy count, here 1: six vertices for two triangles at the texture's
  // own 64 x 32 size.
  ASSERT_EQ(QVBuildImageQuads(v, p, 64, 32, 800, 600, false), 1);
  // top-left, top-right, bottom-left, top-right, bottom-right, bottom-left
  ExpectCorner(v[0], 0, 0, 0, 0);
  ExpectCorner(v[1], 64, 0, 1, 0);
  ExpectCorner(v[2], 0, 32, 0, 1);
  ExpectCorner(v[3], 64, 0, 1, 0);
  ExpectCorner(v[4], 64, 32, 1, 1);
  ExpectCorner(v[5], 0, 32, 0, 1);
  EXPECT_EQ(v[0].dwColor, 0xFFFFFFFFu);
}

// fW 2 doubles the width to 200, and the quad's centre lands on screen point (400, 300): corners
// 300..500 by 275..325.
TEST(ImageQuad, AnchorPlacesThePointOfTheQuadOnTheScreenPoint) {
  QVImageVertex v[QV_IMAGE_VERTICES];
  QVImagePlacement p = Defaults();
  p.fX = p.fY = 0.5f;
  p.fPX = p.fPY = 0.5f;
  p.fW = 2.0f;
  QVBuildImageQuads(v, p, 100, 50, 800, 600, false);
  ExpectCorner(v[0], 300, 275, 0, 0);
  ExpectCorner(v[4], 500, 325, 1, 1);
}

TEST(ImageQuad, RotationTurnsAboutTheQuadCentreNotTheAnchor) {
  QVImageVertex v[QV_IMAGE_VERTICES];
  QVImagePlacement p = Defaults();
  p.fRot = 90.0f;
  QVBuildImageQuads(v, p, 100, 50, 800, 600, false);
  // The 100 x 50 quad's centre stays at (50, 25); its top-left corner turns
  // to (75, -25), above the screen.
  ExpectCorner(v[0], 75, -25, 0, 0);
  ExpectCorner(v[4], 25, 75, 1, 1);
}

// The count is clamped to 1..10 and the clamped value is written back into iOd.
TEST(ImageQuad, OverdrawCountIsClampedAndWrittenBack) {
  struct Case {
    int od, copies;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {10, 10}, {25, 10}};
  for (const Case& c : cases) {
    QVImageVertex v[QV_IMAGE_VERTICES];
    QVImagePlacement p = Defaults();
    p.iOd = c.od;
    EXPECT_EQ(QVBuildImageQuads(v, p, 16, 16, 800, 600, false), c.copies) << c.od;
    EXPECT_EQ(p.iOd, c.copies) << c.od;
  }
}

// Each copy is six vertices: v[4] is the first copy's bottom-right at 150 x 200, and v[10] is the
// second's, unscaled at 100 x 100.
TEST(ImageQuad, LargestCopyComesFirstAndUnscaledLast) {
  QVImageVertex v[QV_IMAGE_VERTICES];
  QVImagePlacement p = Defaults();
  p.iOd = 2;
  p.fOdsx = 2.0f;
  p.fOdsy = 3.0f;
  QVBuildImageQuads(v, p, 100, 100, 800, 600, false);
  // factors (odsx - 1)(n - 1)/n + 1 = 1.5 and 2 for the first copy
  ExpectCorner(v[4], 150, 200, 1, 1);
  ExpectCorner(v[10], 100, 100, 1, 1);
}

// Additive blending divides the colour among the copies, truncating: 0.5 x 255 / 3 = 42.5 → 42.
// All 18 vertices of the three copies get this colour.
TEST(ImageQuad, AdditiveCopiesShareTheColour) {
  QVImageVertex v[QV_IMAGE_VERTICES];
  QVImagePlacement p = Defaults();
  p.iOd = 3;
  p.fA = 0.5f;
  QVBuildImageQuads(v, p, 16, 16, 800, 600, true);
  // r = g = b = 1 * 0.5 / 3 -> 42; alpha 0.5 -> 127
  for (int i = 0; i < 18; ++i) EXPECT_EQ(v[i].dwColor, 0x7F2A2A2Au) << i;
  // Blended normally, the colour stays whole.
  QVBuildImageQuads(v, p, 16, 16, 800, 600, false);
  EXPECT_EQ(v[0].dwColor, 0x7FFFFFFFu);
}

TEST(ImageQuad, ColourChannelsAreClampedToTheByteRange) {
  EXPECT_EQ(QVImageColor(1.0f, 0.5f, -1.0f, 2.0f), 0xFF7F00FFu);
  EXPECT_EQ(QVImageColor(0.0f, 0.0f, 0.0f, 0.0f), 0u);
}

}  // namespace
