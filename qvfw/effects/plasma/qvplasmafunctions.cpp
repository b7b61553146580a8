// The plasma's seven displacement functions and the little state two of them
// keep between calls.
#include "qvfw/effects/plasma/qvplasmafunctions.h"

#include <cmath>
#include <limits>

#include "qvfw/effects/random/Random.h"

namespace {

// The divisions by g_iWidth and g_iHeight below rely on QVSetPlasmaScreenSize keeping both at 1 or
// more. The 800 x 600 values apply until it is called.
constexpr float kPi = 3.141592654f;

int g_iWidth = 800;
int g_iHeight = 600;

// Function 1 takes the screen size once, at its first call.
bool g_bJitterSized = false;
int g_iJitterWidth = 800;
int g_iJitterHeight = 600;
CRandom g_JitterRandom;

// Function 6 walks the grid with its own counters, shared by every layer.
bool g_bGridSized = false;
int g_iGridCols = 40;
int g_iGridRows = 30;
int g_iGridCol = 0;
int g_iGridRow = 0;

// Distance-based stretch of functions 2 and 5: points inside the half-width
// circle are pushed out to it.
float Stretch(float d, int halfWidth) {
  if (d > 0.0f && d < static_cast<float>(halfWidth)) return static_cast<float>(halfWidth) / d;
  return 1.0f;
}

}  // namespace

// The bounds stop out-of-range floats from reaching static_cast<int>. The upper bound is the
// largest float below 2^31, and the lower bound is -2^31.
int QVPlasmaTrunc(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Function 1 keeps the size it took at its first call, so a later call here reaches it only after
// QVResetPlasmaFunctionState.
void QVSetPlasmaScreenSize(int width, int height) {
  g_iWidth = width > 0 ? width : 1;
  g_iHeight = height > 0 ? height : 1;
}

void QVResetPlasmaFunctionState() {
  g_bJitterSized = false;
  // Seed 1 matches CRandom's default, so after a reset function 1 repeats the sequence it started
  // with.
  g_JitterRandom.Seed(1);
  g_bGridSized = false;
  g_iGridCol = 0;
  g_iGridRow = 0;
}

// The horizontal shift reaches at most 5a pixels and the vertical shift at most 10a; with
// amplitude 4 that is 20 and 40 pixels.
void QVPlasmaWave(int* pOutX, int* pOutY, int x, int y, float a, float f, float t) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  *pOutX = QVPlasmaTrunc(fx + 5.0f * a * std::sin(0.5f * f * fy / static_cast<float>(g_iHeight) + t));
  *pOutY = QVPlasmaTrunc(fy + 10.0f * a * std::sin(3.0f * f * fx / static_cast<float>(g_iWidth) + t));
}

// The time argument is unused, so the pattern changes only through the random draws. An r of 0,
// one draw in 20 on average, leaves the point unmoved.
void QVPlasmaJitter(int* pOutX, int* pOutY, int x, int y, float a, float f, float) {
  if (!g_bJitterSized) {
    g_iJitterWidth = g_iWidth;
    g_iJitterHeight = g_iHeight;
    g_bJitterSized = true;
  }
  const float r = static_cast<float>(g_JitterRandom.Next() % 20);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  *pOutX = QVPlasmaTrunc(fx + 10.0f * a * std::sin(r * f * fx / static_cast<float>(g_iJitterWidth)));
  *pOutY = QVPlasmaTrunc(fy + 5.0f * a * std::sin(r * f * fy / static_cast<float>(g_iJitterHeight)));
}

// Each point is turned about the screen centre by theta. Inside the half-width circle Stretch
// raises theta: on an 800-wide screen a point 100 pixels out turns 4 times as far. The centre
// itself turns by zero.
void QVPlasmaTwirl(int* pOutX, int* pOutY, int x, int y, float a, float f, float t) {
  const int hw = g_iWidth / 2, hh = g_iHeight / 2;
  const float dx = static_cast<float>(x - hw), dy = static_cast<float>(y - hh);
  const float d = std::sqrt(dx * dx + dy * dy);
  const float theta = kPi * a * std::cos(f * t) * Stretch(d, hw);
  const float c = std::cos(theta), s = std::sin(theta);
  *pOutX = QVPlasmaTrunc(static_cast<float>(hw) + dx * c - dy * s);
  *pOutY = QVPlasmaTrunc(static_cast<float>(hh) + dx * s + dy * c);
}

