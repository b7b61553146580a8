// The GDI stand-in: face matching, em heights, extents and anti-aliased
// white-on-black rasterising into DIB sections.
#include "platform/gdi/GdiFace.h"
#include "platform/gdi/wingdi.h"
#include "tests/common/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A negative height asks for that em height in pixels; MulDiv turns points into pixels at 96 per
// inch, so 12 points give 16.
HFONT MakeFont(const char* pszFace, int iPoints, bool bBold = false, bool bItalic = false) {
  return CreateFontA(-MulDiv(iPoints, 96, 72), 0, 0, 0, bBold ? FW_BOLD : FW_NORMAL, bItalic, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                     pszFace);
}

// A memory context with a 32-bit DIB section and a font selected, drawing
// white on black as the text renderer does.
struct SCanvas {
  HDC m_hDC = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HFONT m_hFont = nullptr;
  // Points into the DIB section's memory. At 32 bits per pixel rows need no padding, so pixel (x,
  // y) is m_pPixels[y * m_iWidth + x].
  uint32_t* m_pPixels = nullptr;
  int m_iWidth = 0, m_iHeight = 0;

  // A negative biHeight makes memory row 0 the top of the image, and a positive one makes it the
  // bottom. The canvas owns hFont and deletes it along with the bitmap and the context.
  SCanvas(int iWidth, int iHeight, HFONT hFont, bool bTopDown = true)
      : m_hFont(hFont), m_iWidth(iWidth), m_iHeight(iHeight) {
    m_hDC = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = iWidth;
    info.bmiHeader.biHeight = bTopDown ? -iHeight : iHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    m_hBitmap = CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    m_pPixels = static_cast<uint32_t*>(pBits);
    SelectObject(m_hDC, m_hBitmap);
    SelectObject(m_hDC, m_hFont);
    SetTextColor(m_hDC, RGB(255, 255, 255));
    SetBkColor(m_hDC, RGB(0, 0, 0));
  }
  ~SCanvas() {
    DeleteObject(m_hBitmap);
    DeleteDC(m_hDC);
    DeleteObject(m_hFont);
  }
  // Pixel of memory row y (row 0 first in memory).
  uint32_t At(int x, int y) const { return m_pPixels[y * m_iWidth + x]; }
  // Mean row of the glyph's ink in memory rows.
  double InkRow() const {
    // Averages memory row indices weighted by each pixel's low byte, which for white-on-black grey
    // equals its brightness; a blank canvas returns -1.
    double dSum = 0, dWeight = 0;
    for (int y = 0; y < m_iHeight; ++y)
      for (int x = 0; x < m_iWidth; ++x) {
        dSum += y * (At(x, y) & 0xFF);
        dWeight += At(x, y) & 0xFF;
      }
    return dWeight > 0 ? dSum / dWeight : -1;
  }
  // Total low-byte brightness over all pixels, used as a measure of how much ink a glyph laid
  // down.
  double Ink() const {
    double d = 0;
    for (int i = 0; i < m_iWidth * m_iHeight; ++i) d += m_pPixels[i] & 0xFF;
    return d;
  }
};

