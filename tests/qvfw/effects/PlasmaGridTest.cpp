// The plasma grid on the CPU: layout, layer fades and the displacement functions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "qvfw/effects/plasma/PlasmaGrid.h"

namespace {

// Cells are 20 pixels: 800 / 20 = 40 columns and 600 / 20 = 30 rows, giving (40 + 1) x (30 + 1) =
// 1271 corner vertices, stored row by row with 41 per row.
TEST(PlasmaGrid, ScreenOf800By600GivesFortyByThirtyCells) {
  EXPECT_EQ(QVPlasmaCols(800), 40);
  EXPECT_EQ(QVPlasmaRows(600), 30);
  EXPECT_EQ(QVPlasmaVertexCount(800, 600), 1271);

  std::vector<QVPlasmaVertex> v(1271);
  QVPlasmaFillLayer(v.data(), 800, 600, 0xB3FFFFFFu);
  const QVPlasmaVertex& p = v[2 * 41 + 1];  // x = 20, y = 40
  EXPECT_FLOAT_EQ(p.x, 20.0f);
  EXPECT_FLOAT_EQ(p.y, 40.0f);
  EXPECT_FLOAT_EQ(p.z, 0.0f);
  EXPECT_FLOAT_EQ(p.rhw, 1.0f);
  EXPECT_EQ(p.dwColor, 0xB3FFFFFFu);
  // Texture coordinates are the position divided by the screen size, so the last vertex, (800,
  // 600), has u and v of 1.
  EXPECT_FLOAT_EQ(p.u, 20.0f / 800.0f);
  EXPECT_FLOAT_EQ(p.v, 40.0f / 600.0f);
  EXPECT_FLOAT_EQ(v[1270].x, 800.0f);
  EXPECT_FLOAT_EQ(v[1270].v, 1.0f);
}

// The first cell's corners are 0 top-left, 1 top-right, 41 bottom-left and 42 bottom-right, split
// into (0, 1, 42) and (0, 42, 41). Cells go column by column, so the last index written is the
// bottom-left corner of the bottom-right cell, 30 x 41 + 39. Every index stays below 1271 and fits
// in 16 bits.
TEST(PlasmaGrid, IndicesMakeTwoTrianglesPerCellColumnsOuter) {
  std::vector<uint16_t> idx(40 * 30 * 6);
  QVPlasmaFillIndices(idx.data(), 40, 30);
  const uint16_t firstCell[6] = {0, 1, 42, 0, 42, 41};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], firstCell[i]) << i;
  // The second cell is the one below the first (rows inner).
  EXPECT_EQ(idx[6], 41);
  // The last cell is the bottom-right one; no index leaves the grid.
  EXPECT_EQ(idx.back(), 30 * 41 + 39);
  for (uint16_t i : idx) EXPECT_LT(i, 1271);
}

// Layer i has amplitude 4 + 1.3i and frequency 4 + 1.7i, and alpha falls through 255, 179, 102.
// QVPlasmaLayerColor keeps r, g and b at 0xFF and clamps alpha to 0..1 before scaling.
TEST(PlasmaGrid, ThreeLayersFadeAndGrowAsBuilt) {
  QVPlasmaLayerDefaults d[3];
  QVPlasmaGetLayerDefaults(d, 3);
  const uint32_t alphas[3] = {255, 179, 102};
  const float amplitudes[3] = {4.0f, 5.3f, 6.6f};
  const float frequencies[3] = {4.0f, 5.7f, 7.4f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(QVPlasmaLayerColor(d[i].fAlpha), alphas[i] << 24 | 0xFFFFFFu) << i;
    EXPECT_FLOAT_EQ(d[i].fAmplitude, amplitudes[i]) << i;
    EXPECT_FLOAT_EQ(d[i].fFrequency, frequencies[i]) << i;
  }
  EXPECT_EQ(QVPlasmaLayerColor(-0.2f), 0x00FFFFFFu);
  EXPECT_EQ(QVPlasmaLayerColor(1.5f), 0xFFFFFFFFu);
}

// One displacement check: function index, input point, amplitude, frequency and time, plus the
// expected output point.
struct FunctionCase {
  const char* what;
  int function;
  int x, y;
  float a, f, t;
  int outX, outY;
};

// The screen size is set first because the cases centre on (400, 300). Indices 7 and -1 give no
// function.
TEST(PlasmaFunctions, KnownPointsOn800By600) {
  const float halfPi = 1.5707964f;
  const FunctionCase cases[] = {
      {"wave at the origin, t 0", 0, 0, 0, 4.0f, 4.0f, 0.0f, 0, 0},
      // 400 + 20 sin(2), 300 + 40 sin(7)
      {"wave at the centre, t 1", 0, 400, 300, 4.0f, 4.0f, 1.0f, 418, 326},
      {"twirl keeps the centre", 2, 400, 300, 3.0f, 2.0f, 0.7f, 400, 300},
      {"twirl with no angle is the identity", 2, 100, 60, 0.0f, 1.0f, 0.0f, 100, 60},
      {"cross wave at the origin", 3, 0, 0, 1.0f, 1.0f, 0.0f, 6, 0},
      {"ripple on its centre stays there", 4, 400, 300, 1.0f, 1.0f, 0.0f, 400, 300},
      {"ripple right of the centre", 4, 600, 300, 1.0f, 0.0f, halfPi, 401, 300},
      {"zoom 1 outside the circle is the identity", 5, 0, 0, 1.0f, 0.0f, 0.0f, 0, 0},
      {"zoom pushes inner points to the circle", 5, 200, 300, 1.0f, 0.0f, 0.0f, 0, 300},
  };
  QVSetPlasmaScreenSize(800, 600);
  for (const FunctionCase& c : cases) {
    int ox = -1, oy = -1;
    QVGetPlasmaFunction(c.function)(&ox, &oy, c.x, c.y, c.a, c.f, c.t);
    EXPECT_EQ(ox, c.outX) << c.what;
    EXPECT_EQ(oy, c.outY) << c.what;
  }
  EXPECT_EQ(QVGetPlasmaFunction(7), nullptr);
  EXPECT_EQ(QVGetPlasmaFunction(-1), nullptr);
}

