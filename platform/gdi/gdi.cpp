// Memory device contexts, DIB sections and fonts of the GDI stand-in: enough of
// GDI to rasterise characters into a 32-bit bitmap and to measure them.
#include "platform/gdi/wingdi.h"

#include "platform/gdi/GdiFace.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// Tags each handle's object so that Lookup can refuse a handle of the wrong kind, for example a
// font passed where a context is expected.
enum class EKind { DC, Bitmap, Font };

// Base of every object behind a handle: the handle is the SObject pointer itself, registered in
// g_objects. Contexts keep m_iSelections at zero, since nothing selects them.
struct SObject {
  explicit SObject(EKind kind) : m_kind(kind) {}
  virtual ~SObject() = default;
  EKind m_kind;
  int m_iSelections = 0;        // contexts this object is selected into
  bool m_bDeleteLater = false;  // deleted while selected: freed when released
};

struct SBitmap : SObject {
  SBitmap() : SObject(EKind::Bitmap) {}
  int m_iWidth = 0, m_iHeight = 0;
  // False when biHeight was positive: a bottom-up bitmap stores its lowest visible row first.
  bool m_bTopDown = true;
  std::vector<uint32_t> m_pixels;  // 0x00RRGGBB, as the bytes blue, green, red, 0

  // Maps a visible row y, counted from the top, to its storage. With m_iHeight 10 and bottom-up
  // rows, y 0 is stored row 9. There is no bounds check, so callers keep y within 0..m_iHeight-1
  // through their clip.
  uint32_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(m_bTopDown ? y : m_iHeight - 1 - y) * m_iWidth; }
};

struct SFont : SObject {
  SFont() : SObject(EKind::Font) {}
  // Never null in a registered font, because CreateFontA fails before registering when no face
  // opens; the text calls dereference it unchecked.
  std::unique_ptr<qvgdi::CGdiFace> m_pFace;
  // Reported by GetTextMetricsA. CreateFontA stores FW_NORMAL when the requested weight is zero or
  // negative.
  int m_iWeight = FW_NORMAL;
  bool m_bItalic = false;
};

struct SDC : SObject {
  SDC() : SObject(EKind::DC) {}
  // These pointers do not own their objects. Each one counts as one selection in its object's
  // m_iSelections, released when it is replaced or the context is deleted. They stay null until
  // SelectObject supplies one, and text output fails without a bitmap or font.
  SBitmap* m_pBitmap = nullptr;
  SFont* m_pFont = nullptr;
  COLORREF m_crText = RGB(0, 0, 0);
  COLORREF m_crBack = RGB(255, 255, 255);
  int m_iBkMode = OPAQUE;
  UINT m_uAlign = TA_LEFT | TA_TOP;
  int m_iMapMode = MM_TEXT;
};

// Every live object, so that a stale or foreign handle is refused rather
// than followed.
std::mutex g_objectsMutex;
std::unordered_set<SObject*> g_objects;

template <class T>
T* Lookup(void* h, EKind kind) {
  std::lock_guard<std::mutex> lock(g_objectsMutex);
  auto* p = static_cast<SObject*>(h);
  // Null for a null handle, for one not in g_objects (never created or already destroyed), and for
  // one of another kind; only after those checks is the downcast done.
  if (!p || !g_objects.count(p) || p->m_kind != kind) return nullptr;
  return static_cast<T*>(p);
}

// Every creator returns its new handle through here, so an object is in the live set from the
// moment its handle exists.
template <class T>
T* Register(T* p) {
  std::lock_guard<std::mutex> lock(g_objectsMutex);
  g_objects.insert(p);
  return p;
}

// Erases the object from the live set under the lock and frees it after the lock is dropped, so
// the mutex is not held while a font's face is destroyed. Once erased, the handle fails Lookup.
void Destroy(SObject* p) {
  {
    std::lock_guard<std::mutex> lock(g_objectsMutex);
    g_objects.erase(p);
  }
  delete p;
}

// Drops one selection. The object is freed only when this was its last selection and DeleteObject
// had already asked for it; a null pointer (nothing was selected) is ignored.
void Release(SObject* p) {
  if (!p) return;
  --p->m_iSelections;
  if (p->m_iSelections == 0 && p->m_bDeleteLater) Destroy(p);
}

// COLORREF keeps red in the low byte and the pixel keeps blue there, so red and blue swap:
// RGB(255, 128, 0), which is 0x000080FF, becomes 0x00FF8000.
uint32_t ToPixel(COLORREF cr) { return ((cr & 0xFF) << 16) | (cr & 0xFF00) | ((cr >> 16) & 0xFF); }