// 12 * 96 / 72 is exactly 16, and 10 * 96 / 72 = 13.33 gives 13. -7/2 = -3.5 and 7/-2 both give
// -4, and 5/2 = 2.5 gives 3, so halves round away from zero. A zero divisor gives -1, and so does
// 2^30 * 4 / 2 = 2^31, which does not fit an int.
TEST(Gdi, MulDivRoundsHalfAwayFromZeroAndRefusesZeroDivisor) {
  struct {
    int a, b, c, result;
  } cases[] = {{12, 96, 72, 16}, {10, 96, 72, 13}, {40, 96, 72, 53}, {-7, 1, 2, -4},
               {7, 1, -2, -4},   {5, 1, 2, 3},     {3, 1, 0, -1},    {1 << 30, 4, 2, -1}};
  for (auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

// Trailing bold and italic words become weight 700 and slant; a weight of 0 means no word set one.
// A name made only of a style word, or the name of an installed family, keeps all its words.
TEST(Gdi, StyleWordsAfterTheFamilyBecomeWeightAndSlant) {
  struct {
    const char* name;
    const char* family;
    int weight;
    bool italic;
  } cases[] = {
      {"arial bold", "arial", 700, false},
      {"Times New Roman Bold Italic", "Times New Roman", 700, true},
      {"Courier New", "Courier New", 0, false},
      {"DejaVu Sans", "DejaVu Sans", 0, false},  // an installed family keeps its words
      {"Bold", "Bold", 0, false},
  };
  for (auto& c : cases) {
    qvgdi::SFaceName name = qvgdi::ParseFaceName(c.name);
    EXPECT_EQ(name.m_strFamily, c.family) << c.name;
    EXPECT_EQ(name.m_iWeight, c.weight) << c.name;
    EXPECT_EQ(name.m_bItalic, c.italic) << c.name;
  }
}

TEST(Gdi, WindowsFaceNamesFindTheirMetricTwins) {
  struct {
    const char* name;
    int weight;
    bool italic;
    const char* file;
  } cases[] = {
      {"Arial", FW_NORMAL, false, "LiberationSans-Regular"},
      {"arial bold", FW_NORMAL, false, "LiberationSans-Bold"},
      {"Arial", FW_BOLD, false, "LiberationSans-Bold"},
      {"Courier New", FW_BOLD, false, "LiberationMono-Bold"},
      {"Times New Roman", FW_NORMAL, true, "LiberationSerif-Italic"},
      {"times new roman bold italic", FW_NORMAL, false, "LiberationSerif-BoldItalic"},
  };
  for (auto& c : cases) {
    qvgdi::SFaceMatch match;
    ASSERT_TRUE(qvgdi::MatchFace(c.name, c.weight, c.italic, match)) << c.name;
    EXPECT_NE(match.m_strFile.find(c.file), std::string::npos) << c.name << " -> " << match.m_strFile;
    // The match must be a real file of that style, so neither synthetic emboldening nor slanting
    // may be set. A style given in the name counts the same as one given by weight or the italic
    // flag.
    EXPECT_FALSE(match.m_bEmbolden || match.m_bOblique) << c.name;
  }
}

TEST(Gdi, EmHeightFollowsPointsAt96Dpi) {
  // Liberation Mono advances are 0.6 em: 12 points are 16 pixels of em, so
  // 9.6 pixels; 40 points are 53 pixels, so 31.8.
  for (auto [iPoints, dAdvance] : {std::pair{12, 9.6}, std::pair{40, 31.8}}) {
    SCanvas canvas(8, 8, MakeFont("Courier New", iPoints));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(canvas.m_hDC, &tm));
    // Internal leading is the part of the cell above the em, so cell height minus leading is the
    // em height the negative CreateFont height asked for.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, MulDiv(iPoints, 96, 72));
    // Each printable ASCII character from space to '~' must have the monospace advance to within a
    // pixel, and the full cell height.
    for (char ch = ' '; ch < 127; ++ch) {
      SIZE size;
      ASSERT_TRUE(GetTextExtentPoint32A(canvas.m_hDC, &ch, 1, &size));
      EXPECT_NEAR(size.cx, dAdvance, 1.0) << ch;
      EXPECT_EQ(size.cy, tm.tmHeight);
    }
  }
}

// FreeType and fontconfig are opened by the first face looked for, not by
// loading the stand-in (this binary does not link them itself).
TEST(Gdi, TheFontLibrariesLoadAtTheFirstFaceLookedFor) {
  using qvtest::IsLoaded;
  // This check holds only if nothing in this process has looked up a face yet.
  ASSERT_FALSE(IsLoaded("libfontconfig.so.1") || IsLoaded("libfreetype.so.6")) << "loaded at start-up";
  qvgdi::SFaceMatch match;
  ASSERT_TRUE(qvgdi::MatchFace("Arial", 400, false, match));
  EXPECT_TRUE(IsLoaded("libfontconfig.so.1"));
  SCanvas canvas(8, 8, MakeFont("Arial", 40));
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.m_hDC, "W", 1, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_TRUE(IsLoaded("libfreetype.so.6"));
}

TEST(Gdi, ExtentOfAStringIsTheSumOfItsCharacters) {
  SCanvas canvas(8, 8, MakeFont("Arial", 40));
  const char* psz = "Wil lm!";
  SIZE whole, one;
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.m_hDC, psz, 7, &whole));
  LONG sum = 0;
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.m_hDC, psz + i, 1, &one));
    sum += one.cx;
  }
  // Equal totals mean no kerning or other pair adjustment enters the extent.
  EXPECT_EQ(whole.cx, sum);
  SIZE w, i;
  GetTextExtentPoint32A(canvas.m_hDC, "W", 1, &w);
  GetTextExtentPoint32A(canvas.m_hDC, "i", 1, &i);
  // The face is proportional: W is more than twice as wide as i.
  EXPECT_GT(w.cx, 2 * i.cx);
}

