// The contact sheet: box-filtered copies of frames and a small digit font of
// our own for the times under them.
#include "qvdemo/shell/ContactSheet.h"

#include "platform/imagewrite/imagewrite.h"

#include <cstdio>

namespace qvdemo {

namespace {

// Digits, ':' and '.', 3 x 5 dots, one row of three bits per entry, top first.
const uint8_t kGlyphs[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0}, {0, 0, 0, 0, 2},
};
const int kDot = 3;                       // screen pixels a dot of the font takes
const uint32_t kBackground = 0xFF202020;  // R, G, B, A bytes: dark grey
const uint32_t kInk = 0xFFFFFFFF;

// Gives the row of kGlyphs for a character: digits first, then ':' and '.'. Any other character
// gives -1, which DrawText leaves blank but still steps past.
int GlyphIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == ':') return 10;
  if (c == '.') return 11;
  return -1;
}

}  // namespace

// Seconds are truncated and minutes are not wrapped: 83500 ms gives s = 83, printed "1:23".
std::string CContactSheet::TimeText(int iTimeMs) {
  char acText[32];
  const int s = iTimeMs / 1000;
  std::snprintf(acText, sizeof(acText), "%d:%02d", s / 60, s % 60);
  return acText;
}

void CContactSheet::Add(int iTimeMs, const std::vector<uint32_t>& vPixels, int iWidth, int iHeight) {
  // The frame shrinks by kScale on both axes and any remainder is dropped, so 802 x 600 gives a
  // 200 x 150 cell. A frame narrower or shorter than kScale adds nothing.
  const int w = iWidth / kScale, h = iHeight / kScale;
  if (w < 1 || h < 1) return;
  // The last added frame sets the cell size that Compose uses for every cell.
  m_iCellWidth = w;
  m_iCellHeight = h;
  SCell cell{iTimeMs, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only the low three bytes (R, G, B) are summed over the kScale x kScale block. Every output
      // pixel gets alpha 0xFF.
      unsigned sum[3] = {0, 0, 0};
      for (int dy = 0; dy < kScale; ++dy)
        for (int dx = 0; dx < kScale; ++dx) {
          const uint32_t px = vPixels[static_cast<size_t>(y * kScale + dy) * iWidth + x * kScale + dx];
          for (int c = 0; c < 3; ++c) sum[c] += (px >> (8 * c)) & 0xFF;
        }
      uint32_t out = 0xFF000000;
      // This is a rounded average: half of 16 is added before dividing by 16, so a sum of 24 gives
      // 2, not 1.
      for (int c = 0; c < 3; ++c) out |= ((sum[c] + kScale * kScale / 2) / (kScale * kScale)) << (8 * c);
      cell.vPixels[static_cast<size_t>(y) * w + x] = out;
    }
  m_vCells.push_back(std::move(cell));
}

void CContactSheet::DrawText(std::vector<uint32_t>& vSheet, int iSheetWidth, int x, int y,
                             const std::string& strText) const {
  for (char c : strText) {
    const int g = GlyphIndex(c);
    if (g >= 0)
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (kGlyphs[g][row] & (4 >> col))
            for (int dy = 0; dy < kDot; ++dy)
              for (int dx = 0; dx < kDot; ++dx)
                vSheet[static_cast<size_t>(y + row * kDot + dy) * iSheetWidth + x + col * kDot + dx] = kInk;
    // Each character takes four dots of width, three for the glyph and one for the gap.
    x += 4 * kDot;
  }
}

std::vector<uint32_t> CContactSheet::Compose(int& iWidth, int& iHeight) const {
  const int nCells = Count();
  // Fewer than kColumns cells make a single row only as wide as needed. Zero cells still give one
  // column, so nRows is 0 and the sheet is 16 x 8 of background.
  const int nColumns = nCells < kColumns ? (nCells > 0 ? nCells : 1) : kColumns;
  // This rounds up: 5 cells in 4 columns give 2 rows.
  const int nRows = (nCells + nColumns - 1) / nColumns;
  iWidth = kMargin + nColumns * (m_iCellWidth + kMargin);
  iHeight = kMargin + nRows * (m_iCellHeight + kLabel + kMargin);
  std::vector<uint32_t> vSheet(static_cast<size_t>(iWidth) * iHeight, kBackground);
  for (int i = 0; i < nCells; ++i) {
    const SCell& cell = m_vCells[static_cast<size_t>(i)];
    const int x0 = kMargin + (i % nColumns) * (m_iCellWidth + kMargin);
    const int y0 = kMargin + (i / nColumns) * (m_iCellHeight + kLabel + kMargin);
    for (int y = 0; y < m_iCellHeight; ++y)
      for (int x = 0; x < m_iCellWidth; ++x)
        vSheet[static_cast<size_t>(y0 + y) * iWidth + x0 + x] = cell.vPixels[static_cast<size_t>(y) * m_iCellWidth + x];
    const std::string strTime = TimeText(cell.iTimeMs);
    // The last character's gap is not counted, so "1:23" is 4 * 12 - 3 = 45 pixels wide.
    const int iTextWidth = static_cast<int>(strTime.size()) * 4 * kDot - kDot;
    // The label is centred under the cell and within the kLabel strip: (20 - 15) / 2 = 2 pixels
    // down.
    DrawText(vSheet, iWidth, x0 + (m_iCellWidth - iTextWidth) / 2, y0 + m_iCellHeight + (kLabel - 5 * kDot) / 2,
             strTime);
  }
  return vSheet;
}

bool CContactSheet::Write(const std::string& strPath) const {
  int w = 0, h = 0;
  std::vector<uint32_t> vSheet = Compose(w, h);
  // Rows are packed with no padding, so the stride is w * 4 bytes.
  return QVWritePNG(strPath.c_str(), w, h, vSheet.data(), w * 4);
}

}  // namespace qvdemo