// Each channel becomes (d*(255-a) + s*a)/255, rounded to nearest by the +127. An a of 255 gives
// the source exactly and 0 the destination; d 0, s 255, a 128 gives 32767/255 = 128. The top byte
// always stays 0.
uint32_t Blend(uint32_t dst, uint32_t src, unsigned a) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    unsigned d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    out |= ((d * (255 - a) + s * a + 127) / 255) << shift;
  }
  return out;
}

// A half-open rectangle in bitmap columns and rows: right and bottom are excluded.
struct SClip {
  int m_iLeft, m_iTop, m_iRight, m_iBottom;
};

// Intersects the rectangle with the clip. An empty or inverted span draws nothing: the row loop
// skips when y0 >= y1, and max(x0, x1) makes a zero-length fill when x0 > x1.
void FillRect(SBitmap& bitmap, const SClip& clip, int x0, int y0, int x1, int y1, uint32_t pixel) {
  x0 = std::max(x0, clip.m_iLeft);
  y0 = std::max(y0, clip.m_iTop);
  x1 = std::min(x1, clip.m_iRight);
  y1 = std::min(y1, clip.m_iBottom);
  for (int y = y0; y < y1; ++y) std::fill(bitmap.Row(y) + x0, bitmap.Row(y) + std::max(x0, x1), pixel);
}

// Blends the glyph's 8-bit coverage into the bitmap with its top-left corner at (x, y), leaving
// pixels outside the clip or with zero coverage untouched. Coverage rows are stepped by m_iPitch,
// not m_iWidth.
void DrawGlyph(SBitmap& bitmap, const SClip& clip, const qvgdi::SGlyphImage& image, int x, int y, uint32_t pixel) {
  for (int row = 0; row < image.m_iRows; ++row) {
    int py = y + row;
    if (py < clip.m_iTop || py >= clip.m_iBottom) continue;
    const uint8_t* pCoverage = image.m_pCoverage + static_cast<ptrdiff_t>(row) * image.m_iPitch;
    uint32_t* pRow = bitmap.Row(py);
    for (int col = 0; col < image.m_iWidth; ++col) {
      int px = x + col;
      unsigned a = pCoverage[col];
      if (a == 0 || px < clip.m_iLeft || px >= clip.m_iRight) continue;
      pRow[px] = Blend(pRow[px], pixel, a);
    }
  }
}

}  // namespace

// Adding half the denominator rounds halves away from zero: 7*3/2 is 21 plus 1 over 2, which gives
// 11, and -7*3/2 gives -11. The -1 for a zero denominator or an out-of-range result looks the same
// as a true -1, as from MulDiv(-1, 1, 1).
int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  int64_t half = (nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator) / 2;
  bool bNegative = (product < 0) != (nDenominator < 0);
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t quotient = magnitude / (nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator);
  int64_t result = bNegative ? -quotient : quotient;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}

// The argument is ignored. The new context is registered, and its SObject pointer is returned as
// the handle.
HDC CreateCompatibleDC(HDC) { return reinterpret_cast<HDC>(static_cast<SObject*>(Register(new SDC()))); }

// Releases the selected bitmap and font before freeing the context, so an object whose deletion
// was deferred because it was selected here is freed now.
BOOL DeleteDC(HDC hdc) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC) return FALSE;
  Release(pDC->m_pBitmap);
  Release(pDC->m_pFont);
  Destroy(pDC);
  return TRUE;
}

// Any failure returns null and leaves *ppvBits null. The pixel-count limit of 1 << 28 is
// 268,435,456 pixels, or 1 GiB at 4 bytes each.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  if (!pbmi || usage != DIB_RGB_COLORS || hSection) return nullptr;
  const BITMAPINFOHEADER& header = pbmi->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0)
    return nullptr;
  // The row count is the height's magnitude, taken in 64 bits so that negating the lowest LONG
  // cannot overflow.
  int64_t iHeight = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  if (static_cast<int64_t>(header.biWidth) * iHeight > (int64_t(1) << 28)) return nullptr;
  auto* pBitmap = new SBitmap();
  pBitmap->m_iWidth = header.biWidth;
  pBitmap->m_iHeight = static_cast<int>(iHeight);
  pBitmap->m_bTopDown = header.biHeight < 0;
  pBitmap->m_pixels.assign(static_cast<size_t>(header.biWidth) * static_cast<size_t>(iHeight), 0);
  // The pointer is into m_pixels and valid while the bitmap lives; nothing here resizes the vector
  // after this assign.
  if (ppvBits) *ppvBits = pBitmap->m_pixels.data();
  return reinterpret_cast<HBITMAP>(static_cast<SObject*>(Register(pBitmap)));
}