void QVPlasmaCrossWave(int* pOutX, int* pOutY, int x, int y, float a, float f, float t) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  *pOutX = QVPlasmaTrunc(fx + 6.0f * a * std::cos(2.5f * f * fx / static_cast<float>(g_iHeight) + t));
  *pOutY = QVPlasmaTrunc(fy + 7.5f * a * std::sin(3.1f * f * fy / static_cast<float>(g_iWidth) + t));
}

// The amplitude is unused. The early return guards the division by d at the centre vertex.
void QVPlasmaRipple(int* pOutX, int* pOutY, int x, int y, float, float f, float t) {
  const float cx = static_cast<float>(g_iWidth) * 0.5f, cy = static_cast<float>(g_iHeight) * 0.5f;
  const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d == 0.0f) {  // the vertex on the centre stays there
    *pOutX = QVPlasmaTrunc(cx);
    *pOutY = QVPlasmaTrunc(cy);
    return;
  }
  *pOutX = QVPlasmaTrunc(cx + dx * std::sin(f * static_cast<float>(x) + t) / d);
  *pOutY = QVPlasmaTrunc(cy + dy * std::sin(f * static_cast<float>(y) + t) / d);
}

// Worked example on an 800 x 600 screen with a = 1 and cos(f * t) = 1: the point (500, 300) has d
// = 100 and sk = 4, so it maps to (800, 300). Outside the circle the distance is simply scaled by
// a * cos(f * t).
void QVPlasmaZoom(int* pOutX, int* pOutY, int x, int y, float a, float f, float t) {
  const int hw = g_iWidth / 2, hh = g_iHeight / 2;
  const float dx = static_cast<float>(x - hw), dy = static_cast<float>(y - hh);
  const float d = std::sqrt(dx * dx + dy * dy);
  const float sk = Stretch(d, hw) * (a * std::cos(f * t));
  *pOutX = QVPlasmaTrunc(static_cast<float>(hw) + sk * dx);
  *pOutY = QVPlasmaTrunc(static_cast<float>(hh) + sk * dy);
}

// Positions come from the function's own counters, not from x and y, on the same 20-pixel spacing
// as QV_PLASMA_CELL. The row runs 0 to rows inclusive before the column advances, so one sweep
// takes (cols + 1) * (rows + 1) calls: 1271 for 800 x 600. This matches the grid only when a
// single layer uses this function and the grid has the same size.
void QVPlasmaGridWave(int* pOutX, int* pOutY, int, int, float a, float f, float t) {
  if (!g_bGridSized) {
    // A screen narrower than one cell still gets one column (no division by 0).
    g_iGridCols = g_iWidth / 20 > 0 ? g_iWidth / 20 : 1;
    g_iGridRows = g_iHeight / 20 > 0 ? g_iHeight / 20 : 1;
    g_bGridSized = true;
  }
  const float col = static_cast<float>(g_iGridCol), row = static_cast<float>(g_iGridRow);
  *pOutX =
      QVPlasmaTrunc(20.0f * col + 10.0f * std::sin(f * t + 2.0f * kPi * a * col / static_cast<float>(g_iGridCols)));
  *pOutY =
      QVPlasmaTrunc(20.0f * row + 10.0f * std::sin(f * t + 2.0f * kPi * a * row / static_cast<float>(g_iGridRows)));
  if (++g_iGridRow > g_iGridRows) {
    g_iGridRow = 0;
    if (++g_iGridCol > g_iGridCols) g_iGridCol = 0;
  }
}

// Callers must check for null, since a number outside 0 to 6 returns no function.
QVPlasmaFunction QVGetPlasmaFunction(int number) {
  static const QVPlasmaFunction kTable[QV_PLASMA_FUNCTION_COUNT] = {
      QVPlasmaWave, QVPlasmaJitter, QVPlasmaTwirl, QVPlasmaCrossWave, QVPlasmaRipple, QVPlasmaZoom, QVPlasmaGridWave};
  if (number < 0 || number >= QV_PLASMA_FUNCTION_COUNT) return nullptr;
  return kTable[number];
}
