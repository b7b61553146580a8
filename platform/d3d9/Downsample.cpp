// Area averaging of a picture down to a smaller size.
#include "platform/d3d9/Downsample.h"

#include <algorithm>
#include <cmath>

namespace qvd3d {

namespace {

// Blocks of n × m source pixels per destination pixel: integer sums.
void DownsampleBlocks(const DWORD* pSource, UINT uSourceWidth, DWORD* pDest, UINT uDestWidth, UINT uDestHeight, UINT n,
                      UINT m) {
  // uCount is the number of source pixels folded into one destination pixel; a 2 by 3 block gives
  // 6.
  const UINT uCount = n * m;
  for (UINT y = 0; y < uDestHeight; ++y) {
    for (UINT x = 0; x < uDestWidth; ++x) {
      // One running sum per 8-bit channel, kept apart so a carry from one channel never spills
      // into the next; each sum is at most 255 × n × m.
      UINT sum[4] = {0, 0, 0, 0};
      for (UINT j = 0; j < m; ++j) {
        // Destination pixel (x, y) covers source rows y*m to y*m+m-1 and columns x*n to x*n+n-1;
        // this points at column x*n of row y*m+j.
        const DWORD* pRow = pSource + (size_t)(y * m + j) * uSourceWidth + (size_t)x * n;
        for (UINT i = 0; i < n; ++i)
          for (int c = 0; c < 4; ++c) sum[c] += (pRow[i] >> (8 * c)) & 0xFF;
      }
      DWORD out = 0;
      // Adding half the count before the integer division rounds to nearest: channel values 1, 2,
      // 2, 2 over a 2 by 2 block give (7 + 2) / 4 = 2.
      for (int c = 0; c < 4; ++c) out |= ((sum[c] + uCount / 2) / uCount) << (8 * c);
      pDest[(size_t)y * uDestWidth + x] = out;
    }
  }
}

// The share of each source pixel in each destination pixel along one axis.
struct Span {
  UINT uFirst;
  std::vector<double> weights;
};

// Destination pixel d covers the source interval from d*ratio to (d+1)*ratio, and each source
// pixel it touches gets its overlap divided by ratio, so the weights of a span add up to one.
// Three pixels down to two: ratio 1.5, d=0 takes pixel 0 at 0.667 and pixel 1 at 0.333, d=1 takes
// pixel 1 at 0.333 and pixel 2 at 0.667.
std::vector<Span> Spans(UINT uSource, UINT uDest) {
  std::vector<Span> spans(uDest);
  const double ratio = (double)uSource / uDest;
  for (UINT d = 0; d < uDest; ++d) {
    double a = d * ratio, b = (d + 1) * ratio;
    UINT first = (UINT)std::floor(a);
    // Clamped to uSource so a ceiling pushed up by floating error at the far edge cannot name a
    // pixel past the row's end.
    UINT last = std::min(uSource, (UINT)std::ceil(b));
    spans[d].uFirst = first;
    for (UINT s = first; s < last; ++s)
      spans[d].weights.push_back((std::min(b, s + 1.0) - std::max(a, (double)s)) / ratio);
  }
  return spans;
}

}  // namespace

void Downsample(const DWORD* pSource, UINT uSourceWidth, UINT uSourceHeight, DWORD* pDest, UINT uDestWidth,
                UINT uDestHeight) {
  // When both ratios are whole numbers, the exact integer path is taken.
  if (uSourceWidth % uDestWidth == 0 && uSourceHeight % uDestHeight == 0) {
    DownsampleBlocks(pSource, uSourceWidth, pDest, uDestWidth, uDestHeight, uSourceWidth / uDestWidth,
                     uSourceHeight / uDestHeight);
    return;
  }
  // The weight of a source pixel is its row weight times its column weight, so the weights are
  // worked out once per axis and not once per pixel.
  std::vector<Span> columns = Spans(uSourceWidth, uDestWidth), rows = Spans(uSourceHeight, uDestHeight);
  // line holds four weighted channel sums for every pixel of the destination row being built, and
  // is cleared at the start of each row.
  std::vector<double> line((size_t)uDestWidth * 4);
  for (UINT y = 0; y < uDestHeight; ++y) {
    std::fill(line.begin(), line.end(), 0.0);
    const Span& row = rows[y];
    for (size_t j = 0; j < row.weights.size(); ++j) {
      const DWORD* pRow = pSource + (size_t)(row.uFirst + j) * uSourceWidth;
      for (UINT x = 0; x < uDestWidth; ++x) {
        const Span& column = columns[x];
        for (size_t i = 0; i < column.weights.size(); ++i) {
          DWORD p = pRow[column.uFirst + i];
          double w = row.weights[j] * column.weights[i];
          for (int c = 0; c < 4; ++c) line[(size_t)x * 4 + c] += w * ((p >> (8 * c)) & 0xFF);
        }
      }
    }
    for (UINT x = 0; x < uDestWidth; ++x) {
      DWORD out = 0;
      for (int c = 0; c < 4; ++c)
        out |= (DWORD)std::clamp((int)std::lround(line[(size_t)x * 4 + c]), 0, 255) << (8 * c);
      pDest[(size_t)y * uDestWidth + x] = out;
    }
  }
}

}  // namespace qvd3d