TEST(Gdi, TextIsWhiteOnBlackInsideItsCellOnly) {
  // A sentinel with no alpha and uneven channels, so any pixel the call writes can be told apart
  // from an untouched one.
  const uint32_t kUntouched = 0x00123456;
  SCanvas canvas(120, 100, MakeFont("Arial", 40));
  for (int i = 0; i < 120 * 100; ++i) canvas.m_pPixels[i] = kUntouched;
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.m_hDC, "H", 1, &size));
  // ETO_OPAQUE fills the character cell at (10, 20) with the black background, so each pixel in
  // the cell is grey and each pixel outside keeps the sentinel.
  ASSERT_TRUE(ExtTextOutA(canvas.m_hDC, 10, 20, ETO_OPAQUE, nullptr, "H", 1, nullptr));
  int iFull = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x) {
      uint32_t p = canvas.At(x, y);
      bool bInCell = x >= 10 && x < 10 + size.cx && y >= 20 && y < 20 + size.cy;
      if (!bInCell) {
        ASSERT_EQ(p, kUntouched) << x << "," << y;
        continue;
      }
      // Grey levels only: blue, green and red alike, nothing in the top byte.
      ASSERT_EQ(p, (p & 0xFF) * 0x010101u) << x << "," << y;
      // Counts the fully white pixels inside the cell.
      iFull += (p & 0xFF) == 0xFF;
    }
  // The two stems and the bar of an H are solid.
  EXPECT_GT(iFull, 200);
}

TEST(Gdi, RowsAreTopDownOrBottomUpAsTheHeaderSays) {
  for (bool bTopDown : {true, false}) {
    double adRow[2];
    int i = 0;
    for (const char* psz : {"^", "_"}) {
      SCanvas canvas(60, 80, MakeFont("Arial", 40), bTopDown);
      // Each glyph is drawn at (0,0) on the same canvas size, so the two ink centres differ only
      // by glyph shape and by row order.
      ASSERT_TRUE(ExtTextOutA(canvas.m_hDC, 0, 0, ETO_OPAQUE, nullptr, psz, 1, nullptr));
      adRow[i++] = canvas.InkRow();
    }
    // A caret sits high and an underscore low on the screen.
    if (bTopDown)
      EXPECT_LT(adRow[0] + 20, adRow[1]);
    else
      EXPECT_GT(adRow[0], adRow[1] + 20);
  }
}

TEST(Gdi, BoldFacesCarryMoreInk) {
  SCanvas normal(60, 80, MakeFont("Arial", 40));
  SCanvas bold(60, 80, MakeFont("Arial", 40, true));
  ExtTextOutA(normal.m_hDC, 0, 0, 0, nullptr, "l", 1, nullptr);
  ExtTextOutA(bold.m_hDC, 0, 0, 0, nullptr, "l", 1, nullptr);
  // A bold stroke must lay down at least 30% more total brightness than the normal one.
  EXPECT_GT(bold.Ink(), normal.Ink() * 1.3);
}

TEST(Gdi, ObjectsDeletedWhileSelectedLiveUntilReleased) {
  HDC hDC = CreateCompatibleDC(nullptr);
  HFONT hFirst = MakeFont("Arial", 10), hSecond = MakeFont("Arial", 20);
  // A new context has no font selected, so the first selection returns null.
  EXPECT_EQ(SelectObject(hDC, hFirst), nullptr);
  // Deleting a selected font succeeds, but the object lives on until the context lets go of it.
  EXPECT_TRUE(DeleteObject(hFirst));
  SIZE size;
  EXPECT_TRUE(GetTextExtentPoint32A(hDC, "x", 1, &size));  // still selected, still usable
  SelectObject(hDC, hSecond);                              // releases and frees the first
  // The handle no longer names an object, so deleting it again fails.
  EXPECT_FALSE(DeleteObject(hFirst));
  // A context handle is not a selectable object, so the call returns the error value.
  EXPECT_EQ(SelectObject(hDC, reinterpret_cast<HGDIOBJ>(hDC)), HGDI_ERROR);
  EXPECT_TRUE(DeleteDC(hDC));
  EXPECT_TRUE(DeleteObject(hSecond));
  // The context is already gone, so a second delete fails.
  EXPECT_FALSE(DeleteDC(hDC));
}

}  // namespace