// Only height, weight, italic and face name are used, and the other parameters are ignored. The
// result is null when no face matches or the matched face does not open at cHeight.
HFONT CreateFontA(int cHeight, int, int, int, int cWeight, DWORD bItalic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, LPCSTR pszFaceName) {
  qvgdi::SFaceMatch match;
  if (!qvgdi::MatchFace(pszFaceName, cWeight, bItalic != 0, match)) return nullptr;
  std::unique_ptr<qvgdi::CGdiFace> pFace = qvgdi::CGdiFace::Open(match, cHeight);
  if (!pFace) return nullptr;
  auto* pFont = new SFont();
  pFont->m_pFace = std::move(pFace);
  pFont->m_iWeight = cWeight > 0 ? cWeight : FW_NORMAL;
  pFont->m_bItalic = bItalic != 0;
  return reinterpret_cast<HFONT>(static_cast<SObject*>(Register(pFont)));
}

// Selecting the object that is already selected adds a selection and then releases the previous
// one, the same object, so its count is unchanged. A handle that is neither a live bitmap nor a
// live font, a context included, gives HGDI_ERROR and changes nothing.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC) return nullptr;
  SObject* pPrevious = nullptr;
  if (SBitmap* pBitmap = Lookup<SBitmap>(h, EKind::Bitmap)) {
    pPrevious = pDC->m_pBitmap;
    ++pBitmap->m_iSelections;
    pDC->m_pBitmap = pBitmap;
  } else if (SFont* pFont = Lookup<SFont>(h, EKind::Font)) {
    pPrevious = pDC->m_pFont;
    ++pFont->m_iSelections;
    pDC->m_pFont = pFont;
  } else {
    return HGDI_ERROR;
  }
  // The previous object stays alive for the caller unless it was deleted
  // while selected.
  Release(pPrevious);
  return pPrevious;
}

// Accepts bitmaps and fonts only; contexts go through DeleteDC. A selected object is only marked
// here, and Release frees it when its last context lets go; until then its handle still passes
// Lookup.
BOOL DeleteObject(HGDIOBJ ho) {
  SObject* p = Lookup<SBitmap>(ho, EKind::Bitmap);
  if (!p) p = Lookup<SFont>(ho, EKind::Font);
  if (!p) return FALSE;
  if (p->m_iSelections > 0)
    p->m_bDeleteLater = true;
  else
    Destroy(p);
  return TRUE;
}

// Only MM_TEXT is accepted. Any other mode returns 0 and changes nothing.
int SetMapMode(HDC hdc, int iMode) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC || iMode != MM_TEXT) return 0;
  int iPrevious = pDC->m_iMapMode;
  pDC->m_iMapMode = iMode;
  return iPrevious;
}

// Reports 96 dots per inch on both axes and 0 for any other index.
int GetDeviceCaps(HDC hdc, int index) {
  if (!Lookup<SDC>(hdc, EKind::DC)) return 0;
  return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC) return CLR_INVALID;
  // The swap stores the new colour and leaves the old one in color, which is then returned; the
  // other setters below use the same pattern.
  std::swap(pDC->m_crText, color);
  return color;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC) return CLR_INVALID;
  std::swap(pDC->m_crBack, color);
  return color;
}