// QVPlasmaTrunc truncates toward zero, saturates outside the int range and maps NaN to 0.
TEST(PlasmaFunctions, OverflowingValuesAreClampedNotUndefined) {
  EXPECT_EQ(QVPlasmaTrunc(NAN), 0);
  EXPECT_EQ(QVPlasmaTrunc(1e30f), INT_MAX);
  EXPECT_EQ(QVPlasmaTrunc(-1e30f), INT_MIN);
  EXPECT_EQ(QVPlasmaTrunc(-2.7f), -2);
}

// Function 6 keeps grid counters in shared state, so they are reset first. Walking columns outer
// and rows inner in 20-pixel steps makes one call per vertex, 41 x 31 in all, and with A and F at
// 0 every output equals its input. A further pair of calls at (0, 0) then reports y 20 on the
// second, one row ahead.
TEST(PlasmaFunctions, GridWaveCountersAreSharedByAllLayers) {
  QVSetPlasmaScreenSize(800, 600);
  QVResetPlasmaFunctionState();
  QVPlasmaFunction f6 = QVGetPlasmaFunction(6);
  // One layer: the counters follow the grid (col = x/20, row = y/20); with no
  // wave (F 0, A 0) the output is the grid point itself.
  int ox, oy;
  for (int x = 0; x <= 800; x += 20) {
    for (int y = 0; y <= 600; y += 20) {
      f6(&ox, &oy, x, y, 0.0f, 0.0f, 0.0f);
      ASSERT_EQ(ox, x);
      ASSERT_EQ(oy, y);
    }
  }
  // Two calls per vertex (two layers) put the second out of step.
  f6(&ox, &oy, 0, 0, 0.0f, 0.0f, 0.0f);
  f6(&ox, &oy, 0, 0, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(oy, 20);
}

// Function 1 draws from state that QVResetPlasmaFunctionState restarts, so two runs match. Within
// a run, repeated calls at (300, 200) must differ at least once.
TEST(PlasmaFunctions, JitterIsTheSameOnEveryRun) {
  QVSetPlasmaScreenSize(800, 600);
  auto run = [] {
    QVResetPlasmaFunctionState();
    std::vector<int> out;
    for (int i = 0; i < 50; ++i) {
      int ox, oy;
      QVGetPlasmaFunction(1)(&ox, &oy, 300, 200, 4.0f, 4.0f, 0.0f);
      out.push_back(ox);
      out.push_back(oy);
    }
    return out;
  };
  const std::vector<int> first = run();
  EXPECT_EQ(first, run());
  // The draws vary the displacement.
  bool varied = false;
  for (size_t i = 2; i < first.size(); i += 2) varied |= first[i] != first[0];
  EXPECT_TRUE(varied);
}

// QVPlasmaDisplace runs each layer's function on its grid at time 1 and writes only u and v.
// Vertex 15 x 41 + 20 is row 15, column 20, the centre: the wave gives (418, 326), as in the
// known-point cases. The zoom maps (200, 300) to (0, 300), which is u 0 and v 0.5.
TEST(PlasmaGrid, DisplaceWritesEveryLayersTextureCoordinates) {
  QVSetPlasmaScreenSize(800, 600);
  std::vector<QVPlasmaVertex> a(1271), b(1271);
  QVPlasmaFillLayer(a.data(), 800, 600, 0xFFFFFFFFu);
  QVPlasmaFillLayer(b.data(), 800, 600, 0xB3FFFFFFu);
  const QVPlasmaLayerState layers[2] = {
      {a.data(), QVGetPlasmaFunction(0), 4.0f, 4.0f},
      {b.data(), QVGetPlasmaFunction(5), 1.0f, 0.0f},
  };
  QVPlasmaDisplace(layers, 2, 800, 600, 1.0f);
  const int centre = 15 * 41 + 20;  // (400, 300)
  EXPECT_FLOAT_EQ(a[centre].u, 418.0f / 800.0f);
  EXPECT_FLOAT_EQ(a[centre].v, 326.0f * (1.0f / 600.0f));
  // Positions and colours stay as built.
  EXPECT_FLOAT_EQ(a[centre].x, 400.0f);
  EXPECT_EQ(b[centre].dwColor, 0xB3FFFFFFu);
  const int inner = 15 * 41 + 10;  // (200, 300): pushed to the left edge
  EXPECT_FLOAT_EQ(b[inner].u, 0.0f);
  EXPECT_FLOAT_EQ(b[inner].v, 0.5f);
}

}  // namespace