int SetBkMode(HDC hdc, int mode) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  // Returns the previous mode. It gives 0 for a bad context or mode, and no valid mode equals 0.
  if (!pDC || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  std::swap(pDC->m_iBkMode, mode);
  return mode;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC) return GDI_ERROR;
  std::swap(pDC->m_uAlign, align);
  return align;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, SIZE* psizl) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  // A count of 0 is allowed with a null string and measures width 0.
  if (!pDC || !pDC->m_pFont || !psizl || c < 0 || (c > 0 && !lpString)) return FALSE;
  qvgdi::CGdiFace& face = *pDC->m_pFont->m_pFace;
  LONG cx = 0;
  // Each byte is taken as unsigned, so bytes 128..255 reach Advance as 128..255 rather than as
  // negative values.
  for (int i = 0; i < c; ++i) cx += face.Advance(static_cast<unsigned char>(lpString[i]));
  psizl->cx = cx;
  psizl->cy = face.Ascent() + face.Descent();
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* lptm) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC || !pDC->m_pFont || !lptm) return FALSE;
  qvgdi::CGdiFace& face = *pDC->m_pFont->m_pFace;
  // Fields not set below stay zero, for example tmExternalLeading, tmOverhang, tmUnderlined and
  // tmStruckOut.
  std::memset(lptm, 0, sizeof(*lptm));
  lptm->tmAscent = face.Ascent();
  lptm->tmDescent = face.Descent();
  lptm->tmHeight = face.Ascent() + face.Descent();
  // Internal leading is the cell height minus the em height: an ascent of 12 and a descent of 4
  // with a 13-pixel em give 3.
  lptm->tmInternalLeading = lptm->tmHeight - face.EmPixels();
  lptm->tmAveCharWidth = face.Advance('x');
  // Takes the widest advance among printable ASCII 32..126; bytes above 126 are not measured here.
  for (int ch = 32; ch < 127; ++ch)
    lptm->tmMaxCharWidth = std::max<LONG>(lptm->tmMaxCharWidth, face.Advance(static_cast<unsigned char>(ch)));
  lptm->tmWeight = pDC->m_pFont->m_iWeight;
  lptm->tmItalic = pDC->m_pFont->m_bItalic;
  lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 32;
  lptm->tmLastChar = 255;
  lptm->tmDefaultChar = '?';
  lptm->tmBreakChar = ' ';
  lptm->tmPitchAndFamily = VARIABLE_PITCH;
  lptm->tmCharSet = DEFAULT_CHARSET;
  return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c, const INT* lpDx) {
  SDC* pDC = Lookup<SDC>(hdc, EKind::DC);
  if (!pDC || !pDC->m_pBitmap || !pDC->m_pFont || (c > 0 && !lpString)) return FALSE;
  SBitmap& bitmap = *pDC->m_pBitmap;
  qvgdi::CGdiFace& face = *pDC->m_pFont->m_pFace;

  SClip clip = {0, 0, bitmap.m_iWidth, bitmap.m_iHeight};
  // The opaque rectangle is filled with the background colour whatever the background mode. It is
  // filled before ETO_CLIPPED narrows the clip, so only the bitmap bounds it.
  if (lprect && (options & ETO_OPAQUE))
    FillRect(bitmap, clip, lprect->left, lprect->top, lprect->right, lprect->bottom, ToPixel(pDC->m_crBack));
  if (lprect && (options & ETO_CLIPPED)) {
    clip.m_iLeft = std::max<int>(clip.m_iLeft, lprect->left);
    clip.m_iTop = std::max<int>(clip.m_iTop, lprect->top);
    clip.m_iRight = std::min<int>(clip.m_iRight, lprect->right);
    clip.m_iBottom = std::min<int>(clip.m_iBottom, lprect->bottom);
  }

  // lpDx, when given, is read for c entries and replaces every advance, both for pen steps and for
  // the total width that alignment and the background fill use.
  std::vector<int> advances(c);
  int iWidth = 0;
  for (UINT i = 0; i < c; ++i) {
    advances[i] = lpDx ? lpDx[i] : face.Advance(static_cast<unsigned char>(lpString[i]));
    iWidth += advances[i];
  }
  int iCell = face.Ascent() + face.Descent();
  // TA_CENTER's bits include TA_RIGHT's, so this mask yields 0 (left), TA_RIGHT or TA_CENTER. For
  // a 30-pixel string at x 100, right alignment starts at 70 and centre at 85.
  UINT uHorizontal = pDC->m_uAlign & TA_CENTER;
  if (uHorizontal == TA_RIGHT) x -= iWidth;
  if (uHorizontal == TA_CENTER) x -= iWidth / 2;
  // TA_BASELINE likewise contains TA_BOTTOM, and afterwards y is the top of the cell: with ascent
  // 12, baseline alignment at y 50 puts the top at 38.
  UINT uVertical = pDC->m_uAlign & TA_BASELINE;
  if (uVertical == TA_BASELINE) y -= face.Ascent();
  if (uVertical == TA_BOTTOM) y -= iCell;

  // The background covers the full advance width and the cell height, within the clip, beneath all
  // the glyphs.
  if (pDC->m_iBkMode == OPAQUE) FillRect(bitmap, clip, x, y, x + iWidth, y + iCell, ToPixel(pDC->m_crBack));
  uint32_t textPixel = ToPixel(pDC->m_crText);
  int iPen = x;
  for (UINT i = 0; i < c; ++i) {
    qvgdi::SGlyphImage image;
    // The baseline lies at y + Ascent. Each image is placed m_iLeft to the right of the pen and
    // m_iTop above the baseline. A character that Render declines draws nothing, but the pen still
    // moves by its advance.
    if (face.Render(static_cast<unsigned char>(lpString[i]), image))
      DrawGlyph(bitmap, clip, image, iPen + image.m_iLeft, y + face.Ascent() - image.m_iTop, textPixel);
    iPen += advances[i];
  }
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  // A negative count fails here, since the unsigned count that ExtTextOutA takes could not show
  // it.
  if (c < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}
